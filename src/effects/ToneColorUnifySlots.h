#pragma once

namespace lumora {

class ImageEffect;

// Hue and chroma kept per position of the one-colour toning switch (index 0 normal toning,
// 1 one-colour toning): in one-colour mode they choose the tint, otherwise they shift the
// picture's own colours, so each mode keeps its own pair.
class ToneColorUnifySlots {
public:
    ToneColorUnifySlots() { initTmpToneData(); }

    // Hue 30 and chroma -60 for the first switch to one-colour toning, 0 and 0 for normal.
    void initTmpToneData();
    // After the switch's binding stored the new "toneColorUnify": the record takes the kept pair
    // of the new position; the field values (hue, chroma) are kept for the old one.
    void toneColorUnifyChanged(ImageEffect& effect, float hueField, float chromaField);
    // After a tone preset was applied: defaults, then the record's pair into the current slot.
    void presetApplied(const ImageEffect& effect);

    double tmpToneData(int i) const { return tmpToneData_[i & 1]; }
    double tmpColorData(int i) const { return tmpColorData_[i & 1]; }

private:
    double tmpToneData_[2] = {0, 0};
    double tmpColorData_[2] = {0, 0};
};

} // namespace lumora
