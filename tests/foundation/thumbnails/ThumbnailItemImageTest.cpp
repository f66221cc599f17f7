// An item's small thumbnail is stored again on a worker (a material's download ended) while the
// main thread copies it to lay the grid out or to drag: each copy must be a whole picture, never
// one the store is freeing.
#include "foundation/thumbnails/BaseThumbnailItem.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumora;

TEST(ThumbnailItemImage, CopiesTakenWhileAnotherThreadStoresAreWholePictures)
{
    BaseThumbnailItem item;
    const auto picture = [](int side, QRgb colour) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    };
    item.setSmallThumbCGImage(picture(8, qRgb(255, 0, 0)));
    std::atomic<bool> done{false};
    std::thread store([&] {
        // A fresh picture each time, so every store frees the one before it.
        for (int i = 0; i < 20000; ++i)
            item.setSmallThumbCGImage(i % 2 ? picture(8, qRgb(255, 0, 0)) : picture(12, qRgb(0, 0, 255)));
        done = true;
    });
    qint64 copies = 0;
    qint64 broken = 0;
    while (!done.load() || copies == 0) {
        const QImage copy = item.smallThumbCGImage();
        ++copies;
        const QRgb corner = copy.pixel(0, 0);
        const bool whole = (copy.width() == 8 && corner == qRgb(255, 0, 0)) ||
                           (copy.width() == 12 && corner == qRgb(0, 0, 255));
        broken += whole ? 0 : 1;
    }
    store.join();
    EXPECT_EQ(broken, 0) << "of " << copies << " copies";
    item.releaseThumbnailImages();
    EXPECT_TRUE(item.smallThumbCGImage().isNull());
}
