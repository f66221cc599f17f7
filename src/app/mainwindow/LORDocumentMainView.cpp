/*
 * Holds the page editing area: a scroll view with the document view, and below it a status line
 * with the book description, page size, zoom box and magnifier. Zoom requests from the box and the
 * slider are not applied directly but posted as "ChangeScaleDocumentWindow", which observe() hears
 * and passes to changeScale. That sets the scale, recomputes the view's size and refreshes the
 * status line, in this order. setPageObject binds the page all of this works on; while page_ is
 * null the status line keeps its last size and zoom texts.
 */
#include "app/mainwindow/LORDocumentMainView.h"

#include "editor/DocumentBaseViewController.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"
#include "foundation/AppServices.h"
#include "foundation/controls/KROSlider.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/page/KROPageObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr int kStatusLineHeight = 24;

// Read afresh for each use, so a handler sees the settings as they are when its notification
// arrives.
QVariantMap documentWindowSettings() { return UserDefaults::standard().dictionary(QStringLiteral("DocumentWindowSetting")); }

// The magnifier picture in its four states: normal, pointer over, pressed, disabled.
QPixmap magnifierPicture(const QColor& colour)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.drawEllipse(QRectF(3, 3, 10, 10));
    p.drawLine(QPointF(12, 12), QPointF(17, 17));
    return pixmap;
}

} // namespace

LORDocumentMainView::LORDocumentMainView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LORDocumentMainView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scrollView_ = new KRODocumentScrollView(this);
    scrollView_->setObjectName(QStringLiteral("documentScrollView"));
    // Bars that are always present keep the viewport's size independent of the page's scale; a bar
    // that came and went would change the area a page is fitted to.
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    documentView_ = new KRODocumentView;
    controller_ = new DocumentBaseViewController(scrollView_, documentView_);
    layout->addWidget(scrollView_, 1);
    buildStatusLine();
    layout->addWidget(statusLine_);
    observe();
    // A fitted page changes its scale with the area: the status line follows.
    scrollView_->viewport()->installEventFilter(this);

    QScrollBar* h = scrollView_->horizontalScrollBar();
    QScrollBar* v = scrollView_->verticalScrollBar();
    // actionTriggered comes before the bar takes on its new value, which lets scrollerAction
    // replace Qt's own step with its own.
    connect(h, &QAbstractSlider::actionTriggered, this, [this, h](int action) { scrollerAction(h, true, action); });
    connect(v, &QAbstractSlider::actionTriggered, this, [this, v](int action) { scrollerAction(v, false, action); });
}

LORDocumentMainView::~LORDocumentMainView()
{
    // The handlers capture this, so they are removed before anything else is torn down.
    observers_.clear();
    // The slider window is shared and outlives this view. It is detached only if it still points
    // here, so another view's slider is left alone.
    if (KROSliderWindowController::sharedInstance().delegate() == this)
        KROSliderWindowController::sharedInstance().setDelegate(nullptr);
}

