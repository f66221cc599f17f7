#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace lumora {

// File kinds, system version, definition-file versions and the small system queries.
struct KROUtilsFiles {
    // Type identifiers of the application's own documents.
    static inline const QString kProjectType = QStringLiteral("com.zudidodi.lumoraeditor.project");
    static inline const QString kPageType = QStringLiteral("com.zudidodi.lumoraeditor.page");
    static inline const QString kTemplateProjectType = QStringLiteral("com.zudidodi.lumoraeditor.template");

    // File kinds; symbolic links are resolved first. getUti derives the type from the name
    // (empty for a missing path); getUtiForImage from the content (empty when it is no picture
    // we know).
    static QString getUti(const QString& path);
    static QString getUtiForImage(const QString& path);
    static bool isMatchUtiAType(const QString& type, const QString& aType);
    static bool isMatchUtiTypes(const QString& type, const QStringList& types);
    static bool isKRO2ProjectFileWithUti(const QString& path);
    static bool isKRO2PageFileWithUti(const QString& path);
    static bool isKRO2TemplateProjectFileWithUti(const QString& path);
    static bool isPdfFileWithUti(const QString& path);
    // By name: JPEG, PNG or BMP, or any picture for ".heic".
    static bool isImageFileWithUti(const QString& path);
    // By content.
    static bool isJpegFileWithUti(const QString& path);
    static bool isHeicFileWithUti(const QString& path);
    static bool isPngFileWithUti(const QString& path);
    static bool isTiffFileWithUti(const QString& path);
    static bool isBmpFileWithUti(const QString& path);

    // The running system's version ("VERSION_ID" of os-release), read once per run.
    static QString getOSVersionFromSystemFile();
    // The same with ".0" appended unless it has exactly three parts.
    static QString getSystemVersionString();
    // True when `version` is not newer than the running system.
    static bool isOSVersionOrderedAscending(const QString& version);

    // Definition-file versions: identifier -> {"file_version", "file_path"} for every ".xml" file
    // below the folder (each visited once). When two files share an identifier the first stays
    // if `checksumVerifies` accepts it, else the later one replaces it.
    using ChecksumVerifier = std::function<bool(const QString& path)>;
    static QVariantMap getAllXmFileVersions(const ChecksumVerifier& checksumVerifies);
    static QVariantMap getXmlFileVersionForDirectory(const QString& folder,
                                                     const ChecksumVerifier& checksumVerifies);
    // The same, with the definition files' own SHA-256 check.
    static QVariantMap getAllXmFileVersions();
    static QVariantMap getXmlFileVersionForDirectory(const QString& folder);
    // The "id" and "version" attributes of the root element; outputs written only on success.
    static bool getXmlFileVersion(const QString& path, QString* fileId, QString* fileVersion);

    // A new unique path in the run's private temporary folder, with ".<extension>" when given.
    static QString tempFilePath(const QString& extension = QString());
    // A new UUID, upper-case 8-4-4-4-12.
    static QString stringWithUUID();
    // The MD5 of the whole file as 32 lower-case hex digits; empty when it cannot be read.
    static QString getMD5(const QString& path);
    // The full name of the font the system would choose for the text (white space removed),
    // starting from the system font; empty when none.
    static QString fontNameForString(const QString& text);

    static QString getDefaultApplicationPath(const QString& filePath);
    // `deactivate` has no counterpart on this desktop and is ignored.
    static bool openFileWithDefaultApplication(const QString& path, bool deactivate);
    // Asks the file manager for the properties windows of the existing paths; true when there was
    // nothing to show.
    static bool openInformationWindow(const QStringList& paths);

    // Address components: the system settings' "REPLACE" pairs applied, then everything but
    // letters, digits and "-._~" percent-encoded in UTF-8 or the named encoding (e.g.
    // "Shift_JIS"). A null text, or one the encoding cannot hold, gives a null text.
    static QString encodeURIComponent(const QString& text);
    static QString encodeURIComponentEncodingType(const QString& text, const QByteArray& encoding);

    // A modal warning with the message as its informative text, over `over` when given.
    static void showAlertMessage(const QString& message, QWidget* over = nullptr);
    // Keeps a warning about a book being opened (from any thread) until the shell shows the
    // book's window: takeDeferredAlertMessages() hands them over, oldest first, and forgets them.
    static void deferAlertMessage(const QString& message);
    static QStringList takeDeferredAlertMessages();
    // The process's virtual memory size in bytes.
    static qint64 currentUsingMemory();

    // The product of a book index matching the four codes: nothing when type, size and page are
    // all missing (null), an empty dictionary when no product matches.
    static std::optional<QVariantMap> bookProductDict(const QVariantMap& bookIndex, const QString& typeCode,
                                                      const QString& sizeCode, const QString& pageCode,
                                                      const QString& finishingCode);
    static QString escapeXmlString(const QString& text);
    // A text inside a PDF string literal of the definition files' templates: "(", ")" and "\\"
    // behind a backslash that itself survives one more unescaping.
    static QString escapePdfString(const QString& text);
    // A definition file's text with its escapes ("\n", "\r", "\t"; any other character
    // behind a backslash stands for itself) turned into the characters; a trailing backslash
    // stands for nothing.
    static QString pdfStrFromXmlDefinedStr(const QString& text);

    // Codes of older project files turned into current ones; unknown codes come back unchanged.
    static QString GetNewBookType(const QString& code);
    static QString GetNewBookSize(const QString& code);
    static QString GetNewBookPage(const QString& code);
    static QString GetNewBookFinish(const QString& code);
};

// Reads the root start tag of an XML file (within its first 64 KiB) for its "id" and "version"
// attributes, each at most 2047 bytes. False when the file cannot be read or either is missing.
bool GetVersionAndId(const QString& path, QByteArray* id, QByteArray* version);

} // namespace lumora
