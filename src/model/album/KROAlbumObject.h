#pragma once

#include "model/cache/KROPageCache.h"
#include "model/page/KROPageObject.h"
#include "objects/KROAlbumServices.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Geometry.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lumora {

class ImageEffect;
class PIController;

// The open book. It is built from a book-definition dictionary (KROBookSpecReader) for the
// product of the user defaults' "BookAttributes": the first page-set that lists the product
// gives, in page order, the documents of the book, each merged with its data file into the page
// description from which a page takes its geometry. The album owns its pages, the dictionary and
// the descriptions, and keeps the book's identity and save state (file id, project file path,
// save mode, item code) and the thumbnail images its pages share.
class KROAlbumObject : public KROAlbumServices {
public:
    // The text key of the warning a caller shows when the book's colour space had to be replaced
    // by sRGB.
    static constexpr const char* kColorSpaceFallbackWarningKey = "STR_WARNING_BOOK_COLORSPACE_SRGB";

    // --- creation ---
    // An empty album without pages.
    KROAlbumObject();
    // An album for the current product built from a book-definition dictionary.
    explicit KROAlbumObject(const QVariantMap& bookSpec);
    ~KROAlbumObject() override;
    KROAlbumObject(const KROAlbumObject&) = delete;
    KROAlbumObject& operator=(const KROAlbumObject&) = delete;

    // A new album from the book-definition file at `path`; nothing when the file is missing,
    // its checksum does not verify or it cannot be read. The failure comes as a title, a message
    // naming the file and a button text: into the three out-parameters when all are given,
    // otherwise shown at once in a modal alert.
    static std::unique_ptr<KROAlbumObject> albumWithSpecXml(const QString& path, QString* errTitle,
                                                            QString* errMsg, QString* errOkBtn);
    static std::unique_ptr<KROAlbumObject> albumWithSpecXml(const QString& path);

    // Chooses the page-set, builds the page descriptions and the pages.
    void createAlbumWithOriginalDict();
    void createAlbum();
    // Ends the book's content: afterwards the album has no pages, no dictionary and no file path.
    void deleteAlbum();

    // The index of the first page-set whose five code lists admit the product ("ALL" admits
    // every code; an empty colour-space list every colour space); -1 when none does.
    static qsizetype pageSetIndexForProduct(const QVariantList& pageSets, const QVariantMap& bookAttributes);

    // Asks for the cache file of every page ("CreatePageCashNotification" per position).
    void createAllPageCash() const;
    // While pages are rebuilt from the page cache, building an album asks for no cache files.
    static void setRecoveringFromPageCache(bool recovering);
    static bool isRecoveringFromPageCache();

    // --- pages ---
    std::vector<KROPageServices*> getPageArray() const override;
    const std::vector<std::unique_ptr<KROPageObject>>& pageObjects() const { return _pageObjectArray; }
    KROPageObject* getPageObjectAtPage(qint64 pageNum) const override;
    // The number of page descriptions.
    qint64 getPageCount() const { return qint64(_curDocumentArray.size()); }
    const QVariantList& curDocumentArray() const { return _curDocumentArray; }
    const QVariantMap& origDocumentDict() const { return _origDocumentDict; }
    // The largest page width and the largest page height in pixels, each on its own.
    gfx::Size maxPageSize() const { return _maxPageSize; }

    // --- identity and save state ---
    QString getFileId() const { return _fileId; }
    void setFileId(const QString& fileId) { _fileId = fileId; }
    QString getAlbumFilePath() const { return _albumFilePath; }
    void setAlbumFilePath(const QString& path) { _albumFilePath = path; }
    qint64 saveMode() const override { return _saveMode; }
    void setSaveMode(qint64 mode) { _saveMode = mode; }
    qint64 bookItemCode() const { return _bookItemCode; }
    // A number, or the whole number at the start of a text.
    void setItemCode(const QVariant& code);
    QVariantMap userDefDict() const { return _userDefDict; }
    void setUserDefDict(const QVariantMap& settings) { _userDefDict = settings; }
    void setCoverFinishData(const QString& coverFinish);
    // The page file id of the page last copied through the page-copy file.
    QString pagecopyFileID() const { return _pagecopyFileID; }
    void setPagecopyFileID(const QString& id) { _pagecopyFileID = id; }
    bool isNoListenNoLinkedOverwriteAlert() const { return _isNoListenNoLinkedOverwriteAlert; }
    void setIsNoListenNoLinkedOverwriteAlert(bool on) { _isNoListenNoLinkedOverwriteAlert = on; }
    bool isEditFlagOfProofSystem() const { return _isEditFlagOfProofSystem; }
    void setEditFlagOfProofSystem(bool on) { _isEditFlagOfProofSystem = on; }
    // Some page draws in sRGB because the book's colour space could not be used.
    bool isBookColorSpaceFallback() const;

