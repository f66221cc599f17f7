#include "objects/KROTextLayout.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

KROFontTraits traits(bool b, bool i, bool bi) { return {b, i, bi}; }

} // namespace

TEST(TextFontTraits, OwnAndFamilyTraitsOfInstalledFonts)
{
    bool b = true, i = true, bi = true;
    // DejaVu Sans has Book, Bold, Oblique and Bold Oblique.
    EXPECT_TRUE(KROTextLayout::getFontTraits("DejaVu Sans", false, &b, &i, &bi));
    EXPECT_TRUE(b && i && bi);
    EXPECT_TRUE(KROTextLayout::getFontTraits("DejaVu Sans", true, &b, &i, &bi));
    EXPECT_FALSE(b || i || bi) << "the plain face has no styles of its own";
    EXPECT_TRUE(KROTextLayout::getFontTraits("DejaVu Sans Bold", true, &b, &i, &bi));
    EXPECT_TRUE(b && !i && !bi);
    EXPECT_TRUE(KROTextLayout::getFontTraits("DejaVu Sans Bold Oblique", true, &b, &i, &bi));
    EXPECT_TRUE(b && i && bi);
    // IPAGothic is a single regular face.
    EXPECT_TRUE(KROTextLayout::getFontTraits("IPAGothic", false, &b, &i, &bi));
    EXPECT_FALSE(b || i || bi);
    // An unknown name falls back to some family, whose members do not carry that name.
    EXPECT_FALSE(KROTextLayout::getFontTraits("No Such Font 123", true, &b, &i, &bi));
}

TEST(TextFontTraits, ChoosingAFontTakesItsOwnStyles)
{
    const struct {
        KROFontTraits own, family;
        bool bold, italic, usedBold, usedItalic;
    } cases[] = {
        // plain face of a full family: nothing set, both switches usable
        {traits(0, 0, 0), traits(1, 1, 1), false, false, true, true},
        // bold face of a full family: bold, and the bold switch is not offered
        {traits(1, 0, 0), traits(1, 1, 1), true, false, false, true},
        // bold-italic face
        {traits(1, 1, 1), traits(1, 1, 1), true, true, false, false},
        // a family with bold and italic but no bold-italic: plain face keeps both switches
        {traits(0, 0, 0), traits(1, 1, 0), false, false, true, true},
        // ... its bold face: no switches
        {traits(1, 0, 0), traits(1, 1, 0), true, false, false, false},
        // a single-face family
        {traits(0, 0, 0), traits(0, 0, 0), false, false, false, false},
    };
    for (const auto& c : cases) {
        bool bold = !c.bold, italic = !c.italic, usedBold = !c.usedBold, usedItalic = !c.usedItalic;
        KROTextLayout::applyFontChoiceRules(c.own, c.family, &bold, &italic, &usedBold, &usedItalic);
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(italic, c.italic);
        EXPECT_EQ(usedBold, c.usedBold);
        EXPECT_EQ(usedItalic, c.usedItalic);
    }
}

TEST(TextFontTraits, TheNewlySwitchedStyleWins)
{
    const KROFontTraits plain = traits(0, 0, 0);
    const KROFontTraits noBoldItalic = traits(1, 1, 0);
    // Bold on while italic is on, the family has no bold-italic: italic goes.
    bool bold = true, italic = true;
    KROTextLayout::applyBoldRule(plain, noBoldItalic, &bold, &italic);
    EXPECT_TRUE(bold);
    EXPECT_FALSE(italic);
    // Italic on while bold is on: bold goes.
    bold = true, italic = true;
    KROTextLayout::applyItalicRule(plain, noBoldItalic, &bold, &italic);
    EXPECT_FALSE(bold);
    EXPECT_TRUE(italic);
    // A full family keeps both.
    bold = true, italic = true;
    KROTextLayout::applyBoldRule(plain, traits(1, 1, 1), &bold, &italic);
    EXPECT_TRUE(bold && italic);
    // A single-face family cannot show either.
    bold = true, italic = false;
    KROTextLayout::applyBoldRule(plain, plain, &bold, &italic);
    EXPECT_FALSE(bold);
    bold = false, italic = true;
    KROTextLayout::applyItalicRule(plain, plain, &bold, &italic);
    EXPECT_FALSE(italic);
}

TEST(TextFontTraits, StoredStylesTheFontCannotShowAreCleared)
{
    const struct {
        KROFontTraits own, family;
        bool bold, italic, wantBold, wantItalic;
    } cases[] = {
        {traits(0, 0, 0), traits(1, 0, 0), true, false, true, false},
        {traits(0, 0, 0), traits(0, 0, 0), true, false, false, false},
        {traits(0, 0, 0), traits(0, 1, 0), false, true, false, true},
        {traits(0, 0, 0), traits(0, 0, 1), true, true, true, true},
        {traits(0, 0, 0), traits(1, 0, 0), true, true, true, false},
        {traits(1, 0, 0), traits(1, 1, 1), true, false, true, false},
        {traits(0, 1, 0), traits(1, 1, 1), true, false, false, false},
        {traits(1, 0, 0), traits(1, 0, 0), true, true, true, false},
        {traits(0, 0, 0), traits(0, 0, 0), false, false, false, false},
    };
    for (const auto& c : cases) {
        bool bold = c.bold, italic = c.italic;
        KROTextLayout::applyStoredStyleRules(c.own, c.family, &bold, &italic);
        EXPECT_EQ(bold, c.wantBold);
        EXPECT_EQ(italic, c.wantItalic);
    }
}
