/*
 * Checks the effect record from its defaults through validation, dictionary and archive decoding,
 * and copying, then the filter parameters derived from it and the filtered pixels. Attribute
 * dictionaries use plain keys, while archives use keys with a leading underscore and keep the
 * mixer as a nested map. Both decoding routes must hold tone values and colours to their limits,
 * because the tone values feed the filter conversion directly. The enable states matter at the
 * end, where a tone state of 1 changes the image and 0 or -1 does not.
 */
#include "effects/ImageEffect.h"
#include "effects/LORCIFilterManager.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace lumora;

TEST(ImageEffect, NewRecordHoldsTableDefaults)
{
    ImageEffect e;
    EXPECT_FALSE(e.isEnableEffect());
    EXPECT_FALSE(e.canSetImageEffect());
    EXPECT_EQ(e.dropShadowSize, 100);
    EXPECT_EQ(e.dropShadowAngles, -45);
    EXPECT_EQ(e.keyLineWidth, 6);
    EXPECT_EQ(e.toneColorGamma, 1);
    EXPECT_EQ(e.overlayFadeinRate, 0);
    EXPECT_EQ(e.invisibleFadeinRate, 100);
    EXPECT_EQ(e.overlayApplyRate, 50);
    const Channelmixer& m = e.channelmixer();
    EXPECT_EQ(m.channelmixerRedR, 100);
    EXPECT_EQ(m.channelmixerGreenG, 100);
    EXPECT_EQ(m.channelmixerBlueB, 100);
    EXPECT_EQ(m.channelmixerRedG, 0);
    EXPECT_EQ(m.channelmixerGrayR, 33);
    EXPECT_FALSE(m.channelmixerMonochrome);
    const QVariantMap gamma = e.effectValueDic().value("toneColorGamma").toMap();
    // The limit is held as a float, so it is compared with 0.1f; the double 0.1 is a different
    // number.
    EXPECT_EQ(gamma.value("min").toFloat(), 0.1f);
    EXPECT_EQ(gamma.value("min").typeId(), QMetaType::Float);
    EXPECT_EQ(e.effectValueDic().value("keylineColorR").toMap().value("max").toInt(), 255);
}

TEST(ImageEffect, Validation)
{
    ImageEffect e;
    // Angles wrap by 360 into the range above -180 up to 180: 200 - 360 = -160, and -180 itself
    // becomes 180. Fractions are dropped, so 45.7 gives 45. Sizes are cut instead, here to
    // 50..150, and exposure stops at -100.
    struct Case {
        const char* key;
        double in;
        double out;
    } cases[] = {
        {"dropShadowAngles", 200, -160}, {"dropShadowAngles", -200, 160}, {"dropShadowAngles", 540, 180},
        {"dropShadowAngles", -180, 180}, {"dropShadowAngles", 45.7, 45},  {"dropShadowAngles", 0, 0},
        {"overlayAngles", 360, 0},       {"dropShadowSize", 20, 50},      {"dropShadowSize", 0, 50},
        {"dropShadowSize", 170, 150},    {"dropShadowSize", 120, 120},    {"toneColorExposure", 0, 0},
        {"toneColorExposure", -150, -100},
    };
    for (const Case& c : cases) {
        QVariant v(c.in);
        EXPECT_TRUE(e.validateValue(&v, c.key));
        EXPECT_DOUBLE_EQ(v.toDouble(), c.out) << c.key << " " << c.in;
    }
    Channelmixer m;
    // Mixer weights are cut to -200..200, so 250 becomes 200 while 0 passes unchanged.
    for (auto [in, out] : {std::pair{250.0, 200.0}, {-250.0, -200.0}, {0.0, 0.0}}) {
        QVariant v(in);
        m.validateValue(&v, "channelmixerRedR");
        EXPECT_DOUBLE_EQ(v.toDouble(), out);
    }
}

