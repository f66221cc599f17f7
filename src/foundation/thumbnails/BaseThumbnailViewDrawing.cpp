/*
 * Paints the thumbnail grid: cell backgrounds, pictures, names, the drop cursor and the rubber
 * band. paintEvent() takes the image array lock without waiting, and drawByDrawRect() then visits
 * the cells that meet the dirty rectangle, backgrounds first and contents second. Pictures are
 * placed from each item's backRect, and the resulting thumbRect is written back to the item.
 * Elided names, scaled pictures and the letter height are cached between paints. Work that must
 * not happen inside a paint, such as reacting to a new screen ratio, is posted to the event loop.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "foundation/thumbnails/BaseThumbnailViewSupport.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

QColor lightGrayColor() { return QColor(170, 170, 170); }
QColor darkGrayColor() { return QColor(85, 85, 85); }

} // namespace

using thumbnailview::integral;

// ---- Drawing -----------------------------------------------------------------------------------

void BaseThumbnailView::drawThumbnail(const ItemPtr& item)
{
    if (!item)
        return;
    // Holds the item weakly, so a queued repaint neither keeps a removed item alive nor touches a
    // dead one. Widget updates belong to the GUI thread, so calls from other threads are queued to
    // it.
    const auto redraw = [this, weak = std::weak_ptr<BaseThumbnailItem>(item)] {
        if (const auto it = weak.lock())
            update(it->thumbnailDisps().backRect.toAlignedRect());
    };
    if (QThread::currentThread() == thread())
        redraw();
    else
        runQueued(this, redraw);
}

void BaseThumbnailView::drawThumbnailAndInfoString(const ItemPtr& item) { drawThumbnail(item); }

QString BaseThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    const QString name = item.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts only the last extension: "a.tar.gz" gives "a.tar". A name without a dot, or with its
    // only dot in front like ".profile", is kept whole.
    return dot <= 0 ? name : name.left(dot);
}

void BaseThumbnailView::setDropCursorThumbIndex(qint64 index)
{
    _dropCursorThumbIndex = index;
    // Repaints the whole view, because the cursor must vanish from its old place as well as appear
    // at the new one.
    update();
}

void BaseThumbnailView::paintEvent(QPaintEvent* event)
{
    if (_isClear)
        return;
    // A listing may be changing the arrays: never wait for it on the main thread.
    std::unique_lock lock(mutex_imageArray, std::try_to_lock);
    if (!lock.owns_lock()) {
        // The flag folds repeated failures into one retry, 20 ms later. Once the lock is obtained
        // it is held until the paint ends, so the arrays stay put while cells are drawn.
        if (!repaintQueued_) {
            repaintQueued_ = true;
            QTimer::singleShot(20, this, [this] {
                repaintQueued_ = false;
                update();
            });
        }
        return;
    }
    followScreenRatio();
    QPainter p(this);
    // Cells repainted one by one as their thumbnails arrive leave a region of a few rectangles
    // far apart: each is drawn on its own, not the whole box around them.
    const QRegion& region = event->region();
    // With more than 16 rectangles, or just one, a single pass over the bounding box is made
    // instead.
    if (region.rectCount() > 1 && region.rectCount() <= 16) {
        for (const QRect& part : region) {
            p.save();
            p.setClipRect(part);
            drawByDrawRect(p, QRectF(part));
            p.restore();
        }
        // Each drawByDrawRect() call above stored its own part here, so the full rectangle is put
        // back.
        _prevViewRect = QRectF(event->rect());
    } else {
        drawByDrawRect(p, QRectF(event->rect()));
    }
    // Cursor and band come last so that they lie over the cells. A negative index means there is
    // no drop cursor.
    if (_dropCursorThumbIndex >= 0)
        drawDropCursor(p, _dropCursorThumbIndex);
    if (_isDrag)
        drawSelectionRect(p);
}

void BaseThumbnailView::followScreenRatio()
{
    // Compares the widget's pixel ratio with the one the thumbnails were made for. The change is
    // handled from the event loop, after the paint has ended and released its lock, and the ratio
    // is checked again there because it may have changed back meanwhile.
    if (devicePixelRatioF() == thumbnailRatio_.load() || ratioChangeQueued_)
        return;
    ratioChangeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        ratioChangeQueued_ = false;
        if (devicePixelRatioF() == thumbnailRatio_.load())
            return;
        thumbnailRatio_ = devicePixelRatioF();
        thumbnailRatioChanged();
    });
}

void BaseThumbnailView::drawByDrawRect(QPainter& p, const QRectF& rect)
{
    _prevViewRect = rect;
    _mouseUpOperation = false;
    drawAllBackRect(p, rect);
    ThumbnailLayout::forEachCellIn(rect, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) {
                                       // Empty slots in the array are skipped.
                                       if (BaseThumbnailItem* item = _viewArray[i].get()) {
                                           drawThumbnailNeedsFlush(p, *item);
                                           drawInfoString(p, *item);
                                       }
                                   });
}

void BaseThumbnailView::drawAllBackRect(QPainter& p, const QRectF& rect)
{
    ThumbnailLayout::forEachCellIn(rect, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) { drawThumbnailAllBackRect(p, i); });
}

bool BaseThumbnailView::contextMenuIsForSelection() const
{
    // True while a right click is in progress and its set of cells is exactly the selection.
    return _rightClickNow && _tmpSelIndexes && *_tmpSelIndexes == _selIndexes;
}

// Returns {selected, active}, of which at most one is true. With selection {2, 3} and a right
// click on {5}, cell 2 gives {true, false} and cell 5 gives {false, true}. If the right click
// covers {2, 3} itself, both cells become {false, true}: they keep the frame but lose the grey
// fill.
std::pair<bool, bool> BaseThumbnailView::backgroundState(qint64 index) const
{
    const bool selected = _selIndexes.contains(index);
    if (selected && !contextMenuIsForSelection())
        return {true, false};
    const bool marked = _rightClickNow && _tmpSelIndexes && _tmpSelIndexes->contains(index);
    return {false, marked || selected};
}

void BaseThumbnailView::drawThumbnailAllBackRect(QPainter& p, qint64 index)
{
    if (index < 0 || index >= _viewArray.size() || !_viewArray[index])
        return;
    const auto [isSelect, isActive] = backgroundState(index);
    drawThumbnailBackRect(p, _viewArray[index]->thumbnailDisps().backRect, false, isSelect, isActive);
}

void BaseThumbnailView::drawThumbnailBackRect(QPainter& p, const QRectF& cell, bool fromSelect, bool isSelect,
                                              bool isActive)
{
    // The fill is inset by 2 and the frame below reaches 1 beyond it, so everything stays inside
    // the cell. A 100x100 cell at the origin is filled from 2 to 98 and framed from 1 to 99.
    const QRectF r = cell.adjusted(2, 2, -2, -2);
    const QColor fill = isSelect ? lightGrayColor() : palette().color(QPalette::Window);
    if (fromSelect && !isActive) {
        // Only the edge ring, so the picture inside stays.
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRect(r);
        ring.addRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
        p.fillPath(ring, fill);
    } else {
        p.fillRect(r, fill);
    }
    if (isSelect || isActive) {
        QPainterPath frame;
        // With odd-even filling only the strip between the two rectangles is painted, leaving the
        // background untouched.
        frame.setFillRule(Qt::OddEvenFill);
        frame.addRect(r.adjusted(-1, -1, 1, 1));
        frame.addRect(r);
        p.fillPath(frame, Qt::black);
    }
}

void BaseThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item)
{
    ThumbDisps& disps = item.thumbnailDisps();
    const QRectF thumb = calcThumbnailRect(disps.backRect, item);
    // Stored before the early return and before the shift below, so thumbRect holds the unshifted,
    // unrounded rectangle.
    disps.thumbRect = thumb;
    if (thumb.width() <= 0 || thumb.height() <= 0)
        return;
    QRectF r(std::floor(thumb.x()), std::floor(thumb.y()), std::ceil(thumb.width()), std::ceil(thumb.height()));
    // Makes room for the name line by moving the picture up: an added height of 20 at rate 0.5
    // lifts it by 10.
    if (_isInfoView)
        r.translate(0, -double(_infoViewAddBottomHeight) * _thumbnailSizeRate);
    p.save();
    // Rotation is about the rectangle's centre, so the picture turns in place.
    const QPointF centre = r.center();
    p.translate(centre);
    p.rotate(double(item.rotate()));
    p.translate(-centre);
    const QImage image = item.displayImage(deviceSizeOf(r), devicePixelRatioF());
    if (!image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(r, image);
    } else {
        // No picture available yet: a grey outline stands in. It is one unit smaller because a
        // one-unit pen draws past the right and bottom edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(darkGrayColor(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

void BaseThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& item)
{
    if (!_isInfoView)
        return;
    const double rate = _thumbnailSizeRate;
    const double n = double(_infoViewAddBottomHeight);
    const QRectF cell = item.thumbnailDisps().backRect;
    // The line is measured up from the cell's bottom and scaled with the thumbnails. With bottom
    // 200, _addHeight 20, n 16 and rate 0.5, it starts at 200 - (10 + 16) * 0.5 = 187 and is 8
    // high. Ten units are left free on either side, so a cell no wider than 20 shows no name.
    const QRectF line(cell.x() + 10, cell.bottom() - (_addHeight / 2 + n) * rate, cell.width() - 20, n * rate);
    if (line.width() <= 0)
        return;
    const double fontSize = _thumnailFontSize * rate;
    QFont font = QApplication::font();
    font.setBold(true);
    // A pixel size must be above zero, so very small rates are held at 1.
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    _fontAttribsCenter.font = font;
    // This reads the item's own flag while backgroundState() reads _selIndexes; the two must agree
    // for the strip behind the name to match the cell.
    const bool selected = item.isSelected() && !contextMenuIsForSelection();
    p.fillRect(QRectF(line.x(), line.y(), line.width(), fontSize + 1),
               selected ? lightGrayColor() : palette().color(QPalette::Window));
    p.setPen(_fontAttribsCenter.foreground);
    drawNameLine(p, line, _fontAttribsCenter.alignment, infoString(item), _fontAttribsCenter.font);
    // Back to black after each name, so a foreground colour set beforehand applies to one name
    // only.
    _fontAttribsCenter.foreground = Qt::black;
}

void BaseThumbnailView::drawNameLine(QPainter& p, const QRectF& rect, Qt::Alignment alignment, const QString& text,
                                     const QFont& font) const
{
    const double width = rect.width();
    // The cache is keyed by text alone, so it is valid for one width and one font and is emptied
    // when either changes. The size limit keeps it from growing without end in long listings.
    if (width != elidedWidth_ || font != elidedFont_ || elidedNames_.size() > 4096) {
        elidedNames_.clear();
        elidedFont_ = font;
        elidedWidth_ = width;
    }
    auto it = elidedNames_.constFind(text);
    if (it == elidedNames_.constEnd()) {
        QStaticText line(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
        // Plain text keeps a file name containing markup characters from being read as rich text.
        line.setTextFormat(Qt::PlainText);
        line.prepare(QTransform(), font);
        it = elidedNames_.insert(text, line);
    }
    const QStaticText& line = it.value();
    double x = rect.x();
    if (alignment & Qt::AlignHCenter)
        x += (width - line.size().width()) / 2;
    else if (alignment & Qt::AlignRight)
        x += width - line.size().width();
    // Clipped to the rectangle, as a text drawn into it.
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    p.setFont(font);
    p.drawStaticText(QPointF(x, rect.y()), line);
    p.restore();
}

QSize BaseThumbnailView::deviceSizeOf(const QRectF& rect) const
{
    const qreal ratio = devicePixelRatioF();
    // Converts view units to whole device pixels: 51 units at ratio 1.5 are 76.5, rounded to 77.
    return QSize(int(std::lround(rect.width() * ratio)), int(std::lround(rect.height() * ratio)));
}

QImage BaseThumbnailView::displayPicture(const QImage& picture, const QRectF& rect) const
{
    const QSize size = deviceSizeOf(rect);
    if (picture.isNull() || size.isEmpty())
        return {};
    // cacheKey() changes when the image's content does, so an altered picture gets a new entry and
    // is not served from the old one.
    const QString key = QStringLiteral("%1:%2x%3").arg(picture.cacheKey()).arg(size.width()).arg(size.height());
    auto it = displayPictures_.constFind(key);
    if (it == displayPictures_.constEnd()) {
        if (displayPictures_.size() > 64)
            displayPictures_.clear();
        QImage shown = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Marks the pixels as device pixels, so the picture is drawn at its size in view units and
        // not enlarged on a high-density screen.
        shown.setDevicePixelRatio(devicePixelRatioF());
        it = displayPictures_.insert(key, shown);
    }
    return it.value();
}

double BaseThumbnailView::letterHeight(const QFont& font) const
{
    // A negative height means not measured yet. Measuring happens again only when the font
    // changes.
    if (letterHeight_ < 0 || font != letterFont_) {
        letterFont_ = font;
        letterHeight_ = QFontMetricsF(font)
                            .boundingRect(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
                            .height();
    }
    return letterHeight_;
}

// Draws the insertion mark before the cell at index. An index equal to the count means after the
// last: with 5 items, index 5 uses the right edge of cell 4, while index 3 uses the left edge of
// cell 3. In an empty view index 0 still takes the position of the first cell.
void BaseThumbnailView::drawDropCursor(QPainter& p, qint64 index)
{
    const qint64 count = _viewArray.size();
    if (index < 0 || index > count)
        return;
    double x;
    QRectF cell;
    if (index == count && count > 0) {
        cell = cellOf(count - 1);
        x = cell.right();
    } else {
        cell = cellOf(index);
        x = cell.left();
    }
    const double y = cell.top();
    const double h = cell.height();
    const QColor grey(92, 92, 92);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    // The dots span x - 2 to x + 4, centred on the 2-wide bar. In a cell 100 high they take the
    // first and last 6 units and the bar the 88 between.
    p.drawEllipse(QRectF(x - 2, y, 6, 6));
    p.drawEllipse(QRectF(x - 2, y + h - 6, 6, 6));
    p.fillRect(QRectF(x, y + 6, 2, h - 12), grey);
    p.restore();
}

void BaseThumbnailView::drawSelectionRect(QPainter& p)
{
    const QRectF band = dragSelectionRect();
    // Skipped only when both sides are empty, so a purely horizontal or vertical drag still shows
    // a line.
    if (band.width() <= 0 && band.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(Qt::black, 0.5);
    // Qt's dash lengths are in pen widths: 10 on, 4 off in view units.
    pen.setDashPattern({10 / 0.5, 4 / 0.5});
    pen.setDashOffset(0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(integral(band));
    p.restore();
}

} // namespace lumora
