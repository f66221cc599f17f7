// The album's shared thumbnail store keeps pictures upright: what one object stored, another
// object showing the same file draws upright too, for every EXIF orientation.
#include "model/album/KROAlbumObject.h"

#include "model/ModelTestSupport.h"
#include "objects/KROBoxObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "support/MarkerPicture.h"

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::readMarker;

namespace {

class AlbumThumbnails : public lumora::testing::ModelTest {};

std::unique_ptr<KROBoxObject> thumbnailBox(const QString& path)
{
    auto box = std::make_unique<KROBoxObject>();
    box->setRect({0, 0, 60000, 40000});
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, {120, 80}, false, true);
    box->fitImageToBox();
    box->drawSelect(true, false, false, false, false);
    return box;
}

QImage drawn(KROBoxObject& box)
{
    auto ctx = gfx::Context::createBitmap(200, 160);
    ctx->concatYFlip();
    box.drawObject(*ctx, {40, 40, 120, 80}, {0, 0, 200, 160}, 0.002, 1, 350, false);
    return ctx->image().toQImage().copy();
}

} // namespace

TEST_F(AlbumThumbnails, StoredThumbnailsAreUprightForEveryOrientation)
{
    lumora::testing::TempDir dir;
    KROAlbumObject album;
    lumora::testing::FakeAppServices::shared().album = &album;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path =
            lumora::testing::writeOrientedMarker(dir.file(QStringLiteral("p%1.jpg").arg(orientation)), orientation);
        ASSERT_FALSE(path.isEmpty());
        auto first = thumbnailBox(path);
        const auto own = readMarker(drawn(*first), QRect(40, 40, 120, 80));
        EXPECT_TRUE(own.upright) << "orientation " << orientation << ": " << own.describe().toStdString();
        const std::shared_ptr<gfx::Image> stored = album.thumbImage(path);
        ASSERT_TRUE(stored) << orientation;
        const auto kept = readMarker(stored->toQImage());
        EXPECT_TRUE(kept.upright) << "stored, orientation " << orientation << ": " << kept.describe().toStdString();
        // A second box takes the stored picture instead of reading the file.
        auto second = thumbnailBox(path);
        const auto shared = readMarker(drawn(*second), QRect(40, 40, 120, 80));
        EXPECT_TRUE(shared.upright) << "shared, orientation " << orientation << ": " << shared.describe().toStdString();
        EXPECT_EQ(album.thumbImage(path), stored);
    }
}
