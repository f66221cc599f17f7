/*
 * Shows one page of an album and turns notifications and guide line drags into changes of it. A
 * paint event goes through renderRect and drawFrame, which reuse the page layer's kept drawing or
 * draw the page afresh and then add guide lines and the rubber band. While a worker runs, a frame
 * taken at its start is painted instead, so the page is not read. A timer compares the page's
 * change count with the last one handed over and asks for the recovery cache once edits settle.
 * The page pointer may be null throughout.
 */
#include "editor/KRODocumentView.h"

#include "editor/KROBoxOperation.h"
#include "editor/KROCoordPosWindowController.h"
#include "editor/KRODropBox.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KROPageLayer.h"
#include "editor/KROSelectionReport.h"
#include "editor/SubRulerView.h"
#include "foundation/AppServices.h"
#include "foundation/progress/WorkerRuns.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "objects/KROImplaceTextView.h"
#include "objects/KROTextObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"
#include "objects/KROObjectTypes.h"
#include "objects/PictureObject.h"
#include "objects/ScreenPreviews.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QScrollBar>
#include <QSizeF>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo.h>

namespace lumora {

namespace {

// Widened from float, this is about 0.200000003, so a stepped scale differs slightly from one
// computed with a double 0.2.
constexpr double kZoomStep = double(0.2f);
constexpr double kMinimumScale = double(0.15f);
constexpr double kMaximumScale = 4.0;
constexpr double kRuleThickness = 15.0;
// The platform's standard light grey behind the page.
constexpr double kViewBackgroundGrey = KROPageLayer::kBackgroundGrey;

void viewGuideColor(double* r, double* g, double* b)
{
    // These values stay in force when there is no AppServices instance to replace them.
    int red = 0, green = 160, blue = 255;
    if (const AppServices* services = AppServices::instance())
        services->guideLineColorRGB(&red, &green, &blue);
    *r = red / 255.0, *g = green / 255.0, *b = blue / 255.0;
}

// A line of width 1 on the pixel grid.
void strokeCrispLine(gfx::Context& ctx, double x0, double y0, double x1, double y1)
{
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.strokePath();
}

} // namespace

namespace {

// How often the shown page is looked at for edits to write to its recovery cache file; an edit
// is written once the page has not changed for a pause, and edits that never pause (typing on
// and on) at the longest after the wait below.
constexpr int kPageCacheTickMs = 200;
// Both limits are looked at only on a timer tick, so a write can come a tick later than they say,
// and later still while a gesture or a worker holds it back.
constexpr qint64 kPageCachePauseMs = 300;
constexpr qint64 kPageCacheLongestWaitMs = 4000;

qint64 pageCacheClockMs()
{
    // The clock starts at first use, so only differences between two readings mean anything.
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

// Creates the overlay and the drop box hidden and subscribes to everything that drives the view.
// The observers and the preview listener capture this, so the destructor has to drop them before
// it takes anything else down.
KRODocumentView::KRODocumentView(QWidget* parent) : QWidget(parent), _pageLayer(std::make_unique<KROPageLayer>())
{
    setFocusPolicy(Qt::StrongFocus);
    // This tells Qt to clear nothing before a paint event, so paintEvent has to cover the whole
    // dirty rectangle in both of its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    _boxOperation = new KROBoxOperation(this);
    _boxOperation->setGeometry(0, 0, 75, 75);
    _boxOperation->setHidden(true);
    _dropBox = new KRODropBox(this);
    _dropBox->setGeometry(0, 0, 75, 75);
    _dropBox->hide();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Every cursor of the view, the overlay and the rulers is made by the overlay.
    _observers.emplace_back(center, center.addObserver(QStringLiteral("BOXOBJCURSOR"), [this](const Notification& n) {
        const QVariant cursor = n.userInfo.value(QStringLiteral("cursor"));
        // The handler does not look at the sender, so isKeyWindow alone decides whether this view
        // takes the cursor.
        if (cursor.canConvert<QCursor>() && isKeyWindow())
            installCursor(cursor.value<QCursor>());
    }));
    _observers.emplace_back(center, center.addObserver(QStringLiteral("ChangeObjectInsideInfo"),
                                                       [this](const Notification& n) { handleChangeObjectInsideInfo(n); }));
    registerCommandObservers();
    // The ruler menu stores the new settings first; the view applies them.
    _observers.emplace_back(center, center.addObserver(QStringLiteral("ToggleRuler"), [this](const Notification&) {
        applyDocumentWindowSetting();
    }));
    _observers.emplace_back(center,
                            center.addObserver(QStringLiteral("ToggleGuideLine"), [this](const Notification&) {
                                applyDocumentWindowSetting();
                            }));
    // The two run notifications form a pair: this one takes a picture of the page, the other drops
    // it and repaints. It has to arrive before the worker touches the page, because the page is
    // still read here.
    _observers.emplace_back(center, center.addObserver(WorkerRuns::willStartNotification(), [this](const Notification&) {
        holdFrameForWorkerRun();
    }));
    _observers.emplace_back(center, center.addObserver(WorkerRuns::didEndNotification(), [this](const Notification&) {
        releaseHeldFrame();
    }));
    // A picture decoded on a worker is drawn in the next frame; the kept page drawing redraws only
    // what changed, so a picture of another page costs a copy of the frame.
    _previewListener = ScreenPreviews::shared().addListener([this](const ScreenPreviews::Owner*) {
        if (_pageObject)
            update();
    });
    _pageCacheTimer = new QTimer(this);
    _pageCacheTimer->setInterval(kPageCacheTickMs);
    connect(_pageCacheTimer, &QTimer::timeout, this, [this] { cacheShownPageWhenSettled(); });
    _pageCacheTimer->start();
}

quint64 KRODocumentView::pageCacheChange() const
{
    KROUndoManager* undo = _pageObject ? _pageObject->undoManager() : nullptr;
    // Both counts only grow, so their sum changes whenever either does.
    return (undo ? undo->changeCount() : 0) + _typedChanges;
}

// Runs on each timer tick with three marks: _cachedChange is the count already handed over,
// _seenChange the newest one noticed, and _unwrittenSince the time of the first edit still
// waiting, or -1 when none is. A write is due when either the pause or the longest wait has
// passed.
void KRODocumentView::cacheShownPageWhenSettled()
{
    if (!_pageObject || !_pageObject->undoManager())
        return;
    const quint64 change = pageCacheChange();
    const qint64 now = pageCacheClockMs();
    if (_pageObject != _cachedPage) {
        // Only a page bound without setPageObject gets here; its state so far is taken as written.
        _cachedPage = _pageObject;
        _cachedChange = _seenChange = change;
        _unwrittenSince = -1;
        return;
    }
    if (change == _cachedChange) {
        _unwrittenSince = -1;
        return;
    }
    // Each newly noticed change restarts the pause but not the longest wait, which goes on
    // counting from the first unwritten edit.
    if (change != _seenChange) {
        _seenChange = change;
        _seenChangeAt = now;
        if (_unwrittenSince < 0)
            _unwrittenSince = now;
    }
    // One edit seen at 1000: at 1200 only 200 ms have passed and nothing happens, at 1400 the
    // pause is over. With a new edit on each tick the pause never ends, and the second test lets
    // the write through 4000 ms after the first edit.
    if (now - _seenChangeAt < kPageCachePauseMs && now - _unwrittenSince < kPageCacheLongestWaitMs)
        return;
    // Not in the middle of a gesture, nor while a worker (a save, a load) or a modal window
    // owns the book.
    if (WorkerRuns::running() || QApplication::mouseButtons() != Qt::NoButton || QApplication::activeModalWidget())
        return;
    // The count is marked as handed over before the post; an edit made after this raises the count
    // again and starts a new wait.
    _unwrittenSince = -1;
    _cachedChange = change;
    // The archive is taken here, on the thread that edits the page; the file is written on a
    // worker.
    NotificationCenter::defaultCenter().post(QStringLiteral("CreatePageCashNotification"),
                                             QVariant(qint64(_pageObject->getPageNum())), {}, _pageObject->owner());
}

KRODocumentView::~KRODocumentView()
{
    // Listener and observers go first, since their callbacks use members that are taken down
    // below, and the selection report at the end is itself a notification.
    ScreenPreviews::shared().removeListener(_previewListener);
    _observers.clear();
    // The text object has to finish with the editing view while that view still exists; deleting
    // it first would hand over a dangling pointer.
    if (_editingTextView) {
        if (_editedTextObject)
            _editedTextObject->finalizeEditingView(_editingTextView);
        delete _editingTextView;
        _editingTextView = nullptr;
    }
    if (_pageObject) {
        _pageObject->releaseWithoutMinimumInfo();
        if (_pageObject->resetSelectedObjects())
            sendSelectedObjectInfo();
    }
}

// Walks up the parents because a scroll area puts its viewport between itself and its widget. The
// answer is null for a view outside such a scroll view, so callers must test it.
KRODocumentScrollView* KRODocumentView::documentScrollView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = dynamic_cast<KRODocumentScrollView*>(w))
            return scroll;
    }
    return nullptr;
}

