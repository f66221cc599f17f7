/*
 * Draws the pages of a book as a grid of pictures with names on black and lets a click choose one.
 * setThumbnailSizePageCount has to come first, because createPreviewThumbnail draws its pictures
 * for the thumbnail size stored there; relayout then turns the stored grid into cell rectangles.
 * Painting and hit testing both read those rectangles, so cells move only once relayout has run. A
 * click goes through clickAt to the selection, then to the notification and the handler.
 */
#include "tabmenu/preview/PreviewThumbnailView.h"

#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "tabmenu/LORTabMenuManager.h"
#include "tabmenu/preview/PreviewThumbnailItem.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <new>

namespace lumora {

namespace {

// The first argument is the space to fill, the second gives only the proportions. A side of zero
// or less on either yields an empty rectangle, which the callers take as nothing to draw.
QRectF fit(const QRectF& into, const QSizeF& proportions)
{
    if (proportions.width() <= 0 || proportions.height() <= 0 || into.width() <= 0 || into.height() <= 0)
        return {};
    const gfx::Rect r = KROUtils::CalcFittingRect(gfx::Rect(into.x(), into.y(), into.width(), into.height()),
                                                  gfx::Rect(0, 0, proportions.width(), proportions.height()));
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// What the strip shows of a page: its finish area, the whole page without one.
QSizeF shownSize(const KROPageObject& page)
{
    const gfx::Rect finish = page.getFinishAreaRect();
    if (finish.width() > 0 && finish.height() > 0)
        return QSizeF(finish.width(), finish.height());
    return QSizeF(page.getPageWidth(), page.getPageHeight());
}

} // namespace

PreviewThumbnailView::PreviewThumbnailView(QWidget* parent) : LORPageThumbnailView(parent)
{
    setType(1);
    _thumbnailSizeRate = 0.8;
    _isInfoView = true;
    _thumbnailSize = QSizeF(320, 240);
    _addWidth = 32.0;
    _addHeight = 18.0;
    _infoViewAddBottomHeight = 16;
    _allowMutiSelect = false;
    setAcceptDrops(false);
    setAutoFillBackground(false);
}

// The grid's workers call its overrides: they end before any part of it goes.
PreviewThumbnailView::~PreviewThumbnailView() { stopWorkers(); }

// ---- geometry ----------------------------------------------------------------------------------

PreviewThumbnailView::Grid PreviewThumbnailView::gridFor(qint64 n, const QSizeF& area, bool nameLine,
                                                         double nameLineHeight)
{
    Grid grid;
    if (n <= 0)
        return grid;
    // 12 pages give 4 columns and 3 rows; 9 pages also give 4 columns, since 3 x 3 is not above 9.
    // For 12 pages in 800 x 600 with a name line of 16, both margins are 10 and the thumbnail is
    // 190 x 174, so a cell is 200 x 200 and the grid fills the area.
    qint64 c = 1;
    while (c * c <= n)
        ++c;
    const qint64 r = (n + c - 1) / c;
    grid.columns = c;
    grid.rows = r;
    const double w = area.width(), h = area.height();
    grid.addWidth = w / double(c) / 20.0;
    grid.addHeight = h / double(r) / 20.0;
    const double thumbWidth = (w - grid.addWidth * double(c)) / double(c);
    const double thumbHeight = nameLine ? (h - grid.addHeight * double(r) - double(r) * nameLineHeight) / double(r)
                                        : (h - grid.addHeight * double(r)) / double(r);
    grid.thumbnailSize = QSizeF(thumbWidth, thumbHeight);
    return grid;
}

// Without pages the previous grid stays. This only stores the numbers: pictures already drawn keep
// their size until createPreviewThumbnail runs again, and cells their place until relayout.
void PreviewThumbnailView::setThumbnailSizePageCount(const QSizeF& area, qint64 pageCount)
{
    if (pageCount <= 0)
        return;
    const Grid grid = gridFor(pageCount, area, _isInfoView, double(_infoViewAddBottomHeight));
    _xDisp = grid.columns;
    _yDisp = grid.rows;
    _addWidth = grid.addWidth;
    _addHeight = grid.addHeight;
    _thumbnailSize = grid.thumbnailSize;
}

void PreviewThumbnailView::relayout()
{
    const double b = _isInfoView ? double(_infoViewAddBottomHeight) : 0.0;
    const double cellWidth = _thumbnailSize.width() + _addWidth;
    const double cellHeight = _thumbnailSize.height() + _addHeight + b;
    const QSize visible = parentWidget() ? parentWidget()->size() : size();
    const int frameWidth = std::max(int(std::floor(double(_xDisp) * _thumbnailSize.width() + _addWidth)), visible.width());
    // Never lower than the parent, so the black ground reaches its bottom edge even when the rows
    // end above it.
    const int frameHeight = std::max(int(std::floor(double(_yDisp) * cellHeight)), visible.height());
    resize(frameWidth, frameHeight);
    for (qint64 i = 0; i < _viewArray.size(); ++i) {
        auto* item = dynamic_cast<PreviewThumbnailItem*>(_viewArray[i].get());
        if (!item)
            continue;
        // Cells run row by row: with 4 columns, index 5 lands in column 1 of row 1. Before a grid
        // is set _xDisp is 0, and the cells go into a single column instead of dividing by zero.
        const qint64 column = _xDisp > 0 ? i % _xDisp : 0;
        const qint64 row = _xDisp > 0 ? i / _xDisp : i;
        ThumbDisps& disps = item->thumbnailDisps();
        disps.backRect = QRectF(double(column) * cellWidth, double(row) * cellHeight, cellWidth, cellHeight);
        disps.thumbRect = imageRect(disps.backRect, *item);
    }
    update();
}

// The base grid lays itself out again when its superview is resized, with its own column rule;
// the strip's grid is worked out by the preview window for the page count (c x c > n), so a
// resize of the superview only places the cells again.
bool PreviewThumbnailView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // An event filter runs before the parent has handled its own resize, so the cells are
        // placed on the next turn of the event loop. The strip may be gone by then; the context
        // object and the QPointer both drop the call.
        QTimer::singleShot(0, this, [self = QPointer<PreviewThumbnailView>(this)] {
            if (self)
                self->relayout();
        });
        return QWidget::eventFilter(watched, event);
    }
    return BaseThumbnailView::eventFilter(watched, event);
}

