/*
 * Draws a horizontal or vertical ruler beside the page view and turns drags on it into guide lines
 * or a new origin point. Positions go from page layer to page view to ruler, the last step taking
 * off the scroll offset; tickLayout decides which ticks and labels fit at the current zoom. A
 * press picks the drag mode and shares it with both linked rulers, moves update the page, and the
 * release commits the result and sets the mode back to 0. Unit and guide choices from the menu are
 * stored and then announced by notification.
 */
#include "editor/SubRulerView.h"

#include "editor/KROCoordPosWindowController.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lumora {

namespace {

struct RulerUnitRow {
    int unit;
    double tickStep;
    // Multiplied by tickStep this gives the distance between labels when no ticks are skipped: 50
    // mm, 2 inches, 250 pixels or 5 percent.
    qint64 ticksPerLabel;
    const char* format;
};

// Tick step, ticks per label and label format per ruler unit.
const RulerUnitRow kRulerUnitRows[] = {
    {KROUtilsUnits::kUnitMM, 0.5, 100, "%d"},
    {KROUtilsUnits::kUnitInch, 0.03125, 64, "%d"},
    {KROUtilsUnits::kUnitPixel, 5.0, 50, "%d"},
    {KROUtilsUnits::kUnitPercent, double(0.1f), 50, "%d%%"},
};

// In ruler pixels; ticks closer together than this are thinned out.
constexpr double kMinimumTickSpacing = 3.0;

// The preset blue stays when there are no application services to ask.
QColor rulerGuideColor()
{
    int r = 0, g = 160, b = 255;
    if (const AppServices* services = AppServices::instance())
        services->guideLineColorRGB(&r, &g, &b);
    return QColor(r, g, b);
}

// The setting is one dictionary with several entries, so it is read, changed and written back
// whole to keep the others.
void storeDocumentWindowSetting(const QString& key, const QVariant& value)
{
    UserDefaults& defaults = UserDefaults::standard();
    QVariantMap setting = defaults.dictionary(QStringLiteral("DocumentWindowSetting"));
    setting.insert(key, value);
    defaults.setObject(QStringLiteral("DocumentWindowSetting"), setting);
    defaults.synchronize();
}

} // namespace

// The value is cut to an integer. The percent step is a widened float slightly above 0.1, so tick
// 50 gives just over 5 and reads "5%" rather than falling to 4.
QString SubRulerView::TickLayout::labelAt(qint64 index) const
{
    const int value = int(double(index) * tickStep);
    return labelFormat == QLatin1String("%d%%") ? QStringLiteral("%1%").arg(value) : QString::number(value);
}

// pixelsPerUnit is the on-screen length of one ruler unit. A unit missing from the table leaves
// the layout invalid, and renderImage then draws no ticks.
SubRulerView::TickLayout SubRulerView::tickLayout(int unit, double pixelsPerUnit)
{
    TickLayout layout;
    for (const RulerUnitRow& row : kRulerUnitRows) {
        if (row.unit != unit)
            continue;
        layout.valid = true;
        layout.tickStep = row.tickStep;
        layout.spacing = pixelsPerUnit * row.tickStep;
        layout.labelFormat = QString::fromLatin1(row.format);
        qint64 k = 1;
        // Doubles the skip until the drawn ticks are at least 3 pixels apart: a spacing of 0.5
        // goes through 2 and 4 to 8, which gives 4 pixels. The test for a positive spacing
        // matters, as the loop would never end at zero.
        if (layout.spacing < kMinimumTickSpacing && layout.spacing > 0) {
            k = 2;
            while (double(k) * layout.spacing < kMinimumTickSpacing)
                k *= 2;
        }
        layout.skip = k;
        // Labels spread out with half the skip. For millimetres and a skip of 8 that is 4 x 100 =
        // 400 ticks, or 200 mm. Each ticksPerLabel is even, so a labelled index is also a multiple
        // of the skip and is not dropped by drawTick.
        layout.labelEvery = (k == 1 ? 1 : k / 2) * row.ticksPerLabel;
    }
    return layout;
}

// The shorter side of the ruler gives the size of its leading square. A point in that square
// answers 1, for the origin; along a horizontal ruler the answer is 2, for a horizontal guide, and
// along a vertical one 3, for a vertical guide.
int SubRulerView::hitDraggTest(QPointF point, QSizeF rulerSize)
{
    const double t = std::min(rulerSize.width() - 1, rulerSize.height() - 1);
    const bool xIn = point.x() <= t;
    const bool yIn = point.y() <= t;
    if (xIn && yIn)
        return 1;
    if (yIn)
        return 2;
    if (xIn)
        return 3;
    return 0;
}

