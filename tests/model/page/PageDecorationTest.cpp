// Sloppy borders, stencils, template marks and effects on the selection with undo, and the board
// tiled over the page.
#include "model/PageTestSupport.h"

#include "effects/ImageEffect.h"
#include "foundation/utils/KROUtils.h"
#include "platform/gfx/Image.h"
#include "support/TestShots.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// The decoration calls take a list of objects and, beside it, lists of paths, colours or flags
// matched by position. The tests end the user action after a group of calls and then undo once, so
// everything done in between has to come back together.
class PageDecoration : public PageTest {
protected:
    // One colour for each object in the call. They are all the same, since the tests look at which
    // boxes are dressed and not at the colour.
    static KROPageObject::DecorationColors colors(size_t count)
    {
        KROPageObject::DecorationColors list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(ColorRGB::colorRGBWithRed(0, 128, 255));
        return list;
    }
    const QString base = KROUtils::sloppyBorderBaseImagePath();
};

} // namespace

TEST_F(PageDecoration, ASloppyBorderDressesOnlyFilledBoxesAndUndoBringsBackTheFormerDecoration)
{
    const QString photo = picture("photo.png");
    auto empty = box({10000, 10000, 30000, 20000}, false);
    auto filled = box({10000, 50000, 30000, 20000}, false, photo);
    // The stencil carries two paths, and the tone effect is switched on as well, so the undo below
    // has to bring back more than the mere presence of a stencil.
    filled->setStencilOriginalPath("/materials/heart.png", "/downloads/heart.png");
    filled->imageEffect()->isEnableTone = 1;
    page->addObjectNotUpdate(empty);
    page->addObjectNotUpdate(filled);
    const PageState before = snapshot(*page);

    // The empty box is passed over but keeps its entry in the path and colour lists, so that the
    // filled box still finds its own at index 1. The border takes the place of the stencil.
    page->setSloppyBorder({empty.get(), filled.get()}, {"/materials/frame.png", "/materials/frame.png"}, colors(2));
    EXPECT_FALSE(empty->isAppliedSloppyBorder());
    EXPECT_TRUE(filled->isAppliedSloppyBorder());
    EXPECT_FALSE(filled->isAppliedStencil());
    // Belongs to the same user action as the border, so the single undo below has to take back
    // both.
    page->changeSloppyTemplateImageFlag({empty.get(), filled.get()}, {false, false});
    endUserAction();

    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(filled->isAppliedSloppyBorder());
    EXPECT_EQ(filled->stencilImagePath(), "/materials/heart.png");
    // The source path comes back too.
    EXPECT_EQ(filled->stencilImageOriginalPath(), "/downloads/heart.png");
    EXPECT_EQ(filled->imageEffect()->isEnableTone, 1);
    EXPECT_EQ(snapshot(*page), before);
    ASSERT_TRUE(undo().redo());
    EXPECT_TRUE(filled->isAppliedSloppyBorder());
}

// A border may change the frame of a box that stands alone, but a member of a group has to keep
// its frame. Taking the border off gives the free box its former frame again.
TEST_F(PageDecoration, AGroupedBoxKeepsItsSizeAndAFreeBoxMayGrow)
{
    const QString photo = picture("photo.png");
    auto alone = box({10000, 10000, 30000, 20000}, false, photo);
    auto member = box({10000, 50000, 30000, 20000}, false, photo);
    auto partner = shape({50000, 50000, 10000, 10000});
    page->addObjectNotUpdate(alone);
    page->addObjectNotUpdate(member);
    page->addObjectNotUpdate(partner);
    page->addGroupWithGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{member.get(), partner.get()}));
    // Both frames are noted after grouping and before the border, so a difference found later
    // comes from the border.
    const gfx::Rect aloneFrame = alone->getRect();
    const gfx::Rect memberFrame = member->getRect();

    page->setSloppyBorder({alone.get(), member.get()}, {"/m/frame.png", "/m/frame.png"}, colors(2));
    EXPECT_EQ(member->getRect(), memberFrame);
    // The expected frame is worked out from the frame before the border, not from the present one,
    // which has already changed.
    EXPECT_EQ(alone->getRect(), alone->sloppyRect(aloneFrame));
    page->cancelSloppyBorder({alone.get(), member.get()});
    EXPECT_EQ(member->getRect(), memberFrame);
    EXPECT_EQ(alone->getRect(), aloneFrame);
}

