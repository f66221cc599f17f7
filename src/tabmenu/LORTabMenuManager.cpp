/*
 * Links the open book, the material manager and the tab window. At start-up defaultData checks the
 * stored window values, builds one entry per tab and posts them as MakeDockingWindow, which this
 * class handles itself by adding the tabs. When a book opens, its pages, document names and file
 * ids are gathered here before the page grid is built from them; closing it empties both. Page
 * edits reach the grid through UpdateThumbnailNotification. The controller may be absent, so the
 * methods that use it test for it first.
 */
#include "tabmenu/LORTabMenuManager.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "materials/data/LORMaterialManager.h"
#include "model/page/KROPageObject.h"
#include "platform/MainThread.h"
#include "tabmenu/LORFolderView.h"
#include "tabmenu/LORPageThumbnailView.h"
#include "tabmenu/LORPageView.h"
#include "tabmenu/LORTabMenuServices.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"
#include "tabmenu/boxlayout/LORBoxView.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

namespace {

// Types 0 and 1 have no root folder and get an empty path; defaultTabList gives type 0 the start
// folder instead.
QString rootFolderOfType(qint64 type)
{
    switch (type) {
    case 2:
        return KROUtils::boxRootFolderPath();
    case 3:
        return KROUtils::illustRootFolderPath();
    case 4:
        return KROUtils::katanukiRootFolderPath();
    case 5:
        return KROUtils::boardRootFolderPath();
    case 6:
        return KROUtils::designBoardRootFolderPath();
    default:
        return QStringLiteral("");
    }
}

} // namespace

LORTabMenuManager& LORTabMenuManager::sharedInstance()
{
    // A function-local static is made once, also when two threads ask at the same time.
    static LORTabMenuManager manager;
    return manager;
}

LORTabMenuManager::LORTabMenuManager()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    _observers.emplace_back(center, center.addObserver(QStringLiteral("MakeDockingWindow"), [this](const Notification& n) {
        makeDockingWindow(n.object.toMap());
    }));
    _observers.emplace_back(center, center.addObserver(QStringLiteral("CreateNewAlbum"), [this](const Notification& n) {
        // The cast is unchecked: the sender has to wrap the album pointer as a void pointer.
        createNewAlbum(static_cast<KROAlbumObject*>(n.object.value<void*>()));
    }));
    _observers.emplace_back(center, center.addObserver(QStringLiteral("DeleteCurrentAlbum"),
                                                       [this](const Notification&) { deleteCurrentAlbum(); }));
    _observers.emplace_back(center, center.addObserver(QStringLiteral("UpdateThumbnailNotification"), [this](const Notification& n) {
        // A page edited on a worker (a page-data transfer, a picture optimisation) tells from
        // there: the strip is widgets, changed on the main thread while the worker waits.
        KROPageObject* page = n.object.value<KROPageObject*>();
        runOnMainThreadAndWait([this, page] { updateThumbnail(page); });
    }));
}

LORTabMenuManager::~LORTabMenuManager() { _observers.clear(); }

// The controller and the material manager can be set in either order, as both setters end by
// connecting whichever of the two is present.
void LORTabMenuManager::setDockingWindowController(LORTabMenuViewController* controller)
{
    _lorTabMenuCtrl = controller;
    connectMaterialDelegate();
}

void LORTabMenuManager::setMaterialManager(LORMaterialManager* manager)
{
    // Setting the same manager again skips this block, so its worker is not stopped.
    if (_materialManager && _materialManager != manager) {
        // The old manager may go next: its worker stops reporting to the panes first.
        _materialManager->setDelegate(nullptr);
        _materialManager->waitStopDownloadMaterialThread();
    }
    _materialManager = manager;
    connectMaterialDelegate();
    // The grids read the manager's queues while they draw: none keeps one that went.
    if (_lorTabMenuCtrl)
        _lorTabMenuCtrl->tabView()->setMaterialManager(manager);
}

void LORTabMenuManager::connectMaterialDelegate()
{
    // Without a controller this sets a null delegate, so the manager reports to nobody.
    if (_materialManager)
        _materialManager->setDelegate(_lorTabMenuCtrl.data());
}

LORTabMenuViewController* LORTabMenuManager::getDockingWindowController() const { return _lorTabMenuCtrl.data(); }

