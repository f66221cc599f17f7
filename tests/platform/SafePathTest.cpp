/*
 * Checks safeJoinPath against a table of names: a plain name comes back joined to the root, while
 * absolute, empty, dotted and escaping names give no result.
 */
#include "platform/SafePath.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(SafePath, AcceptsPlainNamesAndRefusesEscapes)
{
    struct Case {
        const char* name;
        // The flag alone decides about a slash: icc/sRGB.icc is joined with true and refused with
        // false.
        bool subfolders;
        const char* expected; // nullptr: refused
    } cases[] = {
        {"sRGB.icc", false, "/data/root/sRGB.icc"},
        {"icc/sRGB.icc", true, "/data/root/icc/sRGB.icc"},
        {"icc/sRGB.icc", false, nullptr},
        {"../secret", true, nullptr},
        {"a/../../b", true, nullptr},
        {"..", false, nullptr},
        {".", false, nullptr},
        {"/etc/passwd", true, nullptr},
        {"", false, nullptr},
        {"a\\b", false, nullptr},
        {"bad\nname", false, nullptr},
    };
    for (const auto& c : cases) {
        auto got = safeJoinPath("/data/root", QString::fromUtf8(c.name), c.subfolders);
        if (c.expected) {
            // Must be an ASSERT, since the next line dereferences the result.
            ASSERT_TRUE(got) << c.name;
            EXPECT_EQ(*got, QString(c.expected));
        } else {
            EXPECT_FALSE(got) << c.name;
        }
    }
}