void LORDocumentMainView::buildStatusLine()
{
    statusLine_ = new QWidget(this);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setFixedHeight(kStatusLineHeight);
    auto* row = new QHBoxLayout(statusLine_);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(6);

    bookDescription_ = new QLabel(statusLine_);
    bookDescription_->setObjectName(QStringLiteral("bookDescription"));
    const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    AppServices* services = AppServices::instance();
    bookDescription_->setText(bookDescriptionText(attributes, [services](const QString& text) {
        return services ? services->stringFromCharset(text) : text;
    }));
    row->addWidget(bookDescription_, 1);
    // The description ends 10 before the page size text.
    row->addSpacing(10 - row->spacing());

    pageSizeText_ = new QLabel(statusLine_);
    pageSizeText_->setObjectName(QStringLiteral("pageSizeText"));
    row->addWidget(pageSizeText_);

    zoomBox_ = new QComboBox(statusLine_);
    zoomBox_->setObjectName(QStringLiteral("zoomBox"));
    zoomBox_->setEditable(true);
    // Typed text is not added to the list, so the fit entry stays at index 0, where
    // editScaleComboBox expects it.
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->setFixedWidth(96);
    zoomBox_->addItems(zoomBoxItems(services ? services->systemSettingKRODic() : QVariantMap()));
    zoomBox_->setCurrentIndex(-1);
    // activated is emitted for a choice by the user, not for changes made in code, so
    // updateStatusBar can write into the box without starting another zoom.
    connect(zoomBox_, &QComboBox::activated, this, [this](int) { editScaleComboBox(); });
    connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] { editScaleComboBox(); });
    row->addWidget(zoomBox_);

    magnifier_ = new MouseOverButton(statusLine_);
    magnifier_->setObjectName(QStringLiteral("docwindow_btn_magnifier"));
    magnifier_->setFixedSize(20, 20);
    magnifier_->setNormalImage(magnifierPicture(QColor(0x50, 0x54, 0x5a)));
    magnifier_->setMouseOverImage(magnifierPicture(QColor(0x2a, 0x6c, 0xd0)));
    magnifier_->setAlternateImage(magnifierPicture(QColor(0x10, 0x30, 0x80)));
    magnifier_->setDisabledImage(magnifierPicture(QColor(0xb0, 0xb0, 0xb0)));
    magnifier_->setImage(magnifier_->normalImage());
    connect(magnifier_, &QAbstractButton::clicked, this, [this] { openScaleSliderWnd(); });
    row->addWidget(magnifier_);
}

void LORDocumentMainView::observe()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Registers one handler and keeps its handle in observers_, which the destructor clears.
    const auto add = [&](const char* name, NotificationCenter::Handler handler) {
        observers_.emplace_back(center, center.addObserver(QLatin1String(name), std::move(handler)));
    };
    add("ToggleRuler", [this](const Notification&) {
        applyRulerSetting();
        updateStatusBar();
    });
    add("ToggleGuideLine", [this](const Notification&) {
        // A setting that was never stored counts as switched on.
        documentView_->setShowGuideLineSwitch(documentWindowSettings().value(QStringLiteral("DocumentWindowVisibleGuide"), true).toBool());
    });
    add("ToggleAbsorbGuide", [this](const Notification&) {
        documentView_->setAdsorbToGuideLine(documentWindowSettings().value(QStringLiteral("DocumentWindowAbsorbGuide"), true).toBool());
    });
    add("AutoEliminate", [this](const Notification&) { documentView_->update(); });
    // The object carries the scale as a number, where a negative one asks for the fitted size;
    // other objects are ignored. The optional "centerPoint" is in layer coordinates and names the
    // spot to bring to the middle of the view.
    add("ChangeScaleDocumentWindow", [this](const Notification& n) {
        bool ok = false;
        const double scale = n.object.toDouble(&ok);
        if (!ok)
            return;
        std::optional<QPointF> centre;
        if (n.userInfo.contains(QStringLiteral("centerPoint")))
            centre = n.userInfo.value(QStringLiteral("centerPoint")).toPointF();
        changeScale(scale, centre);
    });
    // page_ is a bare pointer; clearing it keeps later resizes and scale changes from reaching a
    // page of the deleted album.
    add("DeleteCurrentAlbum", [this](const Notification&) { page_ = nullptr; });
}

void LORDocumentMainView::applyRulerSetting()
{
    const QVariantMap settings = documentWindowSettings();
    documentView_->setShowRulerSwitch(settings.value(QStringLiteral("DocumentWindowVisibleRuler"), true).toBool(),
                                      settings.value(QStringLiteral("DocumentWindowRulerUnit"), 1).toInt());
}

