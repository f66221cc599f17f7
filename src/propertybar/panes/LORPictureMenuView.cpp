/*
 * Shared pane for image boxes and illustrations: geometry, a magnification and an effect button,
 * with kind_ telling the two apart. setDataInfo() shows a report and then restricts the controls
 * step by step, so later steps override earlier ones. Geometry entries use the base's Enter
 * handling, while the magnification has its own path, from handleEnterMagnification() to
 * sendMagniData(), which acts only in the box pane.
 */
#include "propertybar/panes/LORPictureMenuView.h"

#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "platform/Strings.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORMenuSupport.h"

namespace lumora {

LORPictureMenuView::LORPictureMenuView(AppMenuViewController* controller, QWidget* parent, int kind)
    : LORBaseMenuView(controller, parent), kind_(kind)
{
    addField(kX, QStringLiteral("STR_MENU_E_X"));
    addField(kY, QStringLiteral("STR_MENU_E_Y"));
    addField(kW, QStringLiteral("STR_MENU_E_WIDTH"));
    addField(kH, QStringLiteral("STR_MENU_E_HEIGHT"));
    addInterLockButton();
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 60, 9);
    addField(kM, QStringLiteral("STR_MENU_E_MAGNIFICATION"), 64, 9);
    btnEffect_ = new MouseOverButton(this);
    btnEffect_->setObjectName(QStringLiteral("effectButton"));
    btnEffect_->setToolTip(localizedString(QStringLiteral("STR_MENU_E_EFFECT")));
    LORMenuSupport::setButtonImages(btnEffect_, QStringLiteral("ex_btn_effect"));
    place(btnEffect_, 24, 8);
    connect(btnEffect_, &QAbstractButton::clicked, this, [this] { clickEffect(); });
    addAlignButton();
    initializeMenu();
    if (!isBoxPane())
        disableField(kM);
    LORMenuSupport::setButtonImages(btnInterLock_, QStringLiteral("linked_btn"));
    for (Field f : {kX, kY, kW, kH, kC})
        observeFieldEnter(f);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The magnification is not observed through observeFieldEnter(), because its entries may be
    // relative and go out under a different notification.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("TEXTFIELDENTER"),
                                                       [this](const Notification&) { handleEnterMagnification(); },
                                                       fields_[kM]));
}

void LORPictureMenuView::setDataInfo(const QVariantMap& info)
{
    setCreateObjectMenuEditable(true);
    setAppendixMenuEditable(true);
    showGeometry(info);
    // The lock is tested first and wins over the fixed flag. A fixed object loses the same
    // controls but gets its effect button back.
    if (info.value(QStringLiteral("AppMenuIsLocked")).toBool()) {
        setCreateObjectMenuEditable(false);
        setAppendixMenuEditable(false);
    } else if (info.value(QStringLiteral("AppMenuIsFixd")).toBool()) {
        setCreateObjectMenuEditable(false);
        setAppendixMenuEditable(false);
        btnEffect_->setEnabled(true);
    }
    const bool hasPicture = info.contains(QStringLiteral("AppMenuMagni"));
    if (hasPicture) {
        fields_[kM]->setText(LORMenuSupport::formatValue(QStringLiteral("STR_MENU_E_FORMAT_MAGNIFICATION"),
                                                         info.value(QStringLiteral("AppMenuMagni")).toDouble()));
        if (isBoxPane())
            setFieldBackground(kM, true);
    } else {
        // Without a magnification there is no picture to scale or to give an effect, so both
        // controls go off, even if the fixed branch has just enabled the button.
        fields_[kM]->clear();
        fields_[kM]->setEnabled(false);
        btnEffect_->setEnabled(false);
        if (isBoxPane())
            setFieldBackground(kM, false);
    }
    // This comes after both branches, so the remembered magnification is the text now shown, or an
    // empty one when there is no picture.
    copyLastGood({kX, kY, kW, kH, kC, kM});
    const bool grouped = info.value(QStringLiteral("AppMenuIsGrouped")).toBool();
    for (Field f : {kX, kY, kW, kH, kC}) {
        if (grouped)
            fields_[f]->setEnabled(false);
        setFieldBackground(f, !grouped);
    }
    // Grouping is applied last because it must override the magnification background set above for
    // a box with a picture.
    if (grouped) {
        fields_[kM]->setEnabled(false);
        if (isBoxPane())
            setFieldBackground(kM, false);
    } else if (isBoxPane() && hasPicture) {
        setFieldBackground(kM, true);
    }
}

QVariantMap LORPictureMenuView::getDataInfo() const
{
    QVariantMap info = geometryDataInfo(kind_);
    info.insert(QStringLiteral("AppMenuMagni"), fieldValue(kM));
    return info;
}

void LORPictureMenuView::resetLocate()
{
    for (Field f : {kX, kY, kW, kH, kC, kM})
        fields_[f]->clear();
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
}

void LORPictureMenuView::setCreateObjectMenuEditable(bool editable)
{
    for (Field f : {kX, kY, kW, kH, kC, kM})
        fields_[f]->setEnabled(editable);
    btnEffect_->setEnabled(editable);
    setInterLockImages(editable);
}

void LORPictureMenuView::clickEffect()
{
    // The button travels in the payload as a plain QObject pointer. It remains a child of the
    // pane, so a receiver must not delete it.
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUEFFECT"),
                                             QVariant::fromValue(static_cast<QObject*>(btnEffect_)), {}, this);
}

// Accepts a plain value or one relative to the last good entry. With 150 as last good, "=+20"
// gives 170 and "=-30" gives 120; "=-200" would give -50 and is refused, because a result must be
// above zero.
void LORPictureMenuView::handleEnterMagnification()
{
    MenuTextField* edit = fields_[kM];
    if (!isBoxPane() || edit->isReadOnly())
        return;
    QString text = edit->text();
    int relative = 0;
    if (text.startsWith(QLatin1String("=+")))
        relative = 1;
    else if (text.startsWith(QLatin1String("=-")))
        relative = -1;
    // The two-character prefix is cut off before conversion, so the controller sees only the
    // amount.
    if (relative)
        text = text.mid(2);
    std::optional<QString> r = controller()->convertDefaultUnitForUserinputM(text);
    if (r && relative) {
        const float base = float(LORMenuSupport::valueOfText(lastGood_[kM]));
        const float delta = float(LORMenuSupport::valueOfText(*r));
        const double result = double(relative > 0 ? base + delta : base - delta);
        r = result > 0 ? std::optional<QString>(LORMenuSupport::formatValue(
                             QStringLiteral("STR_MENU_E_FORMAT_MAGNIFICATION"), result))
                       : std::nullopt;
    }
    if (!r) {
        // A null string means that no good entry was ever stored; the typed text then stays, as
        // there is nothing to return to.
        if (!lastGood_[kM].isNull())
            edit->setText(lastGood_[kM]);
        return;
    }
    lastGood_[kM] = *r;
    // The field must hold the formatted text before the call below, since sendMagniData() reads
    // its value from the field.
    edit->setText(*r);
    sendMagniData();
}

void LORPictureMenuView::sendMagniData()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeObjectMagniNotification"),
                                             QVariantMap{{QStringLiteral("AppMenuMagni"), float(fieldValue(kM))}}, {},
                                             this);
}

} // namespace lumora
