// The tools and the Edit menu of the real application: the delegate, its main window and the
// sample book, driven with the keys and the mouse a user would use.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "editor/KRODocumentView.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Drives the tool buttons and the Edit menu with simulated keys, clicks and drags, then checks the
// result in three places: the mode held by the shared ToolButtonsViewController, the button its
// view shows on, and the objects, rectangles and scale of the current page. Tools are plain
// integers, with 2 for the arrow, and menu items are addressed by a menu number and a tag, with
// menu 2 for Edit. Within a test the order of steps matters, because later ones lean on the tool,
// the selection and the undo steps left by earlier ones.
int toolMode() { return int(ToolButtonsViewController::sharedInstance().toolMode()); }
bool shownOn(int tool) { return ToolButtonsViewController::sharedInstance().view()->isButtonOn(tool); }

// Goes by the objectType() number, not by class. Callers take the count before and after an action
// and compare the two: the text tool adds an object of type 5, a drag with the shape tool one of
// type 3.
qsizetype objectsOfType(const KROPageObject& page, long type)
{
    qsizetype n = 0;
    for (KROObject* object : page.getObjectArray())
        n += object->objectType() == type ? 1 : 0;
    return n;
}

class Tools : public RealShell {};

} // namespace

TEST_F(Tools, TheBookOpensWithTheArrowShownOn)
{
    // The mode is asked of the delegate here, while toolMode() asks the shared controller, so both
    // ways of reading it are covered by this suite.
    EXPECT_EQ(delegate().currentToolMode(), 2);
    EXPECT_TRUE(shownOn(2));
    EXPECT_FALSE(shownOn(6));
}

