/*
 * Shows a folder's RGB pictures and keeps thumbnails in memory only for the cells in view and some
 * neighbours. Drawing notices that other cells are shown and queues keepThumbnailsInView(), which
 * releases distant images and lists the missing ones in wanted_. Maker threads empty that list in
 * makeWantedThumbnails(), and the pass after a listing uses the same route. imageArrayMutex()
 * guards the items' images, wantedMutex_ guards wanted_ and keptItems_, and makers_ counts the
 * threads the destructor must wait for.
 */
#include "tabmenu/LORFolderThumbnailView.h"

#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "foundation/thumbnails/ThumbnailLayout.h"
#include "foundation/utils/KROUtils.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "tabmenu/LORFolderView.h"
#include "tabmenu/LORTabMenuServices.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QThread>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

namespace lumora {

namespace {

bool readFileExtensionSetting()
{
    return UserDefaults::standard()
        .dictionary(QStringLiteral("ThumbnailsInfo"))
        .value(QStringLiteral("FileExtension"), false)
        .toBool();
}

// Web addresses and other non-file URLs are skipped, so the result can be empty although the data
// has URLs.
QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

LORFolderThumbnailView::LORFolderThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(0);
    setAcceptDrops(true);
    setIsObserveParentFolder(true);
    _isFileExtension = readFileExtensionSetting();
}

LORFolderThumbnailView::~LORFolderThumbnailView()
{
    // The workers call this grid's overrides: they end before any part of it goes.
    closing_ = true;
    {
        std::lock_guard lock(wantedMutex_);
        wanted_.clear();
    }
    stopWorkers();
    // The wait keeps the run loop turning, because a worker may itself be waiting for something to
    // run on the main thread; a plain block here could then hang both.
    while (makers_.load() > 0)
        runCurrentRunLoop(0.01);
    // A maker lowers makers_ while holding this mutex. Taking it once more waits until the last
    // one has let go, before the mutex is destroyed.
    std::lock_guard last(wantedMutex_);
}

// The pane is found as the parent of the enclosing scroll area, so the result is null while the
// grid stands anywhere else.
LORFolderView* LORFolderThumbnailView::folderPane() const
{
    QAbstractScrollArea* scroll = enclosingScrollView();
    return scroll ? qobject_cast<LORFolderView*>(scroll->parentWidget()) : nullptr;
}

void LORFolderThumbnailView::listingWillStart()
{
    // The cells are drawn while the folder is listed.
    _isClear = false;
    {
        // Thumbnails still wanted for the previous listing are dropped, so makers don't spend time
        // on its items.
        std::lock_guard lock(wantedMutex_);
        wanted_.clear();
    }
    LORTabMenuThumbnailView::listingWillStart();
}

bool LORFolderThumbnailView::isValidFile(const QString& path) const { return KROUtils::isImageFileWithUti(path); }

// Returns 1 only when no item could be made. A picture left out for its pixel format returns 0,
// just like a listed one.
qint64 LORFolderThumbnailView::createThumbnailItem(const QString& path, qint64 /*index*/)
{
    const auto item = newListedItem<LORTabMenuThumbnailItem>();
    if (!item)
        return 1;
    item->setImageFilePath(path);
    // Only pictures of 8-bit RGB pixels are listed.
    const QVariantMap properties = item->imageProperties();
    const QString model = properties.value(QLatin1String(ThumbnailImageSource::kColorModel)).toString();
    const qint64 depth = properties.value(QLatin1String(ThumbnailImageSource::kDepth)).toLongLong();
    // An unknown depth reads as 0 and is let through, while 16 is refused. A missing colour model
    // is refused, since it doesn't equal "RGB".
    if (model.compare(QLatin1String("RGB"), Qt::CaseInsensitive) != 0 || (depth > 0 && depth != 8))
        return 0;
    appendThumbnailItem(item);
    return 0;
}

// ---- the thumbnails kept -----------------------------------------------------------------------

QList<qint64> LORFolderThumbnailView::keptIndexes() const
{
    // The order of the result is the order of making: first the cells in view, then neighbours
    // alternately after and before them. With cells 10 to 12 in view it runs 10, 11, 12, 13, 9,
    // 14, 8 and so on, until kKeptThumbnails neighbours are added or both ends are reached.
    const qint64 count = _viewArray.size();
    qint64 first = count, last = -1;
    ThumbnailLayout::forEachCellIn(visibleRect(), count, _xDisp, _isWide, widthOfThumbnail(), heightOfThumbnail(),
                                   [&](qint64 i) {
                                       first = std::min(first, i);
                                       last = std::max(last, i);
                                   });
    if (last < 0) {
        // Nothing in view yet (no layout, the pane hidden): the first cells.
        first = 0;
        last = -1;
    }
    QList<qint64> kept;
    for (qint64 i = first; i <= last; ++i)
        kept.append(i);
    const qint64 limit = kept.size() + kKeptThumbnails;
    for (qint64 step = 1; kept.size() < limit && (last + step < count || first - step >= 0); ++step) {
        if (last + step < count)
            kept.append(last + step);
        if (first - step >= 0 && kept.size() < limit)
            kept.append(first - step);
    }
    return kept;
}

// drawByDrawRect() uses the pointer only to notice a change of items, by comparing addresses. Null
// when no cell lies in the rectangle.
const BaseThumbnailItem* LORFolderThumbnailView::firstShownItem(const QRectF& visible) const
{
    qint64 first = -1;
    ThumbnailLayout::forEachCellIn(visible, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) { first = first < 0 ? i : std::min(first, i); });
    return first >= 0 ? _viewArray[first].get() : nullptr;
}

