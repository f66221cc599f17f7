/*
 * Keeps the visible pane in step with the active tool and the selected object, and converts
 * lengths between micrometres and the ruler unit. The constructor subscribes to the tool and
 * selection notifications; the tool handlers set isSelectMode_, which decides whether a selection
 * report may switch the pane. Each report also refreshes dpi_ and whiteBaseSize_, on which the
 * later conversions of typed values depend. Percentages go by way of pixels, because
 * whiteBaseSize_ is treated as a size in pixels.
 */
#include "propertybar/AppMenuViewController.h"

#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/Strings.h"
#include "propertybar/LORBaseMenuView.h"
#include "propertybar/LORMenuSupport.h"
#include "propertybar/panes/LORBGColorMenuView.h"
#include "propertybar/panes/LORBoxMenuView.h"
#include "propertybar/panes/LOREllipseMenuView.h"
#include "propertybar/panes/LORGroupMenuView.h"
#include "propertybar/panes/LORHeteroMenuView.h"
#include "propertybar/panes/LORIllustMenuView.h"
#include "propertybar/panes/LORInitialMenuView.h"
#include "propertybar/panes/LORLineMenuView.h"
#include "propertybar/panes/LORLupeMenuView.h"
#include "propertybar/panes/LORRectangleMenuView.h"
#include "propertybar/text/AppMenuAlignViewController.h"
#include "propertybar/text/AppMenuColorViewController.h"
#include "propertybar/text/AppMenuGroupViewController.h"
#include "propertybar/text/AppMenuSizeCmbViewController.h"
#include "propertybar/text/LORFontList.h"
#include "propertybar/text/LORTextMenuView.h"
#include "services/KROConfigurationData.h"

#include <QPointer>
#include <QRectF>
#include <QResizeEvent>
#include <QStackedWidget>

#include <cmath>

namespace lumora {

namespace {

// Category and key under which the configuration holds the interlock switch; awakeFromNib() reads
// it and setInterLock() writes it.
constexpr int kCategoryDocumentWindow = 2;
constexpr long kKeyInterLock = 10;

// The pane of each selection kind -1 .. 9.
int paneOfKind(qint64 kind)
{
    // Indexed by kind + 1, so that kind -1 takes the first entry; kind 2 reads panes[3], the line
    // pane. The order is that of the selection kinds, not that of the Pane enum.
    static const int panes[] = {AppMenuViewController::kPaneInitial, AppMenuViewController::kPaneIllust,
                                AppMenuViewController::kPaneBox,     AppMenuViewController::kPaneLine,
                                AppMenuViewController::kPaneRectangle, AppMenuViewController::kPaneEllipse,
                                AppMenuViewController::kPaneText,    AppMenuViewController::kPaneHetero,
                                AppMenuViewController::kPaneGroup,   AppMenuViewController::kPaneBGColor,
                                AppMenuViewController::kPaneLupe};
    // The result -1 means an unknown kind and is no pane number, so it must be tested before it is
    // used as an index.
    if (kind < -1 || kind > 9)
        return -1;
    return panes[kind + 1];
}

// Percent counts as well, since it is converted by way of pixels.
bool usesDpi(int unit) { return unit == KROUtilsUnits::kUnitPixel || unit == KROUtilsUnits::kUnitPercent; }

QPointer<AppMenuViewController>& sharedPointer()
{
    // The QPointer turns null when the bar is deleted, for instance by a parent widget, so
    // sharedInstance() then makes a new bar instead of handing out a dangling pointer.
    static QPointer<AppMenuViewController> shared;
    return shared;
}

// The report's geometry from micrometres into the unit `u'`, with percentages of the page when
// the ruler unit is percent. A page of zero size shows 0 %.
struct ReportConverter {
    // unit is the ruler unit; shownUnit is the one lengths are converted to, which is pixel when
    // the ruler unit is percent. With base in pixels, 300 px on a page 1200 px wide is 25 %.
    int unit, shownUnit;
    double dpi;
    QSizeF base;
    double percentX(double v) const { return base.width() > 0 ? v / base.width() * 100 : 0; }
    double percentY(double v) const { return base.height() > 0 ? v / base.height() * 100 : 0; }
    double to(double microM) const { return KROUtilsUnits::convertMicroMUnitTo(shownUnit, microM, dpi); }
};

} // namespace

AppMenuViewController::AppMenuViewController(QWidget* parent, std::shared_ptr<LORFontList> fontList)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AppMenuView"));
    setFixedHeight(kBarHeight);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The subscriptions are kept in observers_, which the destructor clears before the panes go,
    // because the handlers use the panes.
    const auto on = [&](const char* name, std::function<void(const Notification&)> handler) {
        observers_.emplace_back(center, center.addObserver(QLatin1String(name), std::move(handler)));
    };
    on("TOOLSELECT", [this](const Notification&) { handleSelect(); });
    on("TOOLSHAPE", [this](const Notification&) { handleShape(); });
    on("TOOLTEXT", [this](const Notification&) { handleText(); });
    on("TOOLBACKCOLOR", [this](const Notification&) { handleBackColor(); });
    // The numbers are offsets from kPaneRectangle: 0 for the rectangle, 1 for the ellipse, 2 for
    // the line.
    on("EXTENSIONMENURECTANGLE", [this](const Notification&) { handleDrawType(0); });
    on("EXTENSIONMENUELLIPSE", [this](const Notification&) { handleDrawType(1); });
    on("EXTENSIONMENULINE", [this](const Notification&) { handleDrawType(2); });
    on("DOCWNDSELECTOBJECT", [this](const Notification& n) { handleChangeSelectedObj(n.object.toMap()); });

