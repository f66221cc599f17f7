// The grid on screens of either density: the suite runs these cases at device pixel ratio 1 and,
// as foundation_tests_ratio2, at ratio 2 (QT_SCALE_FACTOR=2).
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "support/TestShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

int grey(QRgb pixel) { return qGray(pixel); }

} // namespace

// A picture of one-pixel checks with a red top-left corner, 200 pixels square: the device size of
// the grid's 100 x 100 thumbnail rectangle at ratio 2. At that ratio the thumbnail is made with
// twice the pixels and the drawn cell shows the checks on the device pixels, upright (a thumbnail
// of the logical size enlarged would blur them to grey); at ratio 1 it is made as it always was.
TEST(ThumbnailDensity, TheCellShowsThePictureOnTheScreensPixels)
{
    QTemporaryDir folder;
    QImage checks(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            checks.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(checks.save(folder.filePath(QStringLiteral("checks.png"))));

    QScrollArea scroll;
    auto* grid = new BaseThumbnailView;
    scroll.setWidget(grid);
    scroll.resize(400, 300);
    scroll.show();
    grid->makeBackgroundImageArray(folder.path(), true);
    ASSERT_TRUE(spinUntil([&] {
        return grid->viewArray().size() == 1 && !grid->isMakingThumbnail() &&
               !grid->viewArray().first()->smallThumbCGImage().isNull();
    }));
    const qreal ratio = grid->devicePixelRatioF();
    ASSERT_EQ(grid->thumbnailRatio(), ratio);
    const auto item = grid->viewArray().first();
    const QImage thumbnail = item->smallThumbCGImage();
    EXPECT_EQ(thumbnail.devicePixelRatio(), ratio);
    EXPECT_EQ(thumbnail.width(), std::min(200, int(160 * ratio))) << "160 logical pixels, never more than the picture";

    const QImage shot = grid->grab().toImage();
    shot.save(lumora::testing::shotPath(QStringLiteral("thumbnails/density-%1.png").arg(ratio)));
    ASSERT_EQ(shot.size(), (QSizeF(grid->size()) * ratio).toSize());
    const QRectF thumb = item->thumbnailDisps().thumbRect.translated(0, -18);
    ASSERT_EQ(thumb.size(), QSizeF(100, 100));
    const QRect device((thumb.topLeft() * ratio).toPoint(), (thumb.size() * ratio).toSize());
    const auto isRed = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > 200 && c.green() < 80 && c.blue() < 80;
    };
    EXPECT_TRUE(isRed(device.left() + 3, device.top() + 3)) << "upright: the red corner at the top left";
    EXPECT_FALSE(isRed(device.right() - 3, device.top() + 3));
    EXPECT_FALSE(isRed(device.left() + 3, device.bottom() - 3));
    // Neighbouring device pixels across the checked part.
    int alternating = 0, pairs = 0;
    for (int y = device.center().y() - 20; y < device.center().y() + 20; ++y)
        for (int x = device.center().x() - 20; x < device.center().x() + 20; ++x, ++pairs)
            alternating += std::abs(grey(shot.pixel(x, y)) - grey(shot.pixel(x + 1, y))) > 150 ? 1 : 0;
    if (ratio >= 2)
        EXPECT_GT(alternating, pairs * 9 / 10) << "the checks on the device pixels";
    else
        EXPECT_LT(alternating, pairs / 10) << "at ratio 1 the halved picture is grey, as before";
}
