/*
 * Shows the album's pages as a grid of thumbnails and turns what the user does with them into
 * notifications and page moves. Page objects become items in the thumbnail array, from which the
 * painted view array is rebuilt; both steps hold the image array mutex. On dense screens painting
 * only notes which pages need a sharper picture, and a timer pass draws those one by one between
 * worker runs. Menu commands post the selected indexes, while a drop within the grid permutes the
 * items, posts the new order and registers its inverse for undo. An item's thumb index must match
 * its place in the array, because names and drags are looked up by it.
 */
#include "tabmenu/LORPageThumbnailView.h"

#include "foundation/AppServices.h"
#include "foundation/progress/WorkerRuns.h"
#include "foundation/thumbnails/LORPageThumbnailItem.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "model/page/KROUndoManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/gfx/Image.h"
#include "tabmenu/LORTabMenuManager.h"
#include "tabmenu/LORTabMenuServices.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace lumora {

namespace {

// Both rectangles start at the origin, so just their sizes decide the result.
gfx::Rect fitted(double width, double height, double fitWidth, double fitHeight)
{
    return KROUtils::CalcFittingRect(gfx::Rect(0, 0, width, height), gfx::Rect(0, 0, fitWidth, fitHeight));
}

// The drag picture: the page image reduced to at most 100 pixels on its longer side.
QImage dragPicture(const QImage& page)
{
    if (page.isNull())
        return {};
    // A 400 by 200 page becomes 100 by 50. A page of 80 by 60 is left at its size, as small
    // pictures are not enlarged.
    const QImage reduced = page.width() > 100 || page.height() > 100
                               ? page.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : page;
    return reduced.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

LORPageThumbnailView::LORPageThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(1);
    setAcceptDrops(true);
    // Compares addresses only and does not look into the wanted page. An item may still name a
    // page that has left the album, and for such a page the result is null instead of a pointer to
    // something gone.
    pageLookup_ = [](const void* wanted) -> KROPageObject* {
        LORTabMenuServices* services = LORTabMenuServices::instance();
        KROAlbumObject* album = services ? services->albumObject() : nullptr;
        if (!album || !wanted)
            return nullptr;
        for (const auto& page : album->pageObjects())
            if (page.get() == wanted)
                return page.get();
        return nullptr;
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    workerRunsEnd_ = ObserverHandle(center, center.addObserver(WorkerRuns::didEndNotification(), [this](const Notification&) {
        // The exchange reads and clears the flag in one step, so a run that held nothing back
        // starts no pass. The pass itself starts from the event loop, after the notification has
        // been delivered.
        if (std::exchange(passWaitsForWorkerRun_, false))
            QTimer::singleShot(0, this, &LORPageThumbnailView::drawNextPageImage);
    }));
}

// The grid's workers call its overrides: they end before any part of it goes.
LORPageThumbnailView::~LORPageThumbnailView() { stopWorkers(); }

std::unique_ptr<BaseThumbnailItem> LORPageThumbnailView::newDecodedThumbnailItem() const
{
    return std::make_unique<LORPageThumbnailItem>();
}

// ---- building ----------------------------------------------------------------------------------

std::shared_ptr<LORPageThumbnailItem> LORPageThumbnailView::newPageItem(KROPageObject* page, qint64 index) const
{
    std::shared_ptr<LORPageThumbnailItem> item;
    // Running out of memory for the item becomes a null result, which both callers turn into the
    // memory alert and a return value of 1.
    try {
        item = std::make_shared<LORPageThumbnailItem>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const LORTabMenuManager& manager = LORTabMenuManager::sharedInstance();
    const QSizeF book = manager.maxPageSize();
    // The size is found in two steps: the largest page size is fitted against the thumbnail size,
    // then this page against the resulting box. Pages of different sizes thus share one common
    // frame instead of each being fitted to the thumbnail size alone.
    const gfx::Rect bookBox = fitted(_thumbnailSize.width(), _thumbnailSize.height(), book.width(), book.height());
    const gfx::Rect pageBox =
        fitted(bookBox.size.width, bookBox.size.height, page->getPageWidth(), page->getPageHeight());
    // A page without stored thumbnail data gets a null image. The item still takes its place in
    // the grid, and painting draws the frame without a picture.
    const std::shared_ptr<const gfx::Image> thumbnail = page->thumbnailData();
    const QImage image = thumbnail ? thumbnail->toQImage() : QImage();
    item->setThumbnailImage(image);
    // Kept as the key for finding the page again later: drawNextPageImage passes it through the
    // lookup before it uses the page.
    item->setSourcePage(page);
    item->setSmallThumbCGImage(dragPicture(image));
    item->setThumbIndex(index);
    AppServices* services = AppServices::instance();
    item->setPageName(services ? services->stringFromCharset(page->getPageName()) : page->getPageName());
    // The cast cuts off the fraction, so a width of 70.7 is stored as 70.
    item->setWidth(qint64(pageBox.size.width));
    item->setHeight(qint64(pageBox.size.height));
    return item;
}

qint64 LORPageThumbnailView::createThumbnailItemWithPageObj(KROPageObject* page, qint64 index)
{
    // A null page is treated like a failed allocation: alert and 1. The item is built before the
    // lock is taken, so the mutex is held just for the append.
    const std::shared_ptr<LORPageThumbnailItem> item = page ? newPageItem(page, index) : nullptr;
    if (!item) {
        showMemoryAlert();
        return 1;
    }
    std::lock_guard lock(imageArrayMutex());
    _thumbnailArray.append(item);
    return 0;
}

qint64 LORPageThumbnailView::replaceThumbnailItemWithPageObj(KROPageObject* page, qint64 index)
{
    const std::shared_ptr<LORPageThumbnailItem> item = page ? newPageItem(page, index) : nullptr;
    if (!item) {
        showMemoryAlert();
        return 1;
    }
    std::lock_guard lock(imageArrayMutex());
    // An index outside the array changes nothing and still returns 0, so the caller has to check
    // the range beforehand, as createPageImageMaking does.
    if (index >= 0 && index < _thumbnailArray.size())
        _thumbnailArray[index] = item;
    return 0;
}

void LORPageThumbnailView::createAllPageImageMaking(const std::vector<KROPageObject*>* pages)
{
    {
        // The lock ends with this block because makePageImageArray takes the same mutex again for
        // each item it adds.
        std::lock_guard lock(imageArrayMutex());
        _thumbnailArray.clear();
        makeThumbnailViewArray();
    }
    if (pages && !pages->empty())
        makePageImageArray(*pages);
    else
        setSelIndexArrayPtr({});
    _isClear = false;
    update();
}

void LORPageThumbnailView::makePageImageArray(const std::vector<KROPageObject*>& pages)
{
    // Covers the smaller of the two counts: with 10 pages known to the manager and 8 passed in, 8
    // items are made.
    const qint64 count = std::min<qint64>(LORTabMenuManager::sharedInstance().pageNum(), qint64(pages.size()));
    // Stops at the first failure, so the user sees one alert rather than one per page. The items
    // made so far stay, and their indexes have no gaps.
    for (qint64 i = 0; i < count; ++i)
        if (createThumbnailItemWithPageObj(pages[size_t(i)], i) == 1)
            break;
    {
        std::lock_guard lock(imageArrayMutex());
        setThumbnailArray(nullptr);
        makeThumbnailViewArray();
    }
    doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);
}

void LORPageThumbnailView::createPageImageMaking(KROPageObject* page)
{
    if (!page)
        return;
    const qint64 index = page->getPageNum();
    // Checked against the item array as well as the page count, because the array is shorter when
    // building it stopped early.
    if (index < 0 || index >= LORTabMenuManager::sharedInstance().pageNum() || index >= _thumbnailArray.size())
        return;
    if (replaceThumbnailItemWithPageObj(page, index) != 0)
        return;
    // Read before the view array is rebuilt and put back afterwards through the base class. The
    // override is bypassed because the selection has not changed and the copy and paste buttons
    // need no notification.
    const QList<qint64> selection = selIndexes();
    {
        std::lock_guard lock(imageArrayMutex());
        makeThumbnailViewArray();
    }
    // The new item keeps the selection of the one it replaced.
    BaseThumbnailView::setSelIndexArrayPtr(selection);
    setSelectState();
    doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(false, true, true);
}

void LORPageThumbnailView::updateThumbnailIndex()
{
    // Makes the thumb index equal to the array position again after a reorder. The info strings,
    // and the indexes a later drop reads from dragged items, depend on it.
    for (qint64 i = 0; i < _thumbnailArray.size(); ++i)
        if (auto* item = dynamic_cast<LORPageThumbnailItem*>(_thumbnailArray[i].get()))
            item->setThumbIndex(i);
}

// ---- selection and names -----------------------------------------------------------------------

void LORPageThumbnailView::setSelIndexArrayPtr(const QList<qint64>& indexes)
{
    // The selection is stored first, so whoever handles the notification already finds the new
    // one.
    BaseThumbnailView::setSelIndexArrayPtr(indexes);
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeCopyAndPasteButton"));
}

QString LORPageThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    const QStringList& names = LORTabMenuManager::sharedInstance().docNameArray();
    const qint64 index = item.thumbIndex();
    // Document names are looked up by the item's position among the pages. A position beyond the
    // names gives an empty string.
    return index >= 0 && index < names.size() ? names.at(index) : QStringLiteral("");
}

bool LORPageThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qint64 index = hitIndex(help->pos());
        const auto* item = index >= 0 && index < viewArray().size()
                               ? dynamic_cast<const LORPageThumbnailItem*>(viewArray()[index].get())
                               : nullptr;
        // A page without a name, or a spot between the pages, also hides a tip left from the page
        // before.
        if (item && !item->pageName().isEmpty())
            QToolTip::showText(help->globalPos(), item->pageName(), this);
        else
            QToolTip::hideText();
        // The tooltip is settled here in both cases, so the base class is not asked for one.
        return true;
    }
    return LORTabMenuThumbnailView::event(event);
}