TEST(ImageEffect, DictionaryForm)
{
    ImageEffect e;
    // Kinds run from 0 to 4. A call with 5 or -1 must leave the record alone: the size stays 100
    // and no effect is switched on.
    e.setEffectFromDict({{"dropShadowSize", 80}}, 5);
    e.setEffectFromDict({{"dropShadowSize", 80}}, -1);
    EXPECT_EQ(e.dropShadowSize, 100);
    EXPECT_FALSE(e.isEnableEffect());

    // Loading a kind also switches it on. The width loses its fraction, so 6.9 is held as 6.
    e.setEffectFromDict({{"keyLineWidth", 6.9}, {"keylineColorG", 200}}, 1);
    EXPECT_EQ(e.keyLineWidth, 6);
    EXPECT_EQ(e.keylineColor.green, 200);
    EXPECT_EQ(e.isEnableKeyLine, 1);

    // An empty dictionary still switches the kind on, and missing values read as 0 instead of
    // keeping the defaults. The size becomes 0, although validateValue would raise 0 to 50.
    e.setEffectFromDict({}, 0);
    EXPECT_EQ(e.isEnableDropShadow, 1);
    EXPECT_EQ(e.dropShadowSize, 0);
    EXPECT_EQ(e.dropShadowAngles, 0);
    EXPECT_EQ(e.dropShadowAlpha, 0);

    const QVariantMap tone = {{"toneColorExposure", 33.3}, {"toneColorUnify", true}, {"channelmixerRedR", 150},
                              {"channelmixerMonochrome", true}};
    e.setEffectFromDict(tone, 2);
    EXPECT_EQ(e.toneColorExposure, double(33.3f));
    EXPECT_TRUE(e.toneColorUnify);
    EXPECT_EQ(e.channelmixer().channelmixerRedR, 150);
    EXPECT_EQ(e.channelmixer().channelmixerGreenG, 0); // missing keys read as 0
    EXPECT_FALSE(e.isDifferentForToneColor(tone));
    // The exposure matches, but the dictionary leaves out the unify flag and the mixer keys that
    // the record holds as set, so it counts as different.
    EXPECT_TRUE(e.isDifferentForToneColor({{"toneColorExposure", 33.3}}));
    EXPECT_FALSE(e.isDifferentForKeyLine({{"keyLineWidth", 6}, {"keylineColorG", 200}}));
}