bool LORTabMenuManager::isFolderExistsAtPath(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo follows links, so a link to a folder counts as one, while a plain file or a
    // dangling link does not.
    return !path.isEmpty() && info.exists() && info.isDir();
}

// ---- start-up ----------------------------------------------------------------------------------

LORTabMenuManager::StartValues LORTabMenuManager::startValues(const std::optional<QVariantMap>& windowsInfo)
{
    StartValues values;
    values.folder = QDir::homePath() + QStringLiteral("/Pictures");
    if (!windowsInfo)
        return values;
    // Each stored value is checked separately, so a folder that has gone does not discard a good
    // rate or tab index.
    const QString path = windowsInfo->value(QStringLiteral("tabPath")).toString();
    if (isFolderExistsAtPath(path))
        values.folder = path;
    bool ok = false;
    const float rate = windowsInfo->value(QStringLiteral("tabThumbSizeRate")).toFloat(&ok);
    // Both ends are allowed: 0.5 and 1.5 are taken, while 1.6 or text that is no number leaves the
    // default rate.
    if (ok && rate >= 0.5f && rate <= 1.5f)
        values.rate = rate;
    const float index = windowsInfo->value(QStringLiteral("tabSelectIndex")).toFloat(&ok);
    // The stored number is read as a float and its fraction cut off: 3.7 selects tab 3, while 6.5
    // fails the upper limit and keeps the default.
    if (ok && index >= 0 && index <= 6)
        values.tabIndex = qint64(index);
    return values;
}

QVariantList LORTabMenuManager::defaultTabList(const StartValues& values)
{
    QVariantList list;
    for (qint64 type = 0; type < kTabCount; ++type) {
        const QString path = type == 0 ? values.folder : rootFolderOfType(type);
        // An entry is read by position: type, path, rate. The outer QVariant keeps it as one
        // nested element; appending the bare list would add its three values separately.
        list.append(QVariant(QVariantList{type, path, values.rate}));
    }
    return list;
}

void LORTabMenuManager::defaultData()
{
    static const std::optional<QVariantMap> none;
    LORTabMenuServices* services = LORTabMenuServices::instance();
    // Without services the stored values count as absent, and startValues returns its defaults.
    const StartValues values = startValues(services ? services->windowsInfoDictionary() : none);
    QVariantMap info{{QStringLiteral("x"), 0.0f},
                     {QStringLiteral("y"), 0.0f},
                     {QStringLiteral("Width"), 0.0f},
                     {QStringLiteral("Height"), 0.0f},
                     {QStringLiteral("tabList"), defaultTabList(values)}};
    // Without a controller the frame stays at zero and the notification is still posted.
    if (_lorTabMenuCtrl) {
        const QRect frame = _lorTabMenuCtrl->tabView()->geometry();
        info.insert(QStringLiteral("x"), float(frame.x()));
        info.insert(QStringLiteral("y"), float(frame.y()));
        info.insert(QStringLiteral("Width"), float(frame.width()));
        info.insert(QStringLiteral("Height"), float(frame.height()));
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("MakeDockingWindow"), QVariant(info));
    // The tab is selected after the post because the handler of MakeDockingWindow is what adds the
    // tabs.
    if (_lorTabMenuCtrl)
        _lorTabMenuCtrl->tabView()->selectTab(values.tabIndex);
}

void LORTabMenuManager::makeDockingWindow(const QVariantMap& info)
{
    if (!_lorTabMenuCtrl)
        return;
    const QVariantList tabList = info.value(QStringLiteral("tabList")).toList();
    for (const QVariant& value : tabList) {
        const QVariantList entry = value.toList();
        // Entries with fewer than three values are skipped before they are indexed, since at()
        // must not be called beyond the end.
        if (entry.size() < 3)
            continue;
        const qint64 type = entry.at(0).toLongLong();
        if (type < 0 || type > 6)
            continue;
        _lorTabMenuCtrl->addDockingTabItem(type, entry.at(1).toString(), entry.at(2).toDouble());
    }
    bool ok = false;
    // A map without tabSelectIndex, such as the one from defaultData, leaves ok false, and no pane
    // is adjusted.
    const qint64 index = info.value(QStringLiteral("tabSelectIndex")).toLongLong(&ok);
    if (ok && index >= 0 && index < tabList.size())
        if (LORMenuView* pane = _lorTabMenuCtrl->tabView()->paneOfType(index))
            pane->adjustThumbnaiView();
}

