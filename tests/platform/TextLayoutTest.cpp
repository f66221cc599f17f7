/*
 * Checks font lookup by name, family and trait, then the layout a Framesetter makes of a styled
 * string. The layout tests build a TextStyle, lay text out in a frame of a given width and height,
 * and read the origins, widths and start indices of its lines. The last test also draws a line
 * through cairo into an image and looks for the ink.
 */
#include "platform/text/Font.h"
#include "platform/text/Framesetter.h"

#include <QImage>

#include <cairo.h>
#include <gtest/gtest.h>

using namespace lumora::text;

namespace {

// Sets only the font; tests change alignment, kerning or vertical forms on the copy they get.
TextStyle style(const QString& font, double size)
{
    TextStyle s;
    s.font = Font::createWithName(font, size);
    return s;
}

} // namespace

TEST(TextFont, ResolvesNamesFamiliesAndTraits)
{
    Font sans = Font::createWithName("DejaVu Sans", 20);
    EXPECT_EQ(sans.familyName(), "DejaVu Sans");
    EXPECT_EQ(sans.traits(), 0u);
    EXPECT_TRUE(Font::exists("DejaVu Sans Bold"));
    EXPECT_FALSE(Font::exists("No Such Font 123"));
    auto bold = sans.copyWithSymbolicTraits(kBoldTrait);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->traits(), unsigned(kBoldTrait));
    EXPECT_EQ(bold->familyName(), "DejaVu Sans");
    // IPAGothic has no styled faces: no synthetic bold.
    EXPECT_FALSE(Font::createWithName("IPAGothic", 20).copyWithSymbolicTraits(kBoldTrait));
    bool sawBoldItalic = false;
    // Equality, not a bit test: a face that is only bold or only italic does not count.
    for (const FontMember& m : Font::familyMembers("DejaVu Sans"))
        sawBoldItalic |= m.traits == (kBoldTrait | kItalicTrait);
    EXPECT_TRUE(sawBoldItalic);
    // An unknown name falls back to an installed face.
    EXPECT_FALSE(Font::createWithName("No Such Font 123", 12).familyName().isEmpty());
    EXPECT_LT(sans.underlinePosition(), 0);
}

// A book stores a face's name: the name is the face's English one whatever the desktop's
// language (a Japanese desktop lists "IPAゴシック" first), and the name in another language still
// finds the same face.
TEST(TextFont, NamesDoNotFollowTheDesktopsLanguage)
{
    if (!Font::exists("IPAGothic"))
        GTEST_SKIP() << "IPAGothic is not installed";
    const QStringList families = Font::availableFamilies();
    EXPECT_TRUE(families.contains("IPAGothic"));
    EXPECT_FALSE(families.contains(QString::fromUtf8("IPAゴシック")));
    EXPECT_EQ(Font::createWithName("IPAGothic", 12).name(), "IPAGothic");
    const Font localized = Font::createWithName(QString::fromUtf8("IPAゴシック"), 12);
    EXPECT_EQ(localized.familyName(), "IPAGothic");
    EXPECT_TRUE(Font::exists(QString::fromUtf8("IPAゴシック")));
    EXPECT_EQ(Font::familyMembers("IPAGothic").size(), 1u);
}

TEST(TextFramesetter, HardLinesWrappingAndHeightLimit)
{
    Framesetter fs("one\n\nthree", style("DejaVu Sans", 20));
    auto frame = fs.createFrame(32766, 32766);
    ASSERT_EQ(frame->lines().size(), 3u) << "an empty hard line still counts";
    EXPECT_GT(frame->lines()[0].originY, frame->lines()[2].originY) << "lines run downwards";
    // Line starts count the break characters: "one" takes 0 to 2, the two breaks 3 and 4, so
    // "three" starts at 5.
    EXPECT_EQ(frame->lines()[2].start, 5);
    const double lineHeight = frame->lines()[0].ascent + frame->lines()[0].descent;

    auto narrow = Framesetter("alpha beta gamma", style("DejaVu Sans", 20)).createFrame(80, 32766);
    EXPECT_GE(narrow->lines().size(), 2u);

    // One and a half line heights hold the first line, while a second would need at least two.
    auto shallow = fs.createFrame(32766, lineHeight * 1.5);
    EXPECT_EQ(shallow->lines().size(), 1u) << "only whole lines that fit belong to the frame";
    // Empty text gives no line at all, unlike the empty line between two breaks above.
    EXPECT_TRUE(Framesetter("", style("DejaVu Sans", 20)).createFrame(100, 100)->lines().empty());
}

