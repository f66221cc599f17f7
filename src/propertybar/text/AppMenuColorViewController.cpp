/*
 * Shows the text colour in one swatch and lets the user change it through the colour window. While
 * the window is open, each tried colour is shown and posted as temporary; afterwards the preview
 * is undone, and just a confirmed colour is posted as final. Colours set from outside change the
 * swatch without a post from here.
 */
#include "propertybar/text/AppMenuColorViewController.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "platform/NotificationCenter.h"
#include "propertybar/LORMenuSupport.h"

namespace lumora {

AppMenuColorViewController::AppMenuColorViewController(QObject* parent) : AppMenuSubPanel(parent)
{
    view()->setObjectName(QStringLiteral("AppMenuColorView"));
    view()->setFixedSize(48, 30);
    btnColorEx_ = new ColorSelectButton(view());
    btnColorEx_->setObjectName(QStringLiteral("colorEx"));
    btnColorEx_->setGeometry(4, 3, 40, 24);
    btnColorEx_->setSelectColorRGB(ColorRGB(0, 0, 0));
    connect(btnColorEx_, &QAbstractButton::clicked, this, [this] { clickColorEx(); });
}

void AppMenuColorViewController::setColorDataInfo(const QVariantMap& info)
{
    // Without the key the swatch keeps its colour.
    if (info.contains(QStringLiteral("AppMenuColorRGB")))
        btnColorEx_->setSelectColorRGB(*LORMenuSupport::colorFromValue(info.value(QStringLiteral("AppMenuColorRGB"))));
}

void AppMenuColorViewController::setColorAppendixMenuEditable(bool editable) { btnColorEx_->setEnabled(editable); }

void AppMenuColorViewController::setSelectColorRGB(const ColorRGB& color) { btnColorEx_->setSelectColorRGB(color); }

void AppMenuColorViewController::clickColorEx()
{
    // Taken before the window opens, because each tried colour overwrites the swatch.
    const std::unique_ptr<ColorRGB> old = btnColorEx_->selectColorRGB();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::unique_ptr<ColorRGB> chosen = LORMenuSupport::runColorWindow(btnColorEx_, *old, [&](const ColorRGB& tried) {
        btnColorEx_->setSelectColorRGB(tried);
        center.post(QStringLiteral("EXTENSIONMENUSELECTTEMPTEXTCOLOR"), LORMenuSupport::colorValue(tried), {}, this);
    });
    // The preview is undone after OK as well as after cancel, so the final colour is posted on top
    // of the original state. The reset carries an empty value, not a colour.
    btnColorEx_->setSelectColorRGB(*old);
    center.post(QStringLiteral("EXTENSIONMENUSELECTRESETTEXTCOLOR"), QVariant(), {}, this);
    if (chosen) {
        btnColorEx_->setSelectColorRGB(*chosen);
        center.post(QStringLiteral("EXTENSIONMENUSELECTTEXTCOLOR"), LORMenuSupport::colorValue(*chosen), {}, this);
        center.post(QStringLiteral("EXTENSIONMENUSELECTTEXTCOLORMSG"), LORMenuSupport::colorValue(*chosen), {}, this);
    }
}

} // namespace lumora
