/*
 * Checks that a text object keeps its rectangle, its three font sizes and its style in step while
 * it is edited, dragged, drawn, copied and archived. makeText builds an object already fitted to
 * its text at 14 points, and drawOnScreen paints one into a white bitmap and returns the number of
 * dark pixels. drawSelect sets the output mode for the drawings that follow it, so a mode stays in
 * force until the next call. A handle drag runs as start, resize, then end or cancel, and the
 * fitted font size is taken over at the end, not during the drag.
 */
#include "objects/KROTextObject.h"

#include "foundation/color/ColorRGB.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "support/FakeAppServices.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeAppServices;

namespace {

// The layout size that belongs to 14 points. The proportion checks scale from it, so 28 points
// expects 120 * 28 / 14 = 240.
constexpr double kLayout = 120; // grid pixels

// A text object as the page makes one: sizes set, placed at (x, y) micrometres, then the text.
std::unique_ptr<KROTextObject> makeText(const QString& text, double x = 20000, double y = 30000,
                                        const QString& font = "DejaVu Sans")
{
    auto o = std::make_unique<KROTextObject>();
    o->setFontPointSizeFor1stEdit(14, 14, kLayout);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return an object. With the font absent the failure is recorded and the test goes on.
    EXPECT_TRUE(o->changeTextFont(font));
    // Just the origin matters here. The 1 by 1 size gives way to the measured size of the text.
    o->setRect({x, y, 1, 1});
    o->setText(text);
    return o;
}

// Dark pixels (grey < 128) of a drawing.
int darkPixels(gfx::Context& ctx)
{
    // One byte per pixel after this conversion, so a scan line can be indexed directly by x.
    const QImage img = ctx.image().toQImage().convertToFormat(QImage::Format_Grayscale8);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.constScanLine(y)[x] < 128;
    return n;
}

// The fill comes before the flip, so its rectangle is in plain bitmap coordinates. Without the
// white ground the dark pixel count would depend on what a new bitmap holds.
std::unique_ptr<gfx::Context> whiteBitmap(int w, int h)
{
    auto ctx = gfx::Context::createBitmap(w, h);
    ctx->setFillColor(1, 1, 1, 1);
    ctx->fillRect(0, 0, w, h);
    ctx->concatYFlip();
    return ctx;
}

// The object's rectangle at 1 view unit per 100 micrometres, drawn into a white bitmap.
int drawOnScreen(KROTextObject& o, double displayRatio = 1, double scaleRatio = 1)
{
    const gfx::Rect r = o.getRect();
    const gfx::Rect view{r.minX() / 100, r.minY() / 100, r.width() / 100, r.height() / 100};
    // The bitmap must reach from zero to the far corner, not just cover the text. An object at
    // (20000, 30000) starts at (200, 300) in the view, and 10 pixels are added beyond its right
    // and lower edges.
    auto ctx = whiteBitmap(int(view.maxX()) + 10, int(view.maxY()) + 10);
    o.drawObject(*ctx, view, view, displayRatio, scaleRatio, 300, false);
    return darkPixels(*ctx);
}

} // namespace

TEST(TextObject, NewObjectDefaultsAndAttributeKeys)
{
    KROTextObject o;
    EXPECT_EQ(o.objectType(), kObjectTypeText);
    EXPECT_FALSE(o.canReverse());
    EXPECT_TRUE(o.isFirstEditing());
    // -1 stands for a layout size that has not been set yet.
    EXPECT_EQ(o.fontPointSizeFor800DPI(), -1.0);
    const QVariantMap a = o.attributes();
    EXPECT_EQ(a.size(), 12);
    EXPECT_EQ(a.value("AppMenuFontSize").toDouble(), 14.0);
    EXPECT_EQ(a.value("AppMenuTextAlign").toInt(), 0);
    EXPECT_TRUE(a.value("AppMenuIsUsedBold").toBool());
    EXPECT_TRUE(a.value("AppMenuIsUsedItalic").toBool());
    const QVariantMap color = a.value("AppMenuColorRGB").toMap();
    // One sum replaces three checks: colour parts are not negative, so a total of 0 means black.
    EXPECT_EQ(color.value("red").toInt() + color.value("green").toInt() + color.value("blue").toInt(), 0);
    EXPECT_EQ(o.attribute("AppMenuTextAlign").typeId(), QMetaType::Float);
    EXPECT_FALSE(o.attribute("AppMenuLineWidth").isValid());
    // The full map has this key, as checked above, but the lookup of a single key gives no valid
    // answer for it.
    EXPECT_FALSE(o.attribute("AppMenuIsUsedBold").isValid());
    // A text keeps no effect record: every answer is a fresh default one.
    ASSERT_NE(o.imageEffect(), nullptr);
}