TEST(TextFramesetter, AlignmentAndKerningMoveLines)
{
    TextStyle s = style("DejaVu Sans", 20);
    const double left = Framesetter("abc", s).createFrame(400, 100)->lines()[0].originX;
    s.alignment = Alignment::Right;
    auto right = Framesetter("abc", s).createFrame(400, 100);
    EXPECT_NEAR(right->lines()[0].originX + right->lines()[0].typographicWidth, 400, 0.5);
    EXPECT_NEAR(left, 0, 0.01);
    TextStyle k = style("DejaVu Sans", 20);
    const double plain = Framesetter("abcd", k).createFrame(1000, 100)->lines()[0].typographicWidth;
    k.kerning = 5;
    const double spaced = Framesetter("abcd", k).createFrame(1000, 100)->lines()[0].typographicWidth;
    // Kerning is added after each of the four glyphs, the last included: 4 * 5 = 20. Adding it
    // only between glyphs would give 15 and fail.
    EXPECT_NEAR(spaced - plain, 20, 1.0);
}

TEST(TextFramesetter, VerticalFormsUseVerticalAdvances)
{
    TextStyle v = style("IPAGothic", 40);
    v.verticalForms = true;
    auto frame = Framesetter(QString::fromUtf8("縦書き"), v).createFrame(32766, 32766);
    ASSERT_EQ(frame->lines().size(), 1u);
    // Each glyph advances by the font size, so 3 * 40 = 120.
    EXPECT_NEAR(frame->lines()[0].typographicWidth, 120, 6) << "three full-width glyphs";

    // Draw it turned a quarter clockwise as a vertical frame is, and check ink lands in a column.
    const int w = 60, h = 160;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Cairo draws straight into the QImage's memory, so the pixel formats must match, the stride
    // must be the image's own, and the image must outlive the surface.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        image.bits(), CAIRO_FORMAT_ARGB32, w, h, int(image.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    // y-up frame space starting at the bottom left, then the vertical turn.
    cairo_translate(cr, 0, h);
    cairo_scale(cr, 1, -1);
    // The origin goes to the top right, the turn points text x down the page and text y to the
    // right, and the last shift moves the origin to the top left. A frame point (x, y) thus lands
    // on image pixel (y, x).
    cairo_translate(cr, w, h);
    cairo_rotate(cr, -M_PI / 2);
    cairo_translate(cr, 0, -w);
    // Width and height are swapped because the line runs down the image: 160 is the room along the
    // line, 60 the room across columns. The first line has the highest y, which the turn puts at
    // the right.
    auto vf = Framesetter(QString::fromUtf8("縦書き"), v).createFrame(h, w);
    ASSERT_EQ(vf->lines().size(), 1u);
    vf->drawLine(cr, 0, vf->lines()[0].originX, vf->lines()[0].originY);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The bounds start inverted so that the first dark pixel sets all four. With no ink inkTop
    // stays 160, and the check against 20 fails.
    int inkTop = h, inkBottom = -1, inkLeft = w, inkRight = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    EXPECT_GT(inkLeft, 10) << "the first column is the rightmost";
    EXPECT_LT(inkTop, 20);
    // The glyphs take about 40 pixels each from the top, so ink below row 90 can only come from
    // the third, at roughly 80 to 120.
    EXPECT_GT(inkBottom, 90) << "three glyphs stacked downwards";
}