TEST(ImageEffect, DecodedToneValuesAndColoursAreHeldToTheTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Tone values as stored (key, value) and what a decoded record must hold.
    const struct {
        // Out-of-range values go to the nearest limit. The tone angle is cut too, not wrapped: 720
        // gives 180, where wrapping by 360 would give 0. NaN has no nearest limit and gives 1 for
        // gamma and 0 for sharpe.
        const char* key;
        double stored, held;
    } tone[] = {
        {"toneColorGamma", 0, double(0.1f)},     {"toneColorGamma", -3, double(0.1f)},
        {"toneColorGamma", 1e9, 10},              {"toneColorGamma", nan, 1},
        {"toneColorGamma", 0.7, double(0.7f)},    {"toneColorExposure", -500, -100},
        {"toneColorTone", 720, 180},              {"toneColorColor", 101, 100},
        {"toneColorBright", -1e30, -100},         {"toneColorContrust", 1e30, 100},
        {"toneColorSharpe", nan, 0},              {"channelmixerRedR", 1e6, 200},
        {"channelmixerGrayB", -1e6, -200},        {"channelmixerGreenG", 150, 150},
    };
    using Decode = std::function<std::unique_ptr<ImageEffect>(const QString& key, double value)>;
    const QString mixer = QStringLiteral("channelmixer");
    // The decoders share one signature, so each row of the table runs through each route and must
    // end with the same held value.
    const std::pair<const char*, Decode> paths[] = {
        {"attribute dictionary",
         [](const QString& key, double v) {
             auto e = std::make_unique<ImageEffect>();
             // Gamma is supplied on each call because a missing key would read as 0. When gamma is
             // the key under test, both entries carry v, so it does not matter which one the map
             // keeps.
             e->setEffectFromDict({{key, v}, {"toneColorGamma", key == "toneColorGamma" ? v : 1.0}}, ImageEffect::Tone);
             return e;
         }},
        {"dictionary archive",
         [&](const QString& key, double v) {
             // Starts from the complete archive of a default record and overwrites one entry, so
             // the other keys stay valid. toMap() returns a copy, which is why the changed mixer
             // map has to be inserted again.
             ImageEffect e;
             QVariantMap coder;
             e.encodeWithCoder(coder);
             if (key.startsWith(mixer)) {
                 QVariantMap m = coder.value("_channelmixer").toMap();
                 m.insert('_' + key, float(v));
                 coder.insert("_channelmixer", m);
             } else {
                 coder.insert('_' + key, float(v));
             }
             return ImageEffect::initWithCoder(coder);
         }},
        {"keyed archive",
         [&](const QString& key, double v) {
             KeyedArchiver a;
             ImageEffect e;
             // Here the value goes into the record before encoding, as the encoded bytes are not
             // edited afterwards. Mixer keys belong to the mixer object, not to the record.
             if (key.startsWith(mixer))
                 e.channelmixer().setValue(key, v);
             else
                 e.setValue(key, v);
             e.encodeWithCoder(a);
             return ImageEffect::initWithCoder(KeyedUnarchiver(a.encodedData()));
         }},
    };
    for (const auto& [path, decode] : paths) {
        for (const auto& c : tone) {
            const QString key = QString::fromLatin1(c.key);
            const auto e = decode(key, c.stored);
            ASSERT_TRUE(e) << path;
            const double held = key.startsWith(mixer) ? e->channelmixer().value(key) : e->value(key);
            EXPECT_EQ(held, c.held) << path << " " << c.key << " " << c.stored;
        }
        // A gamma of 0 no longer turns into an infinite filter power (a black picture).
        const auto zero = decode("toneColorGamma", 0);
        // The power is the reciprocal of gamma: 0.5 gives 2, and the held lower limit of 0.1 gives
        // about 10. The small margin below allows for rounding.
        const double power = *LORCIFilterManager::convertToLORCIFilterParam(zero->toneColorGamma, "inputPower");
        EXPECT_TRUE(std::isfinite(power)) << path;
        EXPECT_LE(power, 10.0001) << path;
    }

    // Colour components from dictionaries are cut to 0..255, not wrapped.
    const struct {
        // Wrapping to 16 bits would turn 65536 into 0, 70000 into 4464 and -1 into 65535. A
        // QVariant lets the table include a string as well: "300" is read as a number and then cut
        // to 255.
        QVariant stored;
        quint16 held;
    } colours[] = {{256, 255}, {65536, 255}, {70000, 255}, {-1, 0}, {-70000, 0}, {200, 200}, {"300", 255}};
    for (const auto& c : colours) {
        ImageEffect e;
        e.setEffectFromDict({{"keylineColorR", c.stored}, {"overlayColorB", c.stored}}, ImageEffect::KeyLine);
        e.setEffectFromDict({{"overlayColorB", c.stored}}, ImageEffect::Overlay);
        EXPECT_EQ(e.keylineColor.red, c.held) << c.stored.toString().toStdString();
        EXPECT_EQ(e.overlayColor.blue, c.held) << c.stored.toString().toStdString();
        // The comparison must cut the incoming colour in the same way. Otherwise a stored 256
        // would differ from the held 255 right after loading. The width is 0 because the
        // dictionary loaded above had none.
        EXPECT_FALSE(e.isDifferentForKeyLine({{"keylineColorR", c.stored}, {"keyLineWidth", 0}}));

        QVariantMap coder;
        ImageEffect().encodeWithCoder(coder);
        // Archive keys spell out the component, _keylineColorRed, where the attribute dictionary
        // uses keylineColorR.
        coder.insert("_keylineColorRed", c.stored);
        coder.insert("_overlayColorGreen", c.stored);
        const auto d = ImageEffect::initWithCoder(coder);
        EXPECT_EQ(d->keylineColor.red, c.held) << c.stored.toString().toStdString();
        EXPECT_EQ(d->overlayColor.green, c.held) << c.stored.toString().toStdString();
    }
}