// A cell of 200 x 200 with margins of 10 and a name line of 16 leaves 192 x 179.2 for the picture,
// as only 0.8 of the margins is taken off. paintEvent gets the place from here on each pass, so
// relayout and drawing agree.
QRectF PreviewThumbnailView::imageRect(const QRectF& cell, const PreviewThumbnailItem& item) const
{
    const double s = _thumbnailSizeRate;
    const double b = _isInfoView ? double(_infoViewAddBottomHeight) : 0.0;
    const double aw = cell.width() - s * _addWidth;
    const double ah = cell.height() - s * (_addHeight + b);
    const QRectF book = fit(QRectF(0, 0, aw, ah), bookSize_);
    const QImage image = item.cgImage();
    // Two fits, first the book's box and then the picture inside it, keep small pages smaller than
    // the largest one. Only the image's proportions count, so its pixel density does not matter. A
    // page without a picture gets the whole box, which keeps its thumbRect filled for drawName.
    const QRectF picture = image.isNull() ? book : fit(QRectF(QPointF(0, 0), book.size()), QSizeF(image.size()));
    const double iw = picture.width(), ih = picture.height();
    return QRectF(cell.x() + (aw - iw) / 2,
                  cell.y() + (ah - ih) / 2 + s * _addHeight / 2 + s * double(_infoViewAddBottomHeight), iw, ih);
}

// The whole cell counts, margin and name included. QRectF counts its edges as inside, so a point
// on the border of two cells goes to the lower index; -1 means no cell was hit.
qint64 PreviewThumbnailView::pageIndexAt(const QPointF& point) const
{
    for (qint64 i = 0; i < _viewArray.size(); ++i)
        if (_viewArray[i] && _viewArray[i]->thumbnailDisps().backRect.contains(point))
            return i;
    return -1;
}

// ---- filling -----------------------------------------------------------------------------------