TEST_F(PageDecoration, LockedBoxesAreSkippedButEffectsAndMarksReachThem)
{
    const QString photo = picture("photo.png");
    auto locked = box({10000, 10000, 30000, 20000}, false, photo);
    locked->setLocked(true);
    page->addObjectNotUpdate(locked);
    page->setStencil({locked.get()}, {"/m/heart.png"});
    EXPECT_FALSE(locked->isAppliedStencil());
    // Closes the action here, so that the skipped stencil is judged alone and the calls below
    // start a step of their own.
    endUserAction();
    EXPECT_FALSE(undo().canUndo());

    page->changeStencilTemplateImageFlag({locked.get()}, {true});
    EXPECT_TRUE(locked->isStencilTemplateImage());
    ImageEffect effect;
    effect.isEnableOverlay = 1;
    page->setImageEffectWithEffect(locked.get(), effect);
    EXPECT_EQ(locked->imageEffect()->isEnableOverlay, 1);
    endUserAction();
    // The mark and the effect were set within one user action, so one undo clears both.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(locked->imageEffect()->isEnableOverlay, 0);
    EXPECT_FALSE(locked->isStencilTemplateImage());
}

// The preset names only the overlay and is applied as the overlay kind. The tone switched on
// beforehand belongs to another kind and must survive, although the preset says nothing about it.
TEST_F(PageDecoration, AnEffectPresetChangesOnlyItsKind)
{
    auto first = shape({10000, 10000, 10000, 10000});
    first->imageEffect()->isEnableTone = 1;
    page->addObjectNotUpdate(first);
    page->setImageEffectWithEffectDictWithType({first.get()}, {{"_isEnableOverlay", true}}, ImageEffect::Overlay);
    EXPECT_EQ(first->imageEffect()->isEnableOverlay, 1);
    EXPECT_EQ(first->imageEffect()->isEnableTone, 1);
    endUserAction();
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(first->imageEffect()->isEnableOverlay, 0);
}

TEST_F(PageDecoration, APictureResetIsUndone)
{
    const QString photo = picture("photo.png");
    auto filled = box({10000, 10000, 30000, 20000}, false, photo);
    page->addObjectNotUpdate(filled);
    // Taken while the picture still sits where it was first placed. The reset puts back this
    // state, and the undo has to return to the moved picture, not to this one.
    const QVariantMap fitted = filled->getInsideInformation();
    filled->setImageOffsetInBox({3000, 2000});
    const PageState moved = snapshot(*page);
    page->imageResetOfBoxObject({filled.get()}, {fitted});
    EXPECT_EQ(filled->imageOffsetInBox(), (gfx::Point{0, 0}));
    endUserAction();
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), moved);
}

TEST_F(PageDecoration, TheBoardIsTiledFromTheBottomLeftCornerAndScaled)
{
    page = std::make_unique<KROPageObject>(0, pageDescription(1000, 700, 254), nullptr, false);
    const QString tile = picture("board.png", 300, 200); // red top-left quarter on blue
    page->setBoard(tile);
    ASSERT_FALSE(page->getBoardPath().isEmpty());

    // The pixels are counted from the top. Whole rows of tiles start at y 500, 300 and 100, and
    // the top row would start at -100, so only the lower half of its tiles shows. Columns start at
    // 0, 300, 600 and 900.
    const std::unique_ptr<gfx::Image> tiled = page->newDrawBoadImage(1);
    ASSERT_TRUE(tiled);
    ASSERT_EQ(tiled->width(), 1000);
    ASSERT_EQ(tiled->height(), 700);
    tiled->toQImage().save(shotPath("board-tiled.png"));
    const auto isRed = [&](int x, int y) { return (tiled->pixel(x, y) & 0xffffff) == 0xff0000; };
    const auto isBlue = [&](int x, int y) { return (tiled->pixel(x, y) & 0xffffff) == 0x0000ff; };
    // 4 columns (the last cut to 100) and 4 rows: whole tiles from the bottom, the top row cut to 100.
    struct Probe {
        int x, y;
        bool red;
    };
    // Red fills tile pixels 0 to 149 across and 0 to 99 down. (999, 199) lies in the tile starting
    // at (900, 100), at its pixel (99, 99), and is red. (0, 0) is pixel (0, 100) of a cut tile and
    // is blue.
    const Probe probes[] = {
        {0, 500, true},   {149, 599, true},  {150, 500, false}, {0, 600, false}, {0, 699, false},
        {300, 500, true}, {600, 300, true},  {900, 100, true},  {999, 199, true}, {899, 100, false},
        {0, 99, false},   {0, 0, false},     {0, 100, true},    {0, 499, false}, {450, 300, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << "(" << p.x << ", " << p.y << ")");
        EXPECT_TRUE(p.red ? isRed(p.x, p.y) : isBlue(p.x, p.y));
    }

    const std::shared_ptr<const gfx::Image> shown = page->getDrawBoardImage();
    ASSERT_TRUE(shown);
    // The board for the screen has a quarter of the page's pixels on each side: 1000 becomes 250
    // and 700 becomes 175.
    EXPECT_EQ(shown->width(), 250);
    EXPECT_EQ(shown->height(), 175);
}

