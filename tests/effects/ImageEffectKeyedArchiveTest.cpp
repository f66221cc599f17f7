/*
 * Round-trips an effect record through the keyed archive: encode, hand the bytes to an unarchiver,
 * decode, then compare with the original. Doubles are stored as 32-bit floats, so the expected
 * numbers are the rounded ones, not the values assigned. A second test decodes an archive holding
 * a single key.
 */
#include "effects/ImageEffect.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(ImageEffectKeyedArchive, RoundTripKeepsSinglePrecisionTableAndMixer)
{
    ImageEffect e;
    e.dropShadowAngles = 33.3333;
    e.keyLineWidth = 6.1;
    e.setKeyLineColor(1, 2, 300);
    e.setOverlayColor(250, 0, 7);
    e.isEnableDropShadow = -1;
    e.isEnableKeyLine = 0;
    e.isEnableOverlay = 1;
    e.invisibleIsGradation = true;
    e.canSetTone = true;
    e.channelmixer().channelmixerRedG = 12.3;
    e.channelmixer().channelmixerMonochrome = true;

    KeyedArchiver a;
    e.encodeWithCoder(a);
    KeyedUnarchiver u(a.encodedData());
    ASSERT_TRUE(u.isValid());
    EXPECT_EQ(u.decodeFloat("_dropShadowAngles"), 33.3333f); // stored as float32
    EXPECT_EQ(u.decodeInt32("_keylineColorBlue"), 300);
    const auto d = ImageEffect::initWithCoder(u);
    EXPECT_FALSE(u.hasError());
    // This literal is 33.3333f widened to double. The plain double 33.3333 would not match, since
    // digits lost in the float do not come back.
    EXPECT_EQ(d->dropShadowAngles, 33.33330154418945);
    EXPECT_EQ(d->keyLineWidth, double(6.1f));
    EXPECT_EQ(d->keylineColor, (RGBColor{1, 2, 300}));
    EXPECT_EQ(d->overlayColor, (RGBColor{250, 0, 7}));
    EXPECT_EQ(d->isEnableDropShadow, 1); // a mixed state comes back on
    EXPECT_EQ(d->isEnableKeyLine, 0);
    EXPECT_EQ(d->isEnableOverlay, 1);
    EXPECT_TRUE(d->invisibleIsGradation);
    EXPECT_TRUE(d->canSetTone);
    EXPECT_EQ(d->effectValueDic(), e.effectValueDic());
    EXPECT_EQ(d->channelmixer().channelmixerRedG, double(12.3f));
    EXPECT_TRUE(d->channelmixer().channelmixerMonochrome);
    EXPECT_EQ(d->channelmixer().channelmixerValueDic(), e.channelmixer().channelmixerValueDic());

    // The dictionary form still works beside it.
    QVariantMap m;
    e.encodeWithCoder(m);
    EXPECT_EQ(ImageEffect::initWithCoder(m)->keyLineWidth, double(6.1f));
}

TEST(ImageEffectKeyedArchive, MissingMixerReadsAsFreshOne)
{
    KeyedArchiver a;
    // Everything but the line width is left out, so the mixer reads 0 for RedR, not the 100 of a
    // new ImageEffect, and the value table is empty.
    a.encodeFloat(5, "_keyLineWidth");
    KeyedUnarchiver u(a.encodedData());
    const auto d = ImageEffect::initWithCoder(u);
    EXPECT_EQ(d->keyLineWidth, 5);
    EXPECT_EQ(d->channelmixer().channelmixerRedR, 0);
    EXPECT_TRUE(d->effectValueDic().isEmpty());
}
