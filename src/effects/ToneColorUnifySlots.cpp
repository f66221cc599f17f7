/*
 * Exchanges hue and chroma between the effect record and two kept pairs, one per toneColorUnify
 * position.
 */
#include "effects/ToneColorUnifySlots.h"

#include "effects/ImageEffect.h"

namespace lumora {

void ToneColorUnifySlots::initTmpToneData()
{
    tmpToneData_[0] = 0;
    tmpToneData_[1] = 30;
    tmpColorData_[0] = 0;
    tmpColorData_[1] = -60;
}

// First switch to one-colour with fields 12 and 5: the record gets 30 and -60, and slot 0 keeps 12
// and 5 for switching back.
void ToneColorUnifySlots::toneColorUnifyChanged(ImageEffect& effect, float hueField, float chromaField)
{
    const int now = effect.toneColorUnify ? 1 : 0;
    effect.toneColorTone = tmpToneData_[now];
    effect.toneColorColor = tmpColorData_[now];
    tmpToneData_[1 - now] = double(hueField);
    tmpColorData_[1 - now] = double(chromaField);
}

void ToneColorUnifySlots::presetApplied(const ImageEffect& effect)
{
    // Also returns the pair kept for the other position to its default.
    initTmpToneData();
    const int now = effect.toneColorUnify ? 1 : 0;
    tmpToneData_[now] = effect.toneColorTone;
    tmpColorData_[now] = effect.toneColorColor;
}

} // namespace lumora
