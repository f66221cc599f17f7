/*
 * Checks the grid's logic without looking at pixels: layout, selection by click, key, rubber band
 * and context menu, and scrolling. Input goes in either as direct calls or as Qt events sent to
 * the widget, and the results are read from the selected indexes, the current index, the anchor
 * that ranges start from and the notifications posted. The current index is the first entry of the
 * selection, so tables compare a sorted copy and check the current index separately. A grid must
 * be filled before cell positions are asked for, because they depend on the column count.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Makes the background state callable from tests and replaces two actions with counters. The base
// versions are not called, so a double click applies nothing and a drag start does not enter a
// real drag.
class TestGrid : public BaseThumbnailView {
public:
    using BaseThumbnailView::BaseThumbnailView;
    using BaseThumbnailView::backgroundState;
    int applied = 0;
    int dragsStarted = 0;
    void apply() override { ++applied; }
    void prepareDragImage(const QPoint&) override { ++dragsStarted; }

    void fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<BaseThumbnailItem>();
            // The number is padded to two digits, so item 7 is img07.jpg. The files need not
            // exist, as these tests never ask for a picture.
            item->setImageFilePath(QStringLiteral("/nowhere/img%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            thumbnailArray().append(item);
        }
        makeThumbnailViewArray();
        updateThumbnailView(true, true, true);
    }
    QPointF centreOf(qint64 i) const
    {
        // Uses the grid's present columns, direction and cell size, so the result is out of date
        // once the layout changes. With five columns, cell 7 is in column 2 of row 1 and its
        // centre is (275, 219).
        return ThumbnailLayout::cellRect(i, columns(), isWide(), widthOfThumbnail(), heightOfThumbnail()).center();
    }
};

// A grid of `count` items in a plain superview of the given size.
struct Fixture {
    // The superview owns the grid as its child and deletes it, so the raw pointer below is valid
    // as long as the fixture lives.
    QWidget superview;
    TestGrid* grid;
    Fixture(int count, QSize size = {560, 600})
    {
        // The size has to be set before the grid is filled, because the layout takes its column
        // count and frame from the superview.
        superview.resize(size);
        grid = new TestGrid(&superview);
        grid->fill(count);
    }
};

// Counts posts of one notification from the given sender. The observer holds this object's
// address, so a counter must stay where it was created and not be copied or moved.
struct PostCounter {
    int count = 0;
    ObserverHandle handle;
    explicit PostCounter(const void* sender, const QString& name = BaseThumbnailView::kSelectThumbnail)
        : handle(NotificationCenter::defaultCenter(),
                 NotificationCenter::defaultCenter().addObserver(name, [this](const Notification&) { ++count; }, sender))
    {
    }
};

// Takes a copy, so the grid's own order, with the current index first, is left alone. Duplicates
// stay in.
QList<qint64> sorted(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Calls the key handler directly, without focus or a shown window, and returns whether the grid
// took the key.
bool pressKey(BaseThumbnailView& grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    return grid.performKeyEquivalent(&event);
}

// `button` is the one that caused the event and `buttons` those still held. A move therefore
// passes NoButton with LeftButton held, and a release passes LeftButton with none held.
void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &event);
}

} // namespace

TEST(ThumbnailView, LayoutSetsFrameColumnsAndScrollDirection)
{
    // Cells are 110 x 146 at rate 1. With 25 items, five columns would need 5 * 146 = 730 points,
    // more than the 600 there are; four columns are expected then, giving 7 rows and 1022 points.
    // A superview narrower than one cell gives 0 columns, yet the items still stack in one column
    // of 7 * 146. At rate 2 a cell is 220 x 292, so 11 items in two columns need 6 * 292 = 1752.
    const struct {
        QSize superview;
        int count;
        double rate;
        qint64 columns;
        QSize frame;
        bool wide;
    } cases[] = {
        {{560, 600}, 11, 1, 5, {560, 600}, false},
        {{560, 600}, 25, 1, 4, {560, 1022}, false},
        {{800, 200}, 10, 1, 7, {1100, 200}, true},
        {{100, 600}, 7, 1, 0, {110, 1022}, false},
        {{560, 600}, 11, 2, 2, {560, 1752}, false},
    };
    for (const auto& c : cases) {
        // Declared before the grid, so the grid is destroyed first and leaves its parent. The
        // other way round, the parent would delete an object that lives on the stack.
        QWidget superview;
        superview.resize(c.superview);
        TestGrid grid(&superview);
        grid.setThumbnailSizeRate(c.rate);
        // Has to exist before fill(), since the layout done there is what posts the change of
        // direction.
        PostCounter direction(nullptr, BaseThumbnailView::kChangeScrollDirection);
        grid.fill(c.count);
        SCOPED_TRACE(::testing::Message() << c.count << " items in " << c.superview.width() << "x" << c.superview.height());
        EXPECT_EQ(grid.columns(), c.columns);
        EXPECT_EQ(grid.size(), c.frame);
        EXPECT_EQ(grid.isWide(), c.wide);
        // A grid starts out scrolling vertically, so only the wide case is a change and posts
        // once.
        EXPECT_EQ(direction.count, c.wide ? 1 : 0);
        EXPECT_FALSE(grid.isClear());
        // Every cell lies inside the frame.
        const QRectF last = grid.viewArray().last()->thumbnailDisps().backRect;
        EXPECT_LE(last.bottom(), grid.height());
        EXPECT_LE(last.right(), std::max<qreal>(grid.width(), grid.widthOfThumbnail()));
    }
}

// Each scenario runs its steps on one grid, so a step starts from the selection and anchor the
// previous one left. Shift ranges run from the anchor and do not move it: after 3, shift-6 gives 3
// to 6 and shift-1 then gives 1 to 3. Taking an item out with command moves the anchor to the item
// that is now current, or to -1 when none is left.
TEST(ThumbnailView, ClickSelectionTable)
{
    struct Step {
        qint64 index; // -1: empty space
        bool shift, command;
        QList<qint64> selection; // sorted
        // A click on empty space clears the current index but leaves the anchor, so the two can
        // differ.
        qint64 current, anchor;
        bool hit;
    };
    const struct {
        const char* name;
        bool multi;
        std::vector<Step> steps;
    } scenarios[] = {
        {"shift range from the anchor",
         true,
         {{3, false, false, {3}, 3, 3, true},
          {6, true, false, {3, 4, 5, 6}, 6, 3, true},
          {1, true, false, {1, 2, 3}, 1, 3, true},
          {3, true, false, {3}, 3, 3, true}}},
        {"command toggles and moves the anchor",
         true,
         {{2, false, true, {2}, 2, 2, true},
          {5, false, true, {2, 5}, 5, 5, true},
          {8, false, true, {2, 5, 8}, 8, 8, true},
          {5, false, true, {2, 8}, 8, 8, true},
          {8, false, true, {2}, 2, 2, true},
          {2, false, true, {}, -1, -1, true}}},
        {"shift without an anchor starts at 0", true, {{4, true, false, {0, 1, 2, 3, 4}, 4, -1, true}}},
        // The anchor stays in the kept part and is added again with the range.
        {"command-shift extends the selection",
         true,
         {{9, false, true, {9}, 9, 9, true}, {11, true, true, {9, 9, 10, 11}, 11, 9, true}}},
        {"plain click replaces", true, {{2, false, true, {2}, 2, 2, true}, {7, false, false, {7}, 7, 7, true}}},
        {"empty space clears", true, {{2, false, false, {2}, 2, 2, true}, {-1, false, false, {}, -1, 2, false}}},
        {"single selection ignores modifiers",
         false,
         {{2, false, true, {2}, 2, 2, true}, {5, false, true, {5}, 5, 5, true}, {8, true, false, {8}, 8, 8, true}}},
    };
    for (const auto& s : scenarios) {
        Fixture f(14);
        f.grid->setAllowMutiSelect(s.multi);
        int n = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE(::testing::Message() << s.name << ", step " << n++);
            // With 14 items the third row ends at x = 440, so (500, 330) is in the free place
            // after cell 13.
            QPointF at = step.index >= 0 ? f.grid->centreOf(step.index) : QPointF(500, 330);
            EXPECT_EQ(f.grid->selectThumbnailIsDragShiftDownCommandDown(&at, false, step.shift, step.command), step.hit);
            EXPECT_EQ(sorted(f.grid->selIndexes()), step.selection);
            EXPECT_EQ(f.grid->currentIndex(), step.current);
            EXPECT_EQ(f.grid->baseIndex(), step.anchor);
            for (qint64 i = 0; i < 14; ++i)
                EXPECT_EQ(f.grid->viewArray()[i]->isSelected(), step.selection.contains(i)) << i;
        }
    }
}

// A click on a cell posts even when the selection stays the same, while a click on empty space
// posts only if it cleared something. Listeners can therefore not take a post as proof of a
// change.
TEST(ThumbnailView, EmptySpacePostsOnlyWhenSomethingWasSelected)
{
    Fixture f(14);
    PostCounter posts(f.grid);
    QPointF empty(500, 330);
    EXPECT_FALSE(f.grid->selectThumbnailIsDragShiftDownCommandDown(&empty, false, false, false));
    EXPECT_EQ(posts.count, 0);
    QPointF cell = f.grid->centreOf(4);
    EXPECT_TRUE(f.grid->selectThumbnailIsDragShiftDownCommandDown(&cell, false, false, false));
    EXPECT_EQ(posts.count, 1);
    EXPECT_TRUE(f.grid->selectThumbnailIsDragShiftDownCommandDown(&cell, false, false, false)); // unchanged, still a hit
    EXPECT_EQ(posts.count, 2);
    EXPECT_FALSE(f.grid->selectThumbnailIsDragShiftDownCommandDown(&empty, false, false, false));
    EXPECT_EQ(posts.count, 3);
    EXPECT_TRUE(f.grid->selIndexes().isEmpty());
    // A drag-start selection of a selected cell changes nothing.
    EXPECT_TRUE(f.grid->selectThumbnailIsDragShiftDownCommandDown(&cell, false, false, false));
    // The third call argument says that a drag is starting. A selected cell then keeps the
    // selection, so that several items can be dragged together.
    EXPECT_TRUE(f.grid->selectThumbnailIsDragShiftDownCommandDown(&cell, true, false, false));
    EXPECT_EQ(f.grid->selIndexes(), QList<qint64>({4}));
}

// Fourteen items in a 560-point superview make five columns, so up and down move by 5 and are held
// within 0 to 13: 12 + 5 becomes 13, and 2 - 5 becomes 0. With nothing selected the current index
// is -1, so down gives -1 + 5 = 4. With shift the step is one item in every direction, and the
// range is built again from the anchor, or from 0 if there is none. Alt jumps to the first or last
// item.
TEST(ThumbnailView, KeyTable)
{
    const struct {
        const char* name;
        int count;
        QSize superview;
        bool multi;
        QList<qint64> selection; // current first
        qint64 anchor;
        int key;
        Qt::KeyboardModifiers mods;
        bool handled;
        QList<qint64> expected; // sorted
        qint64 current, anchorAfter;
    } cases[] = {
        {"down moves a row", 14, {560, 600}, true, {2}, 2, Qt::Key_Down, {}, true, {7}, 7, 7},
        {"down stops at the last", 14, {560, 600}, true, {12}, 12, Qt::Key_Down, {}, true, {13}, 13, 13},
        {"up moves a row", 14, {560, 600}, true, {7}, 7, Qt::Key_Up, {}, true, {2}, 2, 2},
        {"up stops at 0", 14, {560, 600}, true, {2}, 2, Qt::Key_Up, {}, true, {0}, 0, 0},
        {"right moves one", 14, {560, 600}, true, {4}, 4, Qt::Key_Right, {}, true, {5}, 5, 5},
        {"left stops at 0", 14, {560, 600}, true, {0}, 0, Qt::Key_Left, {}, true, {0}, 0, 0},
        {"down from nothing", 14, {560, 600}, true, {}, -1, Qt::Key_Down, {}, true, {4}, 4, 4},
        {"right from a range", 14, {560, 600}, true, {6, 3, 4, 5}, 3, Qt::Key_Right, {}, true, {7}, 7, 7},
        {"wide: down moves one", 14, {800, 200}, true, {2}, 2, Qt::Key_Down, {}, true, {3}, 3, 3},
        {"shift-down extends by one", 14, {560, 600}, true, {4}, 4, Qt::Key_Down, Qt::ShiftModifier, true, {4, 5}, 5, 4},
        {"shift-left extends back", 14, {560, 600}, true, {5}, 5, Qt::Key_Left, Qt::ShiftModifier, true, {4, 5}, 4, 5},
        {"shift-down back towards the anchor", 14, {560, 600}, true, {7, 4, 5, 6}, 4, Qt::Key_Up, Qt::ShiftModifier, true, {4, 5, 6}, 6, 4},
        {"shift without anchor from 0", 14, {560, 600}, true, {3}, -1, Qt::Key_Down, Qt::ShiftModifier, true, {0, 1, 2, 3, 4}, 4, -1},
        {"shift with nothing selected", 14, {560, 600}, true, {}, -1, Qt::Key_Down, Qt::ShiftModifier, false, {}, -1, -1},
        {"shift in single selection moves", 14, {560, 600}, false, {2}, 2, Qt::Key_Down, Qt::ShiftModifier, true, {7}, 7, 7},
        {"alt-up to the first", 14, {560, 600}, true, {6}, 6, Qt::Key_Up, Qt::AltModifier, true, {0}, 0, 0},
        {"alt-down to the last", 14, {560, 600}, true, {6}, 6, Qt::Key_Down, Qt::AltModifier, true, {13}, 13, 13},
        {"alt-shift-down to the end", 14, {560, 600}, true, {6}, 6, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier, true, {6, 7, 8, 9, 10, 11, 12, 13}, 13, 13},
        {"alt-shift-up to the start", 14, {560, 600}, true, {3}, 3, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, true, {0, 1, 2, 3}, 0, 0},
        {"alt without selection", 14, {560, 600}, true, {}, -1, Qt::Key_Down, Qt::AltModifier, false, {}, -1, -1},
        {"no items, no selection", 0, {560, 600}, true, {}, -1, Qt::Key_Down, {}, false, {}, -1, -1},
        {"no items, stale selection", 0, {560, 600}, true, {1}, 1, Qt::Key_Down, {}, true, {1}, 1, 1},
        {"ctrl-a selects all", 6, {560, 600}, true, {2}, 2, Qt::Key_A, Qt::ControlModifier, true, {0, 1, 2, 3, 4, 5}, 0, 2},
        {"ctrl-a without multiple selection", 6, {560, 600}, false, {2}, 2, Qt::Key_A, Qt::ControlModifier, false, {2}, 2, 2},
        {"plain a", 6, {560, 600}, true, {2}, 2, Qt::Key_A, {}, false, {2}, 2, 2},
        {"unlisted key", 6, {560, 600}, true, {2}, 2, Qt::Key_X, {}, false, {2}, 2, 2},
    };
    for (const auto& c : cases) {
        Fixture f(c.count, c.superview);
        f.grid->setAllowMutiSelect(c.multi);
        // The list, the flags and the anchor are set one by one, which lets a case start from a
        // state that clicks would not easily produce, such as a selection without an anchor.
        f.grid->setSelIndexArrayPtr(c.selection);
        f.grid->setSelectState();
        f.grid->setBaseIndex(c.anchor);
        // Created after the setup, so that only posts caused by the key are counted.
        PostCounter posts(f.grid);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pressKey(*f.grid, c.key, c.mods), c.handled);
        EXPECT_EQ(sorted(f.grid->selIndexes()), c.expected);
        EXPECT_EQ(f.grid->currentIndex(), c.current);
        EXPECT_EQ(f.grid->baseIndex(), c.anchorAfter);
        // A handled key posts even when the index cannot move, as with left at 0. In an empty grid
        // a stale selection makes the key count as handled, but nothing is selected and nothing is
        // posted.
        const bool changed = c.handled && c.count > 0;
        EXPECT_EQ(posts.count, changed ? 1 : 0);
    }
}

TEST(ThumbnailView, SelectAllAndReverseFollowMultipleSelection)
{
    Fixture f(5);
    f.grid->setSelIndexArrayPtr({1, 3});
    // The reverse is taken from the index list alone, as the flags were not set here. Of 0 to 4
    // without 1 and 3, that leaves 0, 2 and 4.
    f.grid->selectReverse();
    EXPECT_EQ(f.grid->selIndexes(), QList<qint64>({0, 2, 4}));
    f.grid->selectAll();
    EXPECT_EQ(f.grid->selIndexes(), QList<qint64>({0, 1, 2, 3, 4}));
    f.grid->setAllowMutiSelect(false);
    f.grid->selectAll();
    // Without multiple selection, selecting all comes down to the first item.
    EXPECT_EQ(f.grid->selIndexes(), QList<qint64>({0}));

    // Flags and indexes mirror each other; the current index moves to the front.
    f.grid->setAllowMutiSelect(true);
    // Index 9 is beyond the five items, so no item can carry its flag. Rebuilding the list from
    // the flags therefore drops it and returns the rest in ascending order.
    f.grid->setSelIndexArrayPtr({4, 1, 9});
    f.grid->setSelectState();
    f.grid->rebuildSelIndexes();
    EXPECT_EQ(f.grid->selIndexes(), QList<qint64>({1, 4}));
    f.grid->setCurrentIndex(4);
    EXPECT_EQ(f.grid->selIndexes(), QList<qint64>({4, 1}));
    // Item 3 is not selected, so it cannot become current and the order stays as it was.
    f.grid->setCurrentIndex(3);
    EXPECT_EQ(f.grid->selIndexes(), QList<qint64>({4, 1}));
    // The files come in selection order, with the current item's file first, not in grid order.
    EXPECT_EQ(f.grid->selectedFiles(), QStringList({QStringLiteral("/nowhere/img04.jpg"), QStringLiteral("/nowhere/img01.jpg")}));
}

// The steps share one grid, and each press but the last gets its release, so that no drag state
// leaks into the next step.
TEST(ThumbnailView, MouseClickDoubleClickRubberBandAndDragStart)
{
    Fixture f(14);
    TestGrid* g = f.grid;
    PostCounter posts(g);

    // A press does not select; the release does.
    sendMouse(g, QEvent::MouseButtonPress, g->centreOf(3), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(g->selIndexes().isEmpty());
    sendMouse(g, QEvent::MouseButtonRelease, g->centreOf(3), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g->selIndexes(), QList<qint64>({3}));
    sendMouse(g, QEvent::MouseButtonPress, g->centreOf(6), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    sendMouse(g, QEvent::MouseButtonRelease, g->centreOf(6), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(sorted(g->selIndexes()), QList<qint64>({3, 4, 5, 6}));
    // Only a lower limit: the two clicks must be reported, but the exact number of posts is left
    // open.
    EXPECT_GE(posts.count, 4);

    sendMouse(g, QEvent::MouseButtonDblClick, g->centreOf(6), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(g->applied, 1);
    // Qt sends a double click in place of the second press, so it needs a release of its own.
    sendMouse(g, QEvent::MouseButtonRelease, g->centreOf(6), Qt::LeftButton, Qt::NoButton);

    // Rubber band from empty space: the selection follows the band as it grows.
    const QPointF start(490, 362); // where a 15th cell would be
    sendMouse(g, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The band covers x 300 to 490 and y 200 to 362. That touches columns 2 to 4 of rows 1 and 2,
    // which gives 7, 8, 9, 12 and 13, as there is no cell 14.
    sendMouse(g, QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(g->isDrag());
    // The pointer moved up and to the left, so the rectangle has been normalised: its top left is
    // the pointer and its bottom right the start.
    EXPECT_EQ(g->dragSelectionRect(), QRectF(QPointF(300, 200), start));
    EXPECT_EQ(g->selIndexes(), QList<qint64>({7, 8, 9, 12, 13}));
    // Now columns 1 to 4 and all three rows are touched. Column 0 ends at x = 110, short of the
    // band, so 0, 5 and 10 stay out.
    sendMouse(g, QEvent::MouseMove, {120, 100}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g->selIndexes(), QList<qint64>({1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13}));
    sendMouse(g, QEvent::MouseButtonRelease, {120, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(g->isDrag());
    // The release removes the band but keeps the 11 items it selected.
    EXPECT_TRUE(g->dragSelectionRect().isNull());
    EXPECT_EQ(g->selIndexes().size(), 11);
    EXPECT_EQ(g->dragsStarted, 0);

    // Dragging from an unselected cell selects it and starts a drag, without a band.
    sendMouse(g, QEvent::MouseButtonPress, g->centreOf(0), Qt::LeftButton, Qt::LeftButton);
    sendMouse(g, QEvent::MouseMove, g->centreOf(0) + QPointF(20, 20), Qt::NoButton, Qt::LeftButton);
    // The 11 items from the band are dropped, since the drag began on a cell outside that
    // selection.
    EXPECT_EQ(g->selIndexes(), QList<qint64>({0}));
    EXPECT_EQ(g->dragsStarted, 1);
    // Further moves in the same press must neither open a band nor start a second drag. The total
    // of 2 at the end of the test confirms the latter.
    sendMouse(g, QEvent::MouseMove, {400, 400}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g->selIndexes(), QList<qint64>({0}));
    sendMouse(g, QEvent::MouseButtonRelease, {400, 400}, Qt::LeftButton, Qt::NoButton);

    // From a selected cell the selection stays as it is.
    g->setSelIndexArrayPtr({2, 3});
    sendMouse(g, QEvent::MouseButtonPress, g->centreOf(3), Qt::LeftButton, Qt::LeftButton);
    sendMouse(g, QEvent::MouseMove, g->centreOf(3) + QPointF(20, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g->selIndexes(), QList<qint64>({2, 3}));
    EXPECT_EQ(g->dragsStarted, 2);
}

// A right click marks items in a temporary list next to the selection. While that list is set,
// selectedFiles() returns its files, so menu actions reach the marked items and the real selection
// comes through untouched.
TEST(ThumbnailView, ContextMenuMarking)
{
    Fixture f(14);
    TestGrid* g = f.grid;
    g->setSelIndexArrayPtr({2, 3});
    g->setSelectState();
    // The first flag of the pair stands for a filled background, the second for a frame. No item
    // here has both.
    const auto state = [&](qint64 i) { return g->backgroundState(i); };
    using S = std::pair<bool, bool>;
    EXPECT_EQ(state(2), S(true, false));
    EXPECT_EQ(state(7), S(false, false));

    // Unselected item: only it is marked (framed); the selection is unchanged.
    QPointF at = g->centreOf(7);
    g->selectThumbnailInContextMenu(&at);
    EXPECT_EQ(g->tmpSelIndexes(), std::optional<QList<qint64>>(QList<qint64>{7}));
    EXPECT_EQ(g->selIndexes(), QList<qint64>({2, 3}));
    EXPECT_EQ(state(7), S(false, true));
    EXPECT_EQ(state(2), S(true, false));
    EXPECT_EQ(g->selectedFiles(), QStringList({QStringLiteral("/nowhere/img07.jpg")}));
    EXPECT_EQ(g->rightClickCount(), 1);
    EXPECT_EQ(g->selectIndexesArray(), std::optional<QList<qint64>>(QList<qint64>{7}));

    // A selected item: the menu acts on the selection, drawn framed rather than filled.
    at = g->centreOf(3);
    g->selectThumbnailInContextMenu(&at);
    // Both selected items are marked, not just the one clicked, so the action applies to the whole
    // selection.
    EXPECT_EQ(g->tmpSelIndexes(), std::optional<QList<qint64>>(QList<qint64>{2, 3}));
    EXPECT_EQ(state(2), S(false, true));
    EXPECT_EQ(state(7), S(false, false));

    // Empty space: nothing marked, the selection is what menus act on.
    at = QPointF(500, 330);
    g->selectThumbnailInContextMenu(&at);
    // No list at all is different from an empty one: with no value, selectedFiles() falls back to
    // the selection, here 2 and 3.
    EXPECT_FALSE(g->tmpSelIndexes().has_value());
    EXPECT_EQ(g->selectedFiles().size(), 2);

    // The marking outlives the menu's end of tracking until a chosen action has run.
    at = g->centreOf(9);
    g->selectThumbnailInContextMenu(&at);
    QMenu menu;
    QAction* action = menu.addAction(QStringLiteral("Act"));
    QStringList actedOn;
    // Reads the files while the action runs, the moment at which the marking must still be in
    // place.
    QObject::connect(action, &QAction::triggered, [&] { actedOn = g->selectedFiles(); });
    // Has to come before popup(), so that the grid hears of the menu's closing. The menu counts as
    // open from this call on.
    g->addObseverMenuNotification(&menu);
    EXPECT_TRUE(g->openedContextMenu());
    menu.popup(QPoint(0, 0));
    menu.hide(); // end of tracking
    EXPECT_FALSE(g->openedContextMenu());
    // Triggered after the menu was hidden, because a menu closes before its action runs. Clearing
    // the marking at once on closing would make the action work on 2 and 3 instead of 9.
    action->trigger();
    EXPECT_EQ(actedOn, QStringList({QStringLiteral("/nowhere/img09.jpg")}));
    EXPECT_TRUE(g->tmpSelIndexes().has_value());
    // The clearing is left to the event loop, so the marking is still there right after the action
    // and gone after this round.
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->tmpSelIndexes().has_value());
    EXPECT_FALSE(g->rightClickNow());
    EXPECT_EQ(g->selIndexes(), QList<qint64>({2, 3}));

    // Closed without an action: the marking goes once the menu has ended.
    at = g->centreOf(7);
    g->selectThumbnailInContextMenu(&at);
    QMenu second;
    second.addAction(QStringLiteral("Unused"));
    g->addObseverMenuNotification(&second);
    second.popup(QPoint(0, 0));
    EXPECT_TRUE(g->tmpSelIndexes().has_value());
    second.hide();
    // Here too the marking goes only when events are handled, not inside hide() itself.
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->tmpSelIndexes().has_value());
    EXPECT_EQ(g->selIndexes(), QList<qint64>({2, 3}));
}

TEST(ThumbnailView, ScrollKeysAndWheelInsideAScrollArea)
{
    QScrollArea area;
    area.resize(580, 400);
    auto* grid = new TestGrid;
    area.setWidget(grid);
    area.show();
    grid->fill(60);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QScrollBar* v = area.verticalScrollBar();
    // With nothing to scroll, checks such as value() == maximum() would pass with both at 0 and
    // prove nothing.
    ASSERT_GT(v->maximum(), 0);
    // The division rounds up, so a part-filled last row counts as whole. With five columns, (60 +
    // 4) / 5 is 12 rows, or 1752 points.
    EXPECT_EQ(grid->height(), (60 + grid->columns() - 1) / grid->columns() * 146);

    EXPECT_TRUE(pressKey(*grid, Qt::Key_PageDown));
    // One page is the height of the viewport, and the bar started at 0.
    EXPECT_EQ(v->value(), area.viewport()->height());
    EXPECT_TRUE(pressKey(*grid, Qt::Key_End));
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_TRUE(pressKey(*grid, Qt::Key_PageDown)); // handled though nothing moves
    EXPECT_TRUE(pressKey(*grid, Qt::Key_Home));
    EXPECT_EQ(v->value(), 0);

    // Arrow keys bring the current cell into view.
    grid->setSelIndexArrayPtr({0});
    // Home left the bar at 0, so the jump to item 59 has to scroll all the way down to show it.
    EXPECT_TRUE(pressKey(*grid, Qt::Key_Down, Qt::AltModifier));
    EXPECT_EQ(grid->currentIndex(), 59);
    EXPECT_EQ(v->value(), v->maximum());

    QWidget loose;
    TestGrid bare(&loose);
    // This grid has a plain parent and no scroll area around it, so there is nothing to page and
    // the key is left to others.
    EXPECT_FALSE(pressKey(bare, Qt::Key_PageDown));
}
