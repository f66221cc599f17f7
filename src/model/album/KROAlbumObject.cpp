/*
 * Builds an open book from a definition dictionary and takes it down again. The product's
 * attributes choose a page set, each document of that set becomes a merged description, and each
 * description becomes a page that receives a pointer to the album. Cache requests go out once the
 * new pages are in place. The descriptions last made are shared between albums under a mutex, the
 * recovery flag is atomic and the thumbnails have a lock of their own; the page list and the other
 * book state are used without a lock.
 */
#include "model/album/KROAlbumObject.h"

#include "foundation/controls/AlertTitleWidth.h"
#include "model/bookspec/KROBookSpecReader.h"
#include "model/page/KROBookColorSpaceScope.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Image.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lumora {

namespace {

std::atomic<bool> recoveringFromPageCache{false};

// The page descriptions last made from a definition's page set. A definition read again from the
// same bytes is the same shared map, so a book opened or made again reuses them.
struct MadeDescriptions {
    // Holding this copy keeps the shared data alive, so a later match by identity cannot come from
    // another map that reuses the same memory.
    QVariantMap definition;
    qsizetype pageSet = -1;
    QVariantList descriptions;
};

std::mutex madeDescriptionsMutex;

MadeDescriptions& madeDescriptions()
{
    // Never deleted, so it stays valid whatever the order in which static objects are destroyed at
    // exit.
    static auto* made = new MadeDescriptions;
    return *made;
}

// An empty list admits nothing, which is why the caller tests for an empty colour-space list
// itself.
bool admits(const QVariantList& codes, const QString& code)
{
    return codes.contains(QStringLiteral("ALL")) || codes.contains(code);
}

void showReadFailure(const QString& title, const QString& message, const QString& button)
{
    // A message box needs a widget application; under a plain core application, or none, the
    // failure is not displayed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("BookSpecReadFailure"));
    box.setInformativeText(message);
    box.addButton(button, QMessageBox::AcceptRole);
    AlertTitleWidth::fitTitle(box);
    box.exec();
}

} // namespace

// --- creation ---

KROAlbumObject::KROAlbumObject() : _albumFilePath(localizedString(QStringLiteral("STR_COMMON_UNTITLED")))
{
    observeCopyMode();
    observePageCashRequests();
    observePageCommands();
}

// The default constructor runs first, so the album already observes page-cache requests when
// building the pages posts them.
KROAlbumObject::KROAlbumObject(const QVariantMap& bookSpec) : KROAlbumObject()
{
    _origDocumentDict = bookSpec;
    createAlbumWithOriginalDict();
}

KROAlbumObject::~KROAlbumObject()
{
    // Observers go before the pages, so that no page command or cache request arrives while the
    // book is being emptied.
    _pageCommandObservers.clear();
    _pageCashObserver.reset();
    deleteAlbum();
    // The writers hold only their bytes, but the run may end right after a book is released.
    KROPageCache::waitForPendingWrites();
}

std::unique_ptr<KROAlbumObject> KROAlbumObject::albumWithSpecXml(const QString& path, QString* errTitle,
                                                                 QString* errMsg, QString* errOkBtn)
{
    QString errorKey;
    const std::optional<QVariantMap> definition = KROBookSpecReader::read(path, &errorKey);
    if (definition)
        return std::make_unique<KROAlbumObject>(*definition);

    const QString title = localizedString(QStringLiteral("STR_LANG_ERR_XML_TITLE"));
    const QString message = localizedString(errorKey).replace(QStringLiteral("%@"), path);
    const QString button = localizedString(QStringLiteral("STR_LANG_ERR_XML_OK_BTN"));
    // A caller that passes only one or two of the pointers gets the alert, and its strings stay
    // unwritten.
    if (errTitle && errMsg && errOkBtn) {
        *errTitle = title;
        *errMsg = message;
        *errOkBtn = button;
    } else {
        showReadFailure(title, message, button);
    }
    return nullptr;
}

std::unique_ptr<KROAlbumObject> KROAlbumObject::albumWithSpecXml(const QString& path)
{
    return albumWithSpecXml(path, nullptr, nullptr, nullptr);
}