// --- geometry and zoom ---

void KRODocumentView::calcViewSize(bool isCalc, const gfx::Rect& rect)
{
    gfx::Rect pageRect;
    if (_pageObject)
        pageRect = _pageObject->calcScaleRatio(isCalc, rect);
    // The view is never smaller than the given area, so a small page has background round it: an
    // area 800 wide with a page 1200.3 wide gives 1201, with a page 500 wide it gives 800.
    const int width = int(std::ceil(std::max(rect.width(), pageRect.width())));
    const int height = int(std::ceil(std::max(rect.height(), pageRect.height())));
    // The scroll view places the view; only its size is ours.
    resize(width, height);
    // An unchanged size brings no resize event, yet the objects may have moved within the view, so
    // the tips are built here as well.
    makeTooltip();
}

// Takes one zoom step from the given scale: mode 1 steps in, mode 2 steps out, other modes do not
// step, and reverse swaps the direction. From 1.0 mode 2 gives about 0.8; from 3.9 mode 1 is held
// at 4.0, and from 0.3 mode 2 is held at 0.15.
double KRODocumentView::steppedScaleRatio(double scale, bool reverse, int lupeMode)
{
    double step = 0;
    if (lupeMode == 1)
        step = kZoomStep;
    else if (lupeMode == 2)
        step = -kZoomStep;
    if (reverse)
        step = -step;
    return std::clamp(scale + step, kMinimumScale, kMaximumScale);
}

