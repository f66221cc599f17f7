/*
 * Connects the colour swatches of the key line and overlay tabs with the colour chooser. While the
 * chooser is open, each pick arrives as a notification and goes straight into the swatch, the
 * working record and the preview; when it ends, the final colour is written to the record and
 * previewed once more. The tab shown decides which of the two colours is meant.
 */
#include "effects/ImageEffectWindowController.h"

#include "effects/ImageEffectWindowControllerSupport.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/utils/KROUtilsColor.h"

namespace lumora {

using effectpanel::S;

ColorSelectButton* ImageEffectWindowController::swatchOf(int kind) const
{
    if (kind == ImageEffect::KeyLine)
        return keylineSwatch_;
    if (kind == ImageEffect::Overlay)
        return overlaySwatch_;
    // Tells both callers that the shown kind has no colour to set.
    return nullptr;
}

void ImageEffectWindowController::showColorSelectWindow(ColorSelectButton* /*swatch*/)
{
    if (!commitEditing() || !effect_)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Listens only while the chooser runs, so picks are previewed live; the handle is reset on
    // both ways out below.
    colorObserver_ = ObserverHandle(
        center, center.addObserver(S("ColorSelectNotification"),
                                   [this](const Notification& n) { notifySelectedColorChangedNotification(n); }));
    const int kind = currentKind();
    ColorSelectButton* shown = swatchOf(kind);
    if (!shown) {
        colorObserver_.reset();
        return;
    }
    // Picks overwrite the record and the swatch while the chooser is open, so this copy is what a
    // cancel restores.
    const RGBColor kept = kind == ImageEffect::KeyLine ? effect_->keylineColor : effect_->overlayColor;
    const qint64 result = LORColorSelectWindowController::showColorSelectWindow(shown);
    RGBColor color = kept;
    if (result == LORColorSelectWindowController::kResultOK)
        color = KROUtilsColor::rgbColorFromColorRGB(*shown->selectColorRGB());
    else
        shown->setSelectColorRGB(*KROUtilsColor::colorRGBFromRGBColor(kept));
    if (kind == ImageEffect::KeyLine)
        effect_->setKeyLineColor(color);
    else
        effect_->setOverlayColor(color);
    clearPresetSelection();
    setTabCheckOnState(result == LORColorSelectWindowController::kResultOK ? shown : nullptr);
    postImageEffect();
    colorObserver_.reset();
}

void ImageEffectWindowController::notifySelectedColorChangedNotification(const Notification& notification)
{
    const int kind = currentKind();
    ColorSelectButton* shown = swatchOf(kind);
    // Gives null when the entry is missing or holds another type, and the pick is then ignored.
    auto* picked = qobject_cast<ColorRGB*>(notification.userInfo.value(S("SelectedColor")).value<QObject*>());
    if (!shown || !picked || !effect_)
        return;
    shown->setSelectColorRGB(*picked);
    const RGBColor color = KROUtilsColor::rgbColorFromColorRGB(*picked);
    if (kind == ImageEffect::KeyLine)
        effect_->setKeyLineColor(color);
    else
        effect_->setOverlayColor(color);
    clearPresetSelection();
    setTabCheckOnState(nullptr);
    postImageEffect();
}

RGBColor ImageEffectWindowController::convertNSColor(const QColor& color)
{
    // The cast cuts off the fraction: 0.5 gives 127.5 and is stored as 127.
    return {quint16(color.redF() * 255), quint16(color.greenF() * 255), quint16(color.blueF() * 255)};
}

QColor ImageEffectWindowController::convertRGBColor(RGBColor rgb)
{
    return QColor::fromRgbF(float(rgb.red / 255.0), float(rgb.green / 255.0), float(rgb.blue / 255.0), 1.0f);
}

} // namespace lumora