    // --- shared thumbnails (any thread) ---
    std::shared_ptr<gfx::Image> thumbImage(const QString& path) const override;
    void addThumbImage(std::shared_ptr<gfx::Image> image, const QString& path) override;
    // The album watches no picture files.
    void addObservedPath(const QString&) override {}
    void removeObservedPath(const QString&) override {}

    // --- edit flags over all pages ---
    void setEditedFlag();
    void cancelEditedFlag();
    bool isEdited() const;
    void setProofBookEditFlag();
    void resetUndoStack();
    bool isProofBookEditedFlagForAllPage() const;
    bool isProofBookPageSort() const;

    // --- queries over all pages ---
    // Every page has content of the user's (true for a book without pages).
    bool isUserChanged() const;
    // Every page checks its thumbnails against its linked pictures.
    void checkUpdatingthumbnailsForAllPage();
    // Every page finds its pictures; otherwise the first page's report of a missing one.
    bool existAllImageFilePath(QString* missingPath) const;
    bool isGuideLine() const;
    void removeAllGuideLine();
    bool isAllFixedBox() const;
    void setAllFixedBox();

    // --- page cache and recovery (KROAlbumObjectPageCache.cpp) ---
    // The observer of "CreatePageCashNotification" with this book as its sender: the page's
    // archive is taken now, on the calling thread, and written by a thread of its own.
    void createPageCash(qint64 position);
    // The cache file of each page position, in position order.
    const QStringList& pageCashPathArray() const { return _pageCashPathArray; }
    // Fills the page at the position from its cache file. Read: filled, renumbered and renamed;
    // Missing: no file there; Damaged: the page stays as built, `message` says why.
    KROPageCache::ReadStatus readPageCash(qint64 position, QString* message = nullptr);
    static void deletePageCash() { KROPageCache::deletePageCash(); }
    static bool existCashData() { return KROPageCache::existCashData(); }
    // Rebuilds the book of the user defaults from the page cache; nothing when the book
    // book definition fails or a page has no cache file. Pages whose file is damaged keep their
    // layout and are named in `messages`.
    static std::unique_ptr<KROAlbumObject> loadProjectWithCashData(QStringList* messages = nullptr);

    // ===== object clipboard (KROAlbumObjectClipboard.cpp) =====
    // What the page editing view copied or cut, posted as "CopyModeNotification" with the page's
    // clipboard dictionary as user information (KROPageObject::getSelectedSortObjectDict). It can
    // be pasted any number of times into any page.
    void handleCopyModeNotification(const Notification& notification);
    bool copyMode() const { return _copyMode; }
    bool copyModeEffect() const { return _copyModeEffect; }
    const QVariantMap& storedInfoDict() const { return _storedInfoDict; }
    // The clipboard's image effect; null when it holds none.
    const ImageEffect* storedImageEffect() const { return _storedImageEffect.get(); }
    // The offset of the next menu paste, (100, 100) further with every call after a copy, in
    // pixels at the resolution of the page pasted into.
    gfx::Point getCopyOffsetPoint();

    // ===== page commands (KROAlbumObjectPageCommands.cpp) =====
    // The notifications of the page strip, the menus and the page editing view. A list of page
    // indexes comes as the notification's object; a list holding anything but whole numbers of
    // existing pages is refused as a whole, and a reorder must be a permutation of the pages.
    void selectThumbnailNotification(const Notification& notification);
    void closeThumbnailNotification(const Notification& notification);
    void copyPage(const Notification& notification);
    void pastePage(const Notification& notification);
    void copyGuideline(const Notification& notification);
    void pasteGuideline(const Notification& notification);
    void replacePage(const Notification& notification);
    void exportPageData(const Notification& notification);
    void replacePageData(const Notification& notification);
    void clearPage(const Notification& notification);

    // ===== JPEG commands (KROAlbumObjectJpegCommands.cpp) =====
    // "ExportJpegData" ("kIndexArray", "kIsFinishArea"), "ExportThumbJpegData" ("kIndexArray"),
    // "ExportAllPageJpegData" ("kIsFinishArea"), "ExportAllThumbJpegData": the pages as JPEG files
    // through the file dialog and the JPEG export worker. "ReplaceJpegData" (object: page
    // indexes) and "ReplaceAllPageJpegData": pages replaced by one chosen JPEG each, as one
    // undoable step per page.
    void requestExportJpegData(const Notification& notification);
    void requestExportThumbJpegData(const Notification& notification);
    void requestExportAllPageJpegData(const Notification& notification);
    void requestExportAllPageThumbJpegData(const Notification& notification);
    void requestReplaceJpegData(const Notification& notification);
    void requestReplaceAllPageJpegData(const Notification& notification);
    // File names in the order of the replacement by a folder: digits after letters, a name
    // before the longer names it begins.
    static QStringList sortedForReplace(QStringList names);