    // The sub-panels are made before the panes, so getGroupView() and its siblings already give
    // them out while the pane constructors run.
    groupViewCtrl_ = new AppMenuGroupViewController(this);
    sizeCmbViewCtrl_ = new AppMenuSizeCmbViewController(this);
    colorViewCtrl_ = new AppMenuColorViewController(this);
    alignViewCtrl_ = new AppMenuAlignViewController(this);

    tabMenuView_ = new QStackedWidget(this);
    tabMenuView_->setObjectName(QStringLiteral("tabMenuView"));
    panes_[kPaneInitial] = new LORInitialMenuView(this, tabMenuView_);
    panes_[kPaneRectangle] = new LORRectangleMenuView(this, tabMenuView_);
    panes_[kPaneEllipse] = new LOREllipseMenuView(this, tabMenuView_);
    panes_[kPaneLine] = new LORLineMenuView(this, tabMenuView_);
    panes_[kPaneText] = new LORTextMenuView(this, tabMenuView_, fontList ? fontList : LORFontList::installed());
    panes_[kPaneBox] = new LORBoxMenuView(this, tabMenuView_);
    panes_[kPaneIllust] = new LORIllustMenuView(this, tabMenuView_);
    panes_[kPaneHetero] = new LORHeteroMenuView(this, tabMenuView_);
    panes_[kPaneGroup] = new LORGroupMenuView(this, tabMenuView_);
    panes_[kPaneBGColor] = new LORBGColorMenuView(this, tabMenuView_);
    panes_[kPaneLupe] = new LORLupeMenuView(this, tabMenuView_);
    // The stack numbers its pages in the order they are added, so walking panes_ in array order
    // makes each tab index equal to its Pane value. Every slot must be filled by now.
    for (LORBaseMenuView* pane : panes_)
        tabMenuView_->addWidget(pane);
    awakeFromNib();
}

AppMenuViewController::~AppMenuViewController()
{
    observers_.clear();
    // The panes go first: the text pane's overflow menu borrows the sub-panels' views and must
    // give them back before the sub-panels (made earlier, so released earlier) take them down.
    delete tabMenuView_;
    // The panes were children of the stack and went with it, so the pointers left in the array are
    // cleared.
    tabMenuView_ = nullptr;
    panes_.fill(nullptr);
}

AppMenuViewController& AppMenuViewController::sharedInstance()
{
    QPointer<AppMenuViewController>& shared = sharedPointer();
    if (!shared)
        shared = new AppMenuViewController();
    return *shared;
}