// The page is bound before the view's size is computed, and the status line comes last because it
// reads the scale that results. With null the description is still renewed, but the size and zoom
// texts stay as they were.
void LORDocumentMainView::setPageObject(KROPageObject* page)
{
    page_ = page;
    // A bound page belongs to the book just made or opened: describe that one.
    AppServices* services = AppServices::instance();
    bookDescription_->setText(bookDescriptionText(UserDefaults::standard().dictionary(QStringLiteral("BookAttributes")),
                                                  [services](const QString& text) {
                                                      return services ? services->stringFromCharset(text) : text;
                                                  }));
    controller_->setPageObject(page);
    if (page)
        documentView_->applyDocumentWindowSetting();
    const QRectF size = getDocViewSize();
    documentView_->calcViewSize(true, gfx::Rect(0, 0, size.width(), size.height()));
    updateStatusBar();
}

QRectF LORDocumentMainView::getDocViewSize() const
{
    const QSize content = scrollView_->viewport()->size();
    // One less than the viewport each way: 800 by 600 gives 799 by 599.
    return QRectF(0, 0, content.width() - 1, content.height() - 1);
}

void LORDocumentMainView::updateStatusBar()
{
    if (!page_)
        return;
    const QRectF size = getDocViewSize();
    // Recomputed before the scale is read below, since a fitted page changes its scale with the
    // area.
    documentView_->calcViewSize(false, gfx::Rect(0, 0, size.width(), size.height()));
    // The unit picks both the text format and the decimals. Unit 0 leaves the size and the zoom
    // text untouched, while another value outside 1 to 4 clears the size text only.
    const int unit = page_->getUnitType();
    if (unit == 0)
        return;
    const double dpi = page_->getDpi();
    const double width = KROUtilsUnits::convertUnitFrom(3, unit, page_->getPageWidth(), dpi);
    const double height = KROUtilsUnits::convertUnitFrom(3, unit, page_->getPageHeight(), dpi);
    static const char* const kFormats[] = {"STR_DOCUMENT_SIZE_FORMAT_MM", "STR_DOCUMENT_SIZE_FORMAT_INCH",
                                           "STR_DOCUMENT_SIZE_FORMAT_PIXEL", "STR_DOCUMENT_SIZE_FORMAT_PERCENT"};
    if (unit >= 1 && unit <= 4) {
        // Unit 3 is shown whole, unit 2 with two decimals, units 1 and 4 with one: 8.268 in unit 2
        // reads 8.27, and 210.04 in unit 1 reads 210.0.
        const int decimals = unit == 3 ? 0 : (unit == 2 ? 2 : 1);
        pageSizeText_->setText(localizedString(QLatin1String(kFormats[unit - 1]))
                                   .arg(QString::number(width, 'f', decimals), QString::number(height, 'f', decimals)));
    } else {
        pageSizeText_->clear();
    }
    const double percent = documentView_->getScaleRatio() * 100.0;
    // This changes the text of the box but not its current index, so the index alone does not tell
    // what the box shows.
    zoomBox_->setEditText(localizedString(QStringLiteral("STR_DOCUMENT_FORMAT_SCALE"))
                              .arg(QString::number(percent, 'f', 0), localizedString(QStringLiteral("STR_DOCUMENT_UNIT_PERCENT"))));
}

// --- zoom ---

QStringList LORDocumentMainView::zoomBoxItems(const QVariantMap& settings)
{
    // The fit entry has to stay first, as editScaleComboBox recognises it by index 0.
    QStringList items{localizedString(QStringLiteral("STR_MENU_M_RATE_FIT"))};
    const QVariantMap levels = settings.value(QStringLiteral("ZOOMLEVEL")).toMap();
    const int count = StringExtensions::intValue(levels.value(QStringLiteral("LEVELCNT")).toString());
    // Levels are numbered from LEVEL0 to one below LEVELCNT.
    for (int i = 0; i < count; ++i) {
        const QString value = levels.value(QStringLiteral("LEVEL%1").arg(i)).toString();
        // These two are no percentages to offer; fitting already has its own entry at the top.
        if (value == QLatin1String("-1") || value == QLatin1String("0"))
            continue;
        items.append(value + QLatin1Char('%'));
    }
    return items;
}