SubRulerView::SubRulerView(KRODocumentView* client, QWidget* parent) : QWidget(parent), _client(client)
{
    (void)_largeTickPixel;
    (void)_smallTickPixel;
    (void)_tag;
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(false);
}

// Null without a client or while the client has no page, so callers test it before use.
KROPageObject* SubRulerView::page() const { return _client ? _client->getPageObject() : nullptr; }

// On-screen pixels per ruler unit. A page 600 pixels wide at 300 dpi is 2 inches; shown 400 pixels
// wide, it gives 200 per inch. The result is 0 without a page, which stops renderImage before its
// tick loops.
double SubRulerView::getDrawPixelForUnit() const
{
    const KROPageObject* p = page();
    if (!p)
        return 0;
    const gfx::Size onScreen = p->getViewSizeFromLayerSize(p->getLayerRect().size);
    // Percent is the one unit whose scale depends on the direction, each ruler dividing its own
    // side of the page by 100.
    if (p->getUnitType() == KROUtilsUnits::kUnitPercent)
        return (_rulerType == 0 ? onScreen.width : onScreen.height) / 100.0;
    const double widthInUnit =
        KROUtilsUnits::convertUnitFrom(KROUtilsUnits::kUnitPixel, p->getUnitType(), p->getPageWidth(), p->getDpi());
    return widthInUnit > 0 ? onScreen.width / widthInUnit : 0;
}

// Takes off the scrolled distance. With the view scrolled to 100 and a thickness of 20, view
// position 300 is at 220 on the horizontal ruler and at 200 on the vertical one.
double SubRulerView::rulerPositionOfView(double viewPosition) const
{
    const auto* scroll = _client ? _client->documentScrollView() : nullptr;
    const QRectF visible = scroll ? scroll->documentVisibleRect() : QRectF();
    // The horizontal ruler starts at the corner square; the page view starts right of it.
    if (_rulerType == 0)
        return viewPosition - visible.x() + _ruleThickness;
    return viewPosition - visible.y();
}

// The ruler position of tick 0; it lies outside the ruler when the origin point is scrolled out of
// view.
double SubRulerView::originPosition() const
{
    const KROPageObject* p = page();
    if (!p)
        return 0;
    const gfx::Point origin = p->getViewPointFromLayerPoint(p->originPoint());
    return rulerPositionOfView(_rulerType == 0 ? origin.x : origin.y);
}

