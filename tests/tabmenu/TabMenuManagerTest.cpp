// The tab list at start-up from the saved window information, and the page reorder of the
// album-page grid.
#include "support/TempDir.h"
#include "tabmenu/LORPageThumbnailView.h"
#include "tabmenu/LORTabMenuManager.h"

#include <QDir>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::TempDir;

// Each row gives a saved state and the folder, size rate and tab to start with. A value that is
// missing or refused is replaced by its default: the Pictures folder in the home folder, 1.0 or
// tab 0. Both ends of the ranges are accepted, 0.5 and 1.5 for the rate and 0 and 6 for the tab.
TEST(TabMenuStart, EveryWindowValueFallsBackOnItsOwn)
{
    TempDir dir;
    const QString pictures = QDir::homePath() + QStringLiteral("/Pictures");
    // A path that exists but is no folder, to tell a check for a folder from a check for mere
    // existence.
    const QString file = dir.write("not-a-folder.txt", "x");
    struct Case {
        const char* label;
        QVariantMap info;
        QString folder;
        double rate;
        qint64 index;
    } cases[] = {
        {"nothing saved", {}, pictures, 1.0, 0},
        {"all kept", {{"tabPath", dir.path()}, {"tabThumbSizeRate", 1.2}, {"tabSelectIndex", 3}}, dir.path(), 1.2, 3},
        {"rate 0.5 kept", {{"tabThumbSizeRate", 0.5}}, pictures, 0.5, 0},
        {"rate 1.5 kept", {{"tabThumbSizeRate", 1.5}}, pictures, 1.5, 0},
        {"rate 0.49 refused", {{"tabThumbSizeRate", 0.49}}, pictures, 1.0, 0},
        {"rate 1.51 refused", {{"tabThumbSizeRate", 1.51}}, pictures, 1.0, 0},
        {"index 6 kept", {{"tabSelectIndex", 6}}, pictures, 1.0, 6},
        {"index 7 refused", {{"tabSelectIndex", 7}}, pictures, 1.0, 0},
        {"index -1 refused", {{"tabSelectIndex", -1}}, pictures, 1.0, 0},
        {"index as text of a float", {{"tabSelectIndex", "2.0"}}, pictures, 1.0, 2},
        {"missing folder", {{"tabPath", dir.file("gone")}}, pictures, 1.0, 0},
        {"a file is no folder", {{"tabPath", file}}, pictures, 1.0, 0},
    };
    for (const Case& c : cases) {
        // This row is known by its label and passes no map at all instead of an empty one. If the
        // label is changed here or in the table alone, the row tests an empty map.
        const auto info = QString::fromLatin1(c.label) == QLatin1String("nothing saved")
                              ? std::optional<QVariantMap>()
                              : std::optional<QVariantMap>(c.info);
        const LORTabMenuManager::StartValues values = LORTabMenuManager::startValues(info);
        EXPECT_EQ(values.folder, c.folder) << c.label;
        EXPECT_NEAR(values.rate, c.rate, 1e-6) << c.label;
        // The row with the text "2.0" expects tab 2. Reading that text directly as an integer
        // fails at the point, so it has to be read as a fractional number first.
        EXPECT_EQ(values.tabIndex, c.index) << c.label;
    }
}

TEST(TabMenuStart, TheTabListHoldsSevenTabsOfOneRate)
{
    LORTabMenuManager::StartValues values;
    values.folder = QStringLiteral("/some/pictures");
    values.rate = 0.7;
    const QVariantList list = LORTabMenuManager::defaultTabList(values);
    ASSERT_EQ(list.size(), 7);
    for (qint64 i = 0; i < 7; ++i) {
        // An entry is the tab's position, its folder and its size rate, in that order. The one
        // start rate goes to all seven.
        const QVariantList entry = list[i].toList();
        ASSERT_EQ(entry.size(), 3);
        EXPECT_EQ(entry[0].toLongLong(), i);
        EXPECT_NEAR(entry[2].toDouble(), 0.7, 1e-6);
    }
    EXPECT_EQ(list[0].toList()[1].toString(), QStringLiteral("/some/pictures"));
    EXPECT_EQ(list[1].toList()[1].toString(), QStringLiteral(""));
    EXPECT_TRUE(list[3].toList()[1].toString().endsWith(QStringLiteral("/Illust")));
}

TEST(PageReorder, DraggedPagesLandAtTheInsertionIndexInTheirOrder)
{
    // Five pages of one document, so the rule about page documents cannot refuse a move here.
    const QStringList sameLayout{"a", "a", "a", "a", "a"};
    struct Case {
        QList<qint64> dragged;
        qint64 insertion;
        QList<qint64> order;
    } cases[] = {
        {{1, 3}, 4, {0, 2, 1, 3, 4}},
        {{3, 4}, 1, {0, 3, 4, 1, 2}},
        {{0, 4}, 2, {1, 0, 4, 2, 3}},
        {{2}, 2, {0, 1, 2, 3, 4}}, // onto its own place: the identity
        {{2}, 0, {2, 0, 1, 3, 4}}, // before the first page
        {{0}, 5, {1, 2, 3, 4, 0}}, // after the last page
        {{4, 0}, 2, {1, 0, 4, 2, 3}}, // the order of the drag does not matter
    };
    for (const Case& c : cases) {
        // The insertion index names a gap in the order before the move. For {1, 3} at 4, the pages
        // 0, 2 and 4 stay, and the dragged pair goes in before page 4: 0, 2, 1, 3, 4. Each number
        // in the result is the old index of the page now at that place.
        const auto order = LORPageThumbnailView::reorderedIndexes(sameLayout, c.dragged, c.insertion);
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(*order, c.order);
    }
}

TEST(PageReorder, RefusedWhenAPositionWouldChangeItsPageDocumentOrAnIndexIsOutOfRange)
{
    // A move is allowed if the list of documents reads the same afterwards. Page 1 at 3 gives the
    // order 0, 2, 1, 3, 4 and still cover, a, a, b, b. Page 1 at 4 gives 0, 2, 3, 1, 4, that is
    // cover, a, b, a, b, and is refused.
    const QStringList layouts{"cover", "a", "a", "b", "b"};
    EXPECT_TRUE(LORPageThumbnailView::reorderedIndexes(layouts, {1}, 3).has_value()) << "within the a pages";
    EXPECT_FALSE(LORPageThumbnailView::reorderedIndexes(layouts, {1}, 4).has_value()) << "an a page among the b pages";
    EXPECT_FALSE(LORPageThumbnailView::reorderedIndexes(layouts, {0}, 2).has_value()) << "the cover";
    EXPECT_FALSE(LORPageThumbnailView::reorderedIndexes(layouts, {5}, 1).has_value()) << "no page 5";
    EXPECT_FALSE(LORPageThumbnailView::reorderedIndexes(layouts, {-1}, 1).has_value());
    // With five pages, 5 is the last valid insertion index, the gap after the last page.
    EXPECT_FALSE(LORPageThumbnailView::reorderedIndexes(layouts, {1}, 6).has_value()) << "insertion beyond the end";
    EXPECT_FALSE(LORPageThumbnailView::reorderedIndexes(layouts, {1, 1}, 3).has_value()) << "a page twice";
    // An empty drag is refused, unlike a drop onto the page's own place, which gives the unchanged
    // order.
    EXPECT_FALSE(LORPageThumbnailView::reorderedIndexes(layouts, {}, 3).has_value());
}

} // namespace
} // namespace lumora
