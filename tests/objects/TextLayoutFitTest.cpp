/*
 * Checks how text is measured, fitted to an area and drawn, from unit conversion up to the
 * finished pixels. The layout tests build a framesetter, lay the text out again at the measured
 * size and count its lines, so that a size is proved by what fits into it. The drawing tests
 * render onto a white page and look for dark or red pixels, mostly with tolerances, since exact
 * glyph edges depend on the font. Sizes are in grid pixels, 800 to 25.4 mm, and the drawing scales
 * them to the units of its view rectangle. The last test compares remembered fits with direct
 * searches.
 */
#include "objects/KROTextLayout.h"

#include "foundation/color/ColorRGB.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/text/Framesetter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;

namespace {

KROTextStyle sans(long align = 0, double kerning = 0)
{
    KROTextStyle s;
    s.fontFamily = "DejaVu Sans";
    s.align = align;
    s.kerning = kerning;
    return s;
}

KROTextStyle gothic(bool vertical)
{
    KROTextStyle s;
    s.fontFamily = "IPAGothic";
    s.vertical = vertical;
    return s;
}

// Ink bounds (dark pixels) of an image; empty when there is none.
struct Ink {
    // The bounds start reversed, so the first dark pixel replaces all four. Without ink, left and
    // top stay at 1 << 30; ask any() before using them.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};

Ink inkOf(const gfx::Image& image, int threshold = 128)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t p = image.pixel(x, y);
            // A plain average of the three channels: pure red gives 255 / 3 = 85 and counts as ink
            // under the default threshold of 128.
            const int grey = (int((p >> 16) & 0xff) + int((p >> 8) & 0xff) + int(p & 0xff)) / 3;
            if (grey < threshold) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

// A white bitmap whose user space is page-like (y down), as the page's drawing gives it.
std::unique_ptr<gfx::Context> whitePage(int w, int h)
{
    auto ctx = gfx::Context::createBitmap(w, h);
    ctx->setFillColor(1, 1, 1, 1);
    ctx->fillRect(0, 0, w, h);
    ctx->concatYFlip();
    return ctx;
}

// Passed as the last colour argument of each drawing. The tests without a colour record rely on it
// for dark ink, while the red test expects its record to win over it.
const double kBlack[4] = {0, 0, 0, 1};

// Uses w and h both as the view rectangle and as the grid size, so one grid pixel is one unit and,
// on a page of that size, one bitmap pixel. The default scale ratio of -1 draws as for output,
// without the screen's size cap.
KROTextDrawResult drawAtGrid(gfx::Context& ctx, const QString& text, const KROTextStyle& style, double w, double h,
                             double layoutSize = 0, double scaleRatio = -1)
{
    return KROTextLayout::drawText(ctx, {0, 0, w, h}, {w, h}, layoutSize, scaleRatio, text, style, nullptr, {},
                                   kBlack);
}

} // namespace

TEST(TextLayout, GridConversionsUseSinglePrecisionSteps)
{
    // 25.4 mm as a float is 25.399999618530273 mm.
    EXPECT_DOUBLE_EQ(KROTextLayout::microMToGrid(25400), double(25.4f) / 25.4 * 800);
    // The float 25.4 lies slightly below the double, so the result falls just short of 800. A
    // conversion done wholly in double would give 800 and fail here.
    EXPECT_NE(KROTextLayout::microMToGrid(25400), 800);
    EXPECT_DOUBLE_EQ(KROTextLayout::gridToMicroM(800), 25400);
    // 100 mm: 100000 / 1000 is exact, the rest in double.
    EXPECT_DOUBLE_EQ(KROTextLayout::microMToGrid(100000), 100.0 / 25.4 * 800);
    // A value that a float cannot hold keeps the float's rounding.
    EXPECT_DOUBLE_EQ(KROTextLayout::microMToGrid(123456.789), double(123456.789f / 1000.0f) / 25.4 * 800);
    // 50000 becomes about 1574.8 grid pixels, which is not a whole number, so the way back has
    // something to round.
    const double back = KROTextLayout::gridToMicroM(KROTextLayout::microMToGrid(50000));
    EXPECT_NEAR(back, 50000, 0.01);
    EXPECT_EQ(back, double(float(back))) << "the reverse ends in single precision";
}

TEST(TextLayout, CountsHardLinesLikeALineEnumeration)
{
    // A break ends a line and does not open a new one: "a\n" is one line, but "a\n\nb" has three
    // because the middle one is empty. The pair \r\n counts once, while \r and U+2028 each break
    // on their own.
    const struct {
        const char16_t* text;
        long lines;
    } cases[] = {
        {u"", 0}, {u"a", 1}, {u"a\n", 1}, {u"\n", 1}, {u"a\n\nb", 3}, {u"a\r\nb", 2}, {u"a\rb\u2028c", 3},
        {u"a\n\n", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KROTextLayout::countTextLines(QString::fromUtf16(c.text)), c.lines)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(TextLayout, MeasuringKeepsHardLinesAndSwapsForVertical)
{
    const QString text = "one\n\nthree";
    const KROTextStyle style = sans();
    EXPECT_EQ(KROTextLayout::measure(QString(), style, 40), (gfx::Size{0, 0}));
    auto fs = KROTextLayout::newFrameSetter(text, style, 40);
    // A frame with no room measures one by one, not zero; only the empty text above answers zero.
    EXPECT_EQ(KROTextLayout::mesureString(*fs->createFrame(0, 0), 40, 0), (gfx::Size{1, 1}));

    const gfx::Size size = KROTextLayout::measure(text, style, 40);
    // Laying the text out again at its own measured size tests both directions: too narrow a width
    // would wrap a line, too small a height would drop one.
    EXPECT_EQ(fs->createFrame(size.width, size.height)->lines().size(), 3u);
    EXPECT_EQ(size.width, std::ceil(size.width));
    const gfx::Size oneLine = KROTextLayout::measure("three", style, 40);
    // The single line gives up one unit before it is tripled, the same unit that the frame with no
    // room measured. Otherwise it would be counted three times.
    EXPECT_NEAR(size.height, 3 * (oneLine.height - 1), 3) << "three lines high, the empty one included";
    EXPECT_EQ(size.width, oneLine.width);
    // A trailing hard break adds no line.
    EXPECT_EQ(KROTextLayout::measure("three\n", style, 40), oneLine);

    const gfx::Size v = KROTextLayout::measure(QString::fromUtf8("縦書き"), gothic(true), 40);
    const gfx::Size h = KROTextLayout::measure(QString::fromUtf8("縦書き"), gothic(false), 40);
    EXPECT_GT(v.height, v.width) << "a vertical text is a column in its own orientation";
    EXPECT_NEAR(v.height, h.width, 4);

    // A negative kerning shortens the line by one kerning amount less than the glyphs move.
    const gfx::Size plain = KROTextLayout::measure("abcd", style, 72);
    const gfx::Size tight = KROTextLayout::measure("abcd", sans(0, -10), 72);
    // Four letters have three gaps, so 30 units go. Counting the kerning after the last letter as
    // well would make it 40, far outside the tolerance of 1.5.
    EXPECT_NEAR(plain.width - tight.width, 3 * 10, 1.5) << "three gaps narrower, the trailing one counted back";
}

TEST(TextLayout, CheckStringSizeGrowsUntilTheLinesFit)
{
    const QString text = "alpha beta\ngamma";
    const KROTextStyle style = sans();
    auto fs = KROTextLayout::newFrameSetter(text, style, 40);
    const gfx::Size good = KROTextLayout::measure(text, style, 40);
    // Too narrow a width wraps "alpha beta" into a third line: the check widens it back.
    const gfx::Size narrow{good.width - 30, good.height * 2};
    // Confirms the starting point: without a wrapped third line the check would have nothing to
    // repair. The doubled height keeps that line from being cut off.
    ASSERT_EQ(fs->createFrame(narrow.width, narrow.height)->lines().size(), 3u);
    const gfx::Size fixed = KROTextLayout::checkStringSize(*fs, narrow, 40, 2);
    EXPECT_EQ(fs->createFrame(fixed.width, fixed.height)->lines().size(), 2u);
    EXPECT_GT(fixed.width, narrow.width);
    // Bounds the growth as well: the repaired width must stay within two point sizes, 80 units, of
    // the measured one, so the check cannot pass by widening without limit.
    EXPECT_LT(fixed.width, good.width + 40 * 2);
    // A size that already gives the lines is kept.
    EXPECT_EQ(KROTextLayout::checkStringSize(*fs, good, 40, 2), good);
}

TEST(TextLayout, FittingIsStableAndKeepsTheLines)
{
    const QString text = "one\n\nthree";
    const KROTextStyle style = sans();
    const gfx::Size target{600, 700};
    // The 0 means that no current size is given. Further down the found size is passed in instead,
    // and then it must come back unchanged.
    const double fit = KROTextLayout::getFitPointSizeFor(target, 0, text, style);
    ASSERT_GT(fit, 5);
    const gfx::Size atFit = KROTextLayout::measure(text, style, fit);
    EXPECT_LE(atFit.width, target.width + 0.001);
    EXPECT_LE(atFit.height, target.height + 0.001);
    // One step more must overflow the target in at least one direction. Which one depends on the
    // text, so either will do.
    const gfx::Size above = KROTextLayout::measure(text, style, fit + 0.1);
    EXPECT_TRUE(above.width > target.width + 0.001 || above.height > target.height + 0.001)
        << "the largest size in steps of 0.1";
    auto fs = KROTextLayout::newFrameSetter(text, style, fit);
    EXPECT_EQ(fs->createFrame(atFit.width, atFit.height)->lines().size(), 3u) << "no extra wrapping";

    // A second fit into the measured size changes nothing.
    EXPECT_EQ(KROTextLayout::getFitPointSizeFor(atFit, fit, text, style), fit);
    // Without the current size the search starts afresh and may land one step of 0.1 away; 0.11
    // allows that step and no second one.
    EXPECT_NEAR(KROTextLayout::getFitPointSizeFor(atFit, 0, text, style), fit, 0.11);

    // Too small a target answers the estimate under 5.
    const double tiny = KROTextLayout::getFitPointSizeFor({10, 10}, 0, text, style);
    EXPECT_LT(tiny, 5);
    // Empty text has no fitting size and answers 0, even though a current size of 20 is passed in.
    EXPECT_EQ(KROTextLayout::getFitPointSizeFor({100, 100}, 20, QString(), style), 0);
}

TEST(TextLayoutDraw, TheFitMadeAheadIsTheOneTheDrawingUses)
{
    // The grids run from small to very large, with and without a layout size, while the view stays
    // at 100 by 100. The fit must therefore follow the grid and not the view.
    const struct {
        gfx::Size grid;
        double layoutSize;
    } cases[] = {{{600, 300}, 0}, {{600, 300}, 40}, {{40000, 40000}, 0}, {{900, 50000}, 12}};
    for (const auto& c : cases) {
        const double ahead = KROTextLayout::fittedPointSizeForGrid(c.grid, c.layoutSize, "Summer by the Lake", sans());
        auto ctx = whitePage(100, 100);
        const KROTextDrawResult drawn = KROTextLayout::drawText(*ctx, {0, 0, 100, 100}, c.grid, c.layoutSize, -1,
                                                                "Summer by the Lake", sans(), nullptr, {}, kBlack);
        // Compared exactly, because a fit made ahead is of use only if the drawing arrives at the
        // very same number.
        EXPECT_EQ(drawn.fit, ahead) << c.grid.width << " x " << c.grid.height;
    }
    EXPECT_EQ(KROTextLayout::fittedPointSizeForGrid({600, 300}, 0, QString(), sans()), 0);
}

TEST(TextLayoutDraw, NothingForEmptyTextOrTinyFit)
{
    auto ctx = whitePage(60, 60);
    EXPECT_FALSE(drawAtGrid(*ctx, QString(), sans(), 60, 60).drawn);
    // An area 4 high leaves no room for a size of 5. The fit is still reported, but nothing is
    // drawn.
    const KROTextDrawResult tiny = drawAtGrid(*ctx, "A long line of text", sans(), 40, 4);
    EXPECT_FALSE(tiny.drawn);
    EXPECT_LT(tiny.fit, 5);
    // Both calls drew onto the same page, so a blank page clears the two of them at once.
    EXPECT_FALSE(inkOf(ctx->image()).any());
}

TEST(TextLayoutDraw, ScreenCapOf400UnitsButNotForOutput)
{
    // A 1200-grid-pixel square drawn into 600 units: a fitted size above 800 grid pixels would be
    // drawn above 400 units.
    auto ctx = whitePage(600, 600);
    const KROTextDrawResult screen = KROTextLayout::drawText(*ctx, {0, 0, 600, 600}, {1200, 1200}, 0, 1, "W",
                                                             sans(), nullptr, {}, kBlack);
    ASSERT_TRUE(screen.drawn);
    EXPECT_DOUBLE_EQ(screen.scale, 0.5);
    // The fit is in grid pixels and the scale turns it into units: the cap of 400 units at scale
    // 0.5 holds the fit at 800.
    EXPECT_NEAR(screen.fit * screen.scale, 400, 1e-9);
    auto out = whitePage(600, 600);
    const KROTextDrawResult pdf = KROTextLayout::drawText(*out, {0, 0, 600, 600}, {1200, 1200}, 0, -1, "W",
                                                          sans(), nullptr, {}, kBlack);
    EXPECT_GT(pdf.fit * pdf.scale, 400);
    EXPECT_GT(inkOf(out->image()).bottom - inkOf(out->image()).top,
              inkOf(ctx->image()).bottom - inkOf(ctx->image()).top);
    // At scale ratio 2 the same view may show it twice as large.
    auto zoomed = whitePage(600, 600);
    const KROTextDrawResult z2 = KROTextLayout::drawText(*zoomed, {0, 0, 600, 600}, {1200, 1200}, 0, 2, "W",
                                                         sans(), nullptr, {}, kBlack);
    // Ratio 2 raises the cap to 800 units, or 1600 grid pixels here. The fit for a 1200 square
    // stays below that, so it equals the uncapped output fit.
    EXPECT_DOUBLE_EQ(z2.fit, pdf.fit);
}

TEST(TextLayoutDraw, NegativeKerningOfRightAlignedTextEndsAtTheRightEdge)
{
    const QString text = "HH\nH";
    for (const double kerning : {0.0, -15.0}) {
        const KROTextStyle style = sans(2, kerning);
        // The page is made exactly as large as the measured text and the same size of 60 is used
        // for drawing, so the page's right edge is the edge the lines align to.
        const gfx::Size size = KROTextLayout::measure(text, style, 60);
        auto ctx = whitePage(int(size.width), int(size.height));
        ASSERT_TRUE(drawAtGrid(*ctx, text, style, size.width, size.height, 60).drawn);
        const Ink ink = inkOf(ctx->image());
        EXPECT_LE(ink.right, int(size.width) - 1) << kerning;
        // Leaves at most nine blank pixels beside the letter. That is less than the kerning of 15,
        // so a line pushed inwards by one whole kerning amount fails.
        EXPECT_GE(ink.right, int(size.width) - 10) << kerning;
        // The one-letter last line ends where the first does.
        const int lastRowTop = ink.bottom - 30;
        // Only the right bound is gathered, from the 31 lowest inked rows, which at size 60 lie
        // within the single letter of the last line.
        Ink lastLine;
        for (int y = lastRowTop; y <= ink.bottom; ++y)
            for (int x = 0; x < ctx->width(); ++x)
                if ((ctx->image().pixel(x, y) & 0xff) < 128)
                    lastLine.right = std::max(lastLine.right, x);
        EXPECT_NEAR(lastLine.right, ink.right, 2) << kerning;
    }
}

TEST(TextLayoutDraw, VerticalColumnsRunRightToLeftWithUnderlineOnTheRight)
{
    KROTextStyle style = gothic(true);
    style.underLine = true;
    const QString text = QString::fromUtf8("縦書き\nあ");
    const gfx::Size size = KROTextLayout::measure(text, style, 60);
    // The measured size must already be a column, since the checks below rely on its lower part
    // and its right half.
    ASSERT_GT(size.height, size.width);
    const int w = int(size.width), h = int(size.height);
    auto ctx = whitePage(w, h);
    ASSERT_TRUE(drawAtGrid(*ctx, text, style, w, h, 60).drawn);
    const gfx::Image& img = ctx->image();
    // The lower part of the picture holds only the first (three-glyph) column: it lies right.
    Ink low;
    // The second column holds one glyph and ends about a third of the way down, so the lowest
    // quarter shows the first column alone.
    for (int y = h * 3 / 4; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((img.pixel(x, y) & 0xff) < 128) {
                low.left = std::min(low.left, x);
                low.right = std::max(low.right, x);
            }
    ASSERT_TRUE(low.right >= 0);
    EXPECT_GT(low.left, w / 2 - 5) << "the first line is the rightmost column";
    // The underline is a long straight vertical run on the right of the column.
    int longestRunX = -1, longestRun = 0;
    for (int x = 0; x < w; ++x) {
        int run = 0, best = 0;
        for (int y = 0; y < h; ++y) {
            // Any light pixel resets the run, so best ends as the longest unbroken dark stretch at
            // this x.
            run = (img.pixel(x, y) & 0xff) < 128 ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best > longestRun) {
            longestRun = best;
            longestRunX = x;
        }
    }
    // Three glyphs of 60 make a column of about 180. A stroke inside one glyph stays near 60 at
    // most, so only the underline can pass 150.
    EXPECT_GT(longestRun, 150) << "an underline along the three-glyph column";
    // The ink bounds of the column include the underline itself, so the three pixels allow for its
    // thickness.
    EXPECT_GE(longestRunX, low.right - 3) << "on the right-hand side of the column";
}

TEST(TextLayoutDraw, ColourComesFromTheRecordInTheGivenSpace)
{
    ColorRGB red(255, 0, 0);
    auto ctx = whitePage(200, 100);
    // The record asks for red and the last argument for black, so red pixels can only come from
    // the record.
    KROTextLayout::drawText(*ctx, {0, 0, 200, 100}, {200, 100}, 0, -1, "HH", sans(), &red,
                            gfx::ColorSpace::sRGB(), kBlack);
    bool sawRed = false;
    for (int y = 0; y < 100 && !sawRed; ++y)
        for (int x = 0; x < 200 && !sawRed; ++x) {
            const uint32_t p = ctx->image().pixel(x, y);
            // White also has a high red value, so the low green is what tells the text apart. One
            // such pixel is enough, as glyph edges blend with the white page.
            sawRed = ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 40;
        }
    EXPECT_TRUE(sawRed);
}

namespace lumora {
// Declared in lumora and not in the unnamed namespace, so that it links to the library's function.
// The test below uses it as the yardstick for remembered answers.
double searchFitPointSize(gfx::Size target, double currentPoint, const QString& text, const KROTextStyle& style);
}

// The fitted size is remembered between redraws: every input that changes the answer must
// change what is remembered, asked in an order where a stale answer would be returned.
TEST(TextLayoutFit, RememberedFitsFollowEveryInput)
{
    const gfx::Size target{900, 300};
    struct Case {
        const char* name;
        gfx::Size target;
        QString text;
        KROTextStyle style;
    };
    KROTextStyle bold = sans();
    bold.bold = true;
    KROTextStyle serif = sans();
    serif.fontFamily = "DejaVu Serif";
    // Each of the first six differs from the base in one input only, and the last two differ from
    // each other only in writing direction. If one input were left out of what is remembered, two
    // of these cases would share an answer.
    const Case cases[] = {
        {"base", target, "Summer 2026", sans()},
        {"other text", target, "Summer holidays 2026", sans()},
        {"other target", {600, 300}, "Summer 2026", sans()},
        {"kerning", target, "Summer 2026", sans(0, 8)},
        {"bold", target, "Summer 2026", bold},
        {"other font", target, "Summer 2026", serif},
        {"vertical", target, QString::fromUtf8("夏の思い出"), gothic(true)},
        {"horizontal", target, QString::fromUtf8("夏の思い出"), gothic(false)},
    };
    // The second pass asks for every case again after all the others have been asked, so answers
    // kept from the first pass are tested too.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            // Puts the case's name into the failure message, as both passes report the same source
            // line.
            SCOPED_TRACE(c.name);
            EXPECT_DOUBLE_EQ(KROTextLayout::getFitPointSizeFor(c.target, 0, c.text, c.style),
                             searchFitPointSize(c.target, 0, c.text, c.style));
        }
}
