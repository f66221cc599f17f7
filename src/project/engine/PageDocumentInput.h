#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

namespace lumora {

class Base64FileDecoder;

// What the readers of page documents and decoration sets do with the values of a document, all
// of them outside input: attribute values as numbers and flags, extensions, and the picture
// paths a document names.
class PageDocumentInput {
public:
    using Attributes = QMap<QString, QString>;
    PageDocumentInput() = delete;

    // Longest extension (without its dot) kept from a name taken from a document.
    static constexpr int kMaxExtensionLength = 8;

    // --- attribute values ---
    // A whole number; a fraction is cut off, anything else reads 0.
    static int64_t toInteger(const QString& text);
    static double toNumber(const QString& text);
    static int64_t integer(const Attributes& a, const char* key) { return toInteger(a.value(QLatin1String(key))); }
    static double number(const Attributes& a, const char* key) { return toNumber(a.value(QLatin1String(key))); }
    static QString text(const Attributes& a, const char* key) { return a.value(QLatin1String(key)); }
    // A flag that counts as set when the attribute is absent: set unless it is there and is not
    // "true".
    static bool setUnlessFalse(const Attributes& a, const char* key);
    // A flag that counts as set only when the attribute says "true".
    static bool setWhenTrue(const Attributes& a, const char* key) { return a.value(QLatin1String(key)) == QLatin1String("true"); }
    // Six hexadecimal digits RRGGBB as red + green * 256 + blue * 65536; anything else 0.
    static uint64_t colorValue(const QString& text);

    // --- names and paths ---
    // The extension of a name with its dot, from its last dot when that stands after the first
    // character; empty when there is none or it is not 1 to 8 letters and digits.
    static QString safeExtension(const QString& name);
    // A fresh file name (a new UUID and the extension) inside the folder, which is created.
    // Empty when the folder cannot be made.
    static QString freshFileIn(const QString& folder, const QString& extension);
    // A linked picture: an absolute path without NUL that names a regular file or nothing yet;
    // anything else gives empty.
    static QString linkedPicture(const QString& value);
    // A picture stored relative to the file's folder ("/<project>/Picture/<name>"): joined
    // inside the folder only, and only a regular file; empty otherwise.
    static QString pictureInsideFolder(const QString& baseFolder, const QString& value);
    // Where such a picture should be when it is not there (a plain path inside the folder), so the
    // book reports it missing instead of dropping it; empty otherwise.
    static QString missingPictureInsideFolder(const QString& baseFolder, const QString& value);
    // Copies the regular file into a fresh file of the folder; the new path, or empty.
    static QString copyIntoFolder(const QString& source, const QString& folder, const QString& extension);

    // The file of a mask or sloppy border from the "data" element of a decoration set. Embedded
    // files are one "value" attribute (singleValue) or pieces that follow, for which `decoder` is
    // opened on the returned path. A save mode of -1 becomes 1 at the first embedded entry.
    struct DecorationContext {
        int32_t* saveMode;
        bool setTemplate;
        QString baseFolder;
        QString cacheFolder;
    };
    static QString decorationFile(const Attributes& a, const DecorationContext& context, bool singleValue,
                                  Base64FileDecoder& decoder, bool* isTemplate, int64_t* splitCount);
};

} // namespace lumora