// The first match wins, so the order of the sets matters. If set 0 lists size "A4", set 1 lists
// "ALL" and the other lists admit the product, "A4" gives 0 and "B5" gives 1. An attribute that is
// not set becomes an empty text, which "ALL" still admits.
qsizetype KROAlbumObject::pageSetIndexForProduct(const QVariantList& pageSets, const QVariantMap& attributes)
{
    const QString bookType = attributes.value(QStringLiteral("BookTypeKey")).toString();
    const QString size = attributes.value(QStringLiteral("SizeKey")).toString();
    const QString page = attributes.value(QStringLiteral("PageKey")).toString();
    const QString finish = attributes.value(QStringLiteral("FinishKey")).toString();
    const QString colorSpace = attributes.value(QStringLiteral("ColorSpaceKey")).toString();
    for (qsizetype i = 0; i < pageSets.size(); ++i) {
        const QVariantMap set = pageSets.at(i).toMap();
        const QVariantList colorSpaces = set.value(QStringLiteral("ColorSpace")).toList();
        if (admits(set.value(QStringLiteral("BookType")).toList(), bookType)
            && admits(set.value(QStringLiteral("Size")).toList(), size)
            && admits(set.value(QStringLiteral("Page")).toList(), page)
            && admits(set.value(QStringLiteral("Finish")).toList(), finish)
            && (colorSpaces.isEmpty() || admits(colorSpaces, colorSpace)))
            return i;
    }
    return -1;
}

// An unknown id gives an empty map, so a page description then holds just the values of its
// document.
QVariantMap KROAlbumObject::dataFileWithId(const QString& id) const
{
    for (const QVariant& entry : _origDocumentDict.value(QStringLiteral("DataFile")).toList()) {
        const QVariantMap dataFile = entry.toMap();
        if (dataFile.value(QStringLiteral("DataFile_ID")).toString() == id)
            return dataFile;
    }
    return {};
}

void KROAlbumObject::createAlbumWithOriginalDict()
{
    const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    const QVariantList pageSets = _origDocumentDict.value(QStringLiteral("Page_Set")).toList();
    const qsizetype chosen = pageSetIndexForProduct(pageSets, attributes);
    _curDocumentArray.clear();
    if (chosen >= 0 && !_origDocumentDict.isEmpty()) {
        const std::lock_guard lock(madeDescriptionsMutex);
        const MadeDescriptions& made = madeDescriptions();
        // Compares the shared data, not the contents: this is cheap, and an equal map with data of
        // its own counts as a miss. The page set must match as well, because another product may
        // take other documents from the same definition.
        if (made.pageSet == chosen && made.definition.isSharedWith(_origDocumentDict))
            _curDocumentArray = made.descriptions;
    }
    // With no matching page set the descriptions stay empty, and the book is created without
    // pages.
    if (chosen >= 0 && _curDocumentArray.isEmpty()) {
        // The pages share a few data files, each of many values: each file is looked up once, and
        // a page's description is its data file with the document's few values that the file
        // does not have (the file's win, as they always did).
        QHash<QString, QVariantMap> dataFiles;
        for (const QVariant& entry : pageSets.at(chosen).toMap().value(QStringLiteral("Document")).toList()) {
            const QVariantMap document = entry.toMap();
            const QString id = document.value(QStringLiteral("Document_File")).toString();
            auto file = dataFiles.find(id);
            if (file == dataFiles.end())
                file = dataFiles.insert(id, dataFileWithId(id));
            // A copy: inserting into it detaches it and leaves the entry in `dataFiles` unchanged
            // for the next page that shares the file.
            QVariantMap description = *file;
            for (auto it = document.cbegin(); it != document.cend(); ++it)
                if (!description.contains(it.key()))
                    description.insert(it.key(), it.value());
            _curDocumentArray.append(description);
        }
        // The merge ran without the lock, so two threads may both have made descriptions; the last
        // one to store stays remembered.
        const std::lock_guard lock(madeDescriptionsMutex);
        madeDescriptions() = MadeDescriptions{_origDocumentDict, chosen, _curDocumentArray};
    }
    createAlbum();
}

void KROAlbumObject::createAlbum()
{
    // Pages are collected in a local list, so `_pageObjectArray` keeps its former content until
    // every new page is constructed.
    std::vector<std::unique_ptr<KROPageObject>> pages;
    {
        // The inner block limits this scope to the construction of the pages; it ends before any
        // cache request is posted.
        const KROBookColorSpaceScope oneProfileRead;
        for (qsizetype i = 0; i < _curDocumentArray.size(); ++i)
            pages.push_back(std::make_unique<KROPageObject>(qint64(i), _curDocumentArray.at(i).toMap(), this));
    }
    _pageObjectArray = std::move(pages);

    // During recovery the new pages do not have their saved content yet, and a request now could
    // put these bare pages in place of the cache files still to be read.
    if (!isRecoveringFromPageCache())
        createAllPageCash();

    if (!_pageObjectArray.empty() && qsizetype(_pageObjectArray.size()) == _curDocumentArray.size()) {
        for (size_t i = 0; i < _pageObjectArray.size(); ++i) {
            KROPageObject& page = *_pageObjectArray[i];
            const QVariantMap description = _curDocumentArray.at(qsizetype(i)).toMap();
            page.setIOFileName(description.value(QStringLiteral("Document_IOFileName")).toString());
            page.setPdfTitle(description.value(QStringLiteral("Document_PDFTitle")).toString());
            page.setPrevStmpDicArray(dataFileWithId(page.getPageFileId()).value(QStringLiteral("PreviewStamp")).toList());
        }
    }

    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray) {
        // Width and height may come from different pages: 300 x 200 and 200 x 400 give 300 x 400.
        _maxPageSize.width = std::max(_maxPageSize.width, page->getPageWidth());
        _maxPageSize.height = std::max(_maxPageSize.height, page->getPageHeight());
    }
}