// Font sizes are held between 6 and 400 points and kerning between -20 and 20. A value outside is
// moved to the nearer limit and not refused, so 4 becomes 6 and -35 becomes -20.
TEST(TextObject, AttributeClampsAndSizeProportions)
{
    struct Case {
        const char* key;
        double value;
        double expectPoint, expectKerning;
    } cases[] = {
        {"AppMenuFontSize", 4, 6, 0},
        {"AppMenuFontSize", 1000, 400, 0},
        {"AppMenuFontSize", 28, 28, 0},
        {"AppMenuUnderKerning", -35, 14, -20},
        {"AppMenuUnderKerning", 35, 14, 20},
    };
    for (const Case& c : cases) {
        // Both ways in, the whole map and the single key, have to clamp alike. Each pass takes a
        // new object, so scaling starts from 14 points again.
        for (int viaSingleKey = 0; viaSingleKey < 2; ++viaSingleKey) {
            auto o = makeText("Abc");
            if (viaSingleKey)
                o->setAttribute(double(c.value), c.key);
            else
                o->setAttributes({{c.key, c.value}});
            EXPECT_DOUBLE_EQ(o->fontPointSize(), c.expectPoint) << c.key << " " << c.value;
            EXPECT_DOUBLE_EQ(o->kerning(), c.expectKerning) << c.key << " " << c.value;
            // The three sizes stay in proportion.
            EXPECT_DOUBLE_EQ(o->fontPointSizeFor800DPI(), kLayout * c.expectPoint / 14);
            // The edit size starts at 14 as well, so it ends equal to the point size. For the
            // input 1000 both become 400, and the layout size becomes 120 * 400 / 14, about
            // 3428.6. The kerning cases leave all three sizes as they were.
            EXPECT_DOUBLE_EQ(o->fontPointSizeForEdit(), 14 * c.expectPoint / 14);
        }
    }
}

TEST(TextObject, FontChoiceAndFailedFontLeavesTheRestOfTheAttributes)
{
    auto o = makeText("Abc");
    EXPECT_TRUE(o->changeTextFont("DejaVu Sans Bold"));
    EXPECT_TRUE(o->isBold()) << "a bold face makes the text bold by itself";
    EXPECT_FALSE(o->isItalic());

    // An unknown or empty name is answered with false and changes neither the family nor the bold
    // style taken from the face before.
    EXPECT_FALSE(o->changeTextFont("No Such Font 123"));
    EXPECT_FALSE(o->changeTextFont(""));
    EXPECT_EQ(o->fontFamily(), "DejaVu Sans Bold");
    EXPECT_TRUE(o->isBold());

    // A refused family does not end the call: the underline in the same map is still applied.
    o->setAttributes({{"AppMenuFontFamily", "No Such Font 123"}, {"AppMenuUnderLineText", true}});
    EXPECT_EQ(o->fontFamily(), "DejaVu Sans Bold");
    EXPECT_TRUE(o->isUnderLine());

    // A family without bold-italic: the newly switched style wins.
    auto ipa = makeText("Abc", 0, 0, "IPAGothic");
    ipa->changeTextItalic(true);
    ipa->changeTextBold(true);
    EXPECT_FALSE(ipa->isBold() && ipa->isItalic());
    // The listing is one line divided by tabs: the text, the family, the size with one decimal and
    // three flags. The last flag is the one that setIsAutoEliminate turns on.
    EXPECT_EQ(ipa->textObjectListTest(), QString("Abc\tIPAGothic\t14.0\tfalse\tfalse\tfalse"));
}

