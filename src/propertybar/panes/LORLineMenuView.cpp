/*
 * Edits a line through its two end points, width and colour instead of a rectangle. The start
 * point uses the base fields X and Y; the end point has its own fields, last good texts and Enter
 * observers. Swatch and width box exist twice, on a page for drawing and on one for editing, and
 * getDataInfo() reads the editing pair. Entries leave as notifications: points through
 * sendStartAndEndPoint(), widths through changedSize(), while colours go through the shared shape
 * colour choice.
 */
#include "propertybar/panes/LORLineMenuView.h"

#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROAsciiConboBoxEx.h"
#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/Strings.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORMenuSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace lumora {

namespace {

constexpr double kMinLineWidth = 1;
constexpr double kMaxLineWidth = 100;

// Widths are shown without decimals, so 2.6 appears as "3".
QString widthText(double width) { return QString::number(width, 'f', 0); }

} // namespace

LORLineMenuView::LORLineMenuView(AppMenuViewController* controller, QWidget* parent) : LORBaseMenuView(controller, parent)
{
    setObjectName(QStringLiteral("LORLineMenuView"));
    addField(kX, QStringLiteral("STR_MENU_E_X"));
    addField(kY, QStringLiteral("STR_MENU_E_Y"));
    const char* endKeys[2] = {"STR_MENU_E_X2", "STR_MENU_E_Y2"};
    // The end fields are not registered through addField(), so whatever the pane does to X and Y
    // by field number must be repeated for them by hand.
    for (int i = 0; i < 2; ++i) {
        auto* caption = new QLabel(localizedString(QLatin1String(endKeys[i])), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The caption is as wide as its text plus 2 pixels but at least 18: 30 pixels of text give
        // 32, 10 give 18.
        place(caption, std::max(18, caption->fontMetrics().horizontalAdvance(caption->text()) + 2), 2);
        endFields_[i] = new MenuTextField(this);
        endFields_[i]->setObjectName(i == 0 ? QStringLiteral("fieldX2") : QStringLiteral("fieldY2"));
        endFields_[i]->setLimit(10);
        place(endFields_[i], 74, 8);
    }
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 50, 9);
    addField(kM, QStringLiteral("STR_MENU_E_MAGNIFICATION"), 50, 9);

    shapeTabView_ = new QStackedWidget(this);
    shapeTabView_->setObjectName(QStringLiteral("shapeTabView"));
    auto* createPage = new QWidget(shapeTabView_);
    auto* editPage = new QWidget(shapeTabView_);
    for (int shape = 0; shape < 3; ++shape) {
        shapeButtons_[shape] = new MouseOverButton(createPage);
        // The buttons start at 0, 28 and 56, which leaves gaps of 4 pixels. The last one ends at
        // 80, before the swatch at 88; the width box ends at 194, inside the 196 given to the
        // stack.
        shapeButtons_[shape]->setGeometry(shape * 28, 2, 24, 24);
        connect(shapeButtons_[shape], &QAbstractButton::clicked, this, [this, shape] {
            // Shape 2 is the line, the shape this pane already stands for, so its button has
            // nothing to switch to.
            if (shape != 2)
                LORMenuSupport::clickShapeButton(shapeButtons_[shape], shape);
        });
    }
    btnCreateColor_ = new ColorSelectButton(createPage);
    btnCreateColor_->setGeometry(88, 2, 40, 24);
    cmbCreateSize_ = new KROAsciiConboBoxEx(createPage);
    cmbCreateSize_->setGeometry(132, 1, 62, 26);
    btnEditColor_ = new ColorSelectButton(editPage);
    btnEditColor_->setObjectName(QStringLiteral("editColor"));
    btnEditColor_->setGeometry(0, 2, 40, 24);
    cmbEditSize_ = new KROAsciiConboBoxEx(editPage);
    cmbEditSize_->setObjectName(QStringLiteral("editSize"));
    cmbEditSize_->setGeometry(44, 1, 62, 26);
    // The order of these two calls fixes the page numbers, 0 for drawing and 1 for editing, on
    // which setHiddenShapeButton() relies.
    shapeTabView_->addWidget(createPage);
    shapeTabView_->addWidget(editPage);
    place(shapeTabView_, 196, 8);
    addAlignButton();
    initializeMenu();

    // The offered widths come from the system settings' "LINEWIDTH" section.
    AppServices* services = AppServices::instance();
    // Without the services the map is empty and the count 0: the boxes then offer no widths but
    // still accept typed ones.
    const QVariantMap widths =
        services ? services->systemSettingKRODic().value(QStringLiteral("LINEWIDTH")).toMap() : QVariantMap();
    const int count = widths.value(QStringLiteral("LINEWIDTHCNT")).toInt();
    for (KROAsciiConboBoxEx* box : {cmbCreateSize_, cmbEditSize_}) {
        box->setEditable(true);
        // The keys are numbered from 0, so a count of 3 reads LINEWIDTH0 to LINEWIDTH2.
        for (int i = 0; i < count; ++i)
            box->addItem(widths.value(QStringLiteral("LINEWIDTH%1").arg(i)).toString());
        const int selected = widths.value(QStringLiteral("LINEWIDTHDEFAULT")).toInt();
        // A default outside the list is ignored. With a count of 3, only 0, 1 and 2 are accepted.
        if (count > 0 && selected >= 0 && selected < count)
            box->setCurrentIndex(selected);
        // The activated signal comes only from a choice by the user, so filling the boxes in code,
        // as setDataInfo() does, posts no width change.
        connect(box, &QComboBox::activated, this, [this, box] { changedSize(box); });
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this, box] { changedSize(box); });
    }
    disableField(kC);
    disableField(kM);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Colours announced elsewhere reach both swatches through these three names, which share one
    // handler.
    for (const char* name : {"EXTENSIONMENUSELECTSHAPECOLOR", "EXTENSIONMENUSELECTTEMPSHAPECOLOR",
                             "EXTENSIONMENUSELECTRESETSHAPECOLOR"})
        observers_.emplace_back(center, center.addObserver(QLatin1String(name), [this](const Notification& n) {
            // A notification without a payload carries no colour and leaves the swatches alone.
            if (n.object.isValid())
                setBothSwatches(*LORMenuSupport::colorFromValue(n.object));
        }));
    LORMenuSupport::setShapeButtonImages(shapeButtons_, 2);
    setBothSwatches(ColorRGB(0, 0, 0));
    observeFieldEnter(kX);
    observeFieldEnter(kY);
    // Each end field gets its own observer, with the field given as the object; i is captured by
    // value because the loop variable is gone when the callback runs.
    for (int i = 0; i < 2; ++i)
        observers_.emplace_back(center, center.addObserver(QStringLiteral("TEXTFIELDENTER"),
                                                           [this, i](const Notification&) { handleEnterPoint(i); },
                                                           endFields_[i]));
    for (ColorSelectButton* swatch : {btnCreateColor_, btnEditColor_})
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { clickColor(swatch); });
}