// Pages release their content while the album's dictionary and list are still whole; clearing the
// list then destroys them. The file id, save mode and thumbnails are left as they are.
void KROAlbumObject::deleteAlbum()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->releaseWithoutMinimumInfo();
    _albumFilePath.clear();
    _origDocumentDict.clear();
    _pageObjectArray.clear();
    _curDocumentArray.clear();
    _pagecopyFileID.clear();
}

void KROAlbumObject::createAllPageCash() const
{
    // With the album as the sender, each open book can answer for its own pages alone.
    for (size_t i = 0; i < _pageObjectArray.size(); ++i)
        NotificationCenter::defaultCenter().post(QStringLiteral("CreatePageCashNotification"), qint64(i), {}, this);
}

// The flag belongs to the process, not to one album, so it affects every album built while it is
// set.
void KROAlbumObject::setRecoveringFromPageCache(bool recovering) { recoveringFromPageCache.store(recovering); }
bool KROAlbumObject::isRecoveringFromPageCache() { return recoveringFromPageCache.load(); }

// --- pages ---

std::vector<KROPageServices*> KROAlbumObject::getPageArray() const
{
    // The pointers are borrowed and become invalid when createAlbum replaces the pages or
    // deleteAlbum clears them.
    std::vector<KROPageServices*> pages;
    pages.reserve(_pageObjectArray.size());
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        pages.push_back(page.get());
    return pages;
}

KROPageObject* KROAlbumObject::getPageObjectAtPage(qint64 pageNum) const
{
    // Looks for the page's own number, not its position in the list; without a match the result is
    // null.
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        if (page->getPageNum() == pageNum)
            return page.get();
    return nullptr;
}

// --- identity and save state ---

void KROAlbumObject::setItemCode(const QVariant& code)
{
    // The fraction is cut off toward zero, so 12.9 becomes 12.
    if (code.typeId() == QMetaType::Double || code.typeId() == QMetaType::Float) {
        _bookItemCode = qint64(code.toDouble());
        return;
    }
    if (code.typeId() != QMetaType::QString) {
        _bookItemCode = code.toLongLong();
        return;
    }
    // A text counts by the whole number it begins with, as the product lists write it.
    const QString text = code.toString().trimmed();
    // `end` moves past an optional sign and the digits after it. " -12ab" is trimmed, stops at 3
    // and gives -12; "abc" stops at 0, and its empty text fails to convert and gives 0, as does a
    // number too large for 64 bits.
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    // isDigit also accepts the digits of other scripts; the limit keeps the scan to ASCII.
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 0x80)
        ++end;
    bool ok = false;
    const qint64 value = text.left(end).toLongLong(&ok);
    _bookItemCode = ok ? value : 0;
}

void KROAlbumObject::setCoverFinishData(const QString& coverFinish)
{
    _userDefDict.insert(QStringLiteral("CoverFinishKey"), coverFinish);
}

bool KROAlbumObject::isBookColorSpaceFallback() const
{
    return std::any_of(_pageObjectArray.begin(), _pageObjectArray.end(),
                       [](const std::unique_ptr<KROPageObject>& page) { return page->isBookColorSpaceFallback(); });
}

// --- shared thumbnails ---

std::shared_ptr<gfx::Image> KROAlbumObject::thumbImage(const QString& path) const
{
    // The pointer is copied under the lock, so the caller's image survives a later replacement of
    // the entry; an unknown path gives null.
    const std::lock_guard<std::mutex> lock(_thumbCacheMutex);
    return _imageThumbCache.value(path);
}

void KROAlbumObject::addThumbImage(std::shared_ptr<gfx::Image> image, const QString& path)
{
    // An image already stored for the path is replaced, while callers that hold the former one
    // keep it.
    const std::lock_guard<std::mutex> lock(_thumbCacheMutex);
    _imageThumbCache.insert(path, std::move(image));
}

} // namespace lumora