void PreviewThumbnailView::createPreviewThumbnail(const std::vector<KROPageObject*>& pages)
{
    // The pointers are kept, not the pages: thumbnailRatioChanged draws from them again, so they
    // must stay valid until the next call replaces them.
    pages_ = pages;
    // The box every page is fitted into: the largest page width and height of the book.
    bookSize_ = QSizeF();
    // Width and height grow separately, so pages of 300 x 200 and 200 x 300 give a box of 300 x
    // 300 that neither fills.
    for (const KROPageObject* page : pages)
        if (page)
            bookSize_ = bookSize_.expandedTo(shownSize(*page));
    ItemArray items;
    qint64 index = 0;
    for (KROPageObject* page : pages) {
        std::shared_ptr<PreviewThumbnailItem> item;
        try {
            item = std::make_shared<PreviewThumbnailItem>();
        } catch (const std::bad_alloc&) {
            // When memory runs out, the strip shows the pages made so far.
            showMemoryAlert();
            break;
        }
        // With a thumbnail of 190 x 174 and a book box of 300 x 200, the box becomes about 190 x
        // 126.7, and a page of 150 x 200 is drawn about 95 wide in it. A null page, or one less
        // than a point wide or high, gets no picture.
        const QRectF book = fit(QRectF(QPointF(0, 0), _thumbnailSize), bookSize_);
        const QRectF box = page ? fit(QRectF(QPointF(0, 0), book.size()), shownSize(*page)) : QRectF();
        if (page && box.width() >= 1 && box.height() >= 1) {
            // On the screen's real pixels: a denser screen gets the page drawn finer.
            const qreal ratio = thumbnailRatio();
            const std::unique_ptr<gfx::Image> image = page->previewSmallThumbnailImageInRect(
                gfx::Rect(0, 0, std::ceil(box.width() * ratio), std::ceil(box.height() * ratio)));
            if (image) {
                // The copy gives the item pixels of its own, as the image they come from is
                // destroyed at the end of this block.
                QImage picture = image->toQImage().copy();
                picture.setDevicePixelRatio(ratio);
                item->setCGImage(picture);
            }
        }
        // Counted for pages without a picture too, so an item's index stays equal to its page's
        // position in the book and in the name list.
        item->setThumbIndex(index++);
        item->setWidth(qint64(box.width()));
        item->setHeight(qint64(box.height()));
        items.append(item);
    }
    {
        // The old items go and the new ones come under one lock, so a holder of the mutex does not
        // see the array half changed. It is released before relayout.
        std::lock_guard lock(imageArrayMutex());
        setThumbnailArray(nullptr);
        _thumbnailArray = items;
        makeThumbnailViewArray();
    }
    // While this flag is set, paintEvent stops after the black ground.
    _isClear = false;
    relayout();
}

// Makes all pictures again at the new density. The selection is read before the items are replaced
// and put back afterwards; -1 means there was none.
void PreviewThumbnailView::thumbnailRatioChanged()
{
    if (pages_.empty())
        return;
    const qint64 selected = selectedPage();
    // A copy, because createPreviewThumbnail takes its list by reference and assigns it to pages_.
    const std::vector<KROPageObject*> pages = pages_;
    createPreviewThumbnail(pages);
    if (selected >= 0)
        setSelectThumbnail(selected);
}

// ---- selection ---------------------------------------------------------------------------------

void PreviewThumbnailView::selectOnly(qint64 index)
{
    setSelIndexArrayPtr({index});
    setSelectState();
}

// An index outside the strip is ignored and the selection stays. The click handler is not called,
// so the window can set the page from its side without being told of it.
void PreviewThumbnailView::setSelectThumbnail(qint64 index)
{
    if (index < 0 || index >= _viewArray.size())
        return;
    selectOnly(index);
    update();
}

qint64 PreviewThumbnailView::selectedPage() const
{
    return _selIndexes.isEmpty() ? -1 : _selIndexes.first();
}

// Moves the selection: 1 to the next page, 2 to the previous, 3 to the first, 4 to the last. It
// stops at both ends, and without a selection nothing moves. From pages 3 and 5, move 1 selects 6
// and move 2 selects 2. The click handler is not called.
void PreviewThumbnailView::selectPage(int move)
{
    qint64 low = -1, high = -1;
    for (qint64 i : _selIndexes) {
        low = low < 0 ? i : std::min(low, i);
        high = std::max(high, i);
    }
    const qint64 last = _viewArray.size() - 1;
    switch (move) {
    case 1:
        if (high >= 0 && high < last)
            selectOnly(high + 1);
        break;
    case 2:
        if (low >= 1)
            selectOnly(low - 1);
        break;
    case 3:
        if (low < 0)
            return;
        selectOnly(0);
        break;
    case 4:
        if (low < 0)
            return;
        selectOnly(last);
        break;
    default: break;
    }
    update();
}