LORLineMenuView::~LORLineMenuView() = default;

void LORLineMenuView::setBothSwatches(const ColorRGB& color)
{
    btnCreateColor_->setSelectColorRGB(color);
    btnEditColor_->setSelectColorRGB(color);
}

void LORLineMenuView::setBothSizes(const QString& text)
{
    for (KROAsciiConboBoxEx* box : {cmbCreateSize_, cmbEditSize_})
        box->setEditText(text);
}

void LORLineMenuView::setDataInfo(const QVariantMap& info)
{
    // In select mode an existing line is edited, so the editing page is shown; otherwise the
    // drawing page with the shape buttons.
    setHiddenShapeButton(controller()->isSelectMode());
    // Everything is enabled first and then restricted by the lock and group flags below. Without
    // this, restrictions from the previous selection would remain.
    setCreateObjectMenuEditable(true);
    setAppendixMenuEditable(true);
    const int unit = KROUtilsUnits::getSettingUnitType();
    const QPointF start = info.value(QStringLiteral("AppMenuStartPoint")).toPointF();
    const QPointF end = info.value(QStringLiteral("AppMenuEndPoint")).toPointF();
    fields_[kX]->setText(KROUtilsUnits::stringWithValue(start.x(), unit));
    fields_[kY]->setText(KROUtilsUnits::stringWithValue(start.y(), unit));
    endFields_[kX2]->setText(KROUtilsUnits::stringWithValue(end.x(), unit));
    endFields_[kY2]->setText(KROUtilsUnits::stringWithValue(end.y(), unit));
    copyLastGood({kX, kY});
    // The end texts are remembered here because copyLastGood() handles only base fields;
    // handleEnterPoint() passes them on as the earlier entry.
    endLastGood_[kX2] = endFields_[kX2]->text();
    endLastGood_[kY2] = endFields_[kY2]->text();
    if (info.contains(QStringLiteral("AppMenuColorRGB")))
        setBothSwatches(*LORMenuSupport::colorFromValue(info.value(QStringLiteral("AppMenuColorRGB"))));
    // A missing colour or width key leaves the controls at their earlier values.
    if (info.contains(QStringLiteral("AppMenuLineWidth")))
        setBothSizes(widthText(info.value(QStringLiteral("AppMenuLineWidth")).toDouble()));
    if (info.value(QStringLiteral("AppMenuIsLocked")).toBool()) {
        setCreateObjectMenuEditable(false);
        setAppendixMenuEditable(false);
    }
    const bool grouped = info.value(QStringLiteral("AppMenuIsGrouped")).toBool();
    for (QWidget* point : {static_cast<QWidget*>(fields_[kX]), static_cast<QWidget*>(fields_[kY]),
                           static_cast<QWidget*>(endFields_[kX2]), static_cast<QWidget*>(endFields_[kY2])}) {
        // Grouping takes away only the four coordinates; width and colour stay editable unless the
        // line is locked as well. An ungrouped line is not enabled here, so a lock stays in force.
        if (grouped)
            point->setEnabled(false);
        LORMenuSupport::setTextBackground(point, !grouped);
    }
}