bool AppMenuViewController::hasSharedInstance() { return !sharedPointer().isNull(); }

void AppMenuViewController::awakeFromNib()
{
    // A new bar starts in select mode on the initial pane and takes up the interlock state that an
    // earlier setInterLock() stored.
    reset();
    isInterLock_ = KROConfigurationData::sharedInstance().configurationBoolData(kCategoryDocumentWindow, kKeyInterLock);
}

void AppMenuViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar has no layout, so the stack must be stretched over it by hand.
    tabMenuView_->setGeometry(rect());
}

void AppMenuViewController::showPane(int index)
{
    // A number out of range leaves the current pane as it is.
    if (index < 0 || index >= kPaneCount)
        return;
    tabMenuView_->setCurrentIndex(index);
}

int AppMenuViewController::currentPane() const { return tabMenuView_->currentIndex(); }

LORBaseMenuView* AppMenuViewController::pane(int index) const
{
    return index >= 0 && index < kPaneCount ? panes_[size_t(index)] : nullptr;
}

void AppMenuViewController::reset()
{
    // drawType_ goes back to 0 too, so the next shape tool opens the rectangle pane;
    // handleSelect() keeps the last shape instead.
    isSelectMode_ = true;
    drawType_ = 0;
    showPane(kPaneInitial);
}

QVariantMap AppMenuViewController::getDataInfo() const
{
    LORBaseMenuView* pane = visiblePane();
    return pane ? pane->getDataInfo() : QVariantMap();
}

void AppMenuViewController::enableButton(int index, bool enable)
{
    if (LORBaseMenuView* pane = visiblePane())
        pane->enableButton(index, enable);
}

void AppMenuViewController::setAlignEnabled(bool enable)
{
    if (LORBaseMenuView* pane = visiblePane())
        pane->setAlignEnabled(enable);
}

void AppMenuViewController::setInterLock(bool lock)
{
    isInterLock_ = lock;
    KROConfigurationData::sharedInstance().setConfigurationBoolData(lock, kCategoryDocumentWindow, kKeyInterLock);
}

void AppMenuViewController::decideAlignButtonsEnabled() const
{
    // Without a decider the align items keep the state they have.
    if (alignDecider_)
        alignDecider_();
}

// --- tools ---

void AppMenuViewController::handleSelect()
{
    isSelectMode_ = true;
    showPane(kPaneInitial);
}

void AppMenuViewController::handleShape()
{
    isSelectMode_ = false;
    // Relies on rectangle, ellipse and line following one another in the Pane enum: drawType_ 2
    // gives 1 + 2 = 3, which is kPaneLine.
    const int index = kPaneRectangle + drawType_;
    showPane(index);
    LORBaseMenuView* pane = panes_[size_t(index)];
    pane->resetLocate();
    pane->setCreateObjectMenuEditable(false);
    pane->setHiddenShapeButton(false);
}

void AppMenuViewController::handleText()
{
    isSelectMode_ = false;
    showPane(kPaneText);
    panes_[kPaneText]->resetLocate();
}

void AppMenuViewController::handleBackColor()
{
    isSelectMode_ = false;
    showPane(kPaneBGColor);
    panes_[kPaneBGColor]->resetLocate();
}

void AppMenuViewController::handleDrawType(int type)
{
    // In select mode the selection decides the pane, so the request is dropped and drawType_ keeps
    // its value.
    if (isSelectMode_)
        return;
    drawType_ = type;
    showPane(kPaneRectangle + type);
    panes_[size_t(kPaneRectangle + type)]->resetLocate();
}

// --- the selection report ---