double LORDocumentMainView::clampedScale(double scale)
{
    // A negative scale is the request to fit and must pass unchanged; clamping would turn it into
    // the smallest zoom. 0 is raised to the minimum.
    return scale < 0 ? scale : std::clamp(scale, kMinimumScale, kMaximumScale);
}

std::optional<double> LORDocumentMainView::scaleForZoomText(const QString& text)
{
    // List entries end in a percent sign, so this relies on intValue reading the number in front
    // of it: "150%" gives 150 and so 1.5. Zero, a negative number or text without a number gives
    // nothing.
    const double scale = StringExtensions::intValue(text) / 100.0;
    if (scale > 0)
        return scale;
    return std::nullopt;
}

double LORDocumentMainView::sliderPercentForScale(double scale)
{
    // Maps the scale linearly onto 0 to 100 over a span of 3.85: the minimum gives 0, and 1.925
    // above it gives 50.
    return (scale - kMinimumScale) / 3.85 * 100.0;
}

double LORDocumentMainView::scaleForSliderPercent(double percent)
{
    // The inverse of sliderPercentForScale, so both must use the same span: 50 gives the minimum
    // plus 1.925, and 100 the minimum plus 3.85.
    return percent * 3.85 / 100.0 + kMinimumScale;
}

void LORDocumentMainView::editScaleComboBox()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const int index = zoomBox_->currentIndex();
    const QString text = zoomBox_->currentText();
    // Both tests are needed: after the fit entry is picked the index can stay 0 while the user
    // types "75", and then the text has to win.
    if (index == 0 && text == zoomBox_->itemText(0)) {
        center.post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(-1)), {}, this);
        return;
    }
    if (const std::optional<double> scale = scaleForZoomText(text)) {
        center.post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(*scale)), {}, this);
        return;
    }
    // The input was unusable, so the box gets the current scale back.
    updateStatusBar();
}

void LORDocumentMainView::openScaleSliderWnd()
{
    KROSliderWindowController& slider = KROSliderWindowController::sharedInstance();
    // The slider window is shared, so this view has to claim it at each opening; the slider's
    // moves then arrive in movedThumbnailSlider.
    slider.setDelegate(this);
    slider.setBackgroundColor();
    // The middle of the magnifier's top edge, 10 pixels in from its left, in screen coordinates.
    const QPoint bottomMiddle = magnifier_->mapToGlobal(QPoint(magnifier_->width() / 2, 0));
    slider.setPosition(QPointF(bottomMiddle), false);
    // The knob is put at the present scale before the window shows, so the first drag starts from
    // there.
    slider.setSliderPosition(sliderPercentForScale(documentView_->getScaleRatio()));
    slider.show();
}

void LORDocumentMainView::movedThumbnailSlider(KROSlider* slider)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeScaleDocumentWindow"),
                                             QVariant(float(scaleForSliderPercent(slider->floatValue()))), {}, this);
}

void LORDocumentMainView::changeScale(double scale, std::optional<QPointF> centerPoint)
{
    // Scale first, then size: the status line and the conversion of the centre point below both
    // depend on the new layout.
    documentView_->setScaleRatio(clampedScale(scale));
    const QRectF size = getDocViewSize();
    documentView_->calcViewSize(true, gfx::Rect(0, 0, size.width(), size.height()));
    updateStatusBar();
    if (centerPoint && page_) {
        const gfx::Point view = page_->getViewPointFromLayerPoint({centerPoint->x(), centerPoint->y()});
        const QSize visible = scrollView_->viewport()->size();
        // Half the viewport is taken off so that the point lands in the middle. For a point at
        // 1000, 200 in a viewport of 800 by 600 this gives 600 and -100, and the negative one
        // becomes 0, the view's edge.
        documentView_->scrollPoint(QPointF(std::max(0.0, view.x - visible.width() / 2.0),
                                           std::max(0.0, view.y - visible.height() / 2.0)));
    }
    documentView_->update();
    documentView_->rulerViewSetNeedDisplay();
}

