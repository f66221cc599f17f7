#include "objects/KROTextLayout.h"

#include "objects/KROObjectTypes.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

void expectRectNear(const gfx::Rect& a, const gfx::Rect& b, double tol = 1e-6)
{
    EXPECT_NEAR(a.origin.x, b.origin.x, tol);
    EXPECT_NEAR(a.origin.y, b.origin.y, tol);
    EXPECT_NEAR(a.size.width, b.size.width, tol);
    EXPECT_NEAR(a.size.height, b.size.height, tol);
}

} // namespace

TEST(TextGeometry, HorizontalToVerticalAndBackReturnsToPlace)
{
    const QString text = QString::fromUtf8("写真集\nです");
    KROTextStyle style;
    style.fontFamily = "IPAGothic";
    const gfx::Size hSize = KROTextLayout::gridToMicroMSize(KROTextLayout::measure(text, style, 80));
    style.vertical = true;
    const gfx::Size vSize = KROTextLayout::gridToMicroMSize(KROTextLayout::measure(text, style, 80));

    const gfx::Rect start{100000, 50000, hSize.width, hSize.height};
    const gfx::Rect vertical = KROTextLayout::textAreaAfterStyleChanged(start, vSize, 0, false, 0, true, 0);
    EXPECT_DOUBLE_EQ(vertical.maxX(), 100000) << "the column's right edge at the old left edge";
    EXPECT_DOUBLE_EQ(vertical.origin.y, 50000);
    const gfx::Rect back = KROTextLayout::textAreaAfterStyleChanged(vertical, hSize, 0, true, 0, false, 0);
    expectRectNear(back, start);

    // The same round trip of a rotated object.
    const gfx::Rect turned = KROTextLayout::textAreaAfterStyleChanged(start, vSize, 0, false, 0, true, 30);
    expectRectNear(KROTextLayout::textAreaAfterStyleChanged(turned, hSize, 0, true, 0, false, 30), start, 0.01);
}

TEST(TextGeometry, AlignmentAnchorsKeepTheirEdgeWhenTheTextGrows)
{
    const gfx::Rect old{10000, 20000, 30000, 8000};
    const gfx::Size bigger{45000, 12000};
    const gfx::Rect right = KROTextLayout::textAreaAfterStyleChanged(old, bigger, 2, false, 2, false, 0);
    EXPECT_DOUBLE_EQ(right.maxX(), old.maxX());
    EXPECT_DOUBLE_EQ(right.origin.y, old.origin.y);
    const gfx::Rect centre = KROTextLayout::textAreaAfterStyleChanged(old, bigger, 1, false, 1, false, 0);
    EXPECT_DOUBLE_EQ(centre.midX(), old.midX());
    const gfx::Rect left = KROTextLayout::textAreaAfterStyleChanged(old, bigger, 0, false, 0, false, 0);
    EXPECT_EQ(left.origin, old.origin);
    // Vertical writing anchors along y: end alignment keeps the bottom.
    const gfx::Rect column{10000, 20000, 8000, 30000};
    const gfx::Rect bottom = KROTextLayout::textAreaAfterStyleChanged(column, {12000, 45000}, 2, true, 2, true, 0);
    EXPECT_DOUBLE_EQ(bottom.maxY(), column.maxY());
    // Changing the alignment keeps the anchor point: a left-aligned text made right-aligned ends
    // where it began.
    const gfx::Rect realigned = KROTextLayout::textAreaAfterStyleChanged(old, old.size, 0, false, 2, false, 0);
    EXPECT_DOUBLE_EQ(realigned.maxX(), old.origin.x);
    // An empty text shrinks to its anchor.
    const gfx::Rect empty = KROTextLayout::textAreaAfterStyleChanged(old, {0, 0}, 2, false, 2, false, 0);
    EXPECT_EQ(empty, (gfx::Rect{old.maxX(), old.origin.y, 0, 0}));
}

TEST(TextGeometry, RotatedRectKeepsTheCentreTurnedAboutTheOldCentre)
{
    const gfx::Rect old{0, 0, 100, 40};
    const gfx::Rect wider{0, 0, 200, 40};
    EXPECT_EQ(KROTextLayout::getRotatedRectFor(wider, old, 0), wider);
    const gfx::Rect r = KROTextLayout::getRotatedRectFor(wider, old, 90);
    EXPECT_EQ(r.size, wider.size);
    // The new centre (100, 20) turned a quarter about (50, 20).
    EXPECT_NEAR(r.midX(), 50, 1e-4);
    EXPECT_NEAR(std::fabs(r.midY() - 20), 50, 1e-4);
}

TEST(TextGeometry, ResizeModes)
{
    const gfx::Rect start{100, 200, 400, 100};
    const gfx::Point none{0, 0};
    // Free: the bottom-right corner follows the drag.
    EXPECT_EQ(KROTextLayout::resizedRect(start, {50, 30}, 8, 0, true, none), (gfx::Rect{100, 200, 450, 130}));
    // Shift keeps the proportions, whatever else is held; the top-left corner stays.
    for (const unsigned long flags : {kShiftKeyMask, kShiftKeyMask | kCommandKeyMask}) {
        const gfx::Rect p = KROTextLayout::resizedRect(start, {100, 7}, 8, flags, true, none);
        EXPECT_EQ(p, (gfx::Rect{100, 200, 500, 125})) << flags;
    }
    EXPECT_EQ(KROTextLayout::resizedRect(start, {3, 50}, 8, kShiftKeyMask, false, none),
              (gfx::Rect{100, 200, 600, 150}));
    // Command makes a square of the main direction's extent.
    EXPECT_EQ(KROTextLayout::resizedRect(start, {-100, 7}, 8, kCommandKeyMask, true, none),
              (gfx::Rect{100, 200, 300, 300}));
    // Top-left handle, proportional horizontal drag: the bottom-right corner stays.
    EXPECT_EQ(KROTextLayout::resizedRect(start, {40, 0}, 1, kShiftKeyMask, true, none),
              (gfx::Rect{140, 210, 360, 90}));
    // Dragging past the opposite corner flips into a positive rectangle; the centre shift applies.
    EXPECT_EQ(KROTextLayout::resizedRect(start, {-500, 0}, 8, 0, true, {5, 6}), (gfx::Rect{5, 206, 100, 100}));
}
