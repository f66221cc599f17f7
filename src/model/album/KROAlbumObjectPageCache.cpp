/*
 * Stores the book's pages one by one in cache files and rebuilds a book from them. A posted
 * request reaches createPageCash, which hands the page to a writer under a name made from its
 * position. Loading runs the other way: the book is first built from its spec XML, then each page
 * is filled from the file for its position. Both directions identify a page by position alone, so
 * page order and cache files have to stay in step.
 */
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROPageCacheWriter.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace lumora {

namespace {

const QString kCreatePageCashNotification = QStringLiteral("CreatePageCashNotification");

} // namespace

void KROAlbumObject::observePageCashRequests()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Only requests about this book's pages: every book shares the cache file names, and another
    // book's request may come from the thread that builds or loads that book.
    _pageCashObserver = ObserverHandle(center, center.addObserver(
                                                   kCreatePageCashNotification,
                                                   [this](const Notification& n) {
                                                       // The notification's object carries the page
                                                       // position; one that does not convert to a number is
                                                       // ignored.
                                                       bool ok = false;
                                                       const qint64 position = n.object.toLongLong(&ok);
                                                       if (ok)
                                                           createPageCash(position);
                                                   },
                                                   this));
}

void KROAlbumObject::createPageCash(qint64 position)
{
    if (!KROPageCache::isEnabled() || position < 0 || position >= getPageCount()
        || position >= qint64(_pageObjectArray.size()))
        return;
    // Every position up to the one asked for gets its own name, so that the list index is
    // always the page position, whatever order the requests come in.
    while (qint64(_pageCashPathArray.size()) <= position)
        _pageCashPathArray.append(KROPageCache::pageCashName(_pageCashPathArray.size()));
    const KROPageObject& page = *_pageObjectArray[size_t(position)];
    writePageCacheAsync(_pageCashPathArray.at(position), page);
}

// On any status but Read the page in the book is left as it was. A position outside the book
// counts as Missing.
KROPageCache::ReadStatus KROAlbumObject::readPageCash(qint64 position, QString* message)
{
    if (position < 0 || position >= qint64(_pageObjectArray.size()))
        return KROPageCache::ReadStatus::Missing;
    KROPageCache::ReadStatus status = KROPageCache::ReadStatus::Missing;
    const std::unique_ptr<KROPageObject> cached =
        KROPageCache::readPageFile(KROPageCache::pageCashName(position), &status, message);
    if (!cached)
        return status;
    KROPageObject& page = *_pageObjectArray[size_t(position)];
    page.setCashInfo(*cached);
    // Number and name are set after setCashInfo, so the values for this position stand whatever
    // the cached page brought along.
    page.setPageNum(position);
    page.setPageName(_curDocumentArray.value(position).toMap().value(QStringLiteral("Document_Name")).toString());
    return KROPageCache::ReadStatus::Read;
}

// A single missing page file gives up the whole recovery and returns null. A damaged one only adds
// its message, and that page stays as the spec XML built it.
std::unique_ptr<KROAlbumObject> KROAlbumObject::loadProjectWithCashData(QStringList* messages)
{
    const QString path =
        KROUtilsPaths::xmlRootFolderPath() + UserDefaults::standard().string(QStringLiteral("BookSpecFilePath"));
    QString title, message, button;
    // The recovery flag covers just the building of the book and is reset before the null check,
    // so a failed build does not leave it set.
    setRecoveringFromPageCache(true);
    std::unique_ptr<KROAlbumObject> album = albumWithSpecXml(path, &title, &message, &button);
    setRecoveringFromPageCache(false);
    if (!album)
        return nullptr;
    album->setSaveMode(UserDefaults::standard().object(QStringLiteral("CurrentSaveMode")).toLongLong());
    for (qint64 position = 0; position < qint64(album->_pageObjectArray.size()); ++position) {
        QString damaged;
        switch (album->readPageCash(position, &damaged)) {
        case KROPageCache::ReadStatus::Missing:
            return nullptr;
        case KROPageCache::ReadStatus::Damaged:
            if (messages)
                messages->append(damaged);
            break;
        case KROPageCache::ReadStatus::Read:
            break;
        }
        NotificationCenter::defaultCenter().post(kCreatePageCashNotification, position, {}, album.get());
    }
    return album;
}

} // namespace lumora