void AppMenuViewController::handleChangeSelectedObj(const QVariantMap& source)
{
    // The conversion works on a copy, so the caller's map keeps its micrometres. dpi_ and
    // whiteBaseSize_ are taken over before the mode test below, so even a report that is then
    // ignored refreshes what the conversions of typed text use.
    QVariantMap report = source;
    const qint64 kind = report.value(QStringLiteral("AppMenuObjType"), -1).toLongLong();
    dpi_ = double(report.value(QStringLiteral("AppMenuDpi")).toFloat());
    whiteBaseSize_ = report.value(QStringLiteral("AppMenuWbSize")).toSizeF();
    const int target = paneOfKind(kind);
    // In select mode a known kind picks the pane. In create mode the tool's pane stays, and a
    // report passes only if its kind belongs to that pane, such as kind 3 while the rectangle pane
    // is shown.
    if (isSelectMode_) {
        if (target >= 0)
            showPane(target);
    } else if (kind < 0 || kind > 9 || target != currentPane()) {
        return;
    }
    const int unit = KROUtilsUnits::getSettingUnitType();
    const ReportConverter c{unit, unit == KROUtilsUnits::kUnitPercent ? int(KROUtilsUnits::kUnitPixel) : unit, dpi_,
                            whiteBaseSize_};
    const bool percent = unit == KROUtilsUnits::kUnitPercent;
    // Kind 2, the line, is described by its two end points and gets no rotated point.
    if (kind == 2) {
        for (const char* key : {"AppMenuStartPoint", "AppMenuEndPoint"}) {
            const QPointF p = report.value(QLatin1String(key)).toPointF();
            double x = c.to(p.x()), y = c.to(p.y());
            if (percent)
                x = c.percentX(x), y = c.percentY(y);
            report.insert(QLatin1String(key), QPointF(x, y));
        }
    } else {
        const QRectF r = report.value(QStringLiteral("AppMenuRectangle")).toRectF();
        const double angle = report.value(QStringLiteral("AppMenuAngle")).toDouble();
        double x = c.to(r.x()), y = c.to(r.y()), w = c.to(r.width()), h = c.to(r.height());
        // This is the top-left corner of the unturned rectangle, turned about the centre: after a
        // half turn, corner (0, 0) of a 10 x 4 rectangle lies at (10, 4). It must be worked out
        // before the change to percentages, whose scale differs by axis (100 px is 10 % of 1000
        // but 20 % of 500) and would distort the turn.
        const gfx::Point turned = KROUtilsGeometry::rotatePoint({x, y}, -angle, {x + w * 0.5, y + h * 0.5});
        double px = turned.x, py = turned.y;
        if (percent) {
            x = c.percentX(x), w = c.percentX(w), px = c.percentX(px);
            y = c.percentY(y), h = c.percentY(h), py = c.percentY(py);
        }
        report.insert(QStringLiteral("AppMenuRectangle"), QRectF(x, y, w, h));
        report.insert(QStringLiteral("AppMenuRotatedPoint"), QPointF(px, py));
    }
    if (LORBaseMenuView* pane = visiblePane())
        pane->setDataInfo(report);
}

// --- conversions ---

bool AppMenuViewController::hasPageGeometry() const
{
    return dpi_ > 0 && whiteBaseSize_.width() > 0 && whiteBaseSize_.height() > 0;
}

