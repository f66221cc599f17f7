/*
 * Exercises the preview's logic without opening a window: page navigation, display modes, the
 * countdown that hides the control bars, the image cache and the placing of stamps. The navigator,
 * mode state and countdown are small state machines, so their checks depend on the order of the
 * calls before them. The cache tests work on real files in temporary folders and use the render
 * count to tell a fresh rendering from a file read. The stamp tests are pure geometry with numbers
 * that can be followed by hand.
 */
#include "output/preview/PreviewBarCountdown.h"
#include "output/preview/PreviewImageCache.h"
#include "output/preview/PreviewModeState.h"
#include "output/preview/PreviewPageNavigator.h"
#include "output/preview/PreviewStampLayout.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

// A requested index is kept when it lies in 0 to count - 1, and anything else falls back to 0. Of
// 5 pages, 4 is the last valid index and 5 is already one too far; a book without pages also gives
// 0.
TEST(PreviewPageNavigator, InitialPageRules)
{
    struct Case { int requested, count, expected; };
    const Case cases[] = {{0, 5, 0}, {-1, 5, 0}, {5, 5, 0}, {9, 5, 0}, {1, 5, 1}, {4, 5, 4}, {0, 1, 0}, {3, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PreviewPageNavigator::initialPage(c.requested, c.count), c.expected)
            << c.requested << " of " << c.count;
}

// move() and select() return whether they were carried out, and a refused call leaves current() as
// it was. With 3 pages the indices run from 0 to 2, so Previous fails at 0, Next fails at 2 and
// select(3) is out of range.
TEST(PreviewPageNavigator, ButtonsAtTheEndsAndForOnePage)
{
    PreviewPageNavigator nav(3);
    EXPECT_FALSE(nav.previousEnabled());
    EXPECT_FALSE(nav.firstEnabled());
    EXPECT_TRUE(nav.nextEnabled());
    EXPECT_TRUE(nav.lastEnabled());
    EXPECT_FALSE(nav.move(PreviewPageNavigator::Move::Previous)); // stays put at the start
    EXPECT_TRUE(nav.move(PreviewPageNavigator::Move::Next));
    EXPECT_EQ(nav.current(), 1);
    EXPECT_TRUE(nav.previousEnabled() && nav.nextEnabled() && nav.firstEnabled() && nav.lastEnabled());
    EXPECT_TRUE(nav.move(PreviewPageNavigator::Move::Last));
    EXPECT_EQ(nav.current(), 2);
    EXPECT_FALSE(nav.nextEnabled());
    EXPECT_FALSE(nav.lastEnabled());
    EXPECT_FALSE(nav.move(PreviewPageNavigator::Move::Next));
    EXPECT_TRUE(nav.move(PreviewPageNavigator::Move::First));
    EXPECT_EQ(nav.current(), 0);
    EXPECT_FALSE(nav.select(3)); // outside the book: unchanged
    EXPECT_EQ(nav.current(), 0);

    // An empty book must behave like a single page: no button is enabled, no move succeeds and the
    // index stays 0 rather than becoming -1.
    for (int pages : {1, 0}) {
        PreviewPageNavigator single(pages);
        EXPECT_FALSE(single.nextEnabled() || single.previousEnabled() || single.firstEnabled() || single.lastEnabled());
        for (auto m : {PreviewPageNavigator::Move::Next, PreviewPageNavigator::Move::Previous,
                       PreviewPageNavigator::Move::First, PreviewPageNavigator::Move::Last})
            EXPECT_FALSE(single.move(m));
        EXPECT_EQ(single.current(), 0);
    }
}

// The button of the current mode is disabled, as it would lead nowhere. The warning callback runs
// on each setMode() to RealSize, even when that mode is already set: the calls below take the
// count from 1, past PageList unchanged, to 3.
TEST(PreviewModeState, ButtonsBarsAndTheRealSizeWarningEachTime)
{
    PreviewModeState state;
    int warnings = 0;
    auto warn = [&] { ++warnings; };
    EXPECT_EQ(state.mode(), PreviewModeState::FinishImage);
    EXPECT_FALSE(state.modeButtonEnabled(PreviewModeState::FinishImage));
    EXPECT_TRUE(state.modeButtonEnabled(PreviewModeState::PageList));
    EXPECT_TRUE(state.modeButtonEnabled(PreviewModeState::RealSize));

    state.setMode(PreviewModeState::RealSize, warn);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(state.modeButtonEnabled(PreviewModeState::RealSize));
    EXPECT_TRUE(state.navigationBarVisible(true));
    state.setMode(PreviewModeState::PageList, warn);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(state.navigationBarVisible(true)); // stays hidden in the list even when shown
    EXPECT_TRUE(state.modeBarVisible(true));
    EXPECT_FALSE(state.modeButtonEnabled(PreviewModeState::PageList));
    state.setMode(PreviewModeState::RealSize, warn);
    state.setMode(PreviewModeState::RealSize, warn);
    EXPECT_EQ(warnings, 3);

    // The page list keeps a margin of 30 at the left, at the right and at the maxY side: 1000 - 30
    // = 970 and 800 - 30 = 770. The real-size tab takes the full area.
    const gfx::Rect list = PreviewModeState::tabRect(PreviewModeState::PageList, 1000, 800);
    EXPECT_EQ(list.minX(), 30);
    EXPECT_EQ(list.minY(), 0);
    EXPECT_EQ(list.maxX(), 970);
    EXPECT_EQ(list.maxY(), 770);
    const gfx::Rect whole = PreviewModeState::tabRect(PreviewModeState::RealSize, 1000, 800);
    EXPECT_EQ(whole.width(), 1000);
    EXPECT_EQ(whole.height(), 800);
}

namespace {
// Returns the number of the tick that first hides the bars, counted from 1, and passes over None
// and Show. The limit keeps a countdown that never hides from looping for ever; -1 then makes the
// comparison fail.
int ticksUntilHidden(PreviewBarCountdown& countdown, int limit = 100)
{
    for (int i = 1; i <= limit; ++i)
        if (countdown.tick() == PreviewBarCountdown::Action::Hide)
            return i;
    return -1;
}
} // namespace

TEST(PreviewBarCountdown, HidesAfterTheDelayAndComesBackOnMovement)
{
    PreviewBarCountdown countdown;
    // Three seconds of stillness keep the bars; the tick after them shows them once more and
    // the next one hides them: 3.1 s.
    for (int i = 1; i <= 30; ++i)
        ASSERT_EQ(countdown.tick(), PreviewBarCountdown::Action::None) << i;
    EXPECT_EQ(countdown.tick(), PreviewBarCountdown::Action::Show);
    EXPECT_EQ(countdown.tick(), PreviewBarCountdown::Action::Hide);
    EXPECT_EQ(countdown.alphaValue(), 0);
    EXPECT_EQ(countdown.tick(), PreviewBarCountdown::Action::Hide); // hidden again every tick

    // The movement has to reset the stop time as well as show the bars; otherwise the next tick
    // would hide them again at once. From here the full 30 + 1 + 1 = 32 ticks are needed.
    EXPECT_EQ(countdown.mouseMoved(), PreviewBarCountdown::Action::Show);
    EXPECT_EQ(countdown.alphaValue(), 1);
    EXPECT_EQ(countdown.stopTime(), 0);
    EXPECT_EQ(countdown.mouseMoved(), PreviewBarCountdown::Action::None); // already shown
    EXPECT_EQ(ticksUntilHidden(countdown), 32);

    // Movement within the delay restarts the count.
    PreviewBarCountdown moving;
    // 25 ticks stay below the 30 silent ones, so the bars are still visible and the movement has
    // nothing to show. Without a restart the bars would go after 32 - 25 = 7 more ticks.
    for (int i = 0; i < 25; ++i)
        moving.tick();
    EXPECT_EQ(moving.mouseMoved(), PreviewBarCountdown::Action::None);
    EXPECT_EQ(ticksUntilHidden(moving), 32);
}

TEST(PreviewBarCountdown, PauseStopsTheCountAndHideNowNeedsATick)
{
    PreviewBarCountdown countdown;
    // 100 ticks are far more than the 32 that would hide the bars, and the stop time must still be
    // 0. Once the pause ends, the whole delay runs from its beginning.
    countdown.setPause(true);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(countdown.tick(), PreviewBarCountdown::Action::None);
    EXPECT_EQ(countdown.stopTime(), 0);
    countdown.setPause(false);
    EXPECT_EQ(ticksUntilHidden(countdown), 32);

    PreviewBarCountdown scrolled;
    // hideNow() makes the bars transparent and puts the stop time at the full delay, but no tick
    // has returned Hide yet. That is what separates this movement from the one in the test above,
    // which followed a Hide tick and brought the bars back.
    scrolled.hideNow();
    EXPECT_EQ(scrolled.alphaValue(), 0);
    EXPECT_EQ(scrolled.stopTime(), 3.0);
    // A movement straight after leaves the bars hidden and restarts the count.
    EXPECT_EQ(scrolled.mouseMoved(), PreviewBarCountdown::Action::None);
    EXPECT_EQ(scrolled.alphaValue(), 0);
    scrolled.restart();
    EXPECT_EQ(scrolled.alphaValue(), 1);
}

namespace {
// The fill colour depends on the index, so pages can be told apart, and the red corner pixel shows
// that the content survived the way through a file.
QImage previewTestImage(int index)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(QColor(10 * index, 20, 30));
    image.setPixelColor(0, 0, Qt::red);
    return image;
}
} // namespace