qsizetype LORFolderThumbnailView::heldThumbnailCount()
{
    std::lock_guard lock(imageArrayMutex());
    qsizetype held = 0;
    for (const auto& item : _thumbnailArray)
        held += item && !item->smallThumbCGImage().isNull() ? 1 : 0;
    return held;
}

// Works out the kept cells, frees the other images and replaces the list of wanted thumbnails.
// With `startMaking` false the caller does the making itself.
void LORFolderThumbnailView::keepThumbnailsInView(bool startMaking)
{
    keepQueued_ = false;
    ItemArray missing;
    {
        // Where both mutexes are held, here and in makeWantedThumbnails(), this one is taken
        // first. Reversing the order in one place could deadlock the two.
        std::lock_guard lock(imageArrayMutex());
        QSet<const BaseThumbnailItem*> kept;
        for (const qint64 i : keptIndexes()) {
            const ItemPtr& item = _viewArray[i];
            if (!item)
                continue;
            kept.insert(item.get());
            if (!item->hasSmallThumbnailAt(thumbnailRatio()))
                missing.append(item);
        }
        for (const ItemPtr& item : _thumbnailArray)
            if (item && !kept.contains(item.get()) && !item->smallThumbCGImage().isNull())
                item->releaseThumbnailImages();
        // A thumbnail made meanwhile for a cell no longer kept is dropped, not stored.
        std::lock_guard wantedLock(wantedMutex_);
        keptItems_ = std::move(kept);
    }
    bool start = false;
    {
        std::lock_guard lock(wantedMutex_);
        wanted_ = missing;
        // Running makers pick up the new list by themselves, so a thread is started only when
        // there are none. A maker finds the list empty and leaves the count under this same mutex,
        // so new work can't slip in between the two.
        start = startMaking && !closing_ && !wanted_.isEmpty() && makers_.load() == 0;
        // Counted before the thread exists, so the destructor can't see zero while the detached
        // thread is starting.
        if (start)
            ++makers_;
    }
    if (start)
        std::thread([this] { makeWantedThumbnails([this] { return closing_.load(); }); }).detach();
}

// Runs on the calling thread and its helpers until the list is empty, `stop` says so or the grid
// closes. The caller must have raised makers_ for itself beforehand; each thread lowers it once
// when it ends.
void LORFolderThumbnailView::makeWantedThumbnails(const std::function<bool()>& stop)
{
    // makers_ counts the calling thread already; each thread leaves it as its last touch of the grid.
    const auto work = [this, &stop] {
        for (;;) {
            ItemPtr item;
            {
                std::lock_guard lock(wantedMutex_);
                if (wanted_.isEmpty() || closing_ || stop()) {
                    --makers_;
                    return;
                }
                item = wanted_.takeFirst();
            }
            {
                // An item can have received its thumbnail since it was listed, so this is checked
                // again before the costly step.
                std::lock_guard lock(imageArrayMutex());
                if (!item || item->hasSmallThumbnailAt(thumbnailRatio()))
                    continue;
            }
            // Made without holding a lock, so drawing and the other makers can go on during the
            // slow part.
            const QImage image = item->newSmallThumbnailImage(thumbnailRatio());
            {
                std::lock_guard lock(imageArrayMutex());
                std::lock_guard wantedLock(wantedMutex_);
                // The view may have moved while the image was being made. Storing it anyway would
                // hold memory for a cell that keepThumbnailsInView() has already let go.
                if (!keptItems_.contains(item.get()))
                    continue;
                item->setSmallThumbCGImage(image);
            }
            drawThumbnailAndInfoString(item);
        }
    };
    qsizetype pending = 0;
    {
        std::lock_guard lock(wantedMutex_);
        pending = wanted_.size();
    }
    // No more threads than thumbnails: with 8 cores and 3 pending it is 3, the caller and two
    // helpers. With none pending it is 1, and the caller only signs off.
    const int helpers = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), std::max<qsizetype>(1, pending)));
    std::vector<std::thread> threads;
    for (int h = 1; h < helpers; ++h) {
        ++makers_;
        threads.emplace_back(work);
    }
    work();
    for (std::thread& t : threads)
        t.join();
}