    // The list as page positions; nothing when an element is no whole number of a page.
    std::optional<std::vector<qint64>> pageIndexesFromList(const QVariant& list) const;
    // Moves the pages: position i gets the page that was at order[i]; the pages moved take the
    // names of their new position, and the page-cache files move along. False (nothing changed)
    // unless `order` is a permutation of every page.
    bool reorderPages(const std::vector<qint64>& order);

    // Guide lines copied in pixels, so a page of another resolution gets them at the same pixels.
    bool isCanPasteGuideLine() const { return _pasteGuideLineMode; }
    QVariantMap copyGuideLineDict() const { return _copyGuideLineDict; }

    // The copied page: the page-data file "PageCopy.tmp" in "cachePageCopy" of the user's data.
    static QString pageCopyFolderPath();
    static QString pageCopyFilePath();
    bool isPageCopy() const { return !_pagecopyFileID.isEmpty(); }
    // Every listed page has the copied page's layout.
    bool canPageCopy(const QVariantList& indexes) const;
    QString getPagecopyFileID() const { return _pagecopyFileID; }
    void deletePageCopy();

    // --- projects (run modally through the save and load worker) ---
    bool saveProject(const QString& path, qint64 saveMode);
    bool saveTemplateProject(const QString& path, const QString& watermarkText, bool isLockObject);
    static std::unique_ptr<KROAlbumObject> loadProject(const QString& path, qint64* saveMode,
                                                       qint64* saveFormatVersion);
    static std::unique_ptr<KROAlbumObject> loadProjectFromOrder(const QString& path, qint64* saveMode);
    // Gives every page its layout's ready-made content; the window's bar rises to `piEndValue`.
    // False when an existing file did not load.
    bool readDefaultSettingPageData(PIController* progress, double piEndValue);

    // --- picture files over all pages ---
    void moveToCacheDirectoryForAllImageFile();
    bool moveToPackageFormatForAllImageFile(const QString& folder, bool link, QStringList* failures = nullptr);
    // The page index -> that page's picture-file description.
    QVariantMap allImageFilePath() const;
    void setAllImageFilePath(const QVariantMap& paths);
    void organizerDataMoveCache();
    // The organizer thumbnails of the book, given on to a converted book.
    const std::vector<std::shared_ptr<KROOrganizerData>>& organizerThumbnailDatas() const
    {
        return _organizerThumbnailDatas;
    }
    void setOrganizerThumbnailDatas(const std::vector<std::shared_ptr<KROOrganizerData>>& datas)
    {
        _organizerThumbnailDatas = datas;
    }

    // --- fonts ---
    // A text of some page uses a font that is not installed.
    bool usingNotSystemFont() const;
    // The test mode's list of the texts and their fonts, written where the user chooses.
    void outPutTextObjctList();
    // The rows of that list, header first.
    QByteArray textObjectListData() const;
    // The name proposed for the list: "LUMORA_FONT_<book>_<yyyymmdd>_<nn>", the first number not
    // yet in `folder`, or the book's name when 1 to 99 are all taken.
    static QString fontListProposedName(const QString& folder, const QString& bookName, const QDate& day);

private:
    void observePageCommands();
    bool confirmJpegPictures(const std::vector<const KROPageObject*>& pages, bool wholeBook) const;
    void requestJpegExport(const QList<int>& indexes, bool allPages, bool thumbnails, bool finishArea);
    bool replacePageByJpeg(qint64 index, const QString& path);
    bool isShownPage(const KROPageObject* page) const;
    std::vector<ObserverHandle> _pageCommandObservers;
    QVariantMap _copyGuideLineDict;
    bool _pasteGuideLineMode = false;
    std::vector<std::shared_ptr<KROOrganizerData>> _organizerThumbnailDatas;
    // ===== end of page commands =====

private:
    void observeCopyMode();
    bool _copyMode = false;
    bool _copyModeEffect = false;
    QVariantMap _storedInfoDict;
    std::shared_ptr<const ImageEffect> _storedImageEffect;
    gfx::Point _copyOffsetPoint;
    ObserverHandle _copyModeObserver;
    // ===== end of object clipboard =====

private:
    QVariantMap dataFileWithId(const QString& id) const;
    void observePageCashRequests();
    QStringList _pageCashPathArray;
    ObserverHandle _pageCashObserver;

    QString _fileId;
    std::vector<std::unique_ptr<KROPageObject>> _pageObjectArray;
    QVariantMap _origDocumentDict;
    QVariantList _curDocumentArray;
    QVariantMap _userDefDict;
    QString _pagecopyFileID;
    QString _albumFilePath;
    gfx::Size _maxPageSize;
    bool _isNoListenNoLinkedOverwriteAlert = false;
    qint64 _saveMode = 1;
    mutable std::mutex _thumbCacheMutex;
    QMap<QString, std::shared_ptr<gfx::Image>> _imageThumbCache;
    bool _isEditFlagOfProofSystem = false;
    qint64 _bookItemCode = -1;
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::KROPageObject*)