// Sets no scale itself but asks for one by notification. The centre goes out in page layer
// coordinates, which name the same spot of the page before and after the zoom, as a view point
// would not.
void KRODocumentView::changeScaleRatio(bool reverse, QPointF localPoint, int lupeMode)
{
    const double scale = steppedScaleRatio(getScaleRatio(), reverse, lupeMode);
    gfx::Point center;
    if (_pageObject)
        center = _pageObject->getLayerPointFromViewPoint({localPoint.x(), localPoint.y()});
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(scale)),
                                             {{QStringLiteral("centerPoint"), QPointF(center.x, center.y)}}, this);
}

void KRODocumentView::setScaleRatio(double scale)
{
    if (_pageObject)
        _pageObject->setScaleRatio(scale);
}

// Answers 0 without a page, so a caller must not divide by it untested.
double KRODocumentView::getScaleRatio() const { return _pageObject ? _pageObject->getScaleRatio() : 0; }

void KRODocumentView::scrollPoint(QPointF point)
{
    if (KRODocumentScrollView* scroll = documentScrollView()) {
        // The scroll bars hold a value to their range, so a point beyond the page scrolls as far
        // as it can.
        scroll->horizontalScrollBar()->setValue(int(std::lround(point.x())));
        scroll->verticalScrollBar()->setValue(int(std::lround(point.y())));
    }
    rulerViewSetNeedDisplay();
}

// --- rulers and guide lines ---

void KRODocumentView::setShowRulerSwitch(bool show, int unit)
{
    KRODocumentScrollView* scroll = documentScrollView();
    // Without a page the rulers are only hidden; switch and unit keep their old values, so the
    // setting has to be applied again once a page is bound.
    if (!_pageObject) {
        if (scroll)
            scroll->setRulersVisible(false);
        return;
    }
    // The unit is set even when the rulers stay hidden, because getTooltipDictionary reads it from
    // the page too.
    _pageObject->setUnitType(unit);
    _showRulerSwitch = show;
    if (show) {
        // The rulers are made at the first show and then kept, as hiding only switches their
        // visibility. The view has to sit in its scroll view by then, since attaching them happens
        // in this block alone.
        if (!_didInitRulerFlag) {
            _subHorizontalRulerView = new SubRulerView(this, scroll);
            _subHorizontalRulerView->setRulerType(0);
            _subVerticalRulerView = new SubRulerView(this, scroll);
            _subVerticalRulerView->setRulerType(1);
            for (SubRulerView* ruler : {_subHorizontalRulerView, _subVerticalRulerView}) {
                ruler->setRuleThickness(kRuleThickness);
                ruler->setHorizontalRulerView(_subHorizontalRulerView);
                ruler->setVertivalRulerView(_subVerticalRulerView);
            }
            if (scroll) {
                scroll->setRuleThickness(kRuleThickness);
                scroll->setHorizontalRulerView(_subHorizontalRulerView);
                scroll->setVerticalRulerView(_subVerticalRulerView);
            }
            _didInitRulerFlag = true;
        }
        if (scroll)
            scroll->setRulersVisible(true);
        rulerViewSetNeedDisplay();
    } else if (scroll) {
        scroll->setRulersVisible(false);
    }
    sendSelectedObjectInfo();
    update();
}

// The page snaps to guide lines only while they are shown and snapping is on. Hiding them switches
// snapping off in the page but keeps _adsorbToGuideLine, so showing them again brings it back.
void KRODocumentView::setShowGuideLineSwitch(bool show)
{
    _showGuideLineSwitch = show;
    rulerViewSetNeedDisplay();
    if (_pageObject)
        _pageObject->setAdsorbToGuideLine(_showGuideLineSwitch && _adsorbToGuideLine);
}

// Both setters hand the page the same combination of the two flags, so the order in which they are
// called does not matter.
void KRODocumentView::setAdsorbToGuideLine(bool on)
{
    _adsorbToGuideLine = on;
    if (_pageObject)
        _pageObject->setAdsorbToGuideLine(_showGuideLineSwitch && _adsorbToGuideLine);
}

void KRODocumentView::rulerViewSetNeedDisplay()
{
    update();
    updateHorizontalRuler();
    updateVerticalRuler();
}

// The rulers do not exist before they are first shown, hence the test here and in
// updateVerticalRuler.
void KRODocumentView::updateHorizontalRuler()
{
    if (_subHorizontalRulerView)
        _subHorizontalRulerView->update();
}

void KRODocumentView::updateVerticalRuler()
{
    if (_subVerticalRulerView)
        _subVerticalRulerView->update();
}

// Tries to pick up the guide line under the pointer. On a hit the page learns which line is held
// and where, the rulers get drag mode 2 for a horizontal or 3 for a vertical line, and the index
// is kept for GuideLineEndOperation. False means that nothing was changed.
bool KRODocumentView::GuideLineStartOperation(QPointF viewPoint)
{
    if (!_showGuideLineSwitch || !_pageObject)
        return false;
    bool isH = false;
    qint64 index = -1;
    if (!_pageObject->guideLineHitTest({viewPoint.x(), viewPoint.y()}, &isH, &index))
        return false;
    const double position = isH ? _pageObject->guideLineHAt(index) : _pageObject->guideLineVAt(index);
    if (isH)
        _boxOperation->changeRefBoxHCursor();
    else
        _boxOperation->changeRefBoxVCursor();
    _pageObject->setHandringGuideLine(true, isH, position);
    _draggingGuidIdx = index;
    _rulerDraggMode = isH ? 2 : 3;
    for (SubRulerView* ruler : {_subHorizontalRulerView, _subVerticalRulerView}) {
        if (ruler)
            ruler->setDraggMode(_rulerDraggMode);
    }
    rulerViewSetNeedDisplay();
    return true;
}