// Runs on a listing worker, which becomes a maker itself. The kept cells are worked out on the
// main thread because they depend on the grid's layout.
void LORFolderThumbnailView::thumbnailPassAfterListing(const std::function<bool()>& cancelled)
{
    // The cells in view and their neighbours, visible ones first; the others when they come into view.
    runOnMainThreadAndWait([this] {
        keepThumbnailsInView(false);
        std::lock_guard lock(wantedMutex_);
        // The worker is counted while the main thread is still held here, so a redraw right
        // afterwards finds a maker and starts no second one.
        ++makers_;
    });
    makeWantedThumbnails(cancelled);
    if (!cancelled())
        runOnMainThread([self = QPointer<LORFolderThumbnailView>(this)] {
            if (self)
                self->notifyUpdatingControlsAfterMakingThumbnail();
        });
}

void LORFolderThumbnailView::drawByDrawRect(QPainter& p, const QRectF& rect)
{
    LORTabMenuServices* services = LORTabMenuServices::instance();
    // The use counts are fetched once per drawing pass, and drawInfoString() reads them for each
    // cell. Outside the info view no badge is drawn, so the table stays empty.
    uses_ = services && _isInfoView ? services->imagePathUses() : QHash<QString, qint64>();
    LORTabMenuThumbnailView::drawByDrawRect(p, rect);
    // When other cells came into view, the thumbnails follow once this pass is over.
    const QRectF visible = visibleRect();
    // Comparing the first item as well catches a new listing or order that has the same size and
    // scroll position.
    if (!keepQueued_ && (visible != keptRect_ || _viewArray.size() != keptCount_ || keptFirst_ != firstShownItem(visible))) {
        keptRect_ = visible;
        keptCount_ = _viewArray.size();
        keptFirst_ = firstShownItem(visible);
        // The flag merges several redraws into one queued call. Queuing keeps images from being
        // released while this pass is still drawing them; keepThumbnailsInView() clears the flag
        // first.
        keepQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { keepThumbnailsInView(); }, Qt::QueuedConnection);
    }
}

QString LORFolderThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    return _isFileExtension ? item.fileName() : BaseThumbnailView::infoString(item);
}

void LORFolderThumbnailView::handleChangeValueFromShow()
{
    _isFileExtension = readFileExtensionSetting();
    makeToolTip();
    update();
}

void LORFolderThumbnailView::makeToolTip()
{
    // The texts are made when a tool tip is asked for (event()); nothing is kept per cell.
}

// The size is rounded to the nearest whole KB, halves upwards: 2560 bytes are 2.5 and show as 3,
// while 500 bytes show as 0.
QString LORFolderThumbnailView::toolTipText(const BaseThumbnailItem& item) const
{
    const QSize size = item.imageOrgSize();
    return QStringLiteral("%1\n(W,H)%2,%3\ndate:%4\n%5 KB")
        .arg(infoString(item))
        .arg(size.width())
        .arg(size.height())
        .arg(item.updataDate())
        .arg(qint64(std::lround(double(item.fileSize()) / 1024.0)));
}

bool LORFolderThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qint64 index = hitIndex(help->pos());
        // Tool tip events are answered here even between cells, where the old text is hidden. An
        // index can miss the array or hit an empty entry, so both are checked.
        if (index >= 0 && index < viewArray().size() && viewArray()[index])
            QToolTip::showText(help->globalPos(), toolTipText(*viewArray()[index]), this);
        else
            QToolTip::hideText();
        return true;
    }
    return LORTabMenuThumbnailView::event(event);
}

// ---- used-count badge --------------------------------------------------------------------------

qint64 LORFolderThumbnailView::usedCount(const BaseThumbnailItem& item) const
{
    LORTabMenuServices* services = LORTabMenuServices::instance();
    if (!services)
        return 0;
    const QString folder = thumbnailParentPath();
    // The path is joined from the grid's folder and the file name, as in drawInfoString(), so that
    // both look a picture up under the same text. Without a folder the item's own path is used.
    const QString path = folder.isEmpty() ? item.filePath() : folder + QLatin1Char('/') + item.fileName();
    return services->existImagePathNumFromAlbum(path);
}

