#pragma once

#include "project/engine/CKRODecoration.h"
#include "project/engine/CKROOrganizerPicture.h"
#include "project/engine/CKROXmlPageData.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace lumora {

class CDocumentSink;
class KROAlbumObject;
class KROBoxObject;
class KROObject;
class KROPageObject;
class PictureObject;

// The file engine: one engine serves one save or load of the worker thread. This part holds the
// page documents (one page as checksummed XML with its pictures embedded or referenced, written
// streaming so a document is never held whole) and the decoration sets (the masks, sloppy
// borders and organizer pictures of a book).
//
// Writers return the bytes written or 0, -1 for a failure and -2 when the target volume lacks
// the room for a copied picture; the texts of the page-data forms are "ErrorCreateData" and
// "ErrorSaveDiskfull". The operation under way is the process-wide m_nEventType: 2 project save,
// 3 project open, 4 page export, 5 page content replaced, 6 page copy and paste.
//
// Spread over files by role: CProject.cpp (state, settings, book attributes), ...PageWriter.cpp,
// ...PageBuilder.cpp (a page from its record), ...DecorationSets.cpp.
class CProject {
public:
    CProject();
    ~CProject();
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;

    static std::atomic<int> m_nEventType;

    static constexpr const char* strErrorCreateData = "ErrorCreateData";
    static constexpr const char* strErrorSaveDiskfull = "ErrorSaveDiskfull";

    // --- state set by the caller ---
    // 1 pictures inside, 2 linked where they lie, 3 copied beside the file; -1 a page copy.
    int32_t m_nSaveMode = 1;
    bool m_bTemplate = false;
    int32_t m_nTemplateSaveMode = 1;
    uint8_t m_nFormatVersion = 17;
    KROAlbumObject* m_pAlbum = nullptr;
    // The target file's name without folder and extension, and the base path the texts of
    // copied pictures begin with.
    QString m_strProjectName;
    QString m_strTargetBasePath;
    // The folder of the file being read: stored relative paths resolve inside it.
    QString m_strBaseFolder;
    // The picture cache decoded and copied pictures go to; the user's cache when empty.
    QString m_strCacheFolder;
    // The organizer pictures of a page and of the book (the model keeps them).
    std::function<std::vector<CKROOrganizerPicture>(const KROPageObject&)> pageOrganizerPictures;
    std::vector<CKROOrganizerPicture> albumOrganizerPictures;

    // --- state the engine keeps ---
    std::vector<std::unique_ptr<CKRODecoration>> m_maskList;
    std::vector<std::unique_ptr<CKRODecoration>> m_slopyList;
    QStringList m_maskFileList;
    QStringList m_slopyFileList;
    // Picture paths met in this save (compared without regard to case); a picture's number in
    // the names of its copies.
    QStringList m_pictureList;
    // The organizer pictures read from a project.
    std::vector<CKROOrganizerPicture> m_organizerList;
    // A text object's font was not installed and was replaced.
    bool m_bFontAlert = false;
    // Objects beyond the page limits were dropped while building a page.
    bool m_bObjectLimitOver = false;
    QString m_strErrorText;
    CKROXmlPageData m_pageData;

    // Sets the target: project name and target base path from the file path.
    void SetTargetPath(const QString& path);
    // The folder beside the target into which pictures are copied.
    QString MaterialFolder(const QString& targetPath) const;

    // --- settings and book attributes ---
    // "LIMIT_NUM" of "IMAGE_SEPARATE_LIMIT" in the user's system settings, 10240 when missing or 0.
    static uint64_t ImageSeparateLimit();
    static QString GetBookType();
    static QString GetPageSize();
    static QString GetPageNum();
    static QString GetFinish();
    static QString GetColorSpace();
    // The first page's thumbnail of a project (kinds 7 and 11) or page-data file (kind 9),
    // checked against its stored hash; a null image otherwise.
    static QImage GetFirstThumbnail(const QString& path, qint64 kind);
    // The open book's save mode (the album of the application), 1 without one.
    static int64_t CurrentAlbumSaveMode();

