#include "foundation/thumbnails/BaseThumbnailView.h"

#include "foundation/extensions/FileManagerExtensions.h"
#include "foundation/utils/KROUtils.h"
#include "foundation/extensions/StringExtensions.h"
#include "platform/FolderWatcher.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

namespace lumora {

namespace {

QColor lightGrayColor() { return QColor(170, 170, 170); }
QColor darkGrayColor() { return QColor(85, 85, 85); }

QList<qint64> indexRange(qint64 from, qint64 to)
{
    QList<qint64> result;
    for (qint64 i = std::max<qint64>(from, 0); i <= to; ++i)
        result.append(i);
    return result;
}

// Integral rectangle: origin down, far edges up.
QRectF integral(const QRectF& r)
{
    const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
    return QRectF(x0, y0, std::ceil(r.right()) - x0, std::ceil(r.bottom()) - y0);
}

} // namespace

BaseThumbnailView::BaseThumbnailView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    watchSuperview();
}

BaseThumbnailView::~BaseThumbnailView()
{
    // The workers hold `this`: none may outlive the grid.
    stopThumbnailThreads();
    stopObserveFolder();
    for (const auto& c : menuConnections_)
        disconnect(c);
    if (watchedSuperview_)
        watchedSuperview_->removeEventFilter(this);
}

// ---- Item list ---------------------------------------------------------------------------------

void BaseThumbnailView::makeThumbnailViewArray() { _viewArray = _thumbnailArray; }

void BaseThumbnailView::setThumbnailArray(const ItemArray* array)
{
    _selIndexes.clear();
    addThumbnailArray(array);
}

void BaseThumbnailView::addThumbnailArray(const ItemArray* array)
{
    if (array)
        runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
            if (self)
                self->update();
        });
    else
        _prevViewRect = QRectF();
}

void BaseThumbnailView::removeThumbnailAllObject()
{
    _thumbnailArray.clear();
    _viewArray.clear();
}

void BaseThumbnailView::removeThumbnailObject(const ItemPtr& item)
{
    _thumbnailArray.removeOne(item);
    _viewArray.removeOne(item);
}

BaseThumbnailView::ItemPtr BaseThumbnailView::findBaseThumbnailItem(const QString& path) const
{
    for (const auto& item : _thumbnailArray)
        if (item && item->filePath().compare(path, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

void BaseThumbnailView::setType(qint64 type)
{
    _type = type;
    if (type == 1)
        _sortedBy = 4; // page lists sort by index
}

ThumbnailLayout::Measures BaseThumbnailView::measures() const
{
    ThumbnailLayout::Measures m;
    m.addWidth = _addWidth;
    m.addHeight = _addHeight;
    m.nameLineHeight = double(_infoViewAddBottomHeight);
    m.thumbnailSize = _thumbnailSize;
    m.rate = _thumbnailSizeRate;
    m.infoView = _isInfoView;
    return m;
}

// ---- Layout ------------------------------------------------------------------------------------

void BaseThumbnailView::updateThumbnailView(bool scrollToTop, bool isNeedThumbnailMake, bool isNeedThumbnailDraw)
{
    if (!isNeedThumbnailDraw)
        return;
    _baseIndex = -1;
    _needStartThumbnailReading = true;
    if (scrollToTop || _isNeedScrollClear) {
        runOnMainThreadAndWait([this] {
            if (QAbstractScrollArea* sa = enclosingScrollView()) {
                sa->horizontalScrollBar()->setValue(0);
                sa->verticalScrollBar()->setValue(0);
            }
        });
        _isNeedScrollClear = false;
    }
    if (isNeedThumbnailMake) {
        setRelatedDispArg(false);
        makeThumbnailThreadAndDraw(true);
    }
    postSelectThumbnail();
    _needStartThumbnailReading = false;
}

void BaseThumbnailView::makeThumbnailThreadAndDraw(bool flag)
{
    if (!flag)
        return;
    _isClear = false;
    runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
        if (self)
            self->update();
    });
}

void BaseThumbnailView::setRelatedDispArg(bool recompute)
{
    QSizeF visible;
    double frameHeight = 0;
    runOnMainThreadAndWait([&] {
        watchSuperview();
        if (QWidget* superview = parentWidget())
            visible = QSizeF(superview->size());
        frameHeight = height();
    });
    const bool wasWide = _isWide;
    const ThumbnailLayout::Result result = ThumbnailLayout::layout(measures(), visible, frameHeight, _viewArray.size());
    _isWide = result.wide;
    _xDisp = result.columns;
    frameSizeTmp = result.frameSize;
    runOnMainThreadAndWait([this] { setFrameSizeWrap(); });
    setThumbnailDisps(recompute);
    runOnMainThreadAndWait([this] { makeToolTip(); });
    if (wasWide != _isWide)
        NotificationCenter::defaultCenter().post(kChangeScrollDirection, QVariant(qint64(_type)), {}, this);
}

void BaseThumbnailView::setFrameSizeWrap()
{
    resize(int(std::ceil(frameSizeTmp.width())), int(std::ceil(frameSizeTmp.height())));
}

void BaseThumbnailView::setThumbnailDisps(bool recompute)
{
    const qint64 w = widthOfThumbnail();
    const qint64 h = heightOfThumbnail();
    for (qint64 i = 0; i < _viewArray.size(); ++i) {
        BaseThumbnailItem* item = _viewArray[i].get();
        if (!item)
            continue;
        ThumbDisps& disps = item->thumbnailDisps();
        disps.backRect = ThumbnailLayout::cellRect(i, _xDisp, _isWide, w, h);
        if (recompute)
            disps.thumbRect = calcThumbnailRect(disps.backRect, *item);
    }
}

QRectF BaseThumbnailView::calcThumbnailRect(const QRectF& cell, const BaseThumbnailItem& item) const
{
    return ThumbnailLayout::thumbnailRect(cell, QSizeF(item.smallThumbCGImage().size()), measures());
}

qint64 BaseThumbnailView::thumbIndexAtPoint(const QPointF& point) const
{
    return ThumbnailLayout::thumbIndexAtPoint(point, width(), _viewArray.size(), widthOfThumbnail(),
                                              heightOfThumbnail());
}

QRectF BaseThumbnailView::cellOf(qint64 index) const
{
    return ThumbnailLayout::cellRect(index, _xDisp, _isWide, widthOfThumbnail(), heightOfThumbnail());
}

qint64 BaseThumbnailView::hitIndex(const QPointF& point) const
{
    return ThumbnailLayout::indexAtPoint(point, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                         heightOfThumbnail());
}

void BaseThumbnailView::watchSuperview()
{
    QWidget* superview = parentWidget();
    if (superview == watchedSuperview_)
        return;
    if (watchedSuperview_)
        watchedSuperview_->removeEventFilter(this);
    watchedSuperview_ = superview;
    if (superview)
        superview->installEventFilter(this);
}

bool BaseThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        watchSuperview();
    return QWidget::event(event);
}