QImage SubRulerView::renderImage() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    const double w = width(), h = height();
    const double t = _ruleThickness - 1;
    const KROPageObject* p = page();
    const TickLayout layout = tickLayout(p ? p->getUnitType() : 0, getDrawPixelForUnit());
    // A spacing of zero or less would keep the tick loops below from ever reaching their end. Past
    // this return the page is known to exist, and the guide drawing relies on that.
    if (!p || !layout.valid || layout.spacing <= 0)
        return image;
    const double shortStart = std::floor(_ruleThickness * 2 / 3);
    QFont font = painter.font();
    font.setPointSizeF(8.5);
    painter.setFont(font);

    // Draws the tick with this index, counted from the origin, at ruler position pos. Labelled
    // ticks run across the full thickness; the others begin two thirds of the way in.
    auto drawTick = [&](qint64 index, double pos) {
        if (index % layout.skip != 0)
            return;
        const bool labelled = index % layout.labelEvery == 0;
        if (_rulerType == 0) {
            painter.drawLine(QPointF(pos, labelled ? 0 : shortStart), QPointF(pos, h));
        } else {
            painter.drawLine(QPointF(labelled ? 0 : shortStart, pos), QPointF(w, pos));
        }
        if (!labelled)
            return;
        painter.save();
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        const QString text = layout.labelAt(index);
        if (_rulerType == 0) {
            painter.drawText(QPointF(pos + 4, painter.fontMetrics().ascent() - 1), text);
        } else {
            // Vertical labels are turned a quarter and read downwards, starting just below their
            // tick.
            painter.translate(0, pos + 2);
            painter.rotate(90);
            painter.drawText(QPointF(0, -11 + painter.fontMetrics().ascent()), text);
        }
        painter.restore();
    };

    const double origin = originPosition();
    const double length = _rulerType == 0 ? w : h;
    if (_rulerType == 0) {
        painter.drawLine(QPointF(0, h - 1), QPointF(w, h - 1));
        painter.drawLine(QPointF(t, 0), QPointF(t, h));
        painter.save();
        QPen dashed(Qt::black, 1);
        dashed.setDashPattern({1, 1});
        painter.setPen(dashed);
        const double c = std::floor(t * 2 / 3);
        painter.drawLine(QPointF(0, c), QPointF(t, c));
        painter.drawLine(QPointF(c, 0), QPointF(c, h));
        painter.restore();
        // Keeps ticks, labels and guide marks out of the corner square just drawn, also when the
        // origin is scrolled to its left.
        painter.setClipRect(QRectF(t + 1, 0, w - t - 1, h));
    } else {
        painter.drawLine(QPointF(w - 1, 0), QPointF(w - 1, h));
    }
    // Runs from the origin towards the far end, passing over positions before the visible start.
    for (qint64 i = 0;; ++i) {
        const double pos = origin + double(i) * layout.spacing;
        if (pos >= length)
            break;
        if (pos >= 0)
            drawTick(i, pos);
    }
    // Runs the other way from 1, as the origin tick is already drawn. The index stays positive, so
    // labels count upwards on both sides of the origin.
    for (qint64 i = 1;; ++i) {
        const double pos = origin - double(i) * layout.spacing;
        if (pos < 0)
            break;
        if (pos < length)
            drawTick(i, pos);
    }

    // Each ruler marks the guides that cross it: vertical guides on the horizontal ruler,
    // horizontal ones on the vertical ruler.
    if (_client && _client->isShowingGuideLine()) {
        painter.setPen(QPen(rulerGuideColor(), 1));
        if (_rulerType == 0) {
            for (qint64 i = 0; i < p->guideLineVCount(); ++i) {
                const double x = rulerPositionOfView(p->getViewPointFromLayerPoint({p->guideLineVAt(i), 0}).x);
                painter.drawLine(QPointF(x, 0), QPointF(x, h));
            }
        } else {
            for (qint64 i = 0; i < p->guideLineHCount(); ++i) {
                const double y = rulerPositionOfView(p->getViewPointFromLayerPoint({0, p->guideLineHAt(i)}).y);
                painter.drawLine(QPointF(0, y), QPointF(w, y));
            }
        }
    }
    // The line being dragged is drawn last and in magenta, so it shows over the ticks and the
    // placed guides.
    painter.setPen(QPen(QColor(255, 0, 255), 1));
    if (_draggingFlag == 2 || _draggingFlag == 3) {
        bool handring = false, isH = false;
        double position = 0;
        p->getHandringGuideLine(&handring, &isH, &position);
        // A horizontal guide is pulled out of the horizontal ruler but marked on the vertical one,
        // which is why both rulers need the drag mode.
        if (handring && isH && _rulerType == 1) {
            const double y = rulerPositionOfView(p->getViewPointFromLayerPoint({0, position}).y);
            painter.drawLine(QPointF(0, y), QPointF(w, y));
        } else if (handring && !isH && _rulerType == 0) {
            const double x = rulerPositionOfView(p->getViewPointFromLayerPoint({position, 0}).x);
            painter.drawLine(QPointF(x, 0), QPointF(x, h));
        }
    } else if (_draggingFlag == 1) {
        if (_rulerType == 0)
            painter.drawLine(QPointF(origin, 0), QPointF(origin, h));
        else
            painter.drawLine(QPointF(0, origin), QPointF(w, origin));
    }
    return image;
}

void SubRulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, renderImage());
}

// Goes through screen coordinates because the ruler and the page view are separate widgets, and
// the pointer usually leaves the ruler during a drag.
QPointF SubRulerView::pageViewPoint(QPointF rulerPoint) const
{
    if (!_client)
        return {};
    return _client->mapFromGlobal(mapToGlobal(rulerPoint));
}

// The own flag is set directly as well, so the drag works on a ruler that has not been linked to
// the pair.
void SubRulerView::setDragModeOnBoth(int mode)
{
    if (_horizontalRulerView)
        _horizontalRulerView->setDraggMode(mode);
    if (_verticalRulerView)
        _verticalRulerView->setDraggMode(mode);
    _draggingFlag = mode;
}