// Ends a guide line drag of mode 2 or 3 by storing, moving or removing the line, then resets the
// index, the mode and the rulers. In other modes it answers false and changes nothing.
bool KRODocumentView::GuideLineEndOperation(QPointF viewPoint)
{
    if (_rulerDraggMode != 2 && _rulerDraggMode != 3)
        return false;
    const bool isH = _rulerDraggMode == 2;
    bool remove = false;
    // A line is removed when dropped on the ruler side of the visible part: with the page scrolled
    // to y 120, a horizontal line released at 115 goes, one released at 125 stays. The right and
    // bottom edges do not count, and without a scroll view no line is removed.
    if (const KRODocumentScrollView* scroll = documentScrollView()) {
        const QRectF visible = scroll->documentVisibleRect();
        remove = isH ? viewPoint.y() < visible.top() : viewPoint.x() < visible.left();
    }
    if (_pageObject) {
        const gfx::Point layer = _pageObject->getLayerPointFromViewPoint({viewPoint.x(), viewPoint.y()});
        // A horizontal line moves along y and a vertical one along x. The value stored is the one
        // adjustGuideLineStop answers, not the raw pointer position.
        const double position = _pageObject->adjustGuideLineStop(isH ? layer.y : layer.x, isH);
        // An index of 0 or more is a stored line picked up in GuideLineStartOperation; -1 is a
        // line the page does not have yet, so dropping it outside needs no removal.
        if (_draggingGuidIdx >= 0) {
            if (remove) {
                if (isH)
                    _pageObject->removeGuideLineH(_draggingGuidIdx);
                else
                    _pageObject->removeGuideLineV(_draggingGuidIdx);
            } else if (isH) {
                _pageObject->modGuideLineH(_draggingGuidIdx, position);
            } else {
                _pageObject->modGuideLineV(_draggingGuidIdx, position);
            }
        } else if (!remove) {
            if (isH)
                _pageObject->addGuideLineH(position);
            else
                _pageObject->addGuideLineV(position);
        }
        // Clears the held line in the page, so drawGuideLine stops drawing it in magenta and
        // draggingForm no longer counts it.
        _pageObject->setHandringGuideLine(false, false, 0);
    }
    _draggingGuidIdx = -1;
    _rulerDraggMode = 0;
    for (SubRulerView* ruler : {_subHorizontalRulerView, _subVerticalRulerView}) {
        if (ruler)
            ruler->setDraggMode(0);
    }
    unsetCursor();
    rulerViewSetNeedDisplay();
    return true;
}

// A key missing from the dictionary reads as false or 0, so without stored settings rulers, guide
// lines and snapping are all off.
void KRODocumentView::applyDocumentWindowSetting()
{
    const QVariantMap setting = UserDefaults::standard().dictionary(QStringLiteral("DocumentWindowSetting"));
    setShowRulerSwitch(setting.value(QStringLiteral("DocumentWindowVisibleRuler")).toBool(),
                       setting.value(QStringLiteral("DocumentWindowRulerUnit")).toInt());
    setShowGuideLineSwitch(setting.value(QStringLiteral("DocumentWindowVisibleGuide")).toBool());
    setAdsorbToGuideLine(setting.value(QStringLiteral("DocumentWindowAbsorbGuide")).toBool());
}

// The view should already be in its scroll view when this runs, because applying the settings may
// create the rulers and attach them there.
void KRODocumentView::awakeFromNib()
{
    sendSelectedObjectInfo();
    setFocus();
    applyDocumentWindowSetting();
}

// --- drawing ---

bool KRODocumentView::draggingForm() const
{
    // True while something is being dragged: overlay modes 3, 4 and 5, the ruler origin (drag mode
    // 1) or a held guide line. Both ways of drawing the page in renderRect get this answer.
    bool handring = false, isH = false;
    double position = 0;
    if (_pageObject)
        _pageObject->getHandringGuideLine(&handring, &isH, &position);
    const int overlay = _boxOperation ? _boxOperation->getOperationMode() : 0;
    return overlay == 3 || overlay == 4 || overlay == 5 || _rulerDraggMode == 1 || handring;
}

// A cursor set on a child widget wins over its parent's while the pointer is on it, so the overlay
// is given the same one.
void KRODocumentView::installCursor(const QCursor& cursor)
{
    setCursor(cursor);
    if (_boxOperation)
        _boxOperation->setCursor(cursor);
}

void KRODocumentView::handleChangeObjectInsideInfo(const Notification& notification)
{
    // Only the overlay's finished picture drag is an edit of the box: one undo step whose undo is
    // the state at the press.
    if (!_pageObject || !_boxOperation->isModified())
        return;
    KROBoxObject* box = _boxOperation->boxObject();
    // The overlay keeps its own box pointer, so the box is checked against the shown page before
    // the edit is recorded.
    if (!pageHoldsObject(box))
        return;
    _pageObject->changeObjectInsideInfoInfoDict(box, notification.object.toMap());
    sendSelectedObjectInfo();
    update();
}

QImage KRODocumentView::renderRect(const QRect& dirtyRect) { return renderRect(dirtyRect, 1); }