QVariantMap LORLineMenuView::getDataInfo() const
{
    // The points are the numbers shown in the fields, not converted as in sendStartAndEndPoint().
    // The width loses its fraction on the way through qint64: 2.7 is reported as 2.
    return {{QStringLiteral("AppMenuObjType"), qint64(2)},
            {QStringLiteral("AppMenuStartPoint"), QPointF(fieldValue(kX), fieldValue(kY))},
            {QStringLiteral("AppMenuEndPoint"), QPointF(LORMenuSupport::valueOfText(endFields_[kX2]->text()),
                                                        LORMenuSupport::valueOfText(endFields_[kY2]->text()))},
            {QStringLiteral("AppMenuAngle"), fieldValue(kC)},
            {QStringLiteral("AppMenuLineWidth"), float(qint64(LORMenuSupport::valueOfText(cmbEditSize_->currentText())))},
            {QStringLiteral("AppMenuColorRGB"), LORMenuSupport::colorValue(*btnEditColor_->selectColorRGB())}};
}

void LORLineMenuView::resetLocate()
{
    // Only coordinates and angle are cleared. Width and colour keep their values and stay enabled,
    // so they can be set for the next line.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(fields_[kX]), static_cast<QLineEdit*>(fields_[kY]),
                            static_cast<QLineEdit*>(endFields_[kX2]), static_cast<QLineEdit*>(endFields_[kY2]),
                            static_cast<QLineEdit*>(fields_[kC])})
        edit->clear();
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
}

void LORLineMenuView::setCreateObjectMenuEditable(bool editable)
{
    fields_[kX]->setEnabled(editable);
    fields_[kY]->setEnabled(editable);
    endFields_[kX2]->setEnabled(editable);
    endFields_[kY2]->setEnabled(editable);
    fields_[kC]->setEnabled(editable);
}

void LORLineMenuView::setAppendixMenuEditable(bool editable)
{
    // Both pages are switched together, so the state is right whichever page is shown next.
    for (MouseOverButton* button : shapeButtons_)
        button->setEnabled(editable);
    for (QWidget* w : {static_cast<QWidget*>(btnCreateColor_), static_cast<QWidget*>(btnEditColor_),
                       static_cast<QWidget*>(cmbCreateSize_), static_cast<QWidget*>(cmbEditSize_)})
        w->setEnabled(editable);
}

void LORLineMenuView::setHiddenShapeButton(bool hidden) { shapeTabView_->setCurrentIndex(hidden ? 1 : 0); }

void LORLineMenuView::handleEnterPoint(int which)
{
    MenuTextField* edit = endFields_[which];
    // An empty result means the entry was not accepted: the last good text stays and nothing is
    // sent.
    const std::optional<QString> r = acceptEntry(edit, endLastGood_[which], false, which == kX2);
    if (!r)
        return;
    endLastGood_[which] = *r;
    // The text must be in the field before sending, because sendStartAndEndPoint() reads the
    // coordinates from the fields.
    edit->setText(*r);
    sendStartAndEndPoint(which == kX2 ? 1 : 3);
}

// A line has no rectangle to send, so the base's hook for changed geometry is redirected to the
// two points.
void LORLineMenuView::sendRectData(int paramKind) { sendStartAndEndPoint(paramKind); }

void LORLineMenuView::sendStartAndEndPoint(int paramKind)
{
    // Both points are sent even if one coordinate changed; paramKind tells the receiver which
    // entry caused it. Each point is converted as a pair by the controller.
    const QPointF start = controller()->getMicroMeterOrigin(fieldValue(kX), fieldValue(kY));
    const QPointF end = controller()->getMicroMeterOrigin(LORMenuSupport::valueOfText(endFields_[kX2]->text()),
                                                          LORMenuSupport::valueOfText(endFields_[kY2]->text()));
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeObjectRectNotification"),
                                             QVariantMap{{QStringLiteral("AppMenuObjType"), qint64(2)},
                                                         {QStringLiteral("AppMenuStartPoint"), start},
                                                         {QStringLiteral("AppMenuEndPoint"), end},
                                                         {QStringLiteral("AppMenuParamKind"), qint64(paramKind)}},
                                             {}, this);
}

void LORLineMenuView::changedSize(KROAsciiConboBoxEx* box)
{
    double width = LORMenuSupport::valueOfText(box->currentText());
    if (width < kMinLineWidth || width > kMaxLineWidth) {
        // Out of range: both boxes show the bound; a width in range stays as typed.
        width = width < kMinLineWidth ? kMinLineWidth : kMaxLineWidth;
        setBothSizes(widthText(width));
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENULINESIZE"), float(width), {}, this);
}

void LORLineMenuView::clickColor(ColorSelectButton* swatch)
{
    // Both swatches are handed over along with the clicked one, since they have to show the same
    // colour.
    LORMenuSupport::runShapeColorChoice(this, btnCreateColor_, btnEditColor_, swatch);
}

} // namespace lumora