std::optional<QString> AppMenuViewController::convertSettingUnitForInputUnitString(const QString& text, bool isHorizon,
                                                                                   bool allowNegative) const
{
    // The text is parsed, converted from its own unit to the ruler unit and formatted again.
    // isHorizon chooses whether 100 % means the page width or the page height.
    double v = 0;
    QString unitText;
    if (!KROUtilsUnits::getValueAndUnit(&v, &unitText, LORMenuSupport::normalisedInput(text), allowNegative, true, true))
        return std::nullopt;
    const int u = KROUtilsUnits::getSettingUnitType();
    // A text without a recognised unit is read as being in the ruler unit.
    int i = KROUtilsUnits::getUnitType(unitText);
    if (i < 0)
        i = u;
    const double base = isHorizon ? whiteBaseSize_.width() : whiteBaseSize_.height();
    // The page extent matters only when exactly one side is percent, and the resolution only when
    // the units differ and one of them is pixel or percent. A text that lacks the data it needs is
    // refused, which also keeps base from being a zero divisor below.
    const bool needsBase = (u == KROUtilsUnits::kUnitPercent) != (i == KROUtilsUnits::kUnitPercent);
    const bool needsDpi = i != u && (usesDpi(i) || usesDpi(u));
    if ((needsBase && base <= 0) || (needsDpi && dpi_ <= 0))
        return std::nullopt;
    // Percent to percent keeps the typed number; the empty branch holds this pair back from the
    // next two, which each expect a length on one side.
    if (u == KROUtilsUnits::kUnitPercent && i == KROUtilsUnits::kUnitPercent) {
    } else if (u == KROUtilsUnits::kUnitPercent) {
        // For example, 300 px typed for a page 1200 px wide gives 300 / 1200 * 100 = 25 %.
        v = KROUtilsUnits::convertUnitFrom(i, KROUtilsUnits::kUnitPixel, v, dpi_) / base * 100;
    } else if (i == KROUtilsUnits::kUnitPercent) {
        // For example, 50 % of 1200 px is 600 px, which at 300 dpi is 2 inches or 50.8 mm.
        v = KROUtilsUnits::convertUnitFrom(KROUtilsUnits::kUnitPixel, u, base * v / 100, dpi_);
    } else if (i != u) {
        v = KROUtilsUnits::convertUnitFrom(i, u, v, dpi_);
    }
    // Infinity and NaN are refused here, so neither can reach a field as text.
    if (!std::isfinite(v))
        return std::nullopt;
    return KROUtilsUnits::stringWithValue(v, u);
}

std::optional<QString> AppMenuViewController::convertDefaultUnitForUserinputC(const QString& text) const
{
    double v = 0;
    // An angle may be negative. The null pointer means that a unit in the text is not looked at.
    if (!KROUtilsUnits::getValueAndUnit(&v, nullptr, LORMenuSupport::normalisedInput(text), true, true, true))
        return std::nullopt;
    return LORMenuSupport::formatValue(QStringLiteral("STR_MENU_E_FORMAT_ANGLE"), v);
}

std::optional<QString> AppMenuViewController::convertDefaultUnitForUserinputM(const QString& text) const
{
    double v = 0;
    // Written as !(v > 0) so that NaN is turned away together with zero.
    if (!KROUtilsUnits::getValueAndUnit(&v, nullptr, LORMenuSupport::normalisedInput(text), false, true, true) || !(v > 0))
        return std::nullopt;
    return LORMenuSupport::formatValue(QStringLiteral("STR_MENU_E_FORMAT_MAGNIFICATION"), v);
}

namespace {

// Caps the length s, given in unit t, at the page diagonal, the longest straight line that fits on
// the page. On a page of 300 x 400 px the diagonal is 500 px: a width of 200 % is 600 px, is cut
// to 500 px and comes back as 500 / 300 * 100, about 166.7 %. There is no lower limit.
double limitToDiagonal(double s, int t, double dpi, QSizeF base, bool horizontal)
{
    const double extent = horizontal ? base.width() : base.height();
    // With no resolution or page size there is nothing to measure against, so the value passes
    // unchanged; this also keeps extent from being a zero divisor in the last step.
    if (dpi <= 0 || base.width() <= 0 || base.height() <= 0)
        return s;
    const double pixels = t == KROUtilsUnits::kUnitPercent ? s * extent / 100
                                                           : KROUtilsUnits::convertUnitFrom(t, KROUtilsUnits::kUnitPixel, s, dpi);
    const double diagonal = double(std::hypot(float(base.width()), float(base.height())));
    const double m = std::min(diagonal, pixels);
    return t == KROUtilsUnits::kUnitPercent ? m / extent * 100
                                            : KROUtilsUnits::convertUnitFrom(KROUtilsUnits::kUnitPixel, t, m, dpi);
}

} // namespace

double AppMenuViewController::returnPossibleSizeW(double width, int unit) const
{
    return limitToDiagonal(width, unit, dpi_, whiteBaseSize_, true);
}

double AppMenuViewController::returnPossibleSizeH(double height, int unit) const
{
    return limitToDiagonal(height, unit, dpi_, whiteBaseSize_, false);
}