bool BaseThumbnailView::eventFilter(QObject* watched, QEvent* event)
{
    // The visible area changed (window resized, scroller shown or hidden): lay out again once
    // the size has settled.
    if (watched == watchedSuperview_ && event->type() == QEvent::Resize && !relayoutQueued_ && !_isClear) {
        relayoutQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            relayoutQueued_ = false;
            setRelatedDispArg(false);
            update();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Drawing -----------------------------------------------------------------------------------

void BaseThumbnailView::drawThumbnail(const ItemPtr& item)
{
    if (!item)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, weak = std::weak_ptr<BaseThumbnailItem>(item)] {
            if (const auto it = weak.lock())
                update(it->thumbnailDisps().backRect.toAlignedRect());
        },
        Qt::AutoConnection);
}

void BaseThumbnailView::drawThumbnailAndInfoString(const ItemPtr& item) { drawThumbnail(item); }

QString BaseThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    const QString name = item.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

void BaseThumbnailView::setDropCursorThumbIndex(qint64 index)
{
    _dropCursorThumbIndex = index;
    update();
}

void BaseThumbnailView::paintEvent(QPaintEvent* event)
{
    if (_isClear)
        return;
    // A listing may be changing the arrays: never wait for it on the main thread.
    std::unique_lock lock(mutex_imageArray, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (!repaintQueued_) {
            repaintQueued_ = true;
            QTimer::singleShot(20, this, [this] {
                repaintQueued_ = false;
                update();
            });
        }
        return;
    }
    QPainter p(this);
    drawByDrawRect(p, QRectF(event->rect()));
    if (_dropCursorThumbIndex >= 0)
        drawDropCursor(p, _dropCursorThumbIndex);
    if (_isDrag)
        drawSelectionRect(p);
}

void BaseThumbnailView::drawByDrawRect(QPainter& p, const QRectF& rect)
{
    _prevViewRect = rect;
    _mouseUpOperation = false;
    drawAllBackRect(p, rect);
    ThumbnailLayout::forEachCellIn(rect, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) {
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
    return _rightClickNow && _tmpSelIndexes && *_tmpSelIndexes == _selIndexes;
}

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
    disps.thumbRect = thumb;
    if (thumb.width() <= 0 || thumb.height() <= 0)
        return;
    QRectF r(std::floor(thumb.x()), std::floor(thumb.y()), std::ceil(thumb.width()), std::ceil(thumb.height()));
    if (_isInfoView)
        r.translate(0, -double(_infoViewAddBottomHeight) * _thumbnailSizeRate);
    p.save();
    const QPointF centre = r.center();
    p.translate(centre);
    p.rotate(double(item.rotate()));
    p.translate(-centre);
    const QImage image = item.smallThumbCGImage();
    if (!image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(r, image);
    } else {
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
    const QRectF line(cell.x() + 10, cell.bottom() - (_addHeight / 2 + n) * rate, cell.width() - 20, n * rate);
    if (line.width() <= 0)
        return;
    const double fontSize = _thumnailFontSize * rate;
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    _fontAttribsCenter.font = font;
    const bool selected = item.isSelected() && !contextMenuIsForSelection();
    p.fillRect(QRectF(line.x(), line.y(), line.width(), fontSize + 1),
               selected ? lightGrayColor() : palette().color(QPalette::Window));
    p.setFont(_fontAttribsCenter.font);
    p.setPen(_fontAttribsCenter.foreground);
    const QString text = QFontMetricsF(font).elidedText(infoString(item), Qt::ElideRight, line.width());
    p.drawText(line, int(_fontAttribsCenter.alignment) | Qt::AlignTop | Qt::TextSingleLine, text);
    _fontAttribsCenter.foreground = Qt::black;
}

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
    p.drawEllipse(QRectF(x - 2, y, 6, 6));
    p.drawEllipse(QRectF(x - 2, y + h - 6, 6, 6));
    p.fillRect(QRectF(x, y + 6, 2, h - 12), grey);
    p.restore();
}