    // --- page document writers ---
    int CreateBookData(std::string& out) const;
    int CreatePageData(const KROPageObject& page, std::string& out, const QVariantMap* fileIdDict = nullptr) const;
    int CreateWhiteBaseData(const KROPageObject& page, int event, CDocumentSink& sink);
    int SaveObjectData(const KROPageObject& page, int event, const QString& materialFolder, CDocumentSink& sink);
    int SaveOrganizerData(const KROPageObject& page, const QString& materialFolder, CDocumentSink& sink);
    int CreateGuideLineData(const KROPageObject& page, int event, std::string& out) const;
    int CreateProofSystemData(const KROPageObject& page, int event, std::string& out) const;
    int CreateGroupData(const KROPageObject& page, int event, std::string& out) const;
    // The whole "page" element in order; 0, -1 or -2.
    int SavePageElement(const KROPageObject& page, int event, const QString& materialFolder, CDocumentSink& sink,
                        const QVariantMap* fileIdDict = nullptr);
    // A whole checksummed page document written atomically to `path`: the declaration, the root,
    // for page-data documents (events 4 and 6) the "book" element around the page and the page's
    // own sloppy borders and masks, and the page. Bytes written, -1 or -2.
    qint64 SavePageDocument(const KROPageObject& page, const QString& path, const QString& materialFolder,
                            const QVariantMap* fileIdDict = nullptr);
    // The same into an open device (nothing is committed); the checksum is patched in place, so
    // the device must be seekable.
    qint64 WritePageDocument(const KROPageObject& page, QIODevice& device, const QString& materialFolder,
                             const QVariantMap* fileIdDict = nullptr);

    // --- page document reader ---
    // Verifies the document's checksum, reads it into the engine's record and builds the page.
    // False when the checksum fails (the page is untouched).
    bool LoadPageDocument(const QByteArray& document, KROPageObject& page);
    // Prepares the record for the next document with the engine's context.
    void PreparePageData();
    // Builds the page from the engine's record; always 1.
    int SetPageData(KROPageObject& page);

    // --- decoration sets ---
    // Collects every applied mask and sloppy border of the book's image boxes.
    void MakeSlopyStencilArray();
    // The applied masks and sloppy borders of one page's image boxes.
    void CollectDecorations(const KROPageObject& page);
    void AddDecoration(const QString& path, int64_t kind, uint64_t color, bool isTemplate);
    void ClearSlopyStencilArray();
    int64_t SaveStencilData(const QString& materialFolder, QIODevice& device);
    int64_t SaveSlopyBorderData(const QString& materialFolder, QIODevice& device);
    int64_t SaveOrganizerThumnailData(const QString& unused, QIODevice& device);
    std::string CreateStencilDataForPageData(const QString& pageDataFolder, int event, const KROPageObject& page);
    std::string CreateSlopyBorderDataForPageData(const QString& pageDataFolder, int event,
                                                 const KROPageObject& page);
    // Read one set of `size` bytes at the device's position.
    bool SetStencilData(QIODevice& device, qint64 size);
    bool SetSlopyBorderData(QIODevice& device, qint64 size);
    bool SetOrganizerThumbnailData(QIODevice& device, qint64 size);
    // Largest set document read: anything longer is damage.
    static constexpr qint64 kMaxSetBytes = 256ll * 1024 * 1024;

private:
    // --- page writer internals ---
    int writePicture(const PictureObject& object, const KROPageObject& page, int event, const QString& materialFolder,
                     const std::string& indent, int* filePathCount, CDocumentSink& sink);
    std::string decorationReference(const KROBoxObject& box, const std::string& indent) const;
    int64_t pictureNumber(const QString& path);
    QString pictureCacheFolder() const;
    // --- decoration set internals ---
    int64_t saveDecorationSet(bool masks, const QString& materialFolder, QIODevice& device);
    std::string pageDataDecorations(bool masks, const QString& pageDataFolder, int event, const KROPageObject& page);
    bool readSet(QIODevice& device, qint64 size, QByteArray* bytes);
};

} // namespace lumora