// The badge sits at the lower right corner of the picture as it is shown. A thumbnail at (10, 20)
// of 100 by 80 with a 20 by 15 badge and no rotation puts it at (91, 86).
QRectF LORFolderThumbnailView::badgeRect(const BaseThumbnailItem& item, const QSizeF& badge) const
{
    QRectF r = item.thumbnailDisps().thumbRect;
    if (_isInfoView)
        r.translate(0, -double(_infoViewAddBottomHeight) * _thumbnailSizeRate);
    const double bw = badge.width(), bh = badge.height();
    if (item.rotate() % 180 == 0)
        return QRectF(r.x() + r.width() - bw + 1, r.y() + r.height() - bh + 1, bw, bh);
    // After a quarter turn, width and height change places around the centre. The same thumbnail
    // has its centre at (60, 60), so the badge goes to x = 60 + 40 - 12 = 88 and y = 60 + 50 - 12
    // = 98.
    const QPointF c = r.center();
    return QRectF(c.x() + r.height() / 2 - 3 * bw / 5, c.y() + r.width() / 2 - 4 * bh / 5, bw, bh);
}

void LORFolderThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& item)
{
    if (!_isInfoView)
        return;
    LORTabMenuThumbnailView::drawInfoString(p, item);
    const QString folder = thumbnailParentPath();
    // Read from the table fetched for this pass, not through usedCount(), which would ask the
    // service for each cell. A picture that isn't in the table counts as 0 and gets no badge.
    const qint64 count =
        uses_.value(folder.isEmpty() ? item.filePath() : folder + QLatin1Char('/') + item.fileName(), 0);
    if (count <= 0)
        return;
    const QImage badge = usedCountImage(count, devicePixelRatioF());
    p.drawImage(badgeRect(item, badge.deviceIndependentSize()), badge);
}

// ---- apply and menu ----------------------------------------------------------------------------

void LORFolderThumbnailView::apply()
{
    const ItemArray selected = selectedThumbnail();
    if (selected.isEmpty())
        return;
    QStringList paths;
    for (const auto& item : selected)
        paths.append(item->filePath());
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ApplyImage"), QVariant::fromValue<QObject*>(this),
        {{QStringLiteral("type"), qint64(type())}, {QStringLiteral("filePaths"), paths}}, this);
}

void LORFolderThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    QPointF at = event->pos();
    // The click may change the selection, so this comes before selectedFiles() is read for the
    // menu.
    selectThumbnailInContextMenu(&at);
    if (rightClickCount() <= 0)
        return;
    QMenu menu(this);
    QMenu* others = menu.addMenu(localizedString(QStringLiteral("STR_MENU_F_OPEN_OTHER_APPLICATIONS")));
    const QStringList files = selectedFiles();
    std::unique_ptr<QMenu> list =
        files.isEmpty() ? nullptr : KROUtils::otherApplicationList(files.first(), this, SLOT(openOtherApplication()));
    if (list)
        for (QAction* action : list->actions()) {
            // addAction() takes no ownership. Reparenting first lets each action live as long as
            // the submenu that shows it and not go with `list`.
            action->setParent(others);
            others->addAction(action);
        }
    QAction* properties = menu.addAction(localizedString(QStringLiteral("STR_MENU_F_PROPERTIES")));
    connect(properties, &QAction::triggered, this, [this] { openProperty(); });
    addObseverMenuNotification(&menu);
    menu.exec(event->globalPos());
}

// ---- a dropped folder --------------------------------------------------------------------------

QString LORFolderThumbnailView::droppedFolder(const QStringList& paths)
{
    // Only the first dropped path counts. If it is a file or doesn't exist, the result is empty,
    // even when a folder follows it.
    if (paths.isEmpty())
        return {};
    const QFileInfo info(paths.first());
    return info.exists() && info.isDir() ? info.absoluteFilePath() : QString();
}

void LORFolderThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL is accepted during the drag; whether it is a local folder is found out in
    // dropEvent().
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LORFolderThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LORFolderThumbnailView::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(localPaths(event->mimeData()));
    event->acceptProposedAction();
    LORFolderView* pane = folderPane();
    if (folder.isEmpty() || !pane)
        return;
    // The pane is refreshed only when it took the new folder; otherwise its present contents stay
    // as they are.
    if (pane->reOpenFolder(folder)) {
        pane->makeChildFolder();
        pane->updateTumbnail();
        pane->horizonScrollUpdate();
    }
}

} // namespace lumora
