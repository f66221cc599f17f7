/*
 * Runs the property pane of a rectangle or an ellipse, with kind_ telling the two apart. The
 * constructor builds the controls, gives them images and a first colour, and then subscribes to
 * the colour notifications. setDataInfo fills the pane from a selected object: it enables
 * everything first and then takes away what a locked or grouped object may not change. Clicks go
 * out as notifications or through LORMenuSupport, and a colour that comes back is written to both
 * swatches.
 */
#include "propertybar/panes/LORShapeMenuView.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "platform/Strings.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORMenuSupport.h"

#include <QStackedWidget>

namespace lumora {

LORShapeMenuView::LORShapeMenuView(AppMenuViewController* controller, QWidget* parent, int kind)
    : LORBaseMenuView(controller, parent), kind_(kind)
{
    addField(kX, QStringLiteral("STR_MENU_E_X"));
    addField(kY, QStringLiteral("STR_MENU_E_Y"));
    addField(kW, QStringLiteral("STR_MENU_E_WIDTH"));
    addField(kH, QStringLiteral("STR_MENU_E_HEIGHT"));
    addInterLockButton();
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 60, 9);
    addField(kM, QStringLiteral("STR_MENU_E_MAGNIFICATION"), 60, 9);

    shapeTabView_ = new QStackedWidget(this);
    shapeTabView_->setObjectName(QStringLiteral("shapeTabView"));
    auto* createPage = new QWidget(shapeTabView_);
    auto* editPage = new QWidget(shapeTabView_);
    // The buttons sit at x 0, 28 and 56, so the last one ends at 80 and leaves a gap before the
    // swatch at 90.
    for (int shape = 0; shape < 3; ++shape) {
        shapeButtons_[shape] = new MouseOverButton(createPage);
        shapeButtons_[shape]->setGeometry(shape * 28, 2, 24, 24);
        connect(shapeButtons_[shape], &QAbstractButton::clicked, this, [this, shape] { clickShape(shape); });
    }
    btnCreateColor_ = new ColorSelectButton(createPage);
    btnCreateColor_->setObjectName(QStringLiteral("createColor"));
    btnCreateColor_->setGeometry(90, 2, 40, 24);
    btnEditColor_ = new ColorSelectButton(editPage);
    btnEditColor_->setObjectName(QStringLiteral("editColor"));
    btnEditColor_->setGeometry(0, 2, 40, 24);
    // The order fixes the page numbers setHiddenShapeButton uses: create is 0, edit is 1.
    shapeTabView_->addWidget(createPage);
    shapeTabView_->addWidget(editPage);
    place(shapeTabView_, 132, 8);
    for (ColorSelectButton* swatch : {btnCreateColor_, btnEditColor_})
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { clickColor(swatch); });

    btnEffect_ = new MouseOverButton(this);
    btnEffect_->setObjectName(QStringLiteral("effectButton"));
    btnEffect_->setToolTip(localizedString(QStringLiteral("STR_MENU_E_EFFECT")));
    LORMenuSupport::setButtonImages(btnEffect_, QStringLiteral("ex_btn_effect"));
    place(btnEffect_, 24, 8);
    connect(btnEffect_, &QAbstractButton::clicked, this, [this] { clickEffect(); });
    addAlignButton();

    initializeMenu();
    LORMenuSupport::setButtonImages(btnInterLock_, QStringLiteral("linked_btn"));
    LORMenuSupport::setShapeButtonImages(shapeButtons_, kind_ == 3 ? 0 : 1);
    setBothSwatches(ColorRGB(0, 0, 0));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {"EXTENSIONMENUSELECTSHAPECOLOR", "EXTENSIONMENUSELECTTEMPSHAPECOLOR",
                             "EXTENSIONMENUSELECTRESETSHAPECOLOR"})
        observers_.emplace_back(center, center.addObserver(QLatin1String(name), [this](const Notification& n) {
            changeSelectedColor(n.object);
        }));
    // The magnification field stays off: the field lists below leave out kM, so
    // setCreateObjectMenuEditable does not switch it on again.
    disableField(kM);
    for (Field f : {kX, kY, kW, kH, kC})
        observeFieldEnter(f);
}