// A click beside the cells empties the selection but leaves _baseIndex at the last page hit. A
// second click on the selected page still returns true, so the window is told again.
bool PreviewThumbnailView::clickAt(const QPointF& point)
{
    const qint64 hit = pageIndexAt(point);
    const QList<qint64> selection = hit >= 0 ? QList<qint64>{hit} : QList<qint64>{};
    if (hit >= 0)
        _baseIndex = hit;
    if (selection != _selIndexes) {
        setSelIndexArrayPtr(selection);
        setSelectState();
    }
    update();
    return hit >= 0;
}

// ---- input: only a click selects ---------------------------------------------------------------

void PreviewThumbnailView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void PreviewThumbnailView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void PreviewThumbnailView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// The press does nothing, so the page under the release counts. The selection is set before anyone
// is told, which lets the observers and the handler read the new page from selectedPage.
void PreviewThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !clickAt(event->position()))
        return;
    NotificationCenter::defaultCenter().post(kSelectThumbnail, QVariant(), {}, this);
    if (clickHandler_)
        clickHandler_(selectedPage());
}

bool PreviewThumbnailView::performKeyEquivalent(QKeyEvent*) { return true; }
// An ignored key goes on to the parent widget, which leaves the keys to the window around the
// strip.
void PreviewThumbnailView::keyPressEvent(QKeyEvent* event) { event->ignore(); }
void PreviewThumbnailView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }
void PreviewThumbnailView::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }
void PreviewThumbnailView::dragMoveEvent(QDragMoveEvent* event) { event->ignore(); }
void PreviewThumbnailView::dropEvent(QDropEvent* event) { event->ignore(); }

// ---- drawing -----------------------------------------------------------------------------------

QString PreviewThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    // The index is the page's place in the book; beyond the list the name is empty. Other types
    // use the file name without its last suffix, so "a.b.jpg" gives "a.b".
    if (_type == 1) {
        const QStringList& names = LORTabMenuManager::sharedInstance().docNameArray();
        const qint64 index = item.thumbIndex();
        return index >= 0 && index < names.size() ? names[index] : QString();
    }
    return QFileInfo(item.fileName()).completeBaseName();
}

void PreviewThumbnailView::paintEvent(QPaintEvent* event)
{
    // Comes before the painter and the loop: thumbnailRatioChanged replaces the items, which must
    // not happen while the loop walks them.
    followScreenRatio();
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 1));
    if (_isClear)
        return;
    const QRectF exposed = event->rect();
    for (const ItemPtr& base : _viewArray) {
        auto* item = dynamic_cast<PreviewThumbnailItem*>(base.get());
        if (!item || !item->thumbnailDisps().backRect.intersects(exposed))
            continue;
        // The page goes first, because drawName reads the thumbRect that drawPage stores.
        drawPage(p, *item);
        drawName(p, *item);
    }
}

// thumbRect is stored even when there is no picture, so such a page still gets its name on the
// black ground.
void PreviewThumbnailView::drawPage(QPainter& p, PreviewThumbnailItem& item)
{
    const QRectF r = imageRect(item.thumbnailDisps().backRect, item);
    item.thumbnailDisps().thumbRect = r;
    if (r.width() <= 0 || r.height() <= 0 || item.cgImage().isNull())
        return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(r, item.cgImage());
    p.restore();
}

// The name takes the lowest strip of the cell, as high as the name line. In a cell 200 wide the
// text gets 190, and a longer name is cut at the right with an ellipsis, so it does not run into
// the next cell.
void PreviewThumbnailView::drawName(QPainter& p, PreviewThumbnailItem& item)
{
    if (!(_thumbnailSize.width() > 100 || _isInfoView) || item.thumbnailDisps().thumbRect.isEmpty())
        return;
    const QRectF cell = item.thumbnailDisps().backRect;
    const double b = double(_infoViewAddBottomHeight);
    p.fillRect(QRectF(cell.x(), cell.bottom() - b, cell.width() - 15, 12), Qt::black);
    const QFont font = QApplication::font();
    p.setFont(font);
    p.setPen(QColor::fromRgbF(1, 1, 1, 1));
    const QRectF area(cell.x(), cell.bottom() - b, cell.width() - 10, b);
    p.drawText(area, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine),
               QFontMetricsF(font).elidedText(infoString(item), Qt::ElideRight, area.width()));
}

} // namespace lumora