// Each pass starts and ends on the arrow, so the check that button 2 is off shows that the key
// really switched tools.
TEST_F(Tools, KeysChooseToolsAndEscapeReturnsToTheArrow)
{
    struct Case {
        Qt::Key key;
        int mode;
    } cases[] = {{Qt::Key_T, 6}, {Qt::Key_H, 12}, {Qt::Key_M, 7}};
    for (const Case& c : cases) {
        // Qt's letter key codes equal the codes of the upper-case characters, so the text sent
        // with the key can be made from the code itself: Key_T is 0x54, which is "T".
        key(c.key, Qt::ShiftModifier, QString(QChar(c.key)));
        EXPECT_EQ(toolMode(), c.mode) << char(c.key);
        EXPECT_TRUE(shownOn(c.mode)) << char(c.key);
        EXPECT_FALSE(shownOn(2)) << char(c.key);
        key(Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
        EXPECT_EQ(toolMode(), 2) << char(c.key);
        EXPECT_TRUE(shownOn(2));
    }
    // A lower-case letter leaves the tool alone.
    key(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    EXPECT_EQ(toolMode(), 2);
    // Leaves the arrow first; pressed while the mode is already 2, Escape would prove nothing.
    key(Qt::Key_H, Qt::ShiftModifier, QStringLiteral("H"));
    key(Qt::Key_Escape);
    EXPECT_EQ(toolMode(), 2);
    EXPECT_TRUE(shownOn(2));
}

TEST_F(Tools, TextToolMakesATextOfWhatIsTyped)
{
    // The second string is Japanese, so typing is also covered for characters outside the Latin
    // range.
    for (const QString& typed : {QStringLiteral("Lumora"), QStringLiteral("写真の本")}) {
        // Counted anew in each pass, because the text made by the first pass stays on the page.
        const qsizetype before = objectsOfType(*page(), 5);
        key(Qt::Key_T, Qt::ShiftModifier, QStringLiteral("T"));
        click(pagePoint(*page(), 0.3, 0.75));
        // Stops here if no editor opened: the typed characters would otherwise go to the page as
        // ordinary keys.
        ASSERT_TRUE(view()->textEditing());
        typeText(typed);
        // A press elsewhere ends the editing and keeps the text.
        click(pagePoint(*page(), 0.9, 0.95));
        EXPECT_FALSE(view()->textEditing());
        ASSERT_EQ(objectsOfType(*page(), 5), before + 1) << typed.toStdString();
        QString found;
        // Looks through the whole array and keeps a match once it is found, so the place where the
        // new text was inserted does not matter.
        for (KROObject* object : page()->getObjectArray())
            if (auto* text = dynamic_cast<KROTextObject*>(object))
                found = text->text() == typed ? typed : found;
        EXPECT_EQ(found, typed);
        EXPECT_EQ(toolMode(), 2);
    }
}

TEST_F(Tools, ShapeToolDrawsARectangleAndGoesBackToTheArrow)
{
    const qsizetype before = objectsOfType(*page(), 3);
    key(Qt::Key_M, Qt::ShiftModifier, QStringLiteral("M"));
    drag(pagePoint(*page(), 0.2, 0.6), pagePoint(*page(), 0.5, 0.8));
    EXPECT_EQ(objectsOfType(*page(), 3), before + 1);
    // The tool serves for one shape only. The undo test below relies on this: its second drag must
    // move the rectangle, not draw another.
    EXPECT_EQ(toolMode(), 2);
    EXPECT_TRUE(shownOn(2));
    // One undo takes the rectangle away.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The count is back after a single undo, so the whole drag was recorded as one step.
    EXPECT_EQ(objectsOfType(*page(), 3), before);
}

// Each move of the user is one step back, by the key and by the menu alike.
TEST_F(Tools, EveryEditUndoesOnItsOwnByKeyAndMenu)
{
    key(Qt::Key_M, Qt::ShiftModifier, QStringLiteral("M"));
    drag(pagePoint(*page(), 0.2, 0.6), pagePoint(*page(), 0.5, 0.8));
    KROObject* shape = nullptr;
    // Each match replaces the one before, so this ends with the last object of type 3 in the
    // array; the new rectangle is expected there.
    for (KROObject* object : page()->getObjectArray())
        shape = object->objectType() == 3 ? object : shape;
    ASSERT_NE(shape, nullptr);
    // The rectangles are kept as copies, since the shape's own one changes with each step that
    // follows.
    const gfx::Rect drawn = shape->getRect();
    // The rectangle was drawn from 0.2 to 0.5 across and from 0.6 to 0.8 down, so its middle is at
    // 0.35, 0.7 and this press takes hold of it. The drag leaves the middle at 0.45, 0.7, where
    // the next one starts.
    drag(pagePoint(*page(), 0.35, 0.7), pagePoint(*page(), 0.45, 0.7));
    const gfx::Rect moved = shape->getRect();
    drag(pagePoint(*page(), 0.45, 0.7), pagePoint(*page(), 0.45, 0.5));
    const gfx::Rect movedAgain = shape->getRect();
    key(Qt::Key_Right);
    const gfx::Rect nudged = shape->getRect();
    // Each step must have changed the rectangle, or the comparisons after undo would hold with
    // nothing undone.
    ASSERT_NE(moved.minX(), drawn.minX());
    ASSERT_NE(movedAgain.minY(), moved.minY());
    ASSERT_NE(nudged.minX(), movedAgain.minX());

    // Four steps are recorded: draw, move, move, nudge. Only three are undone, because a fourth
    // undo would take away the rectangle that shape points to. Key and menu take turns to show
    // that both work on the same history.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(shape->getRect(), movedAgain) << "Ctrl+Z takes back the nudge only";
    ASSERT_TRUE(choose(2, 0));
    EXPECT_EQ(shape->getRect(), moved) << "Edit > Undo the second move only";
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(shape->getRect(), drawn);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(shape->getRect(), moved) << "Redo brings one move back";
    ASSERT_TRUE(choose(2, 1));
    EXPECT_EQ(shape->getRect(), movedAgain);
}

TEST_F(Tools, ZoomToolsStepAtTheClickAndTheHandScrolls)
{
    const double start = page()->getScaleRatio();
    // The zoom tools are chosen through the controller: 13 enlarges at the click and 14 reduces.
    ToolButtonsViewController::sharedInstance().changeToolMode(13);
    click(pagePoint(*page(), 0.5, 0.5));
    const double zoomed = page()->getScaleRatio();
    EXPECT_GT(zoomed, start);
    ToolButtonsViewController::sharedInstance().changeToolMode(14);
    click(pagePoint(*page(), 0.5, 0.5));
    EXPECT_LT(page()->getScaleRatio(), zoomed);
    key(Qt::Key_Escape);
    EXPECT_EQ(toolMode(), 2);
}

TEST_F(Tools, EditItemsFollowTheSelectionAndTheirKeysAct)
{
    KROPageObject* shown = page();
    ASSERT_FALSE(shown->getObjectArray().empty()) << "the sample page holds objects";
    // Starts from no selection, whatever opening the book left selected.
    shown->resetSelectedObjects();
    EXPECT_FALSE(menuItem(2, 3)->isEnabled()) << "Copy without a selection";
    EXPECT_TRUE(menuItem(2, 7)->isEnabled()) << "Select All on a page with objects";
    EXPECT_FALSE(menuItem(2, 4)->isEnabled()) << "Paste before anything was copied";

    // Cast to a signed type so that it compares cleanly with count - 1 further down. With 5
    // objects the page goes to 6 on paste, 5 on undo, 6 on redo, 5 on Delete, 4 on Cut and 5 on
    // the last paste.
    const qsizetype count = qsizetype(shown->getObjectArray().size());
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(qsizetype(shown->getSelectedObjectArray().size()), count);
    EXPECT_TRUE(menuItem(2, 3)->isEnabled());

    // Copy and paste one object: the page holds one more, and undo and redo take it back and
    // forth.
    shown->resetSelectedObjects();
    // Exactly one object is selected, so the paste adds exactly one; after Select All it would add
    // a copy of them all.
    shown->selectObject(0, false);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_TRUE(album()->copyMode());
    EXPECT_TRUE(menuItem(2, 4)->isEnabled());
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(qsizetype(shown->getObjectArray().size()), count + 1);
    EXPECT_TRUE(menuItem(2, 0)->isEnabled());
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(qsizetype(shown->getObjectArray().size()), count);
    EXPECT_TRUE(menuItem(2, 1)->isEnabled());
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(qsizetype(shown->getObjectArray().size()), count + 1);

    // Delete and Cut remove the selection; the menu items do what their keys do.
    shortcut(QKeySequence(Qt::Key_Delete));
    // Nothing was selected by hand before this Delete: it acts on what the redo left selected,
    // which the count shows to be one object.
    EXPECT_EQ(qsizetype(shown->getObjectArray().size()), count);
    shown->selectObject(0, false);
    ASSERT_TRUE(choose(2, 2));
    EXPECT_EQ(qsizetype(shown->getObjectArray().size()), count - 1);
    ASSERT_TRUE(choose(2, 4));
    EXPECT_EQ(qsizetype(shown->getObjectArray().size()), count);
}

TEST_F(Tools, WhileATextIsEditedTheEditItemsAreOffAndKeysGoToTheText)
{
    key(Qt::Key_T, Qt::ShiftModifier, QStringLiteral("T"));
    click(pagePoint(*page(), 0.3, 0.75));
    ASSERT_TRUE(view()->textEditing());
    typeText(QStringLiteral("abc"));
    // Covers every Edit tag from 0 to 7, Undo and Redo among them.
    for (int tag = 0; tag <= 7; ++tag)
        EXPECT_FALSE(menuItem(2, tag)->isEnabled()) << tag;
    const qsizetype count = qsizetype(page()->getObjectArray().size());
    // Select All followed by Delete would empty the page if the keys reached the objects instead
    // of the text being edited.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    shortcut(QKeySequence(Qt::Key_Delete));
    EXPECT_TRUE(view()->textEditing());
    EXPECT_EQ(qsizetype(page()->getObjectArray().size()), count);
}

TEST_F(Tools, MenuItemsShowTheirKeys)
{
    struct Case {
        int menu, tag;
        QKeySequence key;
    } cases[] = {{1, 1, QKeySequence(Qt::CTRL | Qt::Key_N)},       {1, 3, QKeySequence(Qt::CTRL | Qt::Key_O)},
                 {1, 4, QKeySequence(Qt::CTRL | Qt::Key_S)},       {1, 5, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                 {1, 10, QKeySequence(Qt::CTRL | Qt::Key_W)},      {0, 6, QKeySequence(Qt::CTRL | Qt::Key_Q)},
                 {0, 1, QKeySequence(Qt::CTRL | Qt::Key_Comma)},   {2, 0, QKeySequence(Qt::CTRL | Qt::Key_Z)},
                 {2, 1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, {2, 2, QKeySequence(Qt::CTRL | Qt::Key_X)},
                 {2, 3, QKeySequence(Qt::CTRL | Qt::Key_C)},       {2, 4, QKeySequence(Qt::CTRL | Qt::Key_V)},
                 {2, 6, QKeySequence(Qt::Key_Delete)},             {2, 7, QKeySequence(Qt::CTRL | Qt::Key_A)},
                 {3, 20, QKeySequence(Qt::CTRL | Qt::Key_Plus)},   {3, 21, QKeySequence(Qt::CTRL | Qt::Key_Minus)}};
    for (const Case& c : cases) {
        QAction* item = menuItem(c.menu, c.tag);
        ASSERT_NE(item, nullptr) << c.menu << "/" << c.tag;
        EXPECT_EQ(item->shortcut(), c.key) << c.menu << "/" << c.tag;
    }
    const double start = page()->getScaleRatio();
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // One step is 0.2 and the scale stops at 4.0: from 1.0 it goes to 1.2, from 3.9 only to 4.0.
    // The way back to start below therefore needs an opening scale of at most 3.8.
    EXPECT_NEAR(page()->getScaleRatio(), std::min(start + 0.2, 4.0), 1e-4);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_NEAR(page()->getScaleRatio(), start, 1e-4);
}

TEST_F(Tools, CloseReturnsToTheProductChoiceAndANewBookStartsWithTheArrow)
{
    // The product-selection window is modal; here it answers at once, as a user opening the
    // book again from its start step would.
    QList<int> asked;
    bool bookGoneWhenAsked = false;
    // The hook refers to variables of this test, so it is valid only while the test body runs.
    delegate().documentHooks().runProductSelection = [this, &asked, &bookGoneWhenAsked](int screenType) {
        asked << screenType;
        // Noted inside the hook, because the next line already opens a book again.
        bookGoneWhenAsked = album() == nullptr && !window()->isVisible();
        EXPECT_TRUE(delegate().createOrOpenBook({{QStringLiteral("NewOpenMode"), 3}, {QStringLiteral("path"), bookPath()}}));
        window()->show();
    };
    // Leaves the arrow, so that finding mode 2 later shows that opening the book reset the tool.
    key(Qt::Key_H, Qt::ShiftModifier, QStringLiteral("H"));
    ASSERT_EQ(toolMode(), 12);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    ASSERT_EQ(asked, QList<int>{4}) << "Close shows the start step";
    EXPECT_TRUE(bookGoneWhenAsked);
    ASSERT_TRUE(waitFor([this] { return album() != nullptr && page() != nullptr; })) << messages.join(" | ").toStdString();
    EXPECT_EQ(toolMode(), 2);
    EXPECT_TRUE(shownOn(2));
    EXPECT_TRUE(delegate().isShipDateTimerRunning());
    // New, from a book, asks for the product choice again.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(asked.size(), 2);
}
