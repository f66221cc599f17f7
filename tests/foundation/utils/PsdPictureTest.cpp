/*
 * Writes two Photoshop files built from the same 80 by 40 marker picture into a temporary folder
 * and checks what KROUtils reports and renders for each. The first must give type, size, an
 * upright full preview and a thumbnail. The second has its depth raised to 16 and must give no
 * picture at all, while its depth can still be read.
 */
#include "foundation/utils/KROUtils.h"
#include "platform/gfx/Image.h"
#include "support/MarkerPicture.h"
#include "support/PsdFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::PsdDocument;

// PSD pictures load through the picture loader like any other: upright, with their size, and
// refused kinds give no image while still telling their model and depth.
TEST(KROUtilsImage, PsdPicturesLoadThroughThePsdReader)
{
    lumora::testing::TempDir dir;
    const QImage marker = lumora::testing::markerPicture({80, 40});
    const QString rgb = dir.write("marker.psd", PsdDocument::fromImage(marker, 3, 1).bytes());
    EXPECT_EQ(KROUtils::getUtiForImage(rgb), "com.adobe.photoshop-image");
    EXPECT_EQ(KROUtils::getImageSize(rgb, nullptr), QSizeF(80, 40));
    EXPECT_TRUE(KROUtils::isRgbColorModel(rgb));

    // The orientation starts at -1, so the 0 expected below can only have been written by the
    // call.
    QSizeF real;
    int64_t orientation = -1;
    auto full = KROUtils::newPreviewImage(rgb, false, true, std::nullopt, nullptr, &real, &orientation);
    ASSERT_TRUE(full);
    EXPECT_EQ(real, QSizeF(80, 40));
    EXPECT_EQ(orientation, 0);
    const auto reading = lumora::testing::readMarker(full->toQImage().copy());
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();

    // A limit of 20 shrinks 80 by 40 by a factor of 4 to 20 by 10, so the proportions are kept.
    auto thumb = KROUtils::newPreviewImage(rgb, true, true, 20.0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 20);
    EXPECT_EQ(thumb->height(), 10);

    PsdDocument deep = PsdDocument::fromImage(marker, 3, 0);
    deep.depth = 16;
    const QString sixteen = dir.write("deep.psd", deep.bytes());
    EXPECT_FALSE(KROUtils::newPreviewImage(sixteen, false, true, std::nullopt, nullptr, nullptr, nullptr));
    EXPECT_FALSE(KROUtils::newPreviewImage(sixteen, true, true, 64.0, nullptr, nullptr, nullptr));
    EXPECT_EQ(KROUtils::getImageDepth(sixteen), 16);
    EXPECT_FALSE(KROUtils::isRgbColorModel(sixteen));
}