TEST(TextObject, StyleChangesRefitAroundTheAnchor)
{
    auto right = makeText("Grow", 50000, 30000);
    right->changeTextAlignment(2);
    // Read after the alignment is set, because the alignment decides which edge stays in place.
    const gfx::Rect before = right->getRect();
    right->changeTextFontPoint(28);
    EXPECT_NEAR(right->getRect().maxX(), before.maxX(), 1e-6) << "right-aligned text keeps its right edge";
    // Twice the point size should give about twice the width. The factor 1.8 leaves room for
    // measuring that does not scale exactly.
    EXPECT_GT(right->getRect().width(), before.width() * 1.8);

    auto centred = makeText("Grow", 50000, 30000);
    centred->changeTextAlignment(1);
    const double mid = centred->getRect().midX();
    centred->changeTextFontPoint(28);
    EXPECT_NEAR(centred->getRect().midX(), mid, 1e-6);

    auto h = makeText(QString::fromUtf8("写真"), 100000, 30000, "IPAGothic");
    const gfx::Rect start = h->getRect();
    // Vertical columns run from right to left, so the new right edge lands on x = 100000, where
    // the left edge stood. Turning back restores the first corner, so switching to and fro does
    // not make the text wander.
    h->changeTextDirection(true);
    EXPECT_NEAR(h->getRect().maxX(), 100000, 1e-6);
    h->changeTextDirection(false);
    EXPECT_NEAR(h->getRect().minX(), start.minX(), 1e-6);
    EXPECT_NEAR(h->getRect().minY(), start.minY(), 1e-6);

    // setRect takes the size of the text back; an empty text shrinks to nothing at the anchor.
    h->setRect({10000, 10000, 90000, 90000});
    EXPECT_EQ(h->getRect().size, start.size);
    h->setText("");
    EXPECT_EQ(h->getRect().size, (gfx::Size{0, 0}));
}

TEST(TextObject, ArchiveRoundTripKeepsTextStyleAndSizes)
{
    auto o = makeText("Line one\nLine two", 20000, 30000);
    o->changeTextItalic(true);
    o->changeTextUnderline(true);
    o->changeTextKerning(3.5);
    o->changeTextAlignment(1);
    const ColorRGB red(200, 10, 20);
    o->changeTextColor(red);
    o->setRotateDegree(30);
    KeyedArchiver coder;
    o->encodeWithCoder(coder);
    const KeyedUnarchiver reader(coder.encodedData());
    auto back = KROTextObject::initWithCoder(reader);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), o->text());
    EXPECT_EQ(back->fontFamily(), "DejaVu Sans");
    // The expected value passes through float because sizes come back in single precision. The
    // kerning of 3.5 is exact in binary and can be compared directly.
    EXPECT_EQ(back->fontPointSize(), double(float(o->fontPointSize())));
    EXPECT_EQ(back->fontPointSizeFor800DPI(), double(float(o->fontPointSizeFor800DPI())));
    EXPECT_TRUE(back->isItalic());
    EXPECT_FALSE(back->isBold());
    EXPECT_TRUE(back->isUnderLine());
    EXPECT_EQ(back->kerning(), 3.5);
    EXPECT_EQ(back->align(), 1);
    EXPECT_TRUE(back->textColorRGB().isEqualToColorRGB(red));
    // A new object starts in its first editing, a restored one does not.
    EXPECT_FALSE(back->isFirstEditing());
    // Positions are compared to within one micrometre, as the restored rectangle need not match to
    // the last bit.
    EXPECT_NEAR(back->getRect().width(), o->getRect().width(), 1);
    EXPECT_NEAR(back->getRect().midX(), o->getRect().midX(), 1);

    // A damaged archive still gives a usable object.
    const KeyedUnarchiver garbage(QByteArray("not an archive"));
    auto empty = KROTextObject::initWithCoder(garbage);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->text().isEmpty());
}