TEST(ImageEffect, ArchiveRoundTripAndCopy)
{
    ImageEffect e;
    e.dropShadowRange = 33.3333;
    e.toneColorGamma = 0.7;
    e.setOverlayColor(10, 20, 30);
    // -1 is the mixed state; decoding turns it into 1, as any state other than 0 counts as on
    // there.
    e.isEnableTone = -1;
    e.canSetOverlay = true;
    e.invisibleIsGradation = true;
    // 12.5 is exact in single precision, so it can be compared without a float cast, unlike
    // 33.3333 and 0.7.
    e.channelmixer().channelmixerBlueR = 12.5;
    e.channelmixer().channelmixerMonochrome = true;
    QVariantMap coder;
    e.encodeWithCoder(coder);
    EXPECT_EQ(coder.value("_dropShadowRange").typeId(), QMetaType::Float);
    auto back = ImageEffect::initWithCoder(coder);
    EXPECT_EQ(back->dropShadowRange, double(33.3333f));
    EXPECT_EQ(back->toneColorGamma, double(0.7f));
    EXPECT_EQ(back->overlayColor, (RGBColor{10, 20, 30}));
    EXPECT_EQ(back->isEnableTone, 1);
    EXPECT_TRUE(back->canSetOverlay);
    EXPECT_TRUE(back->invisibleIsGradation);
    EXPECT_EQ(back->channelmixer().channelmixerBlueR, 12.5);
    EXPECT_TRUE(back->channelmixer().channelmixerMonochrome);
    EXPECT_EQ(back->effectValueDic(), e.effectValueDic());

    // The copy needs a mixer of its own. If the two records shared one, the change to the copy
    // would show up in the original.
    auto copy = e.copyWithZone();
    copy->channelmixer().channelmixerBlueR = 1;
    EXPECT_EQ(e.channelmixer().channelmixerBlueR, 12.5);
    Channelmixer fresh;
    fresh.paste(e.channelmixer());
    EXPECT_EQ(fresh.channelmixerBlueR, 12.5);
}

TEST(ImageEffect, ChangeColorSpaceTouchesOnlyColours)
{
    ImageEffect e;
    e.setKeyLineColor(200, 100, 50);
    e.setOverlayColor(200, 100, 50);
    // With the same source and target space the conversion must give back the same components,
    // with no rounding drift.
    auto same = gfx::ColorSpace::sRGB();
    e.changeColorSpace(same, same);
    EXPECT_EQ(e.keylineColor, (RGBColor{200, 100, 50}));
    EXPECT_EQ(e.dropShadowSize, 100);
}