TEST(PreviewImageCache, RendersEachPageOnceAndReadsItBack)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("cache");
    QDir().mkpath(folder);
    QFile stale(folder + "/stale.png");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Closed before the cache opens, so that no open handle keeps the file from being deleted.
    stale.close();
    {
        // The inner block ends the cache's life early, so that the removal of its folder can be
        // checked while the temporary directory around it still exists.
        PreviewImageCache cache(folder, 3, previewTestImage);
        EXPECT_FALSE(QFile::exists(folder + "/stale.png")); // emptied when opened
        const QImage first = cache.previewImage(1);
        EXPECT_EQ(cache.renderCount(), 1);
        ASSERT_FALSE(cache.cachePath(1).isEmpty());
        EXPECT_TRUE(cache.cachePath(1).startsWith(folder));
        const QImage again = cache.previewImage(1);
        EXPECT_EQ(cache.renderCount(), 1); // read from its file
        // Equality of QImage includes the pixel format, and an image read from a file may have
        // another one, so it is converted first.
        EXPECT_EQ(again.convertToFormat(QImage::Format_ARGB32), first);
        EXPECT_EQ(again.pixelColor(0, 0), QColor(Qt::red));
        cache.previewImage(2);
        EXPECT_EQ(cache.renderCount(), 2);
        EXPECT_NE(cache.cachePath(1), cache.cachePath(2));
        // With 3 pages, index 3 is one past the end. Both invalid indices give a null image.
        EXPECT_TRUE(cache.previewImage(3).isNull());
        EXPECT_TRUE(cache.previewImage(-1).isNull());
    }
    EXPECT_FALSE(QDir(folder).exists()); // removed with the cache
}

