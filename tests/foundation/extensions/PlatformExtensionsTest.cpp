/*
 * Exercises helpers for text, widgets, lists, files and pictures, each against small inputs with
 * known answers. The comparison tests fix an ordering rule by tables of pairs or by sorting a
 * short list. The file tests build trees in temporary folders, with a symbolic link leading out to
 * a second folder, and then check both the tree and the file behind the link. The picture tests
 * write one-colour images or draw on a surface in memory and probe single pixels to see which
 * source ended up where.
 */
#include "foundation/extensions/ArrayExtensions.h"
#include "foundation/extensions/FileManagerExtensions.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/extensions/OutlinedText.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/extensions/WidgetExtensions.h"
#include "support/TempDir.h"

#include <QImage>

#include <cairo.h>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {
// lstat looks at a link itself and not at its target. The mask keeps the permission bits with
// setuid, setgid and sticky and drops the file type. If lstat fails, the zeroed struct gives 0.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}
} // namespace

TEST(StringExtensions, CompareVersionAndCategory)
{
    struct Case {
        const char* a;
        const char* b;
        ComparisonResult expected;
    } cases[] = {
        {"10.9.1", "10.10", OrderedAscending}, {"10.11.0", "10.11", OrderedSame},
        {"2", "10", OrderedAscending},         {"10.11", "10.11.5", OrderedSame},
        {"1.6.99.99", "1.7", OrderedAscending}, {"1.7.0.1", "1.7", OrderedDescending},
        {"", "3", OrderedSame},                {"1.2b", "1.2a", OrderedSame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringExtensions::compareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Category identifiers compare by value, so 12 is above 9 and leading zeros do not matter.
    EXPECT_EQ(StringExtensions::compareCategoryID("12", "9"), OrderedDescending);
    EXPECT_EQ(StringExtensions::compareCategoryID("007", "7"), OrderedSame);
    // Digits that overflow hold at INT_MAX. Leading spaces are skipped and reading stops at the
    // first character that is not part of the number.
    EXPECT_EQ(StringExtensions::intValue("99999999999"), INT_MAX);
    EXPECT_EQ(StringExtensions::intValue("  -42abc"), -42);
}

// The second argument holds the values and the third a type for each: "d" for an integer, an empty
// text for a string. The loop at the end makes both lists as long as the number of percent signs,
// so that a refusal there comes from the conversion and not from a count that does not match.
TEST(StringExtensions, FormatWithParameterArraysSubstitutesOnlyKnownPlaceholders)
{
    const auto plain = StringExtensions::stringWithFormat("%s-%d", {QString("text"), 3}, {"", "d"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, "text-3");
    // Both lists have to fit the format. Here a type is missing, and in the next line a value for
    // the second placeholder.
    EXPECT_FALSE(StringExtensions::stringWithFormat("%s-%d", {QString("text"), 3}, {""}));
    EXPECT_FALSE(StringExtensions::stringWithFormat("%s-%d", {QString("text")}, {""}));
    // An empty format without values succeeds with an empty text, which differs from a refusal.
    EXPECT_EQ(StringExtensions::stringWithFormat("", {}, {}), QString(""));
    // A typed parameter is used as its integer, also through %@; "%%" is a literal percent sign.
    EXPECT_EQ(StringExtensions::stringWithFormat("%@ pages", {QString("24x")}, {"d"}), QString("24 pages"));
    EXPECT_EQ(StringExtensions::stringWithFormat("%d%%", {50}, {"d"}), QString("50"));       // trailing text dropped
    // "%S" works like "%s", and "%%" becomes one percent sign when a placeholder follows it.
    EXPECT_EQ(StringExtensions::stringWithFormat("%S/%%%d", {QString("a"), 5}, {"", "d"}), QString("a/%5"));
    // Conversions that would read or write memory in printf are refused.
    for (const char* hostile : {"%n", "%x", "%s%p", "%5d", "%ld"})
        EXPECT_FALSE(StringExtensions::stringWithFormat(hostile, QVariantList(QString(hostile).count('%'), 1),
                                                        QStringList(QString(hostile).count('%'), "d")))
            << hostile;
}

TEST(StringExtensions, FinderCompareOrdersLikeAFileManager)
{
    // Runs of digits compare as whole numbers, so 9 comes before 10, while case and character
    // width are ignored.
    EXPECT_EQ(StringExtensions::finderCompare("file9", "file10"), OrderedAscending);
    EXPECT_EQ(StringExtensions::finderCompare("A", "a"), OrderedSame);
    EXPECT_EQ(StringExtensions::finderCompare("Photo 2.jpg", "photo 10.jpg"), OrderedAscending);
    EXPECT_EQ(StringExtensions::finderCompare("\uFF21", "a"), OrderedSame); // full-width A
    // An e followed by a combining accent equals the single accented character, so the two Unicode
    // spellings of one name sort together.
    EXPECT_EQ(StringExtensions::finderCompare("e\u0301", "\u00e9"), OrderedSame);
    EXPECT_NE(StringExtensions::finderCompare("e", "\u00e9"), OrderedSame); // accents count
    EXPECT_NE(StringExtensions::finderCompare("a-b", "ab"), OrderedSame);   // punctuation counts

    QStringList names = {"img12.png", "IMG2.png", "img1.png", "img10.png"};
    // std::sort needs a strict "less than", so names that compare as the same must give false in
    // both directions.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return StringExtensions::finderCompare(a, b) == OrderedAscending;
    });
    EXPECT_EQ(names, QStringList({"img1.png", "IMG2.png", "img10.png", "img12.png"}));
}

TEST(WidgetExtensions, RightmostViewSortsFirst)
{
    QWidget parent;
    // The children are declared after their parent and so destroyed first; the parent then has
    // none left to delete.
    QWidget a(&parent), b(&parent), c(&parent);
    a.setGeometry(0, 0, 50, 10);   // right edge 50
    b.setGeometry(100, 0, 10, 10); // 110
    c.setGeometry(30, 0, 20, 10);  // 50
    std::vector<QWidget*> views = {&a, &b, &c};
    // Ascending means "comes first" here, which is the view with the larger right edge: b at 110
    // goes before a and c at 50.
    std::stable_sort(views.begin(), views.end(), [](QWidget* x, QWidget* y) {
        return WidgetExtensions::comparePosition(*x, *y) == OrderedAscending;
    });
    EXPECT_EQ(views[0], &b);
    // The left edges 0 and 30 differ, but only the right edges count: 0 + 50 equals 30 + 20.
    EXPECT_EQ(WidgetExtensions::comparePosition(a, c), OrderedSame);
}

TEST(ArrayExtensions, ReverseInPlace)
{
    QVariantList list = {1, 2, 3};
    ArrayExtensions::reverse(list);
    EXPECT_EQ(list, QVariantList({3, 2, 1}));
}

TEST(FileManagerExtensions, ForcedRemovalStaysOwnerOnlyAndIgnoresLinks)
{
    // The second folder holds the link's target, so anything done through the link shows up
    // outside the tree being removed.
    TempDir tmp, outside;
    const QString victim = outside.write("victim.txt", "x");
    ::chmod(QFile::encodeName(victim).constData(), 0600);
    tmp.write("tree/sub/file.txt", "1");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(tmp.file("tree/sub/link")).constData()),
              0);
    ::chmod(QFile::encodeName(tmp.file("tree/sub/file.txt")).constData(), 0400);
    ::chmod(QFile::encodeName(tmp.file("tree/sub")).constData(), 0500); // read-only folder

    // A path that does not exist is a failure even with force.
    EXPECT_FALSE(FileManagerExtensions::removeItemAtPath(tmp.file("tree/sub/file.txt") + "x", true));
    // Root is not held back by the folder's mode 0500, so this check means something only for an
    // ordinary user.
    if (::geteuid() != 0) {
        // Without force the read-only folder keeps its file.
        EXPECT_FALSE(FileManagerExtensions::removeItemAtPath(tmp.file("tree"), false));
    }
    QString error;
    // The entries of a folder without write permission cannot be unlinked, so force has to change
    // modes on its way down.
    EXPECT_TRUE(FileManagerExtensions::removeItemAtPath(tmp.file("tree"), true, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.file("tree")));
    // chmod follows links. The unchanged mode shows that the forced removal did not open up the
    // target, and the contents below show that it did not delete or rewrite it.
    EXPECT_EQ(modeOf(victim), 0600u);
    EXPECT_EQ(TempDir::read(victim), "x");
}

