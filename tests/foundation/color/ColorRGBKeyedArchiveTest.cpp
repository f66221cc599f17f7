/*
 * Encodes a ColorRGB into a keyed archive and decodes it again, pinning the entry names red, green
 * and blue.
 */
#include "foundation/color/ColorRGB.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(ColorRGBKeyedArchive, RedGreenBlueRoundTrip)
{
    ColorRGB c(255, 222, 7);
    KeyedArchiver a;
    c.encodeWithCoder(a);
    KeyedUnarchiver u(a.encodedData());
    EXPECT_EQ(u.decodeInt32("red"), 255);
    EXPECT_EQ(u.decodeInt32("green"), 222);
    EXPECT_EQ(u.decodeInt32("blue"), 7);
    EXPECT_TRUE(ColorRGB::initWithCoder(u)->isEqualToColorRGB(c));

    // An archive without entries still decodes to a colour, with the components reading as 0.
    KeyedUnarchiver empty(KeyedArchiver().encodedData());
    const auto z = ColorRGB::initWithCoder(empty);
    EXPECT_EQ(z->selectColorRed() + z->selectColorGreen() + z->selectColorBlue(), 0);
}
