/*
 * Checks that types 3 and 4 match in either order, while other types match only themselves.
 */
#include "objects/KROObjectTypes.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(ObjectTypes, RectangleAndEllipseCountAsOneKind)
{
    EXPECT_TRUE(isEqualObjectType(3, 4));
    EXPECT_TRUE(isEqualObjectType(4, 3));
    EXPECT_FALSE(isEqualObjectType(3, 5));
    EXPECT_TRUE(isEqualObjectType(7, 7));
    EXPECT_FALSE(isEqualObjectType(-1, 0));
}