// The screen's quarter-size board is the page-sized tiling scaled down, pixel for pixel, whether
// it is made from the tile scaled first (sides that four divides) or from the whole tiling.
TEST_F(PageDecoration, TheScreensBoardIsTheScaledDownTilingWhicheverWayItIsMade)
{
    // Four divides every side in the first two cases. The third has a page width it does not
    // divide, 1002, and the fourth a tile width, 66.
    const struct {
        int pageW, pageH, tileW, tileH;
    } cases[] = {{1000, 700, 64, 48}, {1000, 700, 96, 40}, {1002, 700, 64, 48}, {1000, 700, 66, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pageW << "x" << c.pageH << " tile " << c.tileW << "x" << c.tileH);
        // Noise, so that a block averaged across a tile's edge or shifted by a row shows.
        QImage noise(c.tileW, c.tileH, QImage::Format_RGB32);
        // The same start value in each case gives the same noise in every run, so a difference can
        // be repeated. The multiplication wraps around in 32 bits, and the three colours are taken
        // from the upper bytes.
        uint32_t state = 12345;
        for (int y = 0; y < c.tileH; ++y)
            for (int x = 0; x < c.tileW; ++x) {
                state = state * 1664525u + 1013904223u;
                noise.setPixel(x, y, qRgb(int(state >> 24), int(state >> 16) & 0xff, int(state >> 8) & 0xff));
            }
        // The name carries the tile's size. The two cases with 64 x 48 tiles share a file and
        // write the same noise into it.
        const QString tile = dir.file(QStringLiteral("noise-%1x%2.png").arg(c.tileW).arg(c.tileH));
        ASSERT_TRUE(noise.save(tile, "PNG"));
        page = std::make_unique<KROPageObject>(0, pageDescription(c.pageW, c.pageH, 254), nullptr, false);
        page->setBoard(tile);
        const std::shared_ptr<const gfx::Image> shown = page->getDrawBoardImage();
        const std::unique_ptr<gfx::Image> whole = page->newDrawBoadImage(1);
        ASSERT_TRUE(shown && whole);
        const std::unique_ptr<gfx::Image> scaled = KROUtils::newResizeCGImage(*whole, c.pageW * 0.25, c.pageH * 0.25);
        ASSERT_TRUE(scaled);
        // The sizes have to agree before the pixels are compared, since the loop takes its bounds
        // from one image and reads both. For the 1002 pixel page a quarter is 250.5, so both ways
        // must also settle on the same whole width.
        ASSERT_EQ(shown->width(), scaled->width());
        ASSERT_EQ(shown->height(), scaled->height());
        // Counts the differing pixels and checks the sum once, as a check for each pixel could
        // report tens of thousands of failures.
        int differing = 0;
        for (int y = 0; y < shown->height(); ++y)
            for (int x = 0; x < shown->width(); ++x)
                differing += shown->pixel(x, y) != scaled->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(PageDecoration, SettingTheSameBoardDoesNothingAndRemovingNoneStillRecords)
{
    const QString tile = picture("board.png", 30, 20);
    // The page has no board yet, and taking it away is still recorded as a step.
    page->setBoard(std::nullopt);
    endUserAction();
    EXPECT_TRUE(undo().canUndo());
    undo().removeAllActions();

    page->setBoard(tile);
    endUserAction();
    undo().removeAllActions();
    // The same path again changes nothing and, unlike the removal above, leaves no step.
    page->setBoard(tile);
    endUserAction();
    EXPECT_FALSE(undo().canUndo());

    page->setBoard(std::nullopt);
    EXPECT_TRUE(page->getBoardPath().isEmpty());
    EXPECT_FALSE(page->getDrawBoardImage());
    endUserAction();
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(page->getBoardPath(), tile);

    // An unreadable picture leaves the page without a board; the first form registers nothing.
    page->setBoardFirst(dir.write("broken.png", "not a picture"));
    EXPECT_TRUE(page->getBoardPath().isEmpty());
    endUserAction();
    // The redo left by the undo above is still there, which it would not be had a new step been
    // registered.
    EXPECT_TRUE(undo().canRedo());
}