QPointF AppMenuViewController::getMicroMeterOrigin(double x, double y) const
{
    const int u = KROUtilsUnits::getSettingUnitType();
    // The reverse of the report's conversion. Percentages first become pixels of the page: 25 % of
    // 1200 px is 300 px, which at 300 dpi is one inch or 25400 micrometres.
    if (u == KROUtilsUnits::kUnitPercent)
        return {KROUtilsUnits::convertMicroMUnitFrom(KROUtilsUnits::kUnitPixel, x * whiteBaseSize_.width() / 100, dpi_),
                KROUtilsUnits::convertMicroMUnitFrom(KROUtilsUnits::kUnitPixel, y * whiteBaseSize_.height() / 100, dpi_)};
    return {KROUtilsUnits::convertMicroMUnitFrom(u, x, dpi_), KROUtilsUnits::convertMicroMUnitFrom(u, y, dpi_)};
}

QSizeF AppMenuViewController::getMicroMeterSize(double width, double height) const
{
    // Unit conversion only scales and adds no offset, so the point version serves for sizes as
    // well.
    const QPointF p = getMicroMeterOrigin(width, height);
    return {p.x(), p.y()};
}

// --- tool tips ---

QString AppMenuViewController::Tooltips(QVariantMap& attributes)
{
    // Being static, this takes the resolution from the dictionary and not from dpi_. The rectangle
    // is overwritten with converted values, so a second call on the same dictionary would convert
    // them again.
    const qint64 kind = attributes.value(QStringLiteral("AppMenuObjType"), -1).toLongLong();
    const double dpi = double(attributes.value(QStringLiteral("AppMenuDpi")).toFloat());
    int unit = KROUtilsUnits::getSettingUnitType();
    // No page size is read here, so percent falls back to pixels.
    if (unit == KROUtilsUnits::kUnitPercent)
        unit = KROUtilsUnits::kUnitPixel;
    const auto to = [&](double microM) { return KROUtilsUnits::convertMicroMUnitTo(unit, microM, dpi); };
    // A line only yields its text; its dictionary is left as it was.
    if (kind == 2) {
        const QPointF s = attributes.value(QStringLiteral("AppMenuStartPoint")).toPointF();
        const QPointF e = attributes.value(QStringLiteral("AppMenuEndPoint")).toPointF();
        return localizedString(QStringLiteral("STR_MENU_O_P_FORMAT_LINE"))
            .arg(KROUtilsUnits::stringWithValueX(to(s.x()), to(s.y()), unit),
                 KROUtilsUnits::stringWithValueX(to(e.x()), to(e.y()), unit));
    }
    const QRectF r = attributes.value(QStringLiteral("AppMenuRectangle")).toRectF();
    const double angle = attributes.value(QStringLiteral("AppMenuAngle")).toDouble();
    const double x = to(r.x()), y = to(r.y()), w = to(r.width()), h = to(r.height());
    const gfx::Point p = KROUtilsGeometry::rotatePoint({x, y}, -angle, {x + w * 0.5, y + h * 0.5});
    attributes.insert(QStringLiteral("AppMenuRectangle"), QRectF(x, y, w, h));
    attributes.insert(QStringLiteral("AppMenuRotatedPoint"), QPointF(p.x, p.y));
    const QString position = KROUtilsUnits::stringWithValueX(p.x, p.y, unit);
    const QString size = KROUtilsUnits::stringWithValueX(w, h, unit);
    const QString angleText = LORMenuSupport::formatValue(QStringLiteral("STR_MENU_E_FORMAT_ANGLE"), angle);
    // The arg() with several strings fills its placeholders in one pass, so a path that happens to
    // contain %2 is not itself replaced.
    if ((kind == 0 || kind == 1) && attributes.contains(QStringLiteral("imagePath")))
        return localizedString(QStringLiteral("STR_MENU_O_P_FORMAT_BOX_IMAGE"))
            .arg(attributes.value(QStringLiteral("imagePath")).toString(), position, size,
                 attributes.value(QStringLiteral("magni")).toString(), angleText);
    return localizedString(QStringLiteral("STR_MENU_O_P_FORMAT_BASE")).arg(position, size, angleText);
}

} // namespace lumora