TEST(FileManagerExtensions, RecursiveAttributesAndCopies)
{
    TempDir tmp, outside;
    const QString victim = outside.write("victim.txt", "x");
    ::chmod(QFile::encodeName(victim).constData(), 0600);
    tmp.write("src/a/one.txt", "1");
    tmp.write("src/two.txt", "2");
    ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(tmp.file("src/a/link")).constData());

    // The first mode is for folders and the second for files. A start path that is itself a file
    // is refused.
    EXPECT_FALSE(FileManagerExtensions::changeDirAttributesByRecursive({0750}, {0640}, tmp.file("src/two.txt")));
    EXPECT_TRUE(FileManagerExtensions::changeDirAttributesByRecursive({0750}, {0640}, tmp.file("src")));
    EXPECT_EQ(modeOf(tmp.file("src/a")), 0750u);
    EXPECT_EQ(modeOf(tmp.file("src/a/one.txt")), 0640u);
    // The link inside the tree is passed over, or its target would now have mode 0640.
    EXPECT_EQ(modeOf(victim), 0600u);

    // The copy gets the modes given here and not those just set on the source.
    EXPECT_TRUE(FileManagerExtensions::copyPath(tmp.file("src"), tmp.file("dst"), {0700}, {0600}));
    EXPECT_EQ(TempDir::read(tmp.file("dst/a/one.txt")), "1");
    EXPECT_EQ(modeOf(tmp.file("dst/two.txt")), 0600u);
    // A link is copied as a link, so the copy does not take in contents from outside the source.
    EXPECT_TRUE(QFileInfo(tmp.file("dst/a/link")).isSymLink());
    EXPECT_TRUE(FileManagerExtensions::copyPath(tmp.file("src/two.txt"), tmp.file("single.txt"), {}, {0644}));
    EXPECT_EQ(modeOf(tmp.file("single.txt")), 0644u);
    // An existing destination is refused instead of overwritten.
    EXPECT_FALSE(FileManagerExtensions::copyPath(tmp.file("src/two.txt"), tmp.file("single.txt"), {}, {}));
    EXPECT_FALSE(FileManagerExtensions::copyPath(tmp.file("missing"), tmp.file("x"), {}, {}));
}