void BaseThumbnailView::drawSelectionRect(QPainter& p)
{
    const QRectF band = dragSelectionRect();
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

// ---- Selection store ---------------------------------------------------------------------------

void BaseThumbnailView::setSelIndexArrayPtr(const QList<qint64>& indexes)
{
    if (!_allowMutiSelect && !indexes.isEmpty())
        _selIndexes = QList<qint64>{indexes.first()};
    else
        _selIndexes = indexes;
}

void BaseThumbnailView::setSelectState()
{
    for (const auto& item : _viewArray)
        if (item)
            item->setSelect(false);
    for (const qint64 i : _selIndexes)
        if (i >= 0 && i < _viewArray.size() && _viewArray[i])
            _viewArray[i]->setSelect(true);
}

void BaseThumbnailView::rebuildSelIndexes()
{
    _selIndexes.clear();
    for (qint64 i = 0; i < _viewArray.size(); ++i)
        if (_viewArray[i] && _viewArray[i]->isSelected())
            _selIndexes.append(i);
}

void BaseThumbnailView::setCurrentIndex(qint64 index)
{
    const qsizetype at = _selIndexes.indexOf(index);
    if (at < 0)
        return;
    _selIndexes.move(at, 0);
}

std::optional<QList<qint64>> BaseThumbnailView::selectIndexesArray() const
{
    if (_tmpSelIndexes && !_tmpSelIndexes->isEmpty())
        return *_tmpSelIndexes;
    if (!_selIndexes.isEmpty())
        return _selIndexes;
    return std::nullopt;
}

BaseThumbnailView::ItemArray BaseThumbnailView::selectedThumbnail() const
{
    const QList<qint64>& indexes = _tmpSelIndexes ? *_tmpSelIndexes : _selIndexes;
    ItemArray result;
    for (const qint64 i : indexes)
        if (i >= 0 && i < _viewArray.size() && _viewArray[i])
            result.append(_viewArray[i]);
    return result;
}

QStringList BaseThumbnailView::selectedFiles() const
{
    QStringList result;
    for (const auto& item : selectedThumbnail())
        result.append(item->filePath());
    return result;
}

bool BaseThumbnailView::isSelectedThumbnail() const { return !selectedThumbnail().isEmpty(); }

void BaseThumbnailView::selectAll()
{
    setSelIndexArrayPtr(indexRange(0, _viewArray.size() - 1));
    setSelectState();
    postSelectThumbnail();
    update();
}

void BaseThumbnailView::selectReverse()
{
    const QSet<qint64> selected(_selIndexes.begin(), _selIndexes.end());
    QList<qint64> reverse;
    for (qint64 i = 0; i < _viewArray.size(); ++i)
        if (!selected.contains(i))
            reverse.append(i);
    setSelIndexArrayPtr(reverse);
    setSelectState();
    postSelectThumbnail();
    update();
}

void BaseThumbnailView::postSelectThumbnail()
{
    NotificationCenter::defaultCenter().post(kSelectThumbnail, QVariant::fromValue<QObject*>(this), {}, this);
}

// ---- Hit selection -----------------------------------------------------------------------------

bool BaseThumbnailView::selectThumbnailEventIsDrag(QPointF* point, Qt::KeyboardModifiers modifiers, bool isDrag)
{
    return selectThumbnailIsDragShiftDownCommandDown(point, isDrag, modifiers.testFlag(Qt::ShiftModifier),
                           modifiers.testFlag(Qt::ControlModifier));
}

bool BaseThumbnailView::selectThumbnailIsDragShiftDownCommandDown(QPointF* point, bool isDrag, bool shiftDown, bool commandDown)
{
    if (!point)
        return false;
    QList<qint64> copy = _selIndexes;
    bool changed = false;
    if (!(isDrag || (commandDown && _allowMutiSelect))) {
        copy.clear();
        changed = true;
    }
    const qint64 hit = hitIndex(*point);
    if (hit >= 0 && shiftDown && _allowMutiSelect) {
        const qint64 anchor = _baseIndex;
        copy.removeIf([anchor](qint64 i) { return i > anchor; });
        if (hit <= anchor)
            copy.append(indexRange(hit, anchor));
        else
            copy.append(indexRange(anchor, hit));
        changed = true;
    } else if (hit >= 0) {
        if (copy.contains(hit)) {
            if (!isDrag) {
                copy.removeAll(hit);
                qint64 above = -1, below = -1;
                for (const qint64 i : copy) {
                    if (i > hit && (above < 0 || i < above))
                        above = i;
                    if (i < hit && i > below)
                        below = i;
                }
                _baseIndex = above >= 0 ? above : below;
                changed = true;
            }
        } else {
            copy.append(hit);
            _baseIndex = hit;
            changed = true;
        }
    }
    if (changed && copy != _selIndexes) {
        QSet<qint64> remembered(_selIndexes.begin(), _selIndexes.end());
        remembered.unite(QSet<qint64>(copy.begin(), copy.end()));
        setSelIndexArrayPtr(copy);
        setSelectState();
        if (hit >= 0)
            setCurrentIndex(hit);
        postSelectThumbnail();
        setThumbnailDisps(false);
        for (const qint64 i : remembered)
            if (i >= 0 && i < _viewArray.size())
                update(cellOf(i).toAlignedRect());
        update();
    } else if (hit >= 0) {
        postSelectThumbnail();
    }
    return hit >= 0;
}

// ---- Mouse -------------------------------------------------------------------------------------

void BaseThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mouseDown(event->position(), event->button(), 1);
}

void BaseThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    mouseDown(event->position(), event->button(), 2);
}

void BaseThumbnailView::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    mouseDragged(event->position(), event->modifiers());
}

void BaseThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    mouseUp(event->position(), event->modifiers());
}

void BaseThumbnailView::mouseDown(const QPointF& point, Qt::MouseButton button, int clickCount)
{
    _isDown = true;
    if (button == Qt::LeftButton)
        _seletionPoint = point;
    if (clickCount == 2 && !_selIndexes.isEmpty())
        apply();
    postSelectThumbnail();
}

void BaseThumbnailView::mouseDragged(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    _isDrag = true;
    _dragCurrentPoint = point;
    if (_isDown) {
        const qint64 hit = hitIndex(_seletionPoint);
        if (hit >= 0) {
            if (!_selIndexes.contains(hit)) {
                _isDown = false;
                _isDrag = false;
                _isNotDrag = true;
                QPointF at = _seletionPoint;
                selectThumbnailEventIsDrag(&at, modifiers, false);
            }
            prepareDragImage(_seletionPoint.toPoint());
            // The drag session has the rest of this press; no rubber band follows.
            _isDown = false;
            _isDrag = false;
            _isNotDrag = true;
            return;
        }
    }
    if (!_isNotDrag)
        selectMouseRange(point);
}