// The page view is included because guides and the origin concern it as well as the rulers.
void SubRulerView::redisplayAll()
{
    if (_horizontalRulerView)
        _horizontalRulerView->update();
    if (_verticalRulerView)
        _verticalRulerView->update();
    update();
    if (_client)
        _client->update();
}

// Shows the dragged guide's distance from the origin point in the floating coordinate window. It
// reads the position back from the page, so setHandringGuideLine must be called first.
void SubRulerView::showGuidePosition(QPointF rulerPoint, bool place)
{
    KROPageObject* p = page();
    if (!p)
        return;
    bool handring = false, isH = false;
    double position = 0;
    p->getHandringGuideLine(&handring, &isH, &position);
    const int unit = KROUtilsUnits::getSettingUnitType();
    const gfx::Point origin = p->originPoint();
    double value = position - (isH ? origin.y : origin.x);
    double dpi = p->getDpi();
    if (unit == KROUtilsUnits::kUnitPercent) {
        const gfx::Size layerSize = p->getLayerRect().size;
        const double extent = isH ? layerSize.height : layerSize.width;
        // The share of the page's layer size along the guide's axis: 50,000 of 200,000 reads 25.
        // An empty layer reads 0 instead of dividing by zero.
        value = extent > 0 ? value / extent * 100 : 0;
    } else {
        value = KROUtilsUnits::convertMicroMUnitTo(unit, value, dpi);
    }
    KROCoordPosWindowController& window = KROCoordPosWindowController::sharedInstance();
    const QPoint screen = mapToGlobal(rulerPoint.toPoint());
    // The first call of a drag also sets the window up for the unit; later calls only move it.
    if (place)
        window.setPositionAndViewSize(screen, unit);
    else
        window.setPosition(screen);
    window.drawPointData(KROUtilsUnits::stringWithValue(value, unit));
    window.showWindow();
}

void SubRulerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !page())
        return;
    int kind = hitDraggTest(event->position(), QSizeF(size()));
    const bool guides = _client && _client->isShowingGuideLine();
    // While guides are hidden, a press along the ruler starts nothing, but the corner still drags
    // the origin.
    if ((kind == 2 || kind == 3) && !guides)
        kind = 0;
    setDragModeOnBoth(kind);
    if (kind == 2 || kind == 3) {
        // The guide line starts where the pointer is.
        const QPointF viewPoint = pageViewPoint(event->position());
        KROPageObject* p = page();
        const gfx::Point layer = p->getLayerPointFromViewPoint({viewPoint.x(), viewPoint.y()});
        const bool isH = kind == 2;
        // A horizontal guide needs only the layer's y and a vertical one only its x. The page
        // adjusts the value before it is kept.
        p->setHandringGuideLine(true, isH, p->adjustGuideLineStop(isH ? layer.y : layer.x, isH));
        showGuidePosition(event->position(), true);
    }
}

// Mode 0 means the press started no drag, so the move is ignored. Otherwise the page is updated
// first and everything is redrawn at the end.
void SubRulerView::mouseMoveEvent(QMouseEvent* event)
{
    KROPageObject* p = page();
    if (!p || _draggingFlag == 0 || !_client)
        return;
    const QPointF viewPoint = pageViewPoint(event->position());
    gfx::Point layer = p->getLayerPointFromViewPoint({viewPoint.x(), viewPoint.y()});
    // The page view is told the mode on each move, and the release sets it back to 0.
    _client->setRulerDraggMode(_draggingFlag);
    if (_draggingFlag == 2 || _draggingFlag == 3) {
        const bool isH = _draggingFlag == 2;
        p->setHandringGuideLine(true, isH, p->adjustGuideLineStop(isH ? layer.y : layer.x, isH));
        setCursor(isH ? Qt::SplitVCursor : Qt::SplitHCursor);
        showGuidePosition(event->position(), false);
    } else if (_draggingFlag == 1) {
        // With snapping on, both coordinates go through the page's snap before the origin moves;
        // the release repeats this so the final origin matches what was shown.
        if (p->isAdsorbToGuideLine()) {
            layer.x = p->getAdsorbValue(layer.x, false, false, false, 0, false);
            layer.y = p->getAdsorbValue(layer.y, true, false, false, 0, false);
        }
        p->setOriginPoint(layer);
    }
    redisplayAll();
}

