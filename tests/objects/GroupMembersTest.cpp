#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"

#include <gtest/gtest.h>

using namespace lumora;

// The group works on the real line and image box through their group-member interfaces.
TEST(GroupMembers, RealLinesAndBoxesAreSeenAsSuch)
{
    KROLineObject line;
    line.setStartPointEndPoint({1000, 1000}, {3000, 1000});
    KROBoxObject box;
    box.setRect(gfx::Rect(1000, 2000, 2000, 1000));
    EXPECT_NE(dynamic_cast<KROGroupObject::LineEnds*>(static_cast<KROObject*>(&line)), nullptr);
    EXPECT_NE(dynamic_cast<KROGroupObject::PicturePath*>(static_cast<KROObject*>(&box)), nullptr);

    KROGroupObject group({&line, &box});
    const gfx::Rect before = group.getRect();
    group.setRotateDegreeAndObjectMove(90);
    const double cx = before.midX(), cy = before.midY();
    // A quarter turn about the group's centre moves the line's ends, not a rectangle around it.
    const gfx::Point s = line.getStartPoint(), e = line.getEndPoint();
    EXPECT_NEAR(std::abs(s.x - e.x), 0, 1e-3);
    EXPECT_NEAR(std::abs(s.y - e.y), 2000, 1e-3);
    EXPECT_NEAR(std::abs((s.x + e.x) / 2 - cx), std::abs(1000 - cy), 1e-3);
    EXPECT_NEAR((s.y + e.y) / 2, cy, 1e-3);
}