QRectF BaseThumbnailView::dragSelectionRect() const
{
    if (!_isDrag)
        return {};
    return QRectF(_seletionPoint, _dragCurrentPoint).normalized();
}

void BaseThumbnailView::selectMouseRange(const QPointF& mousePoint)
{
    _isDown = false;
    _dragCurrentPoint = mousePoint;
    QList<qint64> hits;
    ThumbnailLayout::forEachCellIn(dragSelectionRect(), _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) { hits.append(i); });
    setSelIndexArrayPtr(hits);
    setSelectState();
    if (!visibleRect().contains(mousePoint))
        if (auto* sa = qobject_cast<QScrollArea*>(enclosingScrollView()))
            sa->ensureVisible(int(mousePoint.x()), int(mousePoint.y()), 0, 0);
    _isClear = false;
    update();
}

void BaseThumbnailView::mouseUp(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    _isNotDrag = false;
    const bool band = _isDrag;
    const QRectF bandRect = dragSelectionRect();
    if (band) {
        update(bandRect.adjusted(-2, -2, 2, 2).toAlignedRect());
    } else {
        QPointF at = point;
        selectThumbnailEventIsDrag(&at, modifiers, false);
    }
    _mouseUpOperation = true;
    _isDrag = false;
    _isDown = false;
    _isNotDrag = false;
    if (band)
        update(integral(bandRect).adjusted(-0.5, -0.5, 0.5, 0.5).toAlignedRect());
    postSelectThumbnail();
}

void BaseThumbnailView::wheelEvent(QWheelEvent* event)
{
    if (!_isWide) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    event->accept();
    const QPoint pixels = event->pixelDelta();
    const double dx = !pixels.isNull() ? pixels.x() / 10.0 : event->angleDelta().x() / 120.0;
    if (dx == 0)
        return;
    QAbstractScrollArea* sa = enclosingScrollView();
    if (!sa)
        return;
    const QRectF visible = visibleRect();
    const double x = std::clamp(visible.x() - 10 * dx, 0.0, std::max(0.0, width() - visible.width()));
    sa->horizontalScrollBar()->setValue(int(std::lround(x)));
}

// ---- Keys --------------------------------------------------------------------------------------