// Draws a view rectangle into a bitmap of its size times the device scale, rounded up: 101 x 50 at
// scale 1.5 gives 152 x 75 pixels. An empty rectangle, a bitmap that cannot be made or an invalid
// context gives a null image.
QImage KRODocumentView::renderRect(const QRect& dirtyRect, double deviceScale)
{
    if (dirtyRect.isEmpty())
        return {};
    const double scale = deviceScale > 0 ? deviceScale : 1;
    const int width = int(std::ceil(dirtyRect.width() * scale));
    const int height = int(std::ceil(dirtyRect.height() * scale));
    // Frames are drawn into a bitmap of the view's own and handed out without a copy; one still
    // held by whoever took it is left to them and a new one made.
    if (!_frame || _frame.use_count() > 1 || _frame->width() != width || _frame->height() != height)
        _frame = std::shared_ptr<gfx::Image>(gfx::Image::createUninitialized(width, height));
    if (!_frame)
        return {};
    // True means that the page's pixels are already in the bitmap, so drawFrame must not lay the
    // background over them; otherwise it draws background and page itself.
    const bool pageCopied = _pageObject && _keepsPageDrawing &&
                            _pageLayer->drawInto(*_frame, *_pageObject, dirtyRect, shownArea(), scale, draggingForm());
    {
        // The context lives only in this block, so its drawing is finished before the bitmap is
        // handed out.
        gfx::Context context(*_frame);
        if (!context.isValid())
            return {};
        drawFrame(context, dirtyRect, scale, pageCopied);
    }
    // The image shares _frame. paintEvent lets its image go at once, so repaints of one size reuse
    // one bitmap, while the frame held for a worker run keeps its own.
    QImage image = gfx::Image::toQImage(_frame);
    image.setDevicePixelRatio(scale);
    return image;
}

QRect KRODocumentView::shownArea() const
{
    // When no part of the view shows, the whole view is taken, so the answer is empty only for a
    // view without size.
    const QRect shown = visibleRect().toAlignedRect() & rect();
    return shown.isEmpty() ? rect() : shown;
}

// Draws from back to front: page, shape being drawn, guide lines, origin cross, rubber band.
// Coordinates are view units with y running down. Flip, scale and shift have to be applied in this
// order: at scale 2 with the dirty rectangle starting at x 10, view x 15 lands on device pixel 10.
void KRODocumentView::drawFrame(gfx::Context& context, const QRect& dirtyRect, double deviceScale, bool pageCopied)
{
    gfx::Context* ctx = &context;
    ctx->concatYFlip();
    // A high-density screen: the same view units, each drawn on that many device pixels.
    if (deviceScale != 1)
        ctx->scaleCTM(deviceScale, deviceScale);
    ctx->translateCTM(-dirtyRect.x(), -dirtyRect.y());
    const gfx::Rect dirty(dirtyRect.x(), dirtyRect.y(), dirtyRect.width(), dirtyRect.height());

    if (pageCopied) {
        _pageObject->drawOverlayInRect(*ctx, dirty);
    } else {
        // Covers every pixel of the frame, whatever the bitmap held before.
        ctx->setFillColor(kViewBackgroundGrey, kViewBackgroundGrey, kViewBackgroundGrey, 1);
        ctx->fillRect(dirty.minX(), dirty.minY(), dirty.width(), dirty.height());
        if (_pageObject)
            _pageObject->drawInRect(*ctx, dirty, draggingForm());
    }
    if (_pageObject) {
        const AppServices* services = AppServices::instance();
        // The unfinished shape is drawn only in tool mode 7, so it disappears from the frame when
        // the tool changes, even if the page still holds it.
        if (services && services->currentToolMode() == 7 && _pageObject->tempShapeObject())
            _pageObject->shapeDrawingDraw(*ctx, dirty);
    }
    if (_showGuideLineSwitch)
        drawGuideLine(*ctx, dirty);
    if (_rulerDraggMode == 1)
        drawRulerGuideLine(*ctx);
    if (_isSelectObjectDrag && !_oldDragRect.isEmpty()) {
        // The rubber band: a thin dashed grey frame on whole units.
        ctx->saveGState();
        ctx->setShouldAntialias(false);
        ctx->setLineWidth(0.5);
        ctx->setLineDash(0, {10, 4});
        const double grey = 178.0 / 255.0;
        ctx->setStrokeColor(grey, grey, grey, 1);
        // Position is rounded down and size up: a band at 10.6 with width 20.2 is stroked from 10
        // with width 21.
        ctx->strokeRect(std::floor(_oldDragRect.minX()), std::floor(_oldDragRect.minY()),
                        std::ceil(_oldDragRect.width()), std::ceil(_oldDragRect.height()));
        ctx->restoreGState();
    }
    // Each frame also schedules the rulers, which keeps them in step with changes that reach the
    // view only as an update.
    updateHorizontalRuler();
    updateVerticalRuler();
}

