/*
 * Pins down the engine's small helpers for text, paths, colors and files, mostly with tables of
 * inputs and expected results. The text helpers change their argument in place, so each case works
 * on a copy. The file helpers are tried in a temporary folder of their own and judged by what is
 * on disk afterwards as well as by the return value.
 */
#include "project/engine/Util.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

// Text that is already escaped is escaped again, so &amp; becomes &amp;amp; and the function must
// run exactly once on a value. The ampersands it inserts itself must not be replaced in turn, or <
// would end as &amp;lt;.
TEST(FileEngineUtil, XmlEscapingReplacesEachSpecialCharacterOnce)
{
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's > that", "it&apos;s &gt; that"},
        {"&amp;", "&amp;amp;"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        ToXMLString(text);
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

// The search resumes after the inserted text. Replacing a by aa in aaa therefore ends at six
// letters, where searching the insertion again would never finish. An empty search text leaves the
// string as it is. The second case replaces written-out backslash sequences, not real control
// characters.
TEST(FileEngineUtil, ReplaceContinuesBehindEachInsertion)
{
    struct Case {
        std::string text, from, to, expected;
    };
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"a\\r\\nb", "\\r\\n", "\n", "a\nb"},
        {"abc", "", "x", "abc"},
        {"abab", "ab", "", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        Replace(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(FileEngineUtil, PathPartsAndComparisons)
{
    // Only the last extension is removed, so book.new.kvd keeps its inner dot.
    EXPECT_EQ(Util::GetProjectName("/x/y/book.new.kvd"), "book.new");
    EXPECT_EQ(Util::GetProjectName("/x/y/book"), "book");
    EXPECT_EQ(Util::GetProjectName("book.kvd"), "book");
    EXPECT_EQ(Util::GetFolderPath("/x/y/book.kvd"), "/x/y");
    // Without a slash there is no folder to cut off, and the input comes back unchanged instead of
    // empty.
    EXPECT_EQ(Util::GetFolderPath("book.kvd"), "book.kvd");
    EXPECT_TRUE(Util::CompareNoCase("Photo.JPG", "photo.jpg"));
    EXPECT_FALSE(Util::CompareNoCase("photo.jpg", "photo.jpeg"));
    EXPECT_TRUE(Util::CompareNoCase("ABC", static_cast<const char*>("abc")));
    EXPECT_TRUE(Util::CheckBackSlash("/x/a"));
    EXPECT_FALSE(Util::CheckBackSlash("/"));
    // One character longer than the length passed, to show an overrun. Three characters are copied
    // and no terminator follows, although the result is 4, so the text must be read with an
    // explicit length.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Util::WideCharToMultiChar(0, "abcdef", buffer, 3), 4);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(buffer[3], 'x'); // nothing beyond the given length
}

// Red goes into the lowest byte: FF0000 gives 255 and 0000FF gives 255 * 65536 = 16711680. Digits
// may be of either case. A text that is not six digits long gives 0, which is also the value of
// black, so the result alone does not reveal bad input.
TEST(FileEngineUtil, ColourValuesFromDigitsAndComponents)
{
    EXPECT_EQ(Util::ConvColor2COLORREF("FF0000"), 255u);
    EXPECT_EQ(Util::ConvColor2COLORREF("0000FF"), 16711680u);
    EXPECT_EQ(Util::ConvColor2COLORREF("0a0B0C"), 10u + 11u * 256 + 12u * 65536);
    EXPECT_EQ(Util::ConvColor2COLORREF("FFF"), 0u);
    EXPECT_EQ(Util::ConvColor2COLORREF("FF00000"), 0u);
    EXPECT_EQ(getColorRef(ColorRGB(10, 11, 12)), 10u + 11u * 256 + 12u * 65536);
    // Components beyond a byte cannot reach past 24 bits.
    EXPECT_LE(getColorRef(ColorRGB(300, 300, 300)), 0xFFFFFFu);
}

// Kinds 1, 2 and 4 share the cache folder and 3 has its own. Kinds outside 1 to 4 give an empty
// string, and a file name appended to that would point to the root of the file system.
TEST(FileEngineUtil, UserFoldersByKind)
{
    const std::string root = KROUtils::appUserRootFolderPath().toStdString();
    for (const int kind : {1, 2, 4})
        EXPECT_EQ(GetUserDirectory(kind), root + "/cache");
    EXPECT_EQ(GetUserDirectory(3), root + "/SloppyBorders");
    EXPECT_EQ(GetUserDirectory(0), "");
    EXPECT_EQ(GetUserDirectory(5), "");
}

TEST(FileEngineUtil, CopyReplacesTheDestinationAndNeverWritesThroughALink)
{
    TempDir dir;
    const QString source = dir.write(QStringLiteral("a.png"), "new bytes");
    // Opening the destination for writing would follow the link and overwrite this file. The copy
    // has to replace the link itself, which is why the link is a regular file afterwards.
    const QString protectedFile = dir.write(QStringLiteral("keep.txt"), "keep");
    const QString link = dir.file(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(protectedFile, link));
    EXPECT_TRUE(Util::CopyFile(source.toStdString(), link.toStdString()));
    EXPECT_EQ(TempDir::read(protectedFile), QByteArray("keep"));
    EXPECT_EQ(TempDir::read(link), QByteArray("new bytes"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());

    const QString existing = dir.write(QStringLiteral("b.png"), "old");
    EXPECT_TRUE(Util::CopyFile(source.toStdString(), existing.toStdString()));
    EXPECT_EQ(TempDir::read(existing), QByteArray("new bytes"));
    // A missing source fails and leaves the destination whole.
    EXPECT_FALSE(Util::CopyFile(dir.file(QStringLiteral("missing")).toStdString(), existing.toStdString()));
    EXPECT_EQ(TempDir::read(existing), QByteArray("new bytes"));
    // A folder is no source.
    EXPECT_FALSE(Util::CopyFile(dir.path().toStdString(), dir.file(QStringLiteral("c")).toStdString()));
}

TEST(FileEngineUtil, FileAndFolderHelpers)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("x.txt"), "content");
    // The file already holds text; creating it again empties it.
    EXPECT_TRUE(Util::CreateFile(file.toStdString()));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_TRUE(PathIsDirectory(dir.path().toStdString()));
    EXPECT_FALSE(PathIsDirectory(file.toStdString()));
    // Creates the folders that lead to the file, here a and a/b, taking the last part as a file
    // name.
    EXPECT_TRUE(Util::CreateRootDirectory(dir.file(QStringLiteral("a/b/c.txt")).toStdString()));
    EXPECT_TRUE(PathIsDirectory(dir.file(QStringLiteral("a/b")).toStdString()));
    EXPECT_TRUE(Util::DeleteFile(file.toStdString()));
    EXPECT_FALSE(QFileInfo::exists(file));
    // Success is 0 here, unlike the helpers that return true, and the folder goes together with
    // the nested b.
    EXPECT_EQ(Util::DeleteDirectory(dir.file(QStringLiteral("a")).toStdString()), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("a"))));
}