TEST(FileManagerExtensions, AliasesAreSymbolicLinks)
{
    TempDir tmp;
    const QString target = tmp.write("target.jpg", "x");
    ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(tmp.file("alias.jpg")).constData());
    // A path that is not a link comes back unchanged, so a caller need not test it with
    // isAliasPath first.
    EXPECT_EQ(FileManagerExtensions::resolveAliasPath(target), target);
    EXPECT_FALSE(FileManagerExtensions::isAliasPath(target));
    EXPECT_TRUE(FileManagerExtensions::isAliasPath(tmp.file("alias.jpg")));
    EXPECT_EQ(FileManagerExtensions::resolveAliasPath(tmp.file("alias.jpg")), target);
}

TEST(ImageExtensions, ComposedAndSplitImages)
{
    TempDir tmp;
    // Writes a one-colour PNG and returns its path, because the functions under test take paths.
    // The files stay in tmp, and later steps use some of them again by name.
    auto solid = [&](const char* name, int w, int h, QColor color) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(color);
        const QString path = tmp.file(name);
        img.save(path, "PNG");
        return path;
    };
    // Strip of four 20 x 10 states: red, green, blue, white from the top.
    QImage strip(20, 40, QImage::Format_ARGB32);
    const QColor rows[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            strip.setPixelColor(x, y, rows[y / 10]);
    strip.save(tmp.file("strip.png"), "PNG");
    // The given size is that of one state, not of the strip. Normal is the band at rows 0 to 9 and
    // active the one at 10 to 19.
    EXPECT_EQ(ImageExtensions::getNormalImageAtSplitImage(tmp.file("strip.png"), {20, 10}).pixelColor(5, 5),
              QColor(Qt::red));
    EXPECT_EQ(ImageExtensions::getActiveImageAtSplitImage(tmp.file("strip.png"), {20, 10}).pixelColor(5, 5),
              QColor(Qt::green));
    // Disabled is the fourth band, rows 30 to 39. Its last pixel is probed as well, so a cut that
    // starts or ends in the wrong place shows.
    const QImage disabled = ImageExtensions::getDisabledImageAtSplitImage(tmp.file("strip.png"), {20, 10});
    EXPECT_EQ(disabled.size(), QSize(20, 10));
    EXPECT_EQ(disabled.pixelColor(19, 9), QColor(Qt::white));

    // The ends keep their widths of 10 and 20, and the single green pixel fills the 100 - 10 - 20
    // = 70 columns between them. The probe at row 7 shows that the 4 rows of the left picture are
    // stretched to 8.
    const QImage three = ImageExtensions::imageCreatedWithSize({100, 8}, solid("l.png", 10, 4, Qt::red),
                                                               solid("r.png", 20, 4, Qt::blue),
                                                               solid("c.png", 1, 1, Qt::green));
    ASSERT_EQ(three.size(), QSize(100, 8));
    EXPECT_EQ(three.pixelColor(5, 7), QColor(Qt::red));
    EXPECT_EQ(three.pixelColor(50, 0), QColor(Qt::green));
    EXPECT_EQ(three.pixelColor(85, 4), QColor(Qt::blue));

    // The result is as wide as the wider picture and as high as both, 5 + 3 = 8. The upper one is
    // centred from x = (30 - 10) / 2 = 10, so x = 15 hits it and x = 0 is clear.
    const QImage two = ImageExtensions::imageCreatedWithSizeUpperPathBottomPath(solid("u.png", 10, 5, Qt::red),
                                                                             solid("b.png", 30, 3, Qt::blue));
    ASSERT_EQ(two.size(), QSize(30, 8));
    EXPECT_EQ(two.pixelColor(15, 0), QColor(Qt::red));  // the upper picture is on top
    EXPECT_EQ(two.pixelColor(0, 0).alpha(), 0);          // centred, 10 wide
    EXPECT_EQ(two.pixelColor(0, 7), QColor(Qt::blue));

    // The last two arguments are the numbers of books and options. From the top, the upper picture
    // takes rows 0 to 4, two books 5 to 8, one option 9 to 12 and the lower picture 13 to 15,
    // which is where the probes below fall.
    const QImage stacked = ImageExtensions::imageCreatedWithSizeUpperPathBottomPathCenterBookPathCenterOptionPathCenterBookNumCenterOptionNum(
        tmp.file("u.png"), tmp.file("b.png"), solid("book.png", 40, 2, Qt::white), solid("opt.png", 20, 4, Qt::green),
        2, 1);
    ASSERT_EQ(stacked.size(), QSize(45, 5 + 3 + 4 + 2 * 2));
    EXPECT_EQ(stacked.pixelColor(15, 15), QColor(Qt::blue));  // bottom row: the lower picture
    EXPECT_EQ(stacked.pixelColor(15, 10), QColor(Qt::green)); // then the option
    EXPECT_EQ(stacked.pixelColor(15, 6), QColor(Qt::white));  // then the books
    EXPECT_EQ(stacked.pixelColor(15, 0), QColor(Qt::red));    // the upper picture on top
    // A picture that cannot be read gives a null image instead of a partial one.
    EXPECT_TRUE(ImageExtensions::imageCreatedWithSizeUpperPathBottomPath(tmp.file("none.png"), tmp.file("b.png")).isNull());
}