void BaseThumbnailView::keyPressEvent(QKeyEvent* event)
{
    if (performKeyEquivalent(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool BaseThumbnailView::performKeyEquivalent(QKeyEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool option = mods.testFlag(Qt::AltModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        update();
        scrollCurrentIntoView();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelectedFile();
        update();
        return true;
    case Qt::Key_A:
        if (!mods.testFlag(Qt::ControlModifier) || !_allowMutiSelect)
            return false;
        selectAll();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return scrollKey(event->key());
    case Qt::Key_Up:
        return moveSelection(true, true, option, shift);
    case Qt::Key_Left:
        return moveSelection(true, false, option, shift);
    case Qt::Key_Down:
        return moveSelection(false, true, option, shift);
    case Qt::Key_Right:
        return moveSelection(false, false, option, shift);
    default:
        return false;
    }
}

bool BaseThumbnailView::scrollKey(int key)
{
    QAbstractScrollArea* sa = enclosingScrollView();
    if (!sa)
        return false;
    QScrollBar* bar = sa->verticalScrollBar();
    bool vertical = true;
    if (!bar->isVisibleTo(sa)) {
        bar = sa->horizontalScrollBar();
        vertical = false;
    }
    const int visibleExtent = vertical ? sa->viewport()->height() : sa->viewport()->width();
    const int frameExtent = vertical ? height() : width();
    const int value = bar->value();
    switch (key) {
    case Qt::Key_Home:
        if (value > bar->minimum())
            bar->setValue(0);
        break;
    case Qt::Key_End:
        if (value < bar->maximum())
            bar->setValue(frameExtent - visibleExtent);
        break;
    case Qt::Key_PageUp:
        if (value > bar->minimum())
            bar->setValue(std::max(0, value - visibleExtent));
        break;
    case Qt::Key_PageDown:
        if (value < bar->maximum())
            bar->setValue(value + visibleExtent);
        break;
    default:
        return false;
    }
    update();
    return true;
}

bool BaseThumbnailView::moveSelection(bool back, bool byRow, bool option, bool shift)
{
    const qint64 count = _viewArray.size();
    const bool extend = shift && _allowMutiSelect;
    if (count == 0)
        return !_selIndexes.isEmpty();
    const qint64 last = count - 1;
    if (option) {
        if (back) {
            if (!extend) {
                if (_selIndexes.isEmpty())
                    return false;
                setSelIndexArrayPtr({0});
            } else {
                _baseIndex = currentIndex();
                setSelIndexArrayPtr(indexRange(0, _baseIndex));
            }
            _baseIndex = currentIndex();
            setCurrentIndex(0);
        } else {
            if (!extend) {
                if (_selIndexes.isEmpty())
                    return false;
                setSelIndexArrayPtr({last});
            } else {
                _baseIndex = currentIndex();
                setSelIndexArrayPtr(indexRange(_baseIndex, last));
                setCurrentIndex(last);
            }
            _baseIndex = currentIndex();
        }
    } else if (!extend) {
        const qint64 current = currentIndex();
        const qint64 step = (byRow && !_isWide) ? std::max<qint64>(_xDisp, 1) : 1;
        const qint64 next = back ? std::max<qint64>(current - step, 0) : std::min<qint64>(current + step, last);
        setSelIndexArrayPtr({next});
        _baseIndex = next;
    } else {
        const qint64 current = currentIndex();
        if (current < 0)
            return false;
        const qint64 next = back ? std::max<qint64>(current - 1, 0) : std::min<qint64>(current + 1, last);
        const qint64 from = _baseIndex < 0 ? 0 : _baseIndex;
        setSelIndexArrayPtr(indexRange(std::min(from, next), std::max(from, next)));
        setCurrentIndex(next);
    }
    setSelectState();
    postSelectThumbnail();
    update();
    scrollCurrentIntoView();
    return true;
}

void BaseThumbnailView::scrollCurrentIntoView()
{
    const qint64 index = currentIndex();
    if (index < 0 || index >= _viewArray.size())
        return;
    if (auto* sa = qobject_cast<QScrollArea*>(enclosingScrollView())) {
        const QRectF cell = cellOf(index);
        sa->ensureVisible(int(cell.center().x()), int(cell.center().y()), int(cell.width() / 2),
                          int(cell.height() / 2));
    }
}

bool BaseThumbnailView::isFirstResponder(const QWidget* view)
{
    if (!view)
        return false;
    const QWidget* focus = view->window()->focusWidget();
    return focus && (focus == view || view->isAncestorOf(focus));
}

QAbstractScrollArea* BaseThumbnailView::enclosingScrollView() const
{
    QWidget* viewport = parentWidget();
    auto* sa = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    return sa && sa->viewport() == viewport ? sa : nullptr;
}

QRectF BaseThumbnailView::visibleRect() const
{
    QWidget* superview = parentWidget();
    if (!superview)
        return QRectF(rect());
    const QRect inSelf(mapFrom(superview, QPoint(0, 0)), superview->size());
    return QRectF(inSelf & rect());
}

// ---- Context menu ------------------------------------------------------------------------------

void BaseThumbnailView::selectThumbnailInContextMenu(QPointF* point)
{
    menuClose();
    _rightClickNow = true;
    _tmpSelIndexes.reset();
    const qint64 hit = point ? hitIndex(*point) : -1;
    if (hit >= 0) {
        if (_selIndexes.contains(hit))
            _tmpSelIndexes = _selIndexes;
        else
            _tmpSelIndexes = QList<qint64>{hit};
    }
    update();
}

void BaseThumbnailView::addObseverMenuNotification(QMenu* menu)
{
    if (!menu)
        return;
    // Only a menu still open is closed here: the marking just made for this menu stays.
    if (_openedContextMenu)
        menuClose();
    _openedContextMenu = true;
    // Qt hides the menu (end of tracking) before it triggers the chosen action, and the order of
    // QMenu::triggered among the action's other receivers is not fixed: "did send" is queued from
    // it, so it runs once the action's slots have returned, after the queued close of the end of
    // tracking (which "will send" holds back).
    menuConnections_.append(connect(menu, &QMenu::aboutToShow, this, &BaseThumbnailView::handleBeginTrack));
    menuConnections_.append(connect(menu, &QMenu::aboutToHide, this, &BaseThumbnailView::handleEndTrack));
    menuConnections_.append(connect(menu, &QMenu::triggered, this, [this](QAction*) {
        handleWillSendAction();
        QMetaObject::invokeMethod(this, [this] { handleDidSendAction(); }, Qt::QueuedConnection);
    }));
}

void BaseThumbnailView::handleBeginTrack() { _doMenuAction = false; }

void BaseThumbnailView::handleWillSendAction() { _doMenuAction = true; }

void BaseThumbnailView::handleDidSendAction()
{
    _doMenuAction = false;
    menuClose();
}

void BaseThumbnailView::handleEndTrack()
{
    _openedContextMenu = false;
    // Queued, so that a chosen action runs first.
    QMetaObject::invokeMethod(this, [this] { menuClose(); }, Qt::QueuedConnection);
}

void BaseThumbnailView::menuClose()
{
    if (_doMenuAction)
        return;
    if (!_openedContextMenu && _tmpSelIndexes && !_tmpSelIndexes->isEmpty()) {
        _tmpSelIndexes.reset();
        _rightClickNow = false;
        update();
    }
    for (const auto& c : menuConnections_)
        disconnect(c);
    menuConnections_.clear();
}

// ---- Threads -----------------------------------------------------------------------------------

void BaseThumbnailView::runCurrentRunLoop(double seconds)
{
    const int ms = std::max(1, int(std::lround(seconds * 1000)));
    if (QCoreApplication::instance() && isMainThread()) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void BaseThumbnailView::waitUntil(const std::function<bool()>& done)
{
    while (!done())
        runCurrentRunLoop(0.01);
}

void BaseThumbnailView::threadStarted() { runningThreads_.fetch_add(1); }

// The last thing a worker does with the grid.
void BaseThumbnailView::threadEnded() { runningThreads_.fetch_sub(1); }

bool BaseThumbnailView::isMakingThumbnail() const
{
    return runningThreads_.load() > 0 || _makingBackgroundImageArrayThread.load() ||
           _makingSmallThumbnailThread.load();
}

// ---- Folder listing ----------------------------------------------------------------------------

void BaseThumbnailView::makeBackgroundImageArray(const QString& path, bool isParent)
{
    _isParent_thread = isParent;
    if (_isObserveParentFolder)
        startObserveFolder(QStringList{path});
    // A newer request outdates every earlier one, running or still waiting for the lock.
    const quint64 request = listingRequest_.fetch_add(1) + 1;
    threadStarted();
    std::thread([this, path, isParent, request] { threadMain_BackgroundImageArray(path, isParent, request); })
        .detach();
}

void BaseThumbnailView::threadMain_BackgroundImageArray(const QString& path, bool isParent, quint64 request)
{
    stopMakingThumbnail();
    {
        std::unique_lock serial(mutex_listing);
        if (!listingCancelled(request)) {
            _makingBackgroundImageArrayThread = true;
            qint64 counter = 0;
            QStringList visited;
            const bool completed = threadSub_BackgroundImageArray(path, isParent, request, counter, visited);
            if (completed && !listingCancelled(request)) {
                _disableStartMakingThumbnail = false;
                _cancelSmallThumbnail = false;
                makeSmallThumbnailsUntil([this, request] { return listingCancelled(request); });
            }
            _makingBackgroundImageArrayThread = false;
            runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
                if (self)
                    self->update();
            });
        }
    }
    threadEnded();
}

bool BaseThumbnailView::threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request,
                                                       qint64& counter, QStringList& visited)
{
    if (isParent) {
        stopMakingThumbnail();
        // The shown arrays are replaced on the main thread, where they are read.
        runOnMainThreadAndWait([this] {
            {
                std::lock_guard lock(mutex_imageArray);
                setThumbnailArray(nullptr);
                _thumbnailArray.clear();
                makeThumbnailViewArray();
            }
            update();
        });
        counter = 0;
    }
    if (!path.isEmpty()) {
        // A link to an enclosing folder would make the walk endless: each real folder is entered once.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (visited.contains(canonical))
                return true;
            visited.append(canonical);
        }
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& entry : entries) {
            if (listingCancelled(request))
                return false;
            QString fullPath = QDir(path).filePath(entry);
            QString name = entry;
            const QFileInfo info(fullPath);
            if (!info.exists())
                continue; // broken link
            if (info.isDir()) {
                if (_isRecursive && !threadSub_BackgroundImageArray(fullPath, false, request, counter, visited))
                    return false;
                continue;
            }
            if (FileManagerExtensions::isAliasPath(fullPath)) {
                fullPath = FileManagerExtensions::resolveAliasPath(fullPath);
                name = QFileInfo(fullPath).fileName();
            }
            if (isValidFile(fullPath) && !name.startsWith(QLatin1Char('.'))) {
                if (createThumbnailItem(fullPath, counter) == 1)
                    return false;
                ++counter;
            }
        }
    }
    if (isParent && !listingCancelled(request)) {
        runOnMainThreadAndWait([this, path] {
            {
                std::lock_guard lock(mutex_imageArray);
                const ItemArray empty;
                setThumbnailArray(&empty);
                makeThumbnailViewArray();
            }
            _thumbnailParentPath = path;
        });
        doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);
    }
    return true;
}