// ---- the open book -----------------------------------------------------------------------------

void LORTabMenuManager::setBookInfo(KROAlbumObject* album)
{
    // All values of the former book are reset before the null test, so passing null is how a book
    // is closed.
    _album = album;
    _maxPageSize = QSizeF();
    _pageArray.clear();
    _pageNum = 0;
    _docNameArray.clear();
    _fileIdArray.clear();
    if (!album)
        return;
    // The array borrows plain pointers from the book, which keeps ownership. They must not be used
    // after the book or the page is gone.
    for (const auto& page : album->pageObjects())
        _pageArray.push_back(page.get());
    _pageNum = qint64(_pageArray.size());
    _maxPageSize = QSizeF(album->maxPageSize().width, album->maxPageSize().height);
    const QVariantList& documents = album->curDocumentArray();
    AppServices* services = AppServices::instance();
    // A document list shorter than the pages gives "" for the pages beyond it.
    for (qint64 i = 0; i < _pageNum; ++i) {
        // With 5 pages and 3 documents, pages 3 and 4 take an empty map, so the name and id lists
        // still have 5 entries and match the pages by index.
        const QVariantMap document = i < documents.size() ? documents.at(i).toMap() : QVariantMap();
        const QString name = document.value(QStringLiteral("Document_Name")).toString();
        // Names are converted by the application services when these exist and are otherwise kept
        // as stored; file ids are never converted.
        _docNameArray.append(services ? services->stringFromCharset(name) : name);
        _fileIdArray.append(document.value(QStringLiteral("DataFile_ID")).toString());
    }
}

void LORTabMenuManager::updatePageObject()
{
    // Collects the page pointers again from the book given to setBookInfo; with no book the list
    // ends up empty.
    _pageArray.clear();
    if (_album)
        for (const auto& page : _album->pageObjects())
            _pageArray.push_back(page.get());
}

void LORTabMenuManager::allPageImageMaking(const std::vector<KROPageObject*>* pages)
{
    if (!_lorTabMenuCtrl)
        return;
    _lorTabMenuCtrl->tabView()->pageView()->pageThumbnailView()->createAllPageImageMaking(pages);
}

void LORTabMenuManager::createNewAlbum(KROAlbumObject* album)
{
    // This comes first because it fills the page array that the grid is built from on the next
    // line.
    setBookInfo(album);
    allPageImageMaking(&_pageArray);
    // The pages pane's status line counts the pages it lists now, not the empty grid before.
    if (_lorTabMenuCtrl) {
        LORPageView* pane = _lorTabMenuCtrl->tabView()->pageView();
        pane->updateTumbnail();
        pane->horizonScrollUpdate();
    }
    // The layouts are drawn for the page the main window shows.
    if (_lorTabMenuCtrl)
        if (const AppServices* services = AppServices::instance())
            _lorTabMenuCtrl->tabView()->boxView()->boxThumbnailView()->setActivePageNum(services->shownPageNumber());
}

void LORTabMenuManager::deleteCurrentAlbum()
{
    // The borrowed page pointers are dropped first, even when there is no window to update.
    setBookInfo(nullptr);
    if (!_lorTabMenuCtrl)
        return;
    LORPageView* pane = _lorTabMenuCtrl->tabView()->pageView();
    // The grid is given null here, whereas a new book without pages would give it an empty list.
    // It is emptied before the pane's updates below, so they work on the grid without the old
    // pages.
    pane->pageThumbnailView()->createAllPageImageMaking(nullptr);
    pane->pageThumbnailView()->setRelatedDispArg(false);
    pane->updateTumbnail();
    pane->horizonScrollUpdate();
    _lorTabMenuCtrl->tabView()->folderView()->thumbnailView()->update();
}

void LORTabMenuManager::updateThumbnail(KROPageObject* page)
{
    // The page is null when the notification carried something other than a page pointer; such a
    // notification is ignored.
    if (!_lorTabMenuCtrl || !page)
        return;
    // Just the changed page is handed to the page grid, so an edit does not rebuild the whole
    // strip. The folder grid is merely repainted.
    _lorTabMenuCtrl->tabView()->pageView()->pageThumbnailView()->createPageImageMaking(page);
    _lorTabMenuCtrl->tabView()->folderView()->thumbnailView()->update();
}

} // namespace lumora