// A denser screen gets its pages rendered on more pixels, kept apart from the plain ones.
TEST(PreviewImageCache, EachDevicePixelRatioHasImagesOfItsOwn)
{
    QTemporaryDir dir;
    // The renderer sizes the image for the ratio, (8, 6) * 2 = (16, 12), but does not set the
    // ratio on it. The values of devicePixelRatio() checked below therefore come from the cache,
    // which must set them again after reading a file.
    PreviewImageCache cache(dir.filePath("cache"), 2, [](int index, qreal ratio) {
        QImage image((QSizeF(8, 6) * ratio).toSize(), QImage::Format_ARGB32);
        image.fill(QColor(10 * index, 20, 30));
        return image;
    });
    const QImage plain = cache.previewImage(0);
    const QImage dense = cache.previewImage(0, 2);
    EXPECT_EQ(cache.renderCount(), 2);
    EXPECT_EQ(plain.size(), QSize(8, 6));
    EXPECT_EQ(plain.devicePixelRatio(), 1.0);
    EXPECT_EQ(dense.size(), QSize(16, 12));
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);
    EXPECT_NE(cache.cachePath(0), cache.cachePath(0, 2));
    const QImage again = cache.previewImage(0, 2);
    EXPECT_EQ(cache.renderCount(), 2) << "read back from its file";
    EXPECT_EQ(again.size(), QSize(16, 12));
    EXPECT_EQ(again.devicePixelRatio(), 2.0);
}

TEST(PreviewImageCache, UnreadableOrUnwritableFilesAreRenderedAgain)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("cache");
    PreviewImageCache cache(folder, 2, previewTestImage);
    cache.previewImage(0);
    const QString path = cache.cachePath(0);
    QFile damaged(path);
    // Overwrites the cached file in place, so the path still exists but no longer decodes. The
    // cache must notice this and render again, which raises the count from 1 to 2.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a picture");
    damaged.close();
    const QImage image = cache.previewImage(0);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(cache.renderCount(), 2);

    // The folder cannot be made: a plain file stands in its place.
    const QString blocked = dir.filePath("blocked");
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Its parent is a plain file, so the folder cannot be created. Images are still delivered, but
    // each call renders anew and the empty path says that nothing was stored.
    PreviewImageCache noFolder(blocked + "/cache", 1, previewTestImage);
    EXPECT_FALSE(noFolder.previewImage(0).isNull());
    EXPECT_FALSE(noFolder.previewImage(0).isNull());
    EXPECT_EQ(noFolder.renderCount(), 2);
    EXPECT_TRUE(noFolder.cachePath(0).isEmpty());
}

TEST(PreviewImageCache, LivesInTheRunsPrivateFolder)
{
    const QString folder = PreviewImageCache::defaultFolder();
    EXPECT_TRUE(folder.startsWith(StandardFolders::runTemporaryFolder()));
}