TEST(ImageExtensions, NamedPicturesShipWithTheApplication)
{
    // The pictures controls load by name, drawn by tools/control-images; each must be there (a
    // stand-in drawn in code is only for a damaged installation).
    struct Case {
        // These are lookup keys and have to match the shipped pictures letter for letter, "curosr"
        // included.
        const char* name;
        QSize size;
        bool hasTransparentCorners;
    } cases[] = {
        {"enlarge_slider_point", {24, 24}, true},   {"enlarge_slider_bg", {128, 7}, true},
        {"view_box_magnifier_bg", {160, 48}, true}, {"cursor_cross_on", {15, 15}, true},
        {"cursor_cross_off", {15, 15}, true},       {"curosr_arrow_on", {20, 20}, true},
        {"curosr_arrow_off", {20, 20}, true},       {"close_on", {13, 13}, true},
    };
    for (const Case& c : cases) {
        const QImage image = ImageExtensions::imageNamed(QString::fromLatin1(c.name));
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), c.size) << c.name;
        // Counts the nearly opaque pixels, which must exceed a tenth of the area: for 24 x 24 =
        // 576 that is more than 57. A picture that loads but is blank fails here.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 200;
        EXPECT_GT(opaque, image.width() * image.height() / 10) << c.name;
        if (c.hasTransparentCorners) {
            // The top left pixel stands for the corners.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.name;
        }
    }
    EXPECT_TRUE(ImageExtensions::imageNamed(QStringLiteral("no_such_picture")).isNull());
}