qint64 BaseThumbnailView::createThumbnailItem(const QString& path, qint64 /*index*/)
{
    ItemPtr item;
    try {
        item = std::make_shared<BaseThumbnailItem>();
    } catch (const std::bad_alloc&) {
        runOnMainThreadAndWait([this] { showMemoryAlert(); });
        return 1;
    }
    item->setImageFilePath(path);
    appendThumbnailItem(item);
    return 0;
}

void BaseThumbnailView::appendThumbnailItem(const ItemPtr& item)
{
    std::lock_guard lock(mutex_imageArray);
    _thumbnailArray.append(item);
}

bool BaseThumbnailView::isValidFile(const QString& path) const { return KROUtils::isImageFileWithUti(path); }

void BaseThumbnailView::showMemoryAlert()
{
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, window());
    box.addButton(localizedString(QStringLiteral("kImageAlertOK")), QMessageBox::AcceptRole);
    box.setInformativeText(localizedString(QStringLiteral("kMemoryAlert_SubMessage")));
    box.exec();
}

// ---- Small thumbnails --------------------------------------------------------------------------

void BaseThumbnailView::makeSmallThumbnails()
{
    makeSmallThumbnailsUntil([] { return false; });
}

void BaseThumbnailView::makeSmallThumbnailsUntil(const std::function<bool()>& cancelledFromOutside)
{
    if (_disableStartMakingThumbnail)
        return;
    _makingSmallThumbnailThread = true;
    // Const: the helpers index it at once, and a non-const QList index would detach.
    const ItemArray snapshot = [this] {
        std::lock_guard lock(mutex_imageArray);
        return _viewArray;
    }();
    const auto cancelled = [&] { return _cancelSmallThumbnail.load() || cancelledFromOutside(); };
    // Pictures are decoded on all cores, taken in display order, so the first screenful comes
    // first; each is drawn as soon as it exists (repaints of the cells merge on the main thread).
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next.fetch_add(1); i < snapshot.size(); i = next.fetch_add(1)) {
            if (cancelled())
                return;
            const ItemPtr& item = snapshot[i];
            if (!item || !item->smallThumbCGImage().isNull())
                continue;
            const QImage image = item->newSmallThumbnailImage();
            {
                std::lock_guard lock(mutex_imageArray);
                item->setSmallThumbCGImage(image);
            }
            drawThumbnailAndInfoString(item);
        }
    };
    const int helpers = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), snapshot.size()));
    std::vector<std::thread> threads;
    for (int h = 1; h < helpers; ++h)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    if (!cancelled())
        runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
            if (self)
                self->notifyUpdatingControlsAfterMakingThumbnail();
        });
    _cancelSmallThumbnail = false;
    _makingSmallThumbnailThread = false;
}

void BaseThumbnailView::makeSmallThumbnailsWrap()
{
    const quint64 request = listingRequest_.load();
    threadStarted();
    std::thread([this, request] {
        {
            std::unique_lock serial(mutex_listing);
            if (!listingCancelled(request))
                makeSmallThumbnailsUntil([this, request] { return listingCancelled(request); });
        }
        threadEnded();
    }).detach();
}

void BaseThumbnailView::stopMakingThumbnail()
{
    _disableStartMakingThumbnail = true;
    if (_makingSmallThumbnailThread) {
        _cancelSmallThumbnail = true;
        waitUntil([this] { return !_makingSmallThumbnailThread.load(); });
    }
}

void BaseThumbnailView::stopThumbnailThreads()
{
    // Outdate every request, running or waiting, and wait for all of them.
    listingRequest_.fetch_add(1);
    _cancelSmallThumbnail = true;
    waitUntil([this] { return runningThreads_.load() == 0; });
    _cancelSmallThumbnail = false;
}

void BaseThumbnailView::notifyUpdatingControlsAfterMakingThumbnail()
{
    NotificationCenter::defaultCenter().post(kUpdatingControlsAfterMakingThumbnail);
}

qint64 BaseThumbnailView::getKeepThumbnailImageCount()
{
    qint64 count = 0;
    for (qint64 i = 0; i < _viewArray.size(); ++i) {
        const ItemPtr item = _viewArray[i];
        if (!item || item->smallThumbCGImage().isNull())
            break;
        ++count;
        runCurrentRunLoop(0.01);
    }
    return count;
}