// --- scrollers ---

double LORDocumentMainView::scrollerValueForPart(ScrollerPart part, double value)
{
    // The value is a fraction of the scroll range: a page step moves it by 0.2, a line step by
    // 0.1. The result can leave 0 to 1, so both callers clamp it.
    switch (part) {
    case ScrollerPart::DecrementPage:
        return value - 0.2;
    case ScrollerPart::IncrementPage:
        return value + 0.2;
    case ScrollerPart::DecrementLine:
        return value - 0.1;
    case ScrollerPart::IncrementLine:
        return value + 0.1;
    // For the knob the value is already the wanted position, so it goes back unchanged.
    case ScrollerPart::Knob:
    case ScrollerPart::KnobSlot:
    case ScrollerPart::NoPart:
        break;
    }
    return value;
}

void LORDocumentMainView::scrollDocumentWnd(bool horizontal, ScrollerPart part, double value)
{
    if (part == ScrollerPart::NoPart)
        return;
    const double v = std::clamp(scrollerValueForPart(part, value), 0.0, 1.0);
    const QRectF visible = scrollView_->documentVisibleRect();
    const QSizeF view = documentView_->size();
    QPointF target = visible.topLeft();
    // The fraction applies to the part of the view that does not fit. With a view 1800 wide, 800
    // of it visible, a page step from 0.5 gives 0.7 and so x = 1000 * 0.7 = 700.
    if (horizontal)
        target.setX((view.width() - visible.width()) * v);
    else
        target.setY((view.height() - visible.height()) * v);
    // At the end of the range the clamped target equals the present position, and nothing is
    // scrolled or redrawn.
    if (target != visible.topLeft()) {
        documentView_->scrollPoint(target);
        documentView_->update();
    }
}

void LORDocumentMainView::scrollerAction(QScrollBar* bar, bool horizontal, int action)
{
    ScrollerPart part = ScrollerPart::NoPart;
    switch (action) {
    case QAbstractSlider::SliderPageStepSub:
        part = ScrollerPart::DecrementPage;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        part = ScrollerPart::IncrementPage;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        part = ScrollerPart::DecrementLine;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        part = ScrollerPart::IncrementLine;
        break;
    default:
        return; // the knob keeps the scroll area's own handling
    }
    // A bar without a range has nothing to scroll, and the division below would be by zero.
    if (bar->maximum() <= bar->minimum())
        return;
    // value() is still the position before the step, because Qt has so far moved only the slider
    // position.
    const double value = double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
    const double next = std::clamp(scrollerValueForPart(part, value), 0.0, 1.0);
    // Overwrites the step Qt has prepared. On a bar from 0 to 1000 a line step from 250 goes to
    // 350, and a page step from 950 is held at 1000.
    bar->setSliderPosition(bar->minimum() + int(std::lround(next * (bar->maximum() - bar->minimum()))));
    (void)horizontal;
}

// --- book description ---

QString LORDocumentMainView::bookDescriptionText(const QVariantMap& bookAttributes,
                                                 const std::function<QString(const QString&)>& fromCharset)
{
    QStringList values;
    // Empty values are skipped so that the others move up in this order.
    for (const char* key : {"BookTypeValue", "SizeValue", "PageValue", "FinishValue", "ColorSpaceValue"}) {
        const QString value = bookAttributes.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            values.append(value);
    }
    // Padding to five keeps four separators in the text: two values "A" and "B" give "A B"
    // followed by three spaces.
    while (values.size() < 5)
        values.append(QString());
    QStringList shown;
    for (const QString& value : values)
        shown.append(fromCharset ? fromCharset(value) : value);
    return shown.join(QLatin1Char(' '));
}

bool LORDocumentMainView::eventFilter(QObject* watched, QEvent* event)
{
    // The resize event is sent once the viewport has its new size, so the scale is computed for
    // the new area. The event is then passed on as usual.
    if (watched == scrollView_->viewport() && event->type() == QEvent::Resize)
        updateStatusBar();
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