// ---- drawing -----------------------------------------------------------------------------------

void LORPageThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& base)
{
    auto* item = dynamic_cast<LORPageThumbnailItem*>(&base);
    if (!item)
        return;
    ThumbDisps& disps = item->thumbnailDisps();
    const QRectF cell = disps.backRect;
    const double r = _thumbnailSizeRate;
    // The strip for the info text takes its height from the cell while it is shown, and nothing
    // otherwise.
    const double b = _isInfoView ? double(_infoViewAddBottomHeight) : 0;
    const double width = double(item->width()) * r, height = double(item->height()) * r;
    // Centres the page in the part of the cell above the info strip. At rate 1, a 100 by 150 page
    // in a 200 by 220 cell with a strip of 20 starts 50 from the left and (220 - 20 - 150) / 2 =
    // 25 from the top.
    const QRectF rect(cell.x() + (cell.width() - width) / 2, cell.y() + (cell.height() - b * r - height) / 2, width,
                      height);
    // Stored before the test for an empty size, so the rectangle follows the cell even when
    // nothing is painted.
    disps.thumbRect = rect;
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Copies the picture's pixels over what is there instead of blending them. The normal mode is
    // set again further down for the frame.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal ratio = devicePixelRatioF();
    const QImage dense = item->devicePageImage();
    const QSize device = deviceSizeOf(rect);
    // The sharp picture must match the target pixel for pixel. After a zoom or a move to a screen
    // with another ratio it no longer does, and a new one is requested below.
    if (ratio > 1 && !dense.isNull() && dense.size() == device && dense.devicePixelRatio() == ratio) {
        p.drawImage(rect, dense);
    } else {
        if (ratio > 1 && item->sourcePage()) {
            // A second request for the same item replaces the first, so after several zoom steps
            // the page is drawn once, at the last size.
            pendingPages_.insert(item, device);
            // One queued pass is enough for many cells, since the pass queues itself again while
            // requests remain.
            if (!pagePassQueued_) {
                pagePassQueued_ = true;
                QTimer::singleShot(0, this, &LORPageThumbnailView::drawNextPageImage);
            }
        }
        // Until the sharp picture is ready the stored thumbnail is stretched into the same
        // rectangle, so the page does not jump when it is exchanged.
        if (!item->thumbnailImage().isNull())
            p.drawImage(rect, item->thumbnailImage());
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(85, 85, 85), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
    p.restore();
}

void LORPageThumbnailView::drawNextPageImage()
{
    // This return leaves pagePassQueued_ set, which is what keeps paints from queuing another
    // pass. The end-of-run notification starts the held pass.
    if (WorkerRuns::running()) {
        // Until the run ends its cells show their stored thumbnails, and no paint asks again.
        passWaitsForWorkerRun_ = true;
        return;
    }
    pagePassQueued_ = false;
    // Does not wait for the mutex, as that would freeze the interface while another thread holds
    // it. The pass tries again after 20 ms and marks itself as queued for that time.
    std::unique_lock lock(imageArrayMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        pagePassQueued_ = true;
        QTimer::singleShot(20, this, &LORPageThumbnailView::drawNextPageImage);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Goes through the items in the order they are shown, so earlier pages become sharp first.
    // Items without a request are passed over.
    for (const ItemPtr& base : std::as_const(_viewArray)) {
        auto* item = dynamic_cast<LORPageThumbnailItem*>(base.get());
        const auto wanted = item ? pendingPages_.constFind(item) : pendingPages_.constEnd();
        if (wanted == pendingPages_.constEnd())
            continue;
        // The size is copied before the entry is erased, because the iterator is invalid after
        // that. Erasing before drawing also means that a page that cannot be drawn is not tried in
        // an endless loop; a later paint may ask for it again.
        const QSize size = wanted.value();
        pendingPages_.erase(wanted);
        // Gives null when the page has left the album. The request is then used up without
        // drawing.
        KROPageObject* page = pageLookup_ ? pageLookup_(item->sourcePage()) : nullptr;
        const std::unique_ptr<gfx::Image> drawn =
            page && !size.isEmpty() ? page->thumbnailImageInRect(gfx::Rect(0, 0, size.width(), size.height())) : nullptr;
        if (drawn) {
            // The copy owns its pixels, so it stays valid after the drawn image is released at the
            // end of this step.
            QImage image = drawn->toQImage().copy();
            // drawThumbnailNeedsFlush compares this ratio with the screen's. Without it the
            // picture would be refused and requested again at the next paint.
            image.setDevicePixelRatio(ratio);
            item->setDevicePageImage(image);
            update(item->thumbnailDisps().backRect.toAlignedRect());
        }
        // Draws one page per turn of the event loop: three waiting pages take three passes, with
        // input and painting handled in between.
        if (!pendingPages_.isEmpty()) {
            pagePassQueued_ = true;
            QTimer::singleShot(0, this, &LORPageThumbnailView::drawNextPageImage);
        }
        return;
    }
    // The rest are items the list no longer shows.
    pendingPages_.clear();
}

// ---- page commands -----------------------------------------------------------------------------

QVariantList LORPageThumbnailView::indexList() const
{
    QVariantList list;
    // No selection gives an empty list, which the commands below take as a sign to post nothing.
    if (const std::optional<QList<qint64>> indexes = selectIndexesArray())
        for (const qint64 i : *indexes)
            list.append(i);
    return list;
}

void LORPageThumbnailView::postPageCommand(const char* name)
{
    const QVariantList list = indexList();
    if (list.isEmpty())
        return;
    // The indexes travel as the notification's object, and the view is named as its sender. The
    // exports below carry theirs in the user info instead, next to the finish flag.
    NotificationCenter::defaultCenter().post(QLatin1String(name), QVariant(list), {}, this);
}

void LORPageThumbnailView::postExport(const char* name, bool finishArea)
{
    const QVariantList list = indexList();
    if (list.isEmpty())
        return;
    NotificationCenter::defaultCenter().post(
        QLatin1String(name), QVariant(),
        {{QStringLiteral("kIndexArray"), list}, {QStringLiteral("kIsFinishArea"), finishArea}}, this);
}

void LORPageThumbnailView::apply() { postPageCommand("OpenPageChange"); }
void LORPageThumbnailView::copyPage() { postPageCommand("CopyPage"); }
void LORPageThumbnailView::pastePage() { postPageCommand("PastePage"); }
void LORPageThumbnailView::copyGuideline()
{
    // Guide lines are copied from a single page, so a selection of two or more posts nothing. An
    // empty selection passes this test and is stopped in postPageCommand.
    if (indexList().size() <= 1)
        postPageCommand("CopyGuideline");
}
void LORPageThumbnailView::pasteGuideline() { postPageCommand("PasteGuideline"); }
void LORPageThumbnailView::clearPage() { postPageCommand("ClearPage"); }
void LORPageThumbnailView::exportPageData() { postPageCommand("ExportPageData"); }
void LORPageThumbnailView::replacePageData() { postPageCommand("ReplacePageData"); }
void LORPageThumbnailView::replaceJpegData() { postPageCommand("ReplaceJpegData"); }
void LORPageThumbnailView::closePage() { postPageCommand("ClosePageNotification"); }
void LORPageThumbnailView::exportJpegData() { postExport("ExportJpegData", false); }
void LORPageThumbnailView::exportFinishJpegData() { postExport("ExportJpegData", true); }
void LORPageThumbnailView::exportThumbJpegData() { postExport("ExportThumbJpegData", false); }

// ---- context menu ------------------------------------------------------------------------------

LORPageThumbnailView::MenuState LORPageThumbnailView::contextMenuState() const
{
    MenuState state;
    const QVariantList list = indexList();
    // With two or more pages under the menu, neither pages nor guide lines can be copied.
    if (rightClickCount() >= 2) {
        state.copy = false;
        state.guideCopy = false;
    }
    LORTabMenuServices* services = LORTabMenuServices::instance();
    KROAlbumObject* album = services ? services->albumObject() : nullptr;
    // A single page with no guide line in either direction has nothing to copy. One line, vertical
    // or horizontal, is enough to keep the command enabled.
    if (selectCount() == 1 && album && !list.isEmpty()) {
        const KROPageObject* page = album->getPageObjectAtPage(list.first().toLongLong());
        if (page && page->guideLineVCount() == 0 && page->guideLineHCount() == 0)
            state.guideCopy = false;
    }
    // Pasting is judged by the pages the menu was opened on, held apart from the lasting
    // selection. If there are none, the album is asked about an empty list.
    QVariantList rightClick;
    if (tmpSelIndexes())
        for (const qint64 i : *tmpSelIndexes())
            rightClick.append(i);
    state.paste = album && album->isPageCopy() && album->canPageCopy(rightClick);
    state.guidePaste = album && album->isCanPasteGuideLine();
    return state;
}

std::unique_ptr<QMenu> LORPageThumbnailView::menuForPoint(const QPointF& point)
{
    QPointF at = point;
    // Has to run first: the count tested next and the menu state are both read from the selection
    // it makes.
    selectThumbnailInContextMenu(&at);
    // No page under the menu means no menu, and contextMenuEvent then shows nothing.
    if (rightClickCount() <= 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    const MenuState state = contextMenuState();
    // The text key doubles as the action's object name, so an entry can be found whatever the
    // language. The command is a member pointer, called on this view when the entry is chosen.
    const auto add = [&](const char* key, void (LORPageThumbnailView::*command)(), bool enabled) {
        QAction* action = menu->addAction(localizedString(QLatin1String(key)));
        action->setObjectName(QLatin1String(key));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    add("STR_MENU_P_OPEN", &LORPageThumbnailView::apply, true);
    add("STR_MENU_P_COPY", &LORPageThumbnailView::copyPage, state.copy);
    add("STR_MENU_P_PASTE", &LORPageThumbnailView::pastePage, state.paste);
    add("STR_MENU_P_GUIDE_COPY", &LORPageThumbnailView::copyGuideline, state.guideCopy);
    add("STR_MENU_P_GUIDE_PASTE", &LORPageThumbnailView::pasteGuideline, state.guidePaste);
    menu->addSeparator();
    add("STR_MENU_P_CLEAR", &LORPageThumbnailView::clearPage, true);
    menu->addSeparator();
    add("STR_MENU_P_EXPORT_PAGEDATA", &LORPageThumbnailView::exportPageData, true);
    add("STR_MENU_P_REPRACE_PAGEDATA", &LORPageThumbnailView::replacePageData, true);
    AppServices* services = AppServices::instance();
    // The JPEG exports appear in test mode only; without app services they are left out.
    if (services && services->isTestMode()) {
        menu->addSeparator();
        add("STR_MENU_P_EXJPEG_NOTFINISH", &LORPageThumbnailView::exportJpegData, true);
        add("STR_MENU_P_EXJPEG_FINISH", &LORPageThumbnailView::exportFinishJpegData, true);
        add("STR_MENU_P_EXTHUMBJPEG", &LORPageThumbnailView::exportThumbJpegData, true);
    }
    addObseverMenuNotification(menu.get());
    return menu;
}

void LORPageThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    // exec returns when the menu has closed, and the menu is deleted right after that.
    if (std::unique_ptr<QMenu> menu = menuForPoint(event->pos()))
        menu->exec(event->globalPos());
}

// ---- reordering --------------------------------------------------------------------------------

std::optional<QList<qint64>> LORPageThumbnailView::reorderedIndexes(const QStringList& fileIds,
                                                                    const QList<qint64>& dragged, qint64 insertion)
{
    const qint64 count = fileIds.size();
    // An insertion equal to the count is valid and means behind the last page. Nothing dragged
    // counts as no reorder.
    if (insertion < 0 || insertion > count || dragged.isEmpty())
        return std::nullopt;
    QList<qint64> sorted = dragged;
    // Descending order puts duplicates side by side for the check below. It also lets the pages be
    // inserted one after another at the same point and still end up in ascending order.
    std::sort(sorted.begin(), sorted.end(), std::greater<qint64>());
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (sorted[i] < 0 || sorted[i] >= count || (i > 0 && sorted[i] == sorted[i - 1]))
            return std::nullopt;
    QList<qint64> order;
    for (qint64 i = 0; i < count; ++i)
        order.append(i);
    // `d` is the insertion point and `k` counts the pages already brought forward from behind it.
    // Taking out a page before `d` moves the point down by one, while a page fetched from behind
    // shifts those not yet handled up by one.
    qint64 k = 0, d = insertion;
    for (const qint64 g : sorted) {
        // Example with pages 0 to 4, dragging 3 and 4 to position 1. Page 4 goes in at 1 and its
        // old copy at 4 + 0 + 1 = 5 is removed: 0 4 1 2 3. Page 3 goes in at 1 and its old copy at
        // 3 + 1 + 1 = 5 is removed: 0 3 4 1 2.
        order.insert(d, g);
        if (g < d) {
            order.removeAt(g);
            --d;
        } else {
            order.removeAt(g + k + 1);
            ++k;
        }
    }
    // The row of file IDs must read the same after the move, so pages trade places only with pages
    // of the same file. With IDs a a b b, swapping the last two is allowed, while moving the third
    // page to the front is refused.
    for (qint64 i = 0; i < count; ++i)
        if (fileIds.at(order[i]) != fileIds.at(i))
            return std::nullopt;
    // Entry i holds the former index of the page that now stands at i. applyPageOrder reads it
    // that way.
    return order;
}

bool LORPageThumbnailView::concludeReorder(const QList<qint64>& dragged, qint64 insertion)
{
    LORTabMenuManager& manager = LORTabMenuManager::sharedInstance();
    // The order is worked out from the file IDs but applied to the items, so both lists must have
    // the same length.
    if (_thumbnailArray.size() != manager.fileIdArray().size())
        return false;
    const std::optional<QList<qint64>> order = reorderedIndexes(manager.fileIdArray(), dragged, insertion);
    if (!order)
        return false;
    // The step is undone from the page shown now, where Undo looks.
    KROPageObject* shown = nullptr;
    const AppServices* app = AppServices::instance();
    const LORTabMenuServices* services = LORTabMenuServices::instance();
    KROAlbumObject* album = services ? services->albumObject() : nullptr;
    // Without app services the page number is -1 and no page is found. The reorder still takes
    // place, but no undo step is registered.
    const int shownIndex = app ? app->shownPageNumber() : -1;
    if (album && shownIndex >= 0 && size_t(shownIndex) < album->pageObjects().size())
        shown = album->pageObjects()[size_t(shownIndex)].get();
    applyPageOrder(*order, shown);
    return true;
}

void LORPageThumbnailView::applyPageOrder(const QList<qint64>& order, KROPageObject* undoPage)
{
    // An undo step may run after the number of pages has changed. Its order no longer fits then,
    // and nothing is moved.
    if (order.size() != _thumbnailArray.size())
        return;
    {
        std::lock_guard lock(imageArrayMutex());
        // The items are read from this copy, as the loop overwrites the array it is filling.
        const ItemArray before = _thumbnailArray;
        for (qsizetype i = 0; i < order.size(); ++i)
            _thumbnailArray[i] = before[order.at(i)];
    }
    QVariantList former;
    for (const qint64 i : order)
        former.append(i);
    // The list gives the former index for each new position. It is posted when the items already
    // stand in their new order but still carry their old thumb indexes.
    NotificationCenter::defaultCenter().post(QStringLiteral("ReplacePageNotification"), QVariant(former), {}, this);
    updateThumbnailIndex();
    {
        std::lock_guard lock(imageArrayMutex());
        makeThumbnailViewArray();
    }
    rebuildSelIndexes();
    setRelatedDispArg(false);
    update();
    LORTabMenuManager::sharedInstance().updatePageObject();

    // Undo puts every page back where it was (the inverse order), and registers the way back.
    if (!undoPage || !undoPage->undoManager())
        return;
    // If the order is 2 0 1, position 0 shows former page 2, and the inverse is 1 2 0. Applying
    // one after the other brings every page back to its place.
    QList<qint64> inverse(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        inverse[order.at(i)] = i;
    // The guarded pointer turns the step into nothing once the view is gone. Undoing calls
    // applyPageOrder again, which registers the opposite order on the same page's undo manager,
    // and that serves as the redo.
    undoPage->undoManager()->registerUndo(this, [self = QPointer<LORPageThumbnailView>(this), inverse, undoPage] {
        if (self)
            self->applyPageOrder(inverse, undoPage);
    });
}

void LORPageThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    // -1 stands for no drop cursor. One left over from an earlier drag is removed before the new
    // drag is judged.
    if (_dropCursorThumbIndex >= 0)
        setDropCursorThumbIndex(-1);
    // Accepts only page drags that began in this very view, because their indexes mean nothing in
    // another one.
    if (event->source() == this && dataType(kPageThumbnailDragging, event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void LORPageThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this || !dataType(kPageThumbnailDragging, event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const qint64 index = thumbIndexAtPoint(event->position());
    // The cursor is set again only when the position changes, not at each movement of the mouse.
    if (index != _dropCursorThumbIndex) {
        _isDrag = false;
        setDropCursorThumbIndex(index);
    }
}

void LORPageThumbnailView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (_dropCursorThumbIndex >= 0)
        setDropCursorThumbIndex(-1);
}

void LORPageThumbnailView::dropEvent(QDropEvent* event)
{
    _isDrag = false;
    // The drop cursor is removed before the source is checked, so it also disappears for a drop
    // that is refused.
    if (_dropCursorThumbIndex >= 0)
        setDropCursorThumbIndex(-1);
    if (event->source() != this)
        return;
    const qint64 insertion = thumbIndexAtPoint(event->position());
    // The payload is checked (this run's mark, bounded, only page items); every index is range
    // checked by the reorder.
    const auto decoded = readObjectForType(kPageThumbnailDragging, event->mimeData());
    // A payload of file paths carries no page items to move, so it is not a reorder.
    if (!decoded || decoded->isPaths)
        return;
    QList<qint64> dragged;
    // The indexes are those the items had when the drag data was written. They are the former
    // positions that reorderedIndexes expects.
    for (const auto& item : decoded->items)
        dragged.append(item->thumbIndex());
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The drop has been accepted by now, whatever the outcome. A refused reorder leaves the pages
    // as they were.
    concludeReorder(dragged, insertion);
}

} // namespace lumora