TEST(LORCIFilterManager, ParametersFromRecord)
{
    ImageEffect e;
    e.isEnableTone = 0;
    e.toneColorExposure = 100;
    LORCIFilterManager neutral(nullptr, nullptr);
    EXPECT_TRUE(neutral.parameters().isNeutral());

    e.isEnableTone = 1;
    // Clears the exposure of 100 set above, so an enabled tone with default values must still
    // leave the picture unchanged.
    e.setDefaultToneColor();
    LORCIFilterManager defaults(nullptr, &e);
    EXPECT_TRUE(defaults.parameters().isNeutral());

    auto conv = [](double x, const char* k) { return *LORCIFilterManager::convertToLORCIFilterParam(x, k); };
    // The contrast ends are reciprocals, 1/4 and 4, while saturation runs from 0 to 2 and an
    // exposure of 100 means 5 EV.
    EXPECT_DOUBLE_EQ(conv(-100, "inputContrast"), 0.25);
    EXPECT_NEAR(conv(100, "inputContrast"), 4, 1e-6);
    EXPECT_DOUBLE_EQ(conv(-100, "inputSaturation"), 0);
    EXPECT_DOUBLE_EQ(conv(100, "inputSaturation"), 2);
    EXPECT_DOUBLE_EQ(conv(100, "inputEV"), 5);
    EXPECT_DOUBLE_EQ(conv(0.5, "inputPower"), 2);
    // Degrees are converted with 3.14 held as a float, not with full pi, and the literal is that
    // float widened to double.
    EXPECT_DOUBLE_EQ(conv(180, "inputAngle"), 3.140000104904175);
    // A key without a conversion gives an empty optional. The conv helper dereferences the result
    // unchecked, so it may be used with known keys only.
    EXPECT_FALSE(LORCIFilterManager::convertToLORCIFilterParam(1, "inputRadius"));

    e.channelmixer().channelmixerMonochrome = true;
    LORCIFilterManager mono(nullptr, &e);
    // In monochrome the red, green and blue rows take the same gray weights, 33 percent as 0.33,
    // so the output channels come out equal.
    for (const float* v : {mono.parameters().rVector, mono.parameters().gVector, mono.parameters().bVector}) {
        EXPECT_FLOAT_EQ(v[0], 0.33f);
        EXPECT_FLOAT_EQ(v[2], 0.33f);
        EXPECT_EQ(v[3], 0);
    }

    e.toneColorUnify = true;
    e.toneColorTone = -90;
    e.toneColorColor = -50;
    LORCIFilterManager toning(nullptr, &e);
    // With unify on, tone and colour no longer drive the hue and saturation filters, which stay at
    // 0 and 1. They make the toning colour instead: a tone of -90 is the same angle as 270, and a
    // colour of -50 gives saturation 0.5.
    EXPECT_EQ(toning.parameters().hueAngle, 0);
    EXPECT_EQ(toning.parameters().saturation, 1);
    EXPECT_EQ(toning.parameters().monochromeIntensity, 1);
    EXPECT_DOUBLE_EQ(toning.getHsvInfo().hue, -90);
    EXPECT_DOUBLE_EQ(toning.getHsvInfo().saturation, 0.5);
    const _LORrgbInfo expected = LORCIFilterManager::convertToRGBFromHSV({270, 0.5, 0.45});
    EXPECT_FLOAT_EQ(toning.parameters().monochromeColor[0], float(expected.red));
    EXPECT_FLOAT_EQ(toning.parameters().monochromeColor[2], float(expected.blue));
}

TEST(LORCIFilterManager, HslConversions)
{
    const _LORhsvInfo red = LORCIFilterManager::convertToHSVFromRGB({1, 0, 0});
    EXPECT_DOUBLE_EQ(red.hue, 0);
    EXPECT_DOUBLE_EQ(red.saturation, 1);
    // The value field is lightness, (max + min) / 2, so pure red gives 0.5, where HSV would give
    // 1.
    EXPECT_DOUBLE_EQ(red.value, 0.5);
    const _LORrgbInfo green = LORCIFilterManager::convertToRGBFromHSV({120, 1, 0.5});
    EXPECT_DOUBLE_EQ(green.red, 0);
    EXPECT_DOUBLE_EQ(green.green, 1);
    EXPECT_DOUBLE_EQ(green.blue, 0);
    // Traced by hand: max 0.6 and min 0.3 give lightness 0.45, saturation 0.3 / 0.9 = 1/3 and hue
    // 60 * (0.45 - 0.3) / 0.3 = 30.
    const _LORhsvInfo toning = LORCIFilterManager::convertToHSVFromRGB({0.6, 0.45, 0.3});
    EXPECT_NEAR(toning.hue, 30, 1e-9);
    EXPECT_NEAR(toning.saturation, 1.0 / 3, 1e-9);
    EXPECT_NEAR(toning.value, 0.45, 1e-9);
}

TEST(LORCIFilterInterface, ToneAppliedOnlyWhenStateIsOne)
{
    auto image = gfx::Image::create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image->setPixel(x, y, 0xFF406080);
    std::shared_ptr<const gfx::Image> shared(std::move(image));
    ImageEffect e;
    e.toneColorExposure = 40;
    // The mixed state -1 must not filter the image, even though the same state becomes 1 once it
    // has been through an archive.
    for (int64_t state : {0, -1}) {
        e.isEnableTone = state;
        auto out = LORCIFilterInterface::newFilterCIImage(shared, &e);
        EXPECT_EQ(out->pixel(1, 1), 0xFF406080u);
    }
    e.isEnableTone = 1;
    auto out = LORCIFilterInterface::newFilterImage(shared, &e);
    // The lowest byte started at 0x80 and has to rise under a positive exposure.
    EXPECT_GT(out->pixel(1, 1) & 0xFF, 0x80u);
}