// Guide lines are kept in page layer coordinates and converted at each draw, so they follow the
// zoom. Antialiasing is off and lines outside the dirty rectangle are skipped.
void KRODocumentView::drawGuideLine(gfx::Context& ctx, const gfx::Rect& dirty)
{
    if (!_pageObject)
        return;
    ctx.saveGState();
    ctx.setShouldAntialias(false);
    ctx.setLineWidth(1);
    double r = 0, g = 0, b = 0;
    viewGuideColor(&r, &g, &b);
    ctx.setStrokeColor(r, g, b, 1);
    // Lines sit on pixel centres so that a one-pixel line stays one pixel wide.
    for (qint64 i = 0; i < _pageObject->guideLineHCount(); ++i) {
        // A view position of 37.8 becomes 37.5, the centre of pixel row 37.
        const double y = std::floor(_pageObject->getViewPointFromLayerPoint({0, _pageObject->guideLineHAt(i)}).y) + 0.5;
        if (y >= dirty.minY() && y <= dirty.maxY())
            strokeCrispLine(ctx, dirty.minX(), y, dirty.maxX(), y);
    }
    for (qint64 i = 0; i < _pageObject->guideLineVCount(); ++i) {
        const double x = std::floor(_pageObject->getViewPointFromLayerPoint({_pageObject->guideLineVAt(i), 0}).x) + 0.5;
        if (x >= dirty.minX() && x <= dirty.maxX())
            strokeCrispLine(ctx, x, dirty.minY(), x, dirty.maxY());
    }
    bool handring = false, isH = false;
    double position = 0;
    // The held line is drawn last, over the stored ones. Its position comes from the page's drag
    // state and not from the lists, so a new line shows before it is stored.
    _pageObject->getHandringGuideLine(&handring, &isH, &position);
    if (handring) {
        ctx.setStrokeColor(1, 0, 1, 1);
        if (isH) {
            const double y = std::floor(_pageObject->getViewPointFromLayerPoint({0, position}).y) + 0.5;
            if (y >= dirty.minY() && y <= dirty.maxY())
                strokeCrispLine(ctx, dirty.minX(), y, dirty.maxX(), y);
        } else {
            const double x = std::floor(_pageObject->getViewPointFromLayerPoint({position, 0}).x) + 0.5;
            if (x >= dirty.minX() && x <= dirty.maxX())
                strokeCrispLine(ctx, x, dirty.minY(), x, dirty.maxY());
        }
    }
    ctx.restoreGState();
}

// Draws a cross over the full view at the ruler origin while that origin is dragged. It takes no
// dirty rectangle; what lies outside the bitmap is cut off.
void KRODocumentView::drawRulerGuideLine(gfx::Context& ctx)
{
    if (!_pageObject)
        return;
    const gfx::Point origin = _pageObject->getViewPointFromLayerPoint(_pageObject->originPoint());
    ctx.saveGState();
    ctx.setShouldAntialias(false);
    ctx.setLineWidth(1);
    ctx.setStrokeColor(1, 0, 1, 1);
    const double x = std::floor(origin.x) + 0.5, y = std::floor(origin.y) + 0.5;
    strokeCrispLine(ctx, x, 0, x, height());
    strokeCrispLine(ctx, 0, y, width(), y);
    ctx.restoreGState();
}

// Renders the shown part while the page may still be read. Its area is kept with it, because the
// view can scroll or grow during the run and the frame has to be painted where it was taken.
void KRODocumentView::holdFrameForWorkerRun()
{
    _heldArea = shownArea();
    _heldFrame = _pageObject ? renderRect(_heldArea, devicePixelRatioF()) : QImage();
}

void KRODocumentView::releaseHeldFrame()
{
    _heldFrame = QImage();
    _heldArea = {};
    // Tips asked for during the run were put off and are built now. The run has to count as ended
    // by this time, or makeTooltip would put them off again.
    if (_tooltipsStale)
        makeTooltip();
    update();
}

// Without a page a worker has nothing here to disturb, so an empty view is painted the usual way
// even during a run.
bool KRODocumentView::paintsHeldFrame() const { return _pageObject && WorkerRuns::running(); }

void KRODocumentView::paintEvent(QPaintEvent* event)
{
    const QRect dirty = event->rect();
    QPainter painter(this);
    if (paintsHeldFrame()) {
        // What the run's start did not show (the view grew meanwhile) stays background.
        const QColor grey = QColor::fromRgbF(kViewBackgroundGrey, kViewBackgroundGrey, kViewBackgroundGrey);
        // Only what lies outside the held area turns grey: a dirty part from 0 to 1000 with a held
        // area from 0 to 800 is filled from 800 on. Without a held frame all of it is filled.
        for (const QRect& part : QRegion(dirty) - QRegion(_heldFrame.isNull() ? QRect() : _heldArea))
            painter.fillRect(part, grey);
        if (!_heldFrame.isNull())
            painter.drawImage(_heldArea.topLeft(), _heldFrame);
        return;
    }
    {
        // The screen's frame never waits for a picture to decode: it shows what is at hand.
        const ScreenPreviews::Deferring deferring;
        const QImage image = renderRect(dirty, devicePixelRatioF());
        painter.drawImage(dirty.topLeft(), image);
    }
    // Looked at after the shown page is drawn, so its frame does not wait for the neighbours. The
    // flag is cleared first, which makes this happen once per request.
    if (_decodeAheadAfterPaint) {
        _decodeAheadAfterPaint = false;
        decodeNeighbourPagesAhead();
    }
}

