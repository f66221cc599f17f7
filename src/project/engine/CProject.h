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
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QFile;
class QIODevice;

namespace lumora {

class CDocumentSink;
class CProjectProgress;
class KROAlbumObject;
class SHA256;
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
// The containers: the project file ".kvd" (a 16-byte header of lengths and codes, a header
// checksum, the six book strings, the set sizes and one 80-byte entry per page, then the three
// set documents, the thumbnails and the page documents), the template project ".lortemplate"
// (the same container with watermarked copies of the pictures) and the page-data file ".kvp"
// (a 224-byte header, the thumbnail and one page document naming its product).
// Every size and count read from a header is checked against the file's length before anything
// is allocated; a project that could not be read whole is a failed open.
//
// Spread over files by role: CProject.cpp (state, settings, book attributes), ...PageWriter.cpp,
// ...PageBuilder.cpp (a page from its record), ...DecorationSets.cpp, ...File.cpp (the project
// file), ...Template.cpp, ...PageDataFile.cpp.
class CProject {
public:
    CProject();
    ~CProject();
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;

    static std::atomic<int> m_nEventType;

    static constexpr const char* strErrorCreateData = "ErrorCreateData";
    static constexpr const char* strErrorSaveDiskfull = "ErrorSaveDiskfull";

    // --- container layout ---
    static constexpr uint8_t kFormatVersion = 17;
    static constexpr qint64 kHeaderLeadSize = 16;
    static constexpr qint64 kChecksumOffset = 16;
    static constexpr qint64 kChecksumLength = 64;
    static constexpr qint64 kBookStringsOffset = 80;
    static constexpr qint64 kBookStringSize = 64;
    static constexpr qint64 kProofQueueIdOffset = 464;
    static constexpr qint64 kSetSizesOffset = 528;
    static constexpr qint64 kPageEntriesOffset = 560;   // format version 5 and later
    static constexpr qint64 kPageEntriesOffsetV4 = 544; // format version 4 and earlier
    static constexpr qint64 kPageEntrySize = 80;
    static constexpr qint64 kPageDataHeaderSize = 224;
    static constexpr qint64 kPageDataThumbnailSizeOffset = 144;
    static constexpr qint64 kPageDataThumbnailHashOffset = 160;
    // Largest thumbnail and page document read: anything longer is damage.
    static constexpr qint64 kMaxThumbnailBytes = 64ll * 1024 * 1024;
    static constexpr qint64 kMaxPageDocumentBytes = 256ll * 1024 * 1024;
    // Page documents shorter than this in all are read on the opening thread.
    static constexpr qint64 kInlineDocumentBytes = 16 * 1024;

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
    // The worker running the operation; none: no pause, stop or progress.
    CProjectProgress* m_pProgress = nullptr;
    // The page documents of a book with its pictures inside are written at once on the worker
    // pool; one after the other when false. The bytes are the same either way.
    bool m_bPagesAtOnce = true;
    // The folder of the file being written or read, and the path of the last success.
    QString m_strProjectFolder;
    QString m_strProjectPath;
    // The project read was written on another system version.
    bool m_bOSDiffer = false;
    // An open that failed after the book existed: the album holds what was read before the
    // failure and must not replace the file without the user's word.
    bool m_bPartiallyRead = false;
    // Shows a warning by its text key ("STR_WARNING_NOT_AVAILABLE_FONT",
    // "STR_WARNING_OPEN_DIFFERENT_OS"); the main thread's alert when empty.
    std::function<void(const QString& key)> alertHandler;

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