// Commits the drag from the release position, not from the last move. The page's temporary guide
// is removed before a permanent one is added, so the two are not shown together.
void SubRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    KROPageObject* p = page();
    if (!p || !_client || event->button() != Qt::LeftButton) {
        setDragModeOnBoth(0);
        return;
    }
    const QPointF viewPoint = pageViewPoint(event->position());
    gfx::Point layer = p->getLayerPointFromViewPoint({viewPoint.x(), viewPoint.y()});
    if (_draggingFlag == 2 || _draggingFlag == 3) {
        const bool isH = _draggingFlag == 2;
        p->setHandringGuideLine(false, false, 0);
        // A guide let go over the ruler it came from is dropped, which is how a drag is called
        // off.
        if (!rect().contains(event->position().toPoint())) {
            const double position = p->adjustGuideLineStop(isH ? layer.y : layer.x, isH);
            if (isH)
                p->addGuideLineH(position);
            else
                p->addGuideLineV(position);
        }
        unsetCursor();
    } else if (_draggingFlag == 1) {
        if (p->isAdsorbToGuideLine()) {
            layer.x = p->getAdsorbValue(layer.x, false, false, false, 0, false);
            layer.y = p->getAdsorbValue(layer.y, true, false, false, 0, false);
        }
        p->setOriginPoint(layer);
        // Reported positions are relative to the origin point, so the selection's values have to
        // be sent again.
        _client->sendSelectedObjectInfo();
    }
    KROCoordPosWindowController::sharedInstance().orderOut();
    setDragModeOnBoth(0);
    _client->setRulerDraggMode(0);
    redisplayAll();
}

// Builds a new menu on each call, with check marks taken from the page and view at that moment.
// The parent owns it unless it is deleted earlier.
QMenu* SubRulerView::menuForEvent(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const KROPageObject* p = page();
    const int current = p ? p->getUnitType() : 0;
    const struct {
        const char* key;
        int unit;
    } items[] = {{"STR_MENU_O_RULER_INCH", KROUtilsUnits::kUnitInch},
                 {"STR_MENU_O_RULER_MM", KROUtilsUnits::kUnitMM},
                 {"STR_MENU_O_RULER_PIXEL", KROUtilsUnits::kUnitPixel},
                 {"STR_MENU_O_RULER_PERCENT", KROUtilsUnits::kUnitPercent}};
    for (const auto& item : items) {
        QAction* action = menu->addAction(localizedString(QString::fromLatin1(item.key)));
        action->setCheckable(true);
        action->setChecked(item.unit == current);
        action->setData(item.unit);
        // Copied so the handler holds its own value; the item array is gone by the time an entry
        // is chosen.
        const int unit = item.unit;
        QObject::connect(action, &QAction::triggered, this, [this, unit] { handleMenuRulerUnit(unit); });
    }
    menu->addSeparator();
    QAction* guide = menu->addAction(localizedString(QStringLiteral("STR_MENU_O_RULER_GUIDELINE")));
    guide->setCheckable(true);
    const bool shown = _client && _client->isShowingGuideLine();
    guide->setChecked(shown);
    guide->setData(0);
    // The handler gets the state the menu was built with, so choosing the entry gives the opposite
    // of the check mark the user saw.
    QObject::connect(guide, &QAction::triggered, this, [this, shown] { handleMenuRulerGuide(shown); });
    return menu;
}

// Choosing the unit already in use does nothing. Without a page there is nothing to compare, and
// the choice is stored and posted.
void SubRulerView::handleMenuRulerUnit(int unit)
{
    const KROPageObject* p = page();
    if (p && p->getUnitType() == unit)
        return;
    storeDocumentWindowSetting(QStringLiteral("DocumentWindowRulerUnit"), unit);
    NotificationCenter::defaultCenter().post(QStringLiteral("ToggleRuler"), unit, {}, this);
}

// The setting is written before the notification goes out, so an observer that reads it finds the
// new value.
void SubRulerView::handleMenuRulerGuide(bool currentlyShown)
{
    storeDocumentWindowSetting(QStringLiteral("DocumentWindowVisibleGuide"), !currentlyShown);
    NotificationCenter::defaultCenter().post(QStringLiteral("ToggleGuideLine"), !currentlyShown, {}, this);
}

void SubRulerView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = menuForEvent(this);
    // popup returns at once, so the menu has to delete itself on closing; otherwise each right
    // click would leave one more child on the ruler.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace lumora