void KRODocumentView::offerPageCachePictures()
{
    const std::shared_ptr<const gfx::Image> thumb = _pageObject ? _pageObject->thumbnailData() : nullptr;
    // The copy below counts four bytes to a pixel, which fits ARGB32 but not every format.
    if (!thumb || thumb->format() != gfx::Image::Format::ARGB32)
        return;
    // The cache's picture shows the whole page: its layer rectangle fitted to the picture's size.
    const gfx::Rect layer = _pageObject->getLayerRect();
    // Written as a negated comparison, this also turns away NaN, so the divisions below get a
    // positive size.
    if (!(layer.width() > 0) || !(layer.height() > 0))
        return;
    // Thumbnail pixels per layer unit: a thumbnail 200 wide for a layer 1000 wide gives 0.2, so a
    // picture 250 from the layer's left edge and 300 wide is cut at pixel 50 with width 60.
    const double sx = thumb->width() / layer.width(), sy = thumb->height() / layer.height();
    const QRect whole(0, 0, thumb->width(), thumb->height());
    for (KROObject* object : _pageObject->getObjectArray()) {
        auto* picture = dynamic_cast<PictureObject*>(object);
        if (!picture || !picture->hasImage() || picture->drawPreviewCIImage())
            continue;
        const std::optional<gfx::Rect> at = picture->uprightPictureRect();
        if (!at)
            continue;
        // The rectangle is rounded outwards, so the cut holds the whole picture and may take in
        // part of a pixel round it.
        const QRect cut = QRectF((at->minX() - layer.minX()) * sx, (at->minY() - layer.minY()) * sy, at->width() * sx,
                                 at->height() * sy)
                              .toAlignedRect();
        // Only a picture wholly on the page: a part of one would be stretched over all of it.
        if (cut.width() < 2 || cut.height() < 2 || !whole.contains(cut))
            continue;
        std::shared_ptr<gfx::Image> part(
            gfx::Image::create(cut.width(), cut.height(), gfx::Image::Format::ARGB32, thumb->colorSpace()));
        if (!part)
            continue;
        // Copied row by row, since the cut is narrower than or as wide as the thumbnail and the
        // two images have their own row starts.
        for (int y = 0; y < cut.height(); ++y)
            std::memcpy(part->row(y), thumb->row(cut.y() + y) + size_t(cut.x()) * 4, size_t(cut.width()) * 4);
        // Cairo has to be told that the pixels were written directly before it draws from the
        // surface.
        cairo_surface_mark_dirty(part->surface());
        picture->offerScreenStandIn(std::move(part));
    }
}

// Asks the pictures of the next and then the previous page to decode ahead, so that turning to
// either page is less likely to wait for them.
void KRODocumentView::decodeNeighbourPagesAhead()
{
    KROAlbumObject* album = _pageObject ? _pageObject->owner() : nullptr;
    if (!album)
        return;
    const qint64 shown = _pageObject->getPageNum();
    for (const qint64 n : {shown + 1, shown - 1}) {
        // Page 0 has no page before it, so -1 is not asked for; past the last page a null answer
        // is skipped.
        KROPageObject* page = n >= 0 ? album->getPageObjectAtPage(n) : nullptr;
        if (!page || page == _pageObject)
            continue;
        for (KROObject* object : page->getObjectArray())
            if (auto* picture = dynamic_cast<PictureObject*>(object))
                picture->decodeScreenPreviewAhead();
    }
}

// --- position texts, tool tips, cursors ---

bool KRODocumentView::checkValue(const QString& text)
{
    if (KROUtilsUnits::checkValue(text))
        return true;
    QMessageBox alert(QMessageBox::Warning, localizedString(QStringLiteral("STR_POS_GENERAL_ALERT")), QString(),
                      QMessageBox::NoButton, this);
    alert.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // This blocks until the alert is closed. The cache timer goes on ticking meanwhile, but
    // cacheShownPageWhenSettled holds back while a modal widget is active.
    alert.exec();
    return false;
}

// Builds two lists with one entry for each object, in page order and index for index, so that
// event can go from a rectangle to its text. They are a snapshot in view coordinates, so a change
// of zoom or of the objects needs another call.
void KRODocumentView::makeTooltip()
{
    // The objects are not read while a worker may be editing them; the tips follow at its end.
    _tooltipsStale = paintsHeldFrame();
    if (_tooltipsStale)
        return;
    // Emptied before the page is tested, so no tips of an earlier page remain when there is none
    // now.
    _tooltipArray.clear();
    _tooltipRects.clear();
    if (!_pageObject || _pageObject->getObjectArray().empty())
        return;
    const std::vector<KROObject*> objects = _pageObject->getObjectArray();
    for (size_t i = 0; i < objects.size(); ++i) {
        const gfx::Rect viewRect = _pageObject->getViewRectFromLayerRect(objects[i]->getRect());
        // The tip area is the upright rectangle round the turned object: 100 x 20 turned by 90
        // degrees gives an area 20 wide and 100 high.
        const gfx::Rect turned = KROUtilsGeometry::circumscribedRect(viewRect, objects[i]->rotateDegree());
        _tooltipRects.emplace_back(turned.minX(), turned.minY(), turned.width(), turned.height());
        _tooltipArray << getTooltipString(qint64(i));
    }
}