LORShapeMenuView::~LORShapeMenuView() = default;

void LORShapeMenuView::setBothSwatches(const ColorRGB& color)
{
    btnCreateColor_->setSelectColorRGB(color);
    btnEditColor_->setSelectColorRGB(color);
}

void LORShapeMenuView::changeSelectedColor(const QVariant& color)
{
    // A notification without a colour leaves both swatches as they are.
    if (color.isValid())
        setBothSwatches(*LORMenuSupport::colorFromValue(color));
}

void LORShapeMenuView::setDataInfo(const QVariantMap& info)
{
    setHiddenShapeButton(controller()->isSelectMode());
    // Everything is switched on first because the steps below only disable controls; otherwise
    // fields locked for the previous selection would stay off.
    setCreateObjectMenuEditable(true);
    setAppendixMenuEditable(true);
    showGeometry(info);
    copyLastGood({kX, kY, kW, kH, kC});
    if (info.contains(QStringLiteral("AppMenuColorRGB")))
        setBothSwatches(*LORMenuSupport::colorFromValue(info.value(QStringLiteral("AppMenuColorRGB"))));
    if (info.value(QStringLiteral("AppMenuIsLocked")).toBool()) {
        setCreateObjectMenuEditable(false);
        setAppendixMenuEditable(false);
    }
    // A grouped object loses just its geometry fields, while colour and effect stay usable unless
    // it is also locked. The background is set in both cases, so an ungrouped selection gets its
    // normal look back.
    const bool grouped = info.value(QStringLiteral("AppMenuIsGrouped")).toBool();
    for (Field f : {kX, kY, kW, kH, kC}) {
        if (grouped)
            fields_[f]->setEnabled(false);
        setFieldBackground(f, !grouped);
    }
}

QVariantMap LORShapeMenuView::getDataInfo() const
{
    QVariantMap info = geometryDataInfo(kind_);
    info.insert(QStringLiteral("AppMenuColorRGB"), LORMenuSupport::colorValue(*btnEditColor_->selectColorRGB()));
    return info;
}

void LORShapeMenuView::resetLocate()
{
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->clear();
    // With no object to edit, geometry and effect go off, yet shape and colour stay on so they can
    // be chosen for the next one.
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
}

void LORShapeMenuView::setCreateObjectMenuEditable(bool editable)
{
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->setEnabled(editable);
    btnEffect_->setEnabled(editable);
    setInterLockImages(editable);
}

void LORShapeMenuView::setAppendixMenuEditable(bool editable)
{
    for (MouseOverButton* button : shapeButtons_)
        button->setEnabled(editable);
    // The swatch on the hidden page is switched too, so turning the page shows the right state.
    btnCreateColor_->setEnabled(editable);
    btnEditColor_->setEnabled(editable);
}

void LORShapeMenuView::setHiddenShapeButton(bool hidden) { shapeTabView_->setCurrentIndex(hidden ? 1 : 0); }

void LORShapeMenuView::clickColor(ColorSelectButton* swatch)
{
    LORMenuSupport::runShapeColorChoice(this, btnCreateColor_, btnEditColor_, swatch);
}

void LORShapeMenuView::clickShape(int shape)
{
    // A click on the pane's own shape is ignored: for kind 3 that is button 0, so 1 and 2 are
    // passed on; for kind 4 it is button 1.
    if (shape == (kind_ == 3 ? 0 : 1))
        return;
    LORMenuSupport::clickShapeButton(shapeButtons_[shape], shape);
}

void LORShapeMenuView::clickEffect()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUEFFECT"),
                                             QVariant::fromValue(static_cast<QObject*>(btnEffect_)), {}, this);
}

} // namespace lumora
