/*
 * Answers, per effect kind, whether the selected entries allow it and whether they agree on it,
 * and copies a kind's values to and from a last-used record kept for the whole process. The key
 * lists decide which values belong to a kind, and both comparing and copying go through them. A
 * disagreement found by commonState is written into the working record and the check box as a
 * mixed state.
 */
#include "effects/ImageEffectWindowController.h"

#include "effects/ImageEffectEffectCheckBox.h"
#include "effects/ImageEffectWindowControllerSupport.h"

#include <array>

namespace lumora {

using effectpanel::S;
using effectpanel::stateOf;

namespace {

// A value missing from these lists is neither compared nor copied by key. The on or off state is
// not among them, and kind must be 0 to 4, as the index is not checked.
const QStringList& kindKeys(int kind)
{
    static const std::array<QStringList, 5> keys = {
        QStringList{S("dropShadowSize"), S("dropShadowRange"), S("dropShadowAlpha"), S("dropShadowSpread"),
                    S("dropShadowAngles")},
        QStringList{S("keylineColorR"), S("keylineColorG"), S("keylineColorB"), S("keyLineWidth")},
        QStringList{S("toneColorExposure"), S("toneColorGamma"), S("toneColorTone"), S("toneColorColor"),
                    S("toneColorBright"), S("toneColorContrust"), S("toneColorSharpe"), S("toneColorUnify")},
        QStringList{S("overlayColorR"), S("overlayColorG"), S("overlayColorB"), S("overlayApplyRate"),
                    S("overlayIsGradation"), S("overlayAngles"), S("overlayGradationRate"), S("overlayFadeinRate")},
        QStringList{S("invisibleApplyRate"), S("invisibleIsGradation"), S("invisibleAngles"),
                    S("invisibleGradationRate"), S("invisibleFadeinRate")},
    };
    return keys[size_t(kind)];
}

bool canSetOf(const ImageEffect& e, int kind)
{
    switch (kind) {
    case ImageEffect::DropShadow: return e.canSetDropShadow;
    case ImageEffect::KeyLine: return e.canSetKeyLine;
    case ImageEffect::Tone: return e.canSetTone;
    case ImageEffect::Overlay: return e.canSetOverlay;
    default: return e.canSetInvisible;
    }
}

// Exact equality of a kind's values (a NaN differs from everything).
bool sameValues(const ImageEffect& a, const ImageEffect& b, int kind)
{
    for (const QString& key : kindKeys(kind))
        if (!(a.value(key) == b.value(key)))
            return false;
    // The channel mixer is not in the key lists, so its coefficients and monochrome flag are
    // compared separately.
    if (kind == ImageEffect::Tone) {
        for (const QString& key : Channelmixer::coefficientKeys())
            if (!(a.channelmixer().value(key) == b.channelmixer().value(key)))
                return false;
        if (a.channelmixer().channelmixerMonochrome != b.channelmixer().channelmixerMonochrome)
            return false;
    }
    return true;
}

void copyKind(ImageEffect& to, const ImageEffect& from, int kind)
{
    for (const QString& key : kindKeys(kind))
        to.setValue(key, from.value(key));
    if (kind == ImageEffect::Tone)
        to.setChannelmixer(from.channelmixer().copyWithZone());
}

std::unique_ptr<ImageEffect>& saveEffectStorage()
{
    static std::unique_ptr<ImageEffect> saved;
    if (!saved)
        saved = std::make_unique<ImageEffect>(); // every kind at its defaults
    return saved;
}

} // namespace

// --- kinds over the entries -------------------------------------------------------------------

bool ImageEffectWindowController::canSet(int kind) const
{
    for (const ImageEffectEntry& entry : effectArray_)
        if (entry.imageEffect && canSetOf(*entry.imageEffect, kind))
            return true;
    return false;
}

// The last entry is the reference, and the others are compared with it until one differs. Two
// entries that are off agree whatever their values; with states 1, 0, 1 the second differs and the
// result is -1.
qint64 ImageEffectWindowController::commonState(int kind)
{
    // Without a usable reference the working record's own state counts, or 0 when there is none.
    if (effectArray_.isEmpty() || !effectArray_.last().imageEffect)
        return effect_ ? stateOf(*effect_, kind) : 0;
    ImageEffect& reference = *effectArray_.last().imageEffect;
    const int64_t s = stateOf(reference, kind);
    bool mixed = false;
    for (qsizetype i = 0; i + 1 < effectArray_.size() && !mixed; ++i) {
        if (!effectArray_[i].imageEffect)
            continue;
        ImageEffect& other = *effectArray_[i].imageEffect;
        const int64_t t = stateOf(other, kind);
        if (s == 1 && t == 1)
            mixed = !sameValues(reference, other, kind);
        else if (t != s)
            mixed = true;
    }
    if (!mixed)
        return s;
    // Asking for the state thus also changes the working record and the box.
    setMixed(kind);
    return -1;
}

void ImageEffectWindowController::setMixed(int kind)
{
    if (effect_)
        stateOf(*effect_, kind) = -1;
    QCheckBox* box = checkBoxes_[size_t(kind)];
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
}

// --- last-used effect -------------------------------------------------------------------------

void ImageEffectWindowController::setSaveEffect(const ImageEffect& effect)
{
    ImageEffect& saved = *saveEffectStorage();
    // stateOf needs a non-const record, but it is only read here.
    auto& source = const_cast<ImageEffect&>(effect);
    // Kinds that are off or mixed keep what was saved earlier.
    for (int kind = 0; kind < 5; ++kind)
        if (stateOf(source, kind) == 1)
            copyKind(saved, effect, kind);
}

const ImageEffect& ImageEffectWindowController::saveEffect() { return *saveEffectStorage(); }

void ImageEffectWindowController::usedSaveImageEffect()
{
    if (!effect_)
        return;
    const ImageEffect& saved = *saveEffectStorage();
    // Only kinds that are off are filled, so an effect already on keeps its own values. The state
    // is not copied, so the values wait until the kind is switched on.
    for (int kind = 0; kind < 5; ++kind)
        if (stateOf(*effect_, kind) == 0)
            copyKind(*effect_, saved, kind);
}

} // namespace lumora