bool BaseThumbnailView::releaseThumbanilImageAtIndex(qint64 index)
{
    if (index >= 0 && index < _viewArray.size() && _viewArray[index]) {
        std::lock_guard lock(mutex_imageArray);
        _viewArray[index]->releaseThumbnailImages();
    }
    return true;
}

// ---- Sorting -----------------------------------------------------------------------------------

qint64 BaseThumbnailView::sortedBy() const
{
    switch (_sortedBy) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

void BaseThumbnailView::setSortedBy(qint64 index)
{
    switch (index) {
    case 1:
        _sortedBy = 2;
        break;
    case 2:
        _sortedBy = 3;
        break;
    case 3:
        _sortedBy = 4;
        break;
    default:
        _sortedBy = 0;
        break;
    }
}

int BaseThumbnailView::compareLikeTheFinder(const QString& receiver, const QString& other)
{
    return int(StringExtensions::finderCompare(receiver, other));
}

void BaseThumbnailView::doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(bool scrollToTop, bool, bool)
{
    runOnMainThreadAndWait([this, scrollToTop] { doSort(scrollToTop); });
}

void BaseThumbnailView::doSort(bool scrollToTop)
{
    if (!_viewArray.isEmpty())
        sortUsingDescriptorsThumbnailArray();
    updateThumbnailView(scrollToTop, true, true);
}

void BaseThumbnailView::sortUsingDescriptorsThumbnailArray()
{
    if (_viewArray.isEmpty())
        return;
    const bool hadSelection = !_selIndexes.isEmpty();
    if (hadSelection)
        setSelectState();
    const qint64 code = _sortedBy;
    const bool ascending = _isAscending;
    const auto sign = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    const auto firstKey = [&](const BaseThumbnailItem& a, const BaseThumbnailItem& b) {
        switch (code) {
        case 1:
            return compareLikeTheFinder(a.fileExtension(), b.fileExtension());
        case 2:
            return sign(a.fileSize(), b.fileSize());
        case 3:
            return compareLikeTheFinder(a.updataDate(), b.updataDate());
        case 4:
            return sign(a.thumbIndex(), b.thumbIndex());
        default:
            return 0;
        }
    };
    {
        std::lock_guard lock(mutex_imageArray);
        std::stable_sort(_viewArray.begin(), _viewArray.end(), [&](const ItemPtr& a, const ItemPtr& b) {
            if (!a || !b)
                return bool(b) && !a;
            int c = firstKey(*a, *b);
            if (c == 0)
                c = compareLikeTheFinder(a->fileName(), b->fileName());
            return ascending ? c < 0 : c > 0;
        });
    }
    if (hadSelection)
        rebuildSelIndexes();
}

// ---- Folder watching ---------------------------------------------------------------------------

namespace {

struct ModalObserveEventReceiver {
    QPointer<QWidget> window;
    ObserveEventReceiver* receiver = nullptr;
};

ModalObserveEventReceiver& modalObserveEventReceiver()
{
    static ModalObserveEventReceiver registered;
    return registered;
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return QFileInfo(p).fileName();
}

} // namespace

void BaseThumbnailView::setModalObserveEventReceiver(QWidget* window, ObserveEventReceiver* receiver)
{
    modalObserveEventReceiver() = ModalObserveEventReceiver{window, receiver};
}

void BaseThumbnailView::startObserveFolder(const QStringList& paths)
{
    stopObserveFolder();
    _observeStream = std::make_unique<FolderWatcher>([this](const QString& folder) {
        queueObserveEvent(folder, QFileInfo(folder).isDir() ? 0 : kObserveEventRootChanged);
    });
    for (const QString& path : paths) {
        _observeStream->addFolder(path);
        if (!_isRecursive)
            continue;
        // The platform's watcher sees a whole tree; ours watches folders one by one.
        QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        for (int n = 0; it.hasNext() && n < 4096; ++n)
            _observeStream->addFolder(it.next());
    }
}

void BaseThumbnailView::stopObserveFolder()
{
    _observeStream.reset(); // joins the watcher thread: no handler runs afterwards
    std::lock_guard lock(observeMutex_);
    pendingEventPaths_.clear();
    pendingEventFlags_.clear();
}

// Watcher thread: events that come close together are handed over as one batch, as the
// platform's event stream does.
void BaseThumbnailView::queueObserveEvent(const QString& folder, quint32 flags)
{
    std::lock_guard lock(observeMutex_);
    pendingEventPaths_.append(folder);
    pendingEventFlags_.append(flags);
    if (eventDeliveryQueued_)
        return;
    eventDeliveryQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(50, this, [this] { deliverObserveEvents(); }); }, Qt::QueuedConnection);
}

void BaseThumbnailView::deliverObserveEvents()
{
    QStringList paths;
    QList<quint32> flags;
    QList<quint64> ids;
    {
        std::lock_guard lock(observeMutex_);
        eventDeliveryQueued_ = false;
        paths.swap(pendingEventPaths_);
        flags.swap(pendingEventFlags_);
        for (qsizetype i = 0; i < paths.size(); ++i)
            ids.append(nextEventId_++);
    }
    if (!paths.isEmpty())
        catchObserveEventCallBack(paths.size(), paths, flags, ids);
}

void BaseThumbnailView::catchObserveEventCallBack(qint64 numEvents, const QStringList& pathArray,
                                                  const QList<quint32>& eventFlags, const QList<quint64>& eventIds)
{
    const ModalObserveEventReceiver& modal = modalObserveEventReceiver();
    if (modal.receiver && modal.window && QApplication::activeModalWidget() == modal.window)
        modal.receiver->catchObserveEventCallBack(numEvents, pathArray, eventFlags, eventIds);
    const qint64 count = std::min<qint64>({numEvents, pathArray.size(), eventFlags.size()});
    const QString parentName = lastComponent(_thumbnailParentPath);
    for (qint64 i = 0; i < count; ++i) {
        if (eventFlags[i] != 0)
            continue;
        if (_isRecursive || lastComponent(pathArray[i]) == parentName) {
            NotificationCenter::defaultCenter().post(kUpdateThumbnailFolderNotification,
                                                     QVariant::fromValue<QObject*>(this), {}, this);
            return;
        }
    }
}