TEST(PreviewStampLayout, FittingAndFirstCopies)
{
    // Wider than the bounds: full width, centred vertically.
    gfx::Rect fit = PreviewStampLayout::fitRect(gfx::Rect(0, 0, 400, 100), gfx::Rect(0, 0, 200, 200));
    // The smaller scale wins: 200 / 400 = 0.5 gives 200 by 50, and (200 - 50) / 2 = 75 centres it.
    // In the second case the source's own origin of (10, 10) has no effect on the result.
    EXPECT_EQ(fit.minX(), 0);
    EXPECT_EQ(fit.width(), 200);
    EXPECT_EQ(fit.minY(), 75);
    EXPECT_EQ(fit.height(), 50);
    // Taller: full height, centred horizontally.
    fit = PreviewStampLayout::fitRect(gfx::Rect(10, 10, 100, 400), gfx::Rect(0, 0, 200, 200));
    EXPECT_EQ(fit.minY(), 0);
    EXPECT_EQ(fit.height(), 200);
    EXPECT_EQ(fit.minX(), 75);
    EXPECT_EQ(fit.width(), 50);

    const gfx::Rect finish(100, 50, 1000, 500);
    const gfx::Rect draw(20, 30, 333, 166.5); // r = 0.333
    // The position is taken relative to the finish area, scaled and moved to the drawing area:
    // (200 - 100) * 0.333 + 20 = 53.3. Along the repeat axis position and size are rounded, here
    // to 53 and 10, so repeats that step by the size stay on whole coordinates. The other axis
    // keeps its fractions, and with "Y" the roles change.
    gfx::Rect r = PreviewStampLayout::imageViewRect(200, 150, 30, 30, finish, draw, "X");
    EXPECT_EQ(r.minX(), std::round(100 * 0.333 + 20));
    EXPECT_EQ(r.width(), std::round(30 * 0.333));
    EXPECT_DOUBLE_EQ(r.minY(), 100 * 0.333 + 30);
    EXPECT_DOUBLE_EQ(r.height(), 30 * 0.333);
    r = PreviewStampLayout::imageViewRect(200, 150, 30, 30, finish, draw, "Y");
    EXPECT_DOUBLE_EQ(r.minX(), 100 * 0.333 + 20);
    EXPECT_EQ(r.minY(), std::round(100 * 0.333 + 30));
    EXPECT_EQ(r.height(), std::round(30 * 0.333));

    // No drawing origin is added here. Offset and size are rounded whatever the repeat: x is 41.14
    // - 20.57 = 20.57, so 21, and the width is 31 * 72 / 350 = 6.38, so 6.
    r = PreviewStampLayout::realSizeRect(200, 150, 31, 31, finish, 72.0 / 350.0);
    EXPECT_EQ(r.minX(), std::round(200 * 72.0 / 350 - 100 * 72.0 / 350));
    EXPECT_EQ(r.minY(), std::round(150 * 72.0 / 350 - 50 * 72.0 / 350));
    EXPECT_EQ(r.width(), std::round(31 * 72.0 / 350));
}

TEST(PreviewStampLayout, RepeatsStopAtThePageEdgeAndNeedAPositiveStep)
{
    const gfx::Rect limit(0, 0, 100, 80);
    std::vector<gfx::Rect> xs = PreviewStampLayout::copies(gfx::Rect(10, 5, 30, 10), "X", limit);
    ASSERT_EQ(xs.size(), 3u); // 10, 40, 70: the last one is clipped at 100
    EXPECT_EQ(xs.back().minX(), 70);
    EXPECT_EQ(xs.back().minY(), 5);
    // The step is the height for "Y" and the width for "X". Copies start at 0 and 40; the next
    // would start at 80, exactly on the limit, and is left out.
    std::vector<gfx::Rect> ys = PreviewStampLayout::copies(gfx::Rect(10, 0, 30, 40), "Y", limit);
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_EQ(ys.back().minY(), 40);

    // The match is exact and case-sensitive, so any other text means a single copy, not an error.
    for (const char* repeat : {"", "x", "XY", "none"})
        EXPECT_EQ(PreviewStampLayout::copies(gfx::Rect(10, 5, 30, 10), repeat, limit).size(), 1u) << repeat;

    struct Case { gfx::Rect first; const char* repeat; };
    // A step of zero or less would never reach the edge, so the result is empty instead of an
    // endless row. A zero width matters for "X" and a zero height for "Y".
    const Case noStep[] = {{gfx::Rect(10, 5, 0, 10), "X"}, {gfx::Rect(10, 5, -3, 10), "X"},
                           {gfx::Rect(10, 5, 30, 0), "Y"}, {gfx::Rect(10, 5, 30, -1), "Y"}};
    for (const Case& c : noStep)
        EXPECT_TRUE(PreviewStampLayout::copies(c.first, c.repeat, limit).empty()) << c.repeat;
    // Beyond the edge already: no copy.
    EXPECT_TRUE(PreviewStampLayout::copies(gfx::Rect(100, 5, 30, 10), "X", limit).empty());
}
