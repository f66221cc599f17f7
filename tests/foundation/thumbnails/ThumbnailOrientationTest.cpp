// Photos show upright in the thumbnail grid for every EXIF orientation: the picture handed from
// the drawing layer to the grid keeps its top row at the top.
#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "foundation/utils/KROUtils.h"
#include "platform/gfx/Image.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QCoreApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::readMarker;

// Each orientation goes through three decoding routes, and the failure text carries the route's
// name and the orientation, so one bad pair can be picked out of the 24 without a debugger.
TEST(ThumbnailOrientation, PreviewsAreUprightTopRowFirst)
{
    lumora::testing::TempDir dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = lumora::testing::writeOrientedMarker(dir.file(QStringLiteral("m%1.jpg").arg(orientation)),
                                                                  orientation);
        // An empty path counts as a failed write. Stopping here keeps that from being reported as
        // a decoding error.
        ASSERT_FALSE(path.isEmpty());
        struct Way {
            const char* name;
            bool thumbnail;
            std::optional<double> maxSize;
        } ways[] = {{"full picture", false, std::nullopt}, {"reduced picture", false, 60.0}, {"thumbnail", true, 60.0}};
        for (const Way& w : ways) {
            // The function hands back a raw pointer. The shared_ptr owns it from here on and is
            // also the form toQImage takes.
            std::shared_ptr<gfx::Image> image(
                KROUtils::newPreviewImage(path, w.thumbnail, true, w.maxSize, nullptr, nullptr, nullptr));
            ASSERT_TRUE(image) << w.name;
            const QImage seen = gfx::Image::toQImage(image);
            // EXIF orientations 5 to 8 swap width and height, so a landscape result for all eight
            // shows that the turn was applied and not just skipped.
            EXPECT_GT(seen.width(), seen.height()) << w.name << ", orientation " << orientation;
            const auto reading = readMarker(seen);
            EXPECT_TRUE(reading.upright) << w.name << ", orientation " << orientation << ": "
                                         << reading.describe().toStdString();
        }
    }
}

TEST(ThumbnailOrientation, GridShowsEveryPhotoUpright)
{
    lumora::testing::TempDir dir;
    QScrollArea area;
    area.resize(600, 460);
    auto* grid = new BaseThumbnailView;
    // The scroll area takes ownership of the grid. Setting it before show() matters, since Qt does
    // not show a widget that is added to an area already visible.
    area.setWidget(grid);
    area.show();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        auto item = std::make_shared<BaseThumbnailItem>();
        item->setImageFilePath(lumora::testing::writeOrientedMarker(
            dir.file(QStringLiteral("photo-%1.jpg").arg(orientation)), orientation, {160, 120}));
        item->makeSmallThumbnail();
        // Without a thumbnail there would be no marker to read in the cell, so the test stops
        // before drawing.
        ASSERT_FALSE(item->smallThumbCGImage().isNull()) << orientation;
        grid->thumbnailArray().append(item);
    }
    grid->makeThumbnailViewArray();
    grid->updateThumbnailView(true, true, true);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QImage shot = grid->grab().toImage();
    shot.save(lumora::testing::shotPath(QStringLiteral("thumbnails/orientations.png")));
    for (int i = 0; i < 8; ++i) {
        // Items were appended in order, so cell i holds orientation i + 1. Reading only inside the
        // cell keeps the neighbours' markers out.
        const QRect cell = grid->viewArray()[i]->thumbnailDisps().backRect.toRect();
        const auto reading = readMarker(shot, cell);
        EXPECT_TRUE(reading.upright) << "orientation " << i + 1 << ": " << reading.describe().toStdString();
        EXPECT_GT(reading.area.width(), reading.area.height()) << "orientation " << i + 1;
    }
}