TEST(TextObject, CopyRefitsOnlyWhenTheOriginalWasDrawn)
{
    auto o = makeText("Copy me");
    // A rectangle the text does not have (as while a handle drag runs).
    o->startHandringTracekrWith(8);
    // The drag is left open on purpose: ending it would fit the font size to the rectangle, and
    // the stretched rectangle is what the copies are compared with.
    o->resizeObject({4000, 4000}, 8, 0, true, {0, 0});
    const gfx::Rect dragged = o->getRect();
    // No drawing has happened yet, so the copy takes the dragged rectangle as it stands.
    auto never = o->copy();
    EXPECT_EQ(never->getRect(), dragged);
    auto* c = static_cast<KROTextObject*>(never.get());
    EXPECT_EQ(c->text(), "Copy me");
    EXPECT_EQ(c->fontFamily(), o->fontFamily());

    // Drawing in the editing view records a display ratio, 1 here. A ratio other than 0 marks the
    // object as drawn, and its copy is then fitted to the text again.
    drawOnScreen(*o);
    ASSERT_NE(o->dispRatio(), 0);
    auto drawn = o->copy();
    EXPECT_NE(drawn->getRect().size, dragged.size) << "re-fitted to the text";
}

TEST(TextObject, OutputDrawingWritesNothingBack)
{
    auto o = makeText("Scale");
    o->startHandringTracekrWith(8);
    o->resizeObject({8000, 8000}, 8, 0, true, {0, 0}); // larger: the fitted size grows

    // Taken after the drag and before any drawing, so a drawing that stored its own scaled sizes
    // would show up as a difference.
    const double layout = o->fontPointSizeFor800DPI(), edit = o->fontPointSizeForEdit(),
                 point = o->fontPointSize();
    struct Mode {
        bool thumb, preview, small, exportDraw;
    } modes[] = {{true, false, false, false}, {false, true, false, false}, {false, false, true, false},
                 {false, false, false, true}};
    // One flag at a time, each drawn at a display ratio of 2. That ratio must not be recorded
    // either, so dispRatio stays 0 through the four output modes.
    for (const Mode& m : modes) {
        o->drawSelect(m.thumb, m.preview, m.small, m.exportDraw, false);
        EXPECT_GT(drawOnScreen(*o, 2, 1), 0);
        EXPECT_EQ(o->fontPointSizeFor800DPI(), layout);
        EXPECT_EQ(o->fontPointSizeForEdit(), edit);
        EXPECT_EQ(o->fontPointSize(), point);
        EXPECT_EQ(o->dispRatio(), 0);
    }
    auto pdf = whiteBitmap(2000, 2000);
    o->drawObjectForPDF(*pdf, {0, 0, 1000, 1000});
    EXPECT_EQ(o->fontPointSizeFor800DPI(), layout);

    // Nor does the editing view's drawing, at any zoom; the end of the resize takes the size
    // that fits the new rectangle.
    o->drawSelect(false, false, false, false, false);
    for (double zoom : {2.0, 5.0}) {
        drawOnScreen(*o, zoom, zoom);
        EXPECT_EQ(o->fontPointSizeFor800DPI(), layout);
        EXPECT_EQ(o->fontPointSizeForEdit(), edit);
        EXPECT_EQ(o->fontPointSize(), point);
    }
    // The editing view does record its ratio, and the last drawing counts: 5, not 2.
    EXPECT_EQ(o->dispRatio(), 5);
    // Read before the drag ends, since ending it makes this value the new layout size.
    const double fitted = o->fittedLayoutSize();
    EXPECT_GT(fitted, layout);
    o->endHandringTracker();
    EXPECT_EQ(o->fontPointSizeFor800DPI(), fitted);
    // The other two sizes grow by the same factor. If the layout size went from 120 to 180, 14
    // points would become 21.
    EXPECT_DOUBLE_EQ(o->fontPointSize(), point * fitted / layout);
    EXPECT_DOUBLE_EQ(o->fontPointSizeForEdit(), edit * fitted / layout);
}