// ---- Dragging ----------------------------------------------------------------------------------

QImage BaseThumbnailView::draggImage() const
{
    const qint64 index = currentIndex();
    if (index < 0 || index >= _viewArray.size() || !_viewArray[index])
        return {};
    const BaseThumbnailItem& item = *_viewArray[index];
    const QImage thumbnail = item.smallThumbCGImage();
    if (thumbnail.isNull() || thumbnail.width() == 0 || thumbnail.height() == 0)
        return {};
    const qint64 rotation = item.rotate();
    const bool quarter = rotation == 90 || rotation == 270;
    const QSize size = quarter ? thumbnail.size().transposed() : thumbnail.size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.rotate(double(rotation));
    p.drawImage(QPointF(-thumbnail.width() / 2.0, -thumbnail.height() / 2.0), thumbnail);
    return image;
}

std::unique_ptr<QMimeData> BaseThumbnailView::newDragPasteboardData() const
{
    const ItemArray items = selectedThumbnail();
    QByteArray archive;
    if (_type == 0) {
        QStringList paths;
        for (const auto& item : items)
            paths.append(item->filePath());
        archive = ThumbnailDragPayload::encodePaths(draggingType(), paths);
    } else {
        QList<const BaseThumbnailItem*> raw;
        for (const auto& item : items)
            raw.append(item.get());
        archive = ThumbnailDragPayload::encodeItems(draggingType(), raw);
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(ThumbnailDragPayload::mimeType(draggingType()), archive);
    return data;
}

void BaseThumbnailView::prepareDragImage(const QPoint& pos)
{
    if (currentIndex() < 0 || _isNotDrag)
        return;
    const QImage source = draggImage();
    if (source.isNull())
        return;
    QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setOpacity(0.5);
        p.drawImage(QPoint(0, 0), source);
        p.setOpacity(1.0);
        const qint64 count = selectCount();
        if (count >= 2) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(0.78f, 0.63f, 0.78f, 1.0f));
            const QRectF badge(0, 0, 15, 15);
            p.drawEllipse(badge);
            QFont font = QApplication::font();
            font.setPointSizeF(8);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, QString::number(count));
        }
    }
    dragPasteboard_ = newDragPasteboardData();
    _isDrag = false;
    if (_isDragging)
        return;
    _isDragging = true;
    auto session = std::make_unique<QMimeData>();
    for (const QString& format : dragPasteboard_->formats())
        session->setData(format, dragPasteboard_->data(format));
    startDragSession(std::move(session), image, pos);
}

void BaseThumbnailView::startDragSession(std::unique_ptr<QMimeData> data, const QImage& image, const QPoint& pos)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(0, 0));
    Q_UNUSED(pos);
    draggingSessionWillBegin();
    const Qt::DropAction result = drag->exec(sourceOperationMaskForDraggingContext(true));
    draggingSessionEnded(result);
}

Qt::DropActions BaseThumbnailView::sourceOperationMaskForDraggingContext(bool withinApplication) const
{
    return withinApplication ? Qt::DropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
                             : Qt::DropActions(Qt::IgnoreAction);
}

void BaseThumbnailView::draggingSessionWillBegin() { dragPasteboard_ = newDragPasteboardData(); }

void BaseThumbnailView::draggingSessionEnded(Qt::DropAction)
{
    if (draggingType() == kPageThumbnailDragging) {
        removeSelIndexes();
        apply();
        const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
        QPointF at = _seletionPoint;
        selectThumbnailIsDragShiftDownCommandDown(&at, false, mods.testFlag(Qt::ShiftModifier),
                                                  mods.testFlag(Qt::ControlModifier));
    }
    _isDragging = false;
}

bool BaseThumbnailView::dataType(const QString& type, const QMimeData* pasteboard)
{
    return pasteboard && pasteboard->hasFormat(ThumbnailDragPayload::mimeType(type));
}

std::optional<ThumbnailDragPayload::Decoded> BaseThumbnailView::readObjectForType(const QString& type,
                                                                                  const QMimeData* pasteboard,
                                                                                  QString* error) const
{
    if (!dataType(type, pasteboard)) {
        if (error)
            *error = QStringLiteral("no drag data of that type");
        return std::nullopt;
    }
    return ThumbnailDragPayload::decode(type, pasteboard->data(ThumbnailDragPayload::mimeType(type)),
                                        [this] { return newDecodedThumbnailItem(); }, error);
}

std::unique_ptr<BaseThumbnailItem> BaseThumbnailView::newDecodedThumbnailItem() const
{
    return std::make_unique<BaseThumbnailItem>();
}

// ---- File replacement --------------------------------------------------------------------------

bool BaseThumbnailView::alertDidEnd(int returnCode, const QString& path, const QByteArray& data)
{
    if (returnCode != 1000)
        return false;
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    bool replaced = false;
    if (info.exists() && info.isFile() && folder.isWritable()) {
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        if (QFile::moveToTrash(path)) {
            QSaveFile file(path);
            replaced = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
            if (replaced)
                QFile::setPermissions(path, permissions);
        }
    }
    if (!replaced)
        showReplaceFailedAlert();
    return replaced;
}

void BaseThumbnailView::showReplaceFailedAlert()
{
    auto* box = new QMessageBox(QMessageBox::Warning, localizedString(QStringLiteral("kReplaceMessageTitle")),
                                localizedString(QStringLiteral("kReplaceMessageTitle")), QMessageBox::NoButton,
                                window());
    box->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box->setInformativeText(localizedString(QStringLiteral("kReplaceNGText")));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

} // namespace lumora