    // --- project file ---
    // Writes the album as a project file at `path` (kept whole until the end, so a failure or a
    // stop leaves what was there). True on success and when the worker's stop ended the save;
    // false on failure (error key set) or when the cancel query answered yes.
    bool SaveProject(const QString& path, const QString& targetBasePath);
    // Reads the file into a new album (curentAlbum). False with the error key set when the file
    // is refused or could not be read whole; the current product of the user defaults is then
    // what it was before.
    bool OpenProject(const QString& path);
    KROAlbumObject* curentAlbum() const { return m_pAlbum; }
    // The album an open built, handed over to the caller.
    std::unique_ptr<KROAlbumObject> takeAlbum();
    // Reads one thumbnail of `size` bytes at the device's position and gives it to the page when
    // its hash matches (lower-case exactly); false with the error key set otherwise.
    bool SetThumbnailData(QIODevice& device, qint64 size, const QByteArray& hash, KROPageObject& page);
    void SetProofSystemInfoTopList(int32_t proofQueueId);
    void FontAlert();
    void DifferentOSVersionAlert();
    // The page's thumbnail as a JPEG file (atomically); false beyond the last page or without an
    // image. A template renders the page afresh.
    bool SavePageThumbnail(const QString& path, qsizetype pageIndex);
    std::optional<QByteArray> PageThumbnailJpeg(qsizetype pageIndex);
    static QString CreateStringDataCheckSum(const QString& text);
    // Appends; the bytes written, -1 when fewer were written.
    static qint64 SaveStringData(const std::string& text, QIODevice& device);
    static qint64 PaddingProc(QIODevice& device, qint64 count);
    static void PushStringData(const std::string& text, SHA256& digest);
    static int GetPageVersion() { return kFormatVersion; }
    int32_t GetTemplateSaveMode() const { return m_nTemplateSaveMode; }
    // Empties both decoration lists and deletes the picture cache folder.
    void Dispose();
    // The album's file id, or "fileid" of the project's ".idset" file in the user data root.
    QString GetFileID() const;
    // Builds the album of the six book strings; the user defaults then name its product.
    bool CreateBook(const QStringList& bookStrings, bool adoptOfferedFinish = false, bool* finishRefused = nullptr);
    static QStringList GetNewBookCode(const QStringList& bookStrings);

    // --- template project ---
    // Saves a template: image boxes (locked ones only with `lock`) point at watermarked copies
    // of limited size during the save and are put back afterwards, whatever the result.
    bool SaveTemplateProject(const QString& path, const QString& targetBasePath, const QString& watermark, bool lock);

    // --- page-data file ---
    // Event 4 export, 6 page copy. 1 written (or stopped by the worker), 0 on failure. The
    // pictures go inside the file whatever the save mode, so the file stands on its own.
    int SavePageData(const QString& path, const QString& targetBasePath, qsizetype pageIndex, int event);
    // Event 5 replace, 6 paste. 1 when a chosen page took the content (or stopped), 0 on failure.
    int LoadPageData(const QString& path, const std::vector<qsizetype>& pageIndexes, int event);

private:
    // --- container internals ---
    enum class Step { Go, Stop };
    // Waits while the worker pauses; Stop when it asks to stop.
    Step checkpoint() const;
    bool cancelled() const;
    void reportProgress(double value) const;
    void takePathNames(const QString& path);
    // The ".idset" section of the project, when that file reads.
    std::optional<QVariantMap> projectIdSet() const;
    // The page documents read and checked on the worker pool, each into a record of its own;
    // unless the save mode is known, the documents are searched for the first picture by path,
    // which decides it. A large book's documents are read from a thread of their own, so the
    // caller builds the album, its sets and thumbnails meanwhile; a small book's after that, by
    // finishPageDocuments. Whatever a reading made that no page takes goes with it.
    struct PageDocumentReading;
    std::unique_ptr<PageDocumentReading> startPageDocuments(int fd, std::vector<qint64> offsets,
                                                            std::vector<qint64> sizes, bool modeKnown);
    // Waits for the documents, then builds the first `count` pages from their records in order.
    bool finishPageDocuments(PageDocumentReading& reading, qsizetype count, const QStringList& bookStrings);
    void prepareRecord(CKROXmlPageData& record) const;
    int buildPage(const CKROXmlPageData& data, KROPageObject& page);
    std::unique_ptr<KROAlbumObject> m_ownedAlbum;

    // --- page writer internals ---
    // The document into the sink, its checksum field as the placeholder at *checksumAt (an
    // offset in the sink); 0, -1 or -2.
    int emitPageDocument(const KROPageObject& page, CDocumentSink& sink, const QString& materialFolder,
                         const QVariantMap* fileIdDict, qint64* checksumAt);
    qint64 writePageDocument(const KROPageObject& page, QIODevice& device, const QString& materialFolder,
                             const QVariantMap* fileIdDict, const std::function<bool()>& keepGoing);
    // The length the page's document will have, without reading a picture; -1 or -2.
    qint64 measurePageDocument(const KROPageObject& page, const QString& materialFolder, const QVariantMap* fileIdDict);
    // The page documents of a project in save mode 1, at `offset` of the open target: measured
    // one after the other (which also numbers the pictures in page order), then written at their
    // places on the worker pool. 0 done, -1 or -2 failed, 1 stopped, 2 cancelled.
    int writePageDocumentsAtOnce(int fd, qint64 offset, const QString& materialFolder, const QVariantMap* fileIdDict,
                                 std::vector<qint64>& sizes);
    // Picture numbers are looked up from several threads while page documents are written at once.
    std::mutex m_pictureListLock;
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