// Collects the values the tip text is made from: the object's own attributes, then position,
// picture, unit, resolution and page size, where a later key replaces an attribute of the same
// name. An index out of range gives an empty map.
QVariantMap KRODocumentView::getTooltipDictionary(qint64 index) const
{
    if (!_pageObject)
        return {};
    const std::vector<KROObject*> objects = _pageObject->getObjectArray();
    if (index < 0 || size_t(index) >= objects.size())
        return {};
    const KROObject* object = objects[size_t(index)];
    QVariantMap attributes;
    gfx::Rect rect = object->getRealRectAndAttributes(&attributes);
    const gfx::Point origin = _pageObject->originPoint();
    // Positions count from the ruler origin: with the origin at x 20, an object at 120 is reported
    // at 100.
    rect.origin.x -= origin.x;
    rect.origin.y -= origin.y;
    QVariantMap dict = attributes;
    const long type = object->objectType();
    // A line is described by its two ends instead of a rectangle, both counted from the same
    // origin. A line object that does not offer LineEnds gets neither entry.
    if (type == kObjectTypeLine) {
        if (const auto* ends = dynamic_cast<const KROGroupObject::LineEnds*>(object)) {
            const gfx::Point s = ends->getStartPoint(), e = ends->getEndPoint();
            dict.insert(QStringLiteral("AppMenuStartPoint"), QPointF(s.x - origin.x, s.y - origin.y));
            dict.insert(QStringLiteral("AppMenuEndPoint"), QPointF(e.x - origin.x, e.y - origin.y));
        }
    } else {
        dict.insert(QStringLiteral("AppMenuRectangle"), QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()));
    }
    if (type == kObjectTypeBox || type == kObjectTypeIllust) {
        const auto* picture = dynamic_cast<const PictureObject*>(object);
        if (picture && picture->hasImage()) {
            const QFileInfo source(picture->imageOriginalPath());
            const bool withExtension = UserDefaults::standard()
                                           .dictionary(QStringLiteral("ThumbnailsInfo"))
                                           .value(QStringLiteral("FileExtension"))
                                           .toBool();
            // completeBaseName drops only the last suffix, so "a.b.jpg" becomes "a.b".
            dict.insert(QStringLiteral("imagePath"), withExtension ? source.fileName() : source.completeBaseName());
            // A picture that cannot be read is reported at 100 without asking the page for its
            // magnification.
            const double magni = picture->canReadImage() ? _pageObject->magnificationBox(object) : 100;
            dict.insert(QStringLiteral("magni"),
                        localizedString(QStringLiteral("STR_MENU_O_P_FORMAT_MAGNIFICATION")).arg(magni, 0, 'f', 1));
        }
    }
    dict.insert(QStringLiteral("AppMenuObjType"), qint64(type));
    dict.insert(QStringLiteral("AppMenuUnitType"), qint64(_pageObject->getUnitType()));
    dict.insert(QStringLiteral("AppMenuDpi"), QVariant(float(_pageObject->getDpi())));
    dict.insert(QStringLiteral("AppMenuWbSize"), QSizeF(_pageObject->getPageWidth(), _pageObject->getPageHeight()));
    return dict;
}

// Without services the text is empty, and event passes over an object with an empty text.
QString KRODocumentView::getTooltipString(qint64 index) const
{
    const AppServices* services = AppServices::instance();
    return services ? services->tooltipsString(getTooltipDictionary(index)) : QString();
}

// Chooses a cursor for the current tool. The overlay makes and publishes it, and it comes back
// through the BOXOBJCURSOR observer to installCursor. Without services mode 2 is assumed; in modes
// not listed the overlay republishes the cursor it has, if any.
void KRODocumentView::resetCursorRects()
{
    const AppServices* services = AppServices::instance();
    switch (services ? services->currentToolMode() : 2) {
    case 2: _boxOperation->changeDefMouseCursor(); break;
    case 6: _boxOperation->changeIBeamCursor(); break;
    case 7: _boxOperation->changeCrosshairCursor(); break;
    case 8: _boxOperation->changeDrawBackgroundCursor(); break;
    case 12: _boxOperation->changeCloseHandCursor(); break;
    case 13: _boxOperation->changeLupeCursor(1); break;
    case 14: _boxOperation->changeLupeCursor(2); break;
    default: _boxOperation->changeMouseCursor(); break;
    }
}

bool KRODocumentView::event(QEvent* event)
{
    // The tool may have changed while the pointer was elsewhere, so the cursor is chosen anew on
    // entry.
    if (event->type() == QEvent::Enter)
        resetCursorRects();
    // A key equivalent ends the rubber band, as any key does.
    if (event->type() == QEvent::ShortcutOverride && isFirstResponder(this))
        _isSelectObjectDrag = false;
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The topmost object's rectangle wins.
        for (size_t i = _tooltipRects.size(); i-- > 0;) {
            // An object without a tip text lets the next one below it answer.
            if (_tooltipRects[i].contains(help->pos()) && !_tooltipArray.value(qsizetype(i)).isEmpty()) {
                QToolTip::showText(help->globalPos(), _tooltipArray.value(qsizetype(i)), this);
                return true;
            }
        }
        QToolTip::hideText();
        // Ignoring the event marks the request as unanswered, while returning true keeps it from
        // QWidget's own tool tip handling.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void KRODocumentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    makeTooltip();
}

// --- reports ---

void KRODocumentView::sendSelectedObjectInfo()
{
    // The tool buttons are settled before the report goes out, so its receivers find them up to
    // date. The report is posted without a page too, so selectionReport has to accept null.
    if (AppServices* services = AppServices::instance())
        services->decideToolButtonsEnabled();
    NotificationCenter::defaultCenter().post(KROSelectionReport::notificationName(),
                                             KROSelectionReport::selectionReport(_pageObject), {}, this);
}

// Posts under the same name as sendSelectedObjectInfo but describes the shape being drawn, and
// leaves the tool buttons alone.
void KRODocumentView::sendTempShapeObjectInfo()
{
    NotificationCenter::defaultCenter().post(KROSelectionReport::notificationName(),
                                             KROSelectionReport::drawingReport(_pageObject), {}, this);
}

// Focus in a child widget counts as focus of the view itself. A null view, or no focus widget in
// the application, gives false.
bool KRODocumentView::isFirstResponder(const QWidget* view)
{
    const QWidget* focus = QApplication::focusWidget();
    return view && focus && (focus == view || view->isAncestorOf(focus));
}

} // namespace lumora