TEST(OutlinedText, StrokesBorderAroundFilledGlyphs)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 60);
    cairo_t* cr = cairo_create(surface);
    OutlinedText::drawAtPoint(cr, "I I", QPointF(10, 55), {"DejaVu Sans Bold 36", QColor(Qt::white)}, Qt::red);
    // Drawing may still be pending in cairo, so it is flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    // The image wraps the surface's memory without copying it, using the same premultiplied layout
    // and stride, and must not be read once the surface is destroyed.
    const QImage image(cairo_image_surface_get_data(surface), 120, 60, cairo_image_surface_get_stride(surface),
                       QImage::Format_ARGB32_Premultiplied);
    int red = 0, white = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const QRgb p = image.pixel(x, y);
            // Blended pixels between border and fill pass neither test, so each count stands for
            // clear red or clear white.
            red += (qRed(p) > 200 && qGreen(p) < 60) ? 1 : 0;
            white += (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ? 1 : 0;
        }
    EXPECT_GT(red, 50);   // the border
    EXPECT_GT(white, 50); // the fill inside it
    // Nothing below the bottom edge given.
    for (int x = 0; x < 120; ++x)
        EXPECT_EQ(qAlpha(image.pixel(x, 59)), 0) << x;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Picture names for the JPEG replacement: digits after letters, digit against digit by code,
// the shorter text first.
TEST(StringExtensions, CompareForReplaceSortsDigitsAfterLetters)
{
    // "a10" comes before "a9" because 1 has a lower code than 9; the digits are not read as a
    // number. Symbols do not share the letters' place ahead of digits, so "1" comes before "~".
    // The first difference decides, and "b" therefore follows "a9".
    struct Case {
        const char* a;
        const char* b;
        ComparisonResult expected;
    } cases[] = {
        {"a10", "a9", OrderedAscending}, {"ab", "a1", OrderedAscending}, {"a", "ab", OrderedAscending},
        {"a1", "ab", OrderedDescending}, {"abc", "abc", OrderedSame},     {"A", "1", OrderedAscending},
        {"1", "~", OrderedAscending},    {"", "", OrderedSame},           {"b", "a9", OrderedDescending},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringExtensions::compareForRepalace(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}