TEST(TextObject, AutoEliminatedTextIsLeftOutOfPreviewUnlessTestMode)
{
    auto o = makeText("Sample");
    o->setIsAutoEliminate(true);
    EXPECT_TRUE(o->textObjectListTest().endsWith("\ttrue"));
    EXPECT_GT(drawOnScreen(*o), 0) << "on screen it is drawn";
    o->drawSelect(false, true, false, false, false);
    EXPECT_EQ(drawOnScreen(*o), 0);
    o->drawSelect(false, false, false, true, false);
    EXPECT_EQ(drawOnScreen(*o), 0);
    // The export mode set above is still in force, so test mode alone brings the text back.
    FakeAppServices::shared().testMode = true;
    EXPECT_GT(drawOnScreen(*o), 0);
    // The services are shared between tests, so a test mode left on would reach later ones. EXPECT
    // carries on after a failure, so this reset is still reached.
    FakeAppServices::shared().reset();
}

TEST(TextObject, PdfDrawingIsBlackOnThe800DpiGrid)
{
    auto o = makeText("Ink", 20000, 30000);
    o->changeTextColor(ColorRGB(255, 255, 0)); // yellow on screen, black in the mask
    // The grid has 800 pixels to the inch, so 25,400 micrometres become 800 pixels. Rounding up
    // keeps the last partly covered row and column inside the bitmap.
    const gfx::Size grid = KROTextLayout::microMToGridSize(o->getRect().size);
    const int w = int(std::ceil(grid.width)), h = int(std::ceil(grid.height));
    auto ctx = whiteBitmap(w, h);
    o->drawObjectForPDF(*ctx, {0, 0, grid.width, grid.height});
    const QImage img = ctx->image().toQImage();
    int black = 0, coloured = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            black += c.value() < 40;
            // Smoothed edges of black ink are grey and have no saturation, while pure yellow has
            // 255. Any pixel above 40 would mean that the text colour reached the mask.
            coloured += c.saturation() > 40;
        }
    // At least one pixel in fifty has to be black, which rules out an empty drawing.
    EXPECT_GT(black, w * h / 50);
    EXPECT_EQ(coloured, 0);
    // Black is used for the drawing alone; the stored colour stays yellow.
    EXPECT_TRUE(o->textColorRGB().isEqualToColorRGB(ColorRGB(255, 255, 0)));
}

TEST(TextObject, CornerHandlesOnlyAndResizeModes)
{
    auto o = makeText("Handles");
    const gfx::Rect r = o->getRect();
    const gfx::Rect view{0, 0, r.width() / 100, r.height() / 100};
    o->setSelected(true);
    auto ctx = whiteBitmap(int(view.width()) + 20, int(view.height()) + 20);
    o->drawTracker(*ctx, view, true, false, true);
    // Handles are numbered 1 to 8. The four at the sides get no path, and the corners 1, 3, 6 and
    // 8 do.
    for (long t : {2L, 4L, 5L, 7L})
        EXPECT_TRUE(o->trackerPath(t).isEmpty()) << t;
    for (long t : {1L, 3L, 6L, 8L})
        EXPECT_FALSE(o->trackerPath(t).isEmpty()) << t;

    // Shift keeps proportions, Command makes a square; the top-left corner stays.
    o->startHandringTracekrWith(8);
    // The pointer moves sideways only, yet the height has to follow for the proportions to hold.
    o->resizeObject({1000, 0}, 8, kShiftKeyMask, true, {0, 0});
    EXPECT_NEAR(o->getRect().width() / o->getRect().height(), r.width() / r.height(), 1e-9);
    EXPECT_EQ(o->getRect().origin, r.origin);
    o->resizeObject({1000, 0}, 8, kCommandKeyMask, true, {0, 0});
    EXPECT_DOUBLE_EQ(o->getRect().width(), o->getRect().height());
    EXPECT_EQ(o->getRect().origin, r.origin);
    o->cancelHandringTracker();
}

TEST(TextObject, RectWithChangingFontSizeScalesTheText)
{
    auto o = makeText("Fit me");
    const gfx::Rect r = o->getRect();
    // Twice the width and height should lead from 14 to about 28 points. The object then takes the
    // size of its text and not the exact rectangle asked for, hence the tolerance of a tenth of
    // the old width.
    o->setRectWithChangingFontSize({r.minX(), r.minY(), r.width() * 2, r.height() * 2});
    EXPECT_NEAR(o->fontPointSize(), 28, 1.5);
    EXPECT_NEAR(o->getRect().width(), r.width() * 2, r.width() * 0.1);
}
