// The page editing view's input over a real page, driven by Qt events on the offscreen platform:
// arrow-key runs, the keys, drags with their undo, drops between picture boxes, the in-box picture
// overlay, the wheel, Escape, in-place text editing, the edit menu and the effect window.
#include "EditorTestSupport.h"

#include "editor/KROBoxOperation.h"
#include "editor/KRODropBox.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectWindowController.h"
#include "model/album/KROAlbumObject.h"
#include "objects/KROImplaceTextView.h"
#include "platform/Strings.h"
#include "support/ImageCompare.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using namespace lumora;
using lumora::testing::EditorTest;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;
using lumora::testing::textObject;

namespace {

// Shared fixture for the page tests. A test puts objects on the page with add, builds the view
// with showView, marks objects with select and then sends real Qt events to the view or its
// overlay. The results are read from the page, the shell and the undo stack, and from alerts and
// zooms, which callbacks fill.
class PageInput : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The runner is set on the class and not on one view, so it outlasts the test unless it is
        // replaced. It keeps just the informative text, and it writes through this, which is why
        // TearDown must clear it.
        KRODocumentView::setAlertRunner(
            [this](const QString&, const QString& informative, const QString&) { alerts.push_back(informative); });
        KRODocumentView::setEffectWindowRunner({});
    }
    void TearDown() override
    {
        // The alert runner holds a pointer to this fixture. It has to go before the fixture does,
        // or a later alert would write into a destroyed vector.
        KRODocumentView::setAlertRunner({});
        KRODocumentView::setEffectWindowRunner({});
        // The raw view pointer is dropped together with the scroll area, and both go before the
        // base TearDown takes down the state below them.
        view = nullptr;
        scroll.reset();
        EditorTest::TearDown();
    }

    // The view at scale 1 in a 400 x 500 area, shown, the ruler unit as given.
    void showView(int unit = 1)
    {
        // The ruler unit is stored before makeView, so it is already in place whether the view
        // reads it while being built or later at a key press.
        UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                           QVariantMap{{QStringLiteral("DocumentWindowRulerUnit"), unit}});
        makeView();
        page->setScaleRatio(1);
        view->calcViewSize(true, gfx::Rect(0, 0, 400, 500));
        scroll->show();
        // An ASSERT inside a helper returns from the helper alone. If the window is never exposed,
        // the failure is recorded and layOut is skipped, but the calling test still runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scroll.get()));
        layOut();
    }
    // Drawing lays out the trackers that hit tests use.
    void layOut() { (void)view->renderRect(view->rect()); }
    // Objects added this way leave no undo step behind. The tests that expect canUndo to be false
    // after a cancelled action depend on that.
    void add(const std::shared_ptr<KROObject>& o) { page->addObjectNotUpdate(o); }
    void select(const KROObject* o, bool multiple = false)
    {
        // The page selects by index, so the object must have been added before this call. The new
        // selection changes which trackers exist, hence the drawing pass right after it.
        page->selectObject(page->getObjectIndex(o), multiple);
        layOut();
    }
    // Test positions are given in the page's layer units, while mouse events need view pixels. The
    // result follows the page's current scale, so a point computed before a zoom change is stale
    // after it.
    QPointF at(gfx::Point layer) const
    {
        const gfx::Point v = page->getViewPointFromLayerPoint(layer);
        return {v.x, v.y};
    }
    // Uses the middle of getRect, a point that a press can use to grab the object itself and not
    // one of the trackers at its edges.
    QPointF centre(const KROObject& o) const
    {
        const gfx::Rect r = o.getRect();
        return at({r.midX(), r.midY()});
    }
    static void send(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers mods = {})
    {
        // Qt separates the button that caused an event from the buttons held during it. A move has
        // no causing button, so callers pass NoButton first and LeftButton second for a drag.
        // sendEvent delivers at once, so the result can be checked on the next line.
        QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    // With no button held the view takes the move as hovering, which is what shows the overlay,
    // picks its part and sets the cursor.
    static void hover(QWidget* w, QPointF p) { send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    // Press, drag in steps and release with the left button.
    static void drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = {})
    {
        // The press and the release are rounded to whole pixels, while the moves between them keep
        // fractions. For a travel of (30, 20) the moves land at (7.5, 5), (15, 10), (22.5, 15) and
        // (30, 20), so the last one is already at the target before the button goes up.
        QTest::mousePress(w, Qt::LeftButton, mods, from.toPoint());
        for (int i = 1; i <= 4; ++i)
            send(w, QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::NoButton, Qt::LeftButton, mods);
        QTest::mouseRelease(w, Qt::LeftButton, mods, to.toPoint());
    }
    static void arrow(QWidget* w, int key, bool press, bool repeat = false, Qt::KeyboardModifiers mods = {})
    {
        // Builds the event by hand because the auto-repeat flag matters: a held key arrives as
        // repeated releases and presses, and the view has to tell those from the real release that
        // ends the run.
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, mods, QString(), repeat);
        QApplication::sendEvent(w, &e);
    }
    std::vector<Notification> zoomPosts()
    {
        return zooms;
    }
    void recordZooms()
    {
        // Posts made before this call are not collected, so a test calls it ahead of the first key
        // or wheel event whose post it counts.
        zoomHandle = ObserverHandle(NotificationCenter::defaultCenter(),
                                    NotificationCenter::defaultCenter().addObserver(
                                        "ChangeScaleDocumentWindow", [this](const Notification& n) { zooms.push_back(n); }));
    }

    std::vector<QString> alerts;
    std::vector<Notification> zooms;
    // Declared after zooms, and members are destroyed in reverse order, so the handle goes before
    // the vector that its callback fills.
    ObserverHandle zoomHandle;
};

// --- arrow keys ---

TEST_F(PageInput, AHeldArrowIsOneUndoStepWithTheUnitsStep)
{
    // The steps depend on the ruler unit. Unit 1 moves 500, and with Shift ten times that, 5000.
    // Unit 2 moves 25400 / 32 = 793.75, a thirty-second of an inch. Unit 4 differs by direction on
    // this page: 200 sideways but 300 down.
    struct Case {
        int unit;
        int key;
        Qt::KeyboardModifiers mods;
        double dx, dy; // per key event, micrometres
    } cases[] = {
        {1, Qt::Key_Left, {}, -500, 0},
        {1, Qt::Key_Right, Qt::ShiftModifier, 5000, 0},
        {2, Qt::Key_Down, {}, 0, 25400.0 / 32},
        {3, Qt::Key_Up, Qt::ShiftModifier, 0, -5000},
        {4, Qt::Key_Right, {}, 200, 0},
        {4, Qt::Key_Down, {}, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " key " << c.key);
        // Replacing the page destroys the old one, so no view may still be bound to it. In the
        // first round none has been made yet, and later rounds reset scroll at the end of the loop
        // body.
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        auto s = shape({60000, 60000, 20000, 20000});
        add(s);
        showView(c.unit);
        select(s.get());
        const PageState before = snapshot(*page);

        arrow(view, c.key, true, false, c.mods);
        // Nine repeats after the first press make ten presses, so the shape travels ten steps: for
        // the first row 60000 - 10 * 500 = 55000. The repeated releases must not end the run, or
        // it would fall apart into several undo steps.
        for (int i = 0; i < 9; ++i) {
            arrow(view, c.key, false, true, c.mods);
            arrow(view, c.key, true, true, c.mods);
        }
        arrow(view, c.key, false, false, c.mods);
        // Finishes the user action, including work that was put off until after the event. Without
        // it the undo state and the deferred alerts could not be checked yet.
        endUserAction();
        EXPECT_NEAR(s->getRect().minX(), 60000 + 10 * c.dx, 0.05);
        EXPECT_NEAR(s->getRect().minY(), 60000 + 10 * c.dy, 0.05);
        // The distance gathered during the run is back at zero once the key is really released, so
        // the next run starts from nothing.
        EXPECT_EQ(view->arrowKeyMoveDiff(), gfx::Point());

        ASSERT_TRUE(undo().canUndo());
        view->undo();
        endUserAction();
        EXPECT_EQ(snapshot(*page), before);
        // With one undo the page is back and the stack is empty, which proves that the ten moves
        // were recorded as a single step.
        EXPECT_FALSE(undo().canUndo());
        scroll.reset();
    }
}

TEST_F(PageInput, HeldArrowsCombineCancelAndKeepTheirRunsMode)
{
    auto s = shape({60000, 60000, 20000, 20000});
    add(s);
    showView(1);
    select(s.get());

    // Left, then Up held with it: the second event moves both ways.
    arrow(view, Qt::Key_Left, true);
    // Left alone moved the shape by -500. This press moves it by -500 in both directions because
    // Left is still down, which gives -1000 across and -500 down the page's axis in total.
    arrow(view, Qt::Key_Up, true);
    EXPECT_NEAR(s->getRect().minX(), 60000 - 1000, 0.05);
    EXPECT_NEAR(s->getRect().minY(), 60000 - 500, 0.05);
    arrow(view, Qt::Key_Up, false);
    arrow(view, Qt::Key_Left, false);
    endUserAction();

    // Left and Right together cancel.
    const gfx::Rect beforePair = s->getRect();
    arrow(view, Qt::Key_Left, true);
    // Only the first press counts here: Left moves by -500, then Right adds +500 and the held Left
    // adds -500, so the second event moves nothing.
    arrow(view, Qt::Key_Right, true);
    EXPECT_NEAR(s->getRect().minX(), beforePair.minX() - 500, 0.05);
    arrow(view, Qt::Key_Right, false);
    arrow(view, Qt::Key_Left, false);
    endUserAction();

    // Command pressed during a run moves nothing until a new run starts.
    const gfx::Rect beforeRun = s->getRect();
    arrow(view, Qt::Key_Right, true);
    // These are repeats within the run that the plain press started. That press moved the shape by
    // 500, and the two repeats with Command must leave it there and must not count as further
    // steps.
    arrow(view, Qt::Key_Right, true, true, Qt::ControlModifier);
    arrow(view, Qt::Key_Right, true, true, Qt::ControlModifier);
    EXPECT_NEAR(s->getRect().minX(), beforeRun.minX() + 500, 0.05);
    arrow(view, Qt::Key_Right, false);
    endUserAction();

    // Nothing selected: arrows move nothing and reach the platform.
    page->resetSelectedObjects();
    // Compared exactly and not within a tolerance, since without a selection the rectangle must
    // not be written at all.
    const gfx::Rect idle = s->getRect();
    arrow(view, Qt::Key_Left, true);
    arrow(view, Qt::Key_Left, false);
    EXPECT_EQ(s->getRect(), idle);
}

// --- keys ---

TEST_F(PageInput, KeyTableThroughTheView)
{
    auto s = shape({60000, 60000, 20000, 20000});
    add(s);
    showView();
    recordZooms();

    // A click with a char sends that character as the event's text. 'a' and 'A' are therefore the
    // same Qt key and differ just in their text, which is what the view has to go by here.
    QTest::keyClick(view, 'H');
    EXPECT_EQ(shell().toolMode, 12);
    QTest::keyClick(view, 'a');
    EXPECT_EQ(shell().toolMode, 12) << "a lower-case letter leaves the tool";
    QTest::keyClick(view, 'A');
    EXPECT_EQ(shell().toolMode, 2);
    QTest::keyClick(view, 'M');
    EXPECT_EQ(shell().toolMode, 7);
    QTest::keyClick(view, 'T');
    EXPECT_EQ(shell().toolMode, 6);
    QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(shell().toolMode, 8);
    // Back to tool 2, because the rest of the test presses on the shape to drag it and expects
    // that tool to be still active.
    QTest::keyClick(view, 'A');

    // The keys post a new ratio one step of 0.1 away from the current one: 3.9 gives 4.0, and 0.25
    // gives 0.15, the same floor that the wheel reaches. Control with 0 posts -1, which is no
    // ratio but a request of its own.
    page->setScaleRatio(3.9);
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    page->setScaleRatio(0.25);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    // Stops the test if a post is missing, as the lines below index into the vector.
    ASSERT_EQ(zooms.size(), 3u);
    EXPECT_FLOAT_EQ(zooms[0].object.toFloat(), 4.0f);
    EXPECT_FLOAT_EQ(zooms[1].object.toFloat(), 0.15f);
    EXPECT_FLOAT_EQ(zooms[2].object.toFloat(), -1.0f);
    EXPECT_TRUE(zooms[0].userInfo.isEmpty());

    // While the page drags an object, tool and zoom keys wait.
    select(s.get());
    // The press alone puts the page into dragging, without any move. The keys sent until the
    // release must all be ignored, so the tool, the number of posts and the object count stay as
    // they were.
    QTest::mousePress(view, Qt::LeftButton, {}, centre(*s).toPoint());
    ASSERT_TRUE(page->draggingObject());
    QTest::keyClick(view, 'H');
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(shell().toolMode, 2);
    EXPECT_EQ(zooms.size(), 3u);
    // Delete waits too: the selection stays.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(page->totalObjectCount(), 1);
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre(*s).toPoint());
    endUserAction();

    // The same key that was ignored during the drag deletes the object now that the button is up,
    // so the earlier check did not pass merely because Delete does nothing.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(page->totalObjectCount(), 0);
    EXPECT_EQ(view->boxOperation()->getOperationMode(), 0);
}

TEST_F(PageInput, EscapeCancelsADragAndDiscardsAShapeKeepingTheTool)
{
    auto s = shape({60000, 60000, 20000, 20000});
    add(s);
    showView();
    select(s.get());
    const PageState before = snapshot(*page);

    const QPointF from = centre(*s);
    QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
    send(view, QEvent::MouseMove, from + QPointF(40, 30), Qt::NoButton, Qt::LeftButton);
    // Makes sure that the drag has really changed the page. Otherwise the comparison after Escape
    // would hold with nothing to restore.
    ASSERT_NE(snapshot(*page), before);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(snapshot(*page), before);
    // The button is still down after Escape, so its release has to arrive too. It must neither
    // repeat the cancelled move nor record an undo step.
    QTest::mouseRelease(view, Qt::LeftButton, {}, (from + QPointF(40, 30)).toPoint());
    endUserAction();
    EXPECT_EQ(snapshot(*page), before);
    EXPECT_FALSE(undo().canUndo());

    shell().toolMode = 7;
    shell().propertyBar = {{"AppMenuObjType", 3}};
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(20, 20));
    send(view, QEvent::MouseMove, QPointF(60, 70), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(page->tempShapeObject());
    // Escape works in stages. While a shape is being drawn it discards the shape and leaves tool 7
    // active; the second Escape finds nothing to cancel and goes back to tool 2.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(page->tempShapeObject());
    EXPECT_EQ(shell().toolMode, 7);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(shell().toolMode, 2);
}

// --- drags and undo ---

TEST_F(PageInput, DragResizeRotateThenThreeUndosGiveTheFirstPage)
{
    auto s = shape({60000, 60000, 40000, 30000});
    add(s);
    showView();
    select(s.get());
    const PageState first = snapshot(*page);

    drag(view, centre(*s), centre(*s) + QPointF(30, 20));
    endUserAction();
    EXPECT_NE(s->getRect().origin, first.objects[0].rect.origin);
    // The trackers still lie where the last drawing put them. Without a new pass the next press
    // would be tested against the old position of the shape.
    layOut();

    const gfx::Rect moved = s->getRect();
    // A press right on the corner takes the resize tracker. The rotation below starts 5 pixels
    // further out on both axes, where the rotate tracker lies.
    const QPointF corner = at({moved.maxX(), moved.maxY()});
    drag(view, corner, corner + QPointF(15, 10));
    endUserAction();
    EXPECT_GT(s->getRect().width(), moved.width());
    layOut();

    const gfx::Rect sized = s->getRect();
    const QPointF handle = at({sized.maxX(), sized.maxY()}) + QPointF(5, 5);
    const QPointF c = centre(*s);
    const QPointF v = handle - c;
    // The target is the vector from the centre to the handle after a quarter turn: (x, y) becomes
    // (-y, x), so (3, 2) would go to (-2, 3). The length stays the same, so only the angle
    // changes. The tolerance of one degree takes up the rounding to whole pixels.
    drag(view, handle, c + QPointF(-v.y(), v.x()));
    endUserAction();
    EXPECT_NEAR(s->rotateDegree(), 90, 1);

    // Each drag must have left exactly the step that this loop takes back. The last undo has to
    // restore position, size and angle together for the snapshots to match.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(undo().canUndo()) << i;
        view->undo();
        endUserAction();
    }
    EXPECT_EQ(snapshot(*page), first);
}

TEST_F(PageInput, RubberBandSelectsWhatItCatches)
{
    auto a = shape({20000, 20000, 10000, 10000});
    auto b = shape({60000, 20000, 10000, 10000});
    add(a);
    add(b);
    showView();
    // The press is on bare page, so it starts a selection band. The band from 10000 to 40000 takes
    // in a, which ends at 30000, but not b, which begins at 60000; stretched to 80000 it takes in
    // both. The selection is worked out afresh at each move, so shrinking the band lets b go.
    const QPointF from = at({10000, 10000});
    QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
    send(view, QEvent::MouseMove, at({40000, 40000}), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(view->isSelectObjectDrag());
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>({a.get()}));
    send(view, QEvent::MouseMove, at({80000, 40000}), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>({a.get(), b.get()}));
    // Back again: b leaves the selection.
    send(view, QEvent::MouseMove, at({40000, 40000}), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>({a.get()}));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at({40000, 40000}).toPoint());
    EXPECT_FALSE(view->isSelectObjectDrag());
}

// --- drops between picture boxes ---

class PageDrop : public PageInput {
protected:
    std::shared_ptr<KROBoxObject> pictureBox(const gfx::Rect& rect, bool fixed, const QString& name)
    {
        return box(rect, fixed, picture(name));
    }
};

TEST_F(PageDrop, APictureDroppedBackIntoItsBlankBoxChangesNothing)
{
    auto fixed = pictureBox({40000, 40000, 60000, 60000}, true, "a.png");
    add(fixed);
    showView();
    select(fixed.get());
    const PageState before = snapshot(*page);
    // The travel is so short that the picture is let go over the box it came from. That counts as
    // no change at all, so there is no undo step and no highlight left on screen.
    drag(view, centre(*fixed), centre(*fixed) + QPointF(6, 4));
    endUserAction();
    EXPECT_EQ(snapshot(*page), before);
    EXPECT_FALSE(undo().canUndo());
    EXPECT_TRUE(view->dropBox()->isHidden());
}

TEST_F(PageDrop, AFixedBoxsPictureMovesIntoAnEmptyBoxAsOneUndoStep)
{
    auto fixed = pictureBox({40000, 40000, 60000, 60000}, true, "a.png");
    auto empty = box({40000, 150000, 60000, 60000}, false);
    add(fixed);
    add(empty);
    showView();
    select(fixed.get());
    const PageState before = snapshot(*page);
    const QString picturePath = fixed->imagePath();

    // The picture leaves but the fixed box stays: it keeps its frame and its fixed flag and is
    // merely empty afterwards. Two objects before and two after show that no extra box was made
    // for the picture. The undo must fill the one box and empty the other in a single step.
    drag(view, centre(*fixed), centre(*empty));
    endUserAction();
    EXPECT_EQ(empty->imagePath(), picturePath);
    EXPECT_FALSE(fixed->hasImage());
    EXPECT_TRUE(fixed->isFixed());
    EXPECT_EQ(fixed->getRect(), before.objects[0].rect);
    EXPECT_EQ(page->totalObjectCount(), 2);

    view->undo();
    endUserAction();
    EXPECT_EQ(snapshot(*page), before);
}

TEST_F(PageDrop, TwoFixedBoxesExchangePicturesAndTemplateFlagsOnTheHighlight)
{
    auto first = pictureBox({40000, 40000, 60000, 60000}, true, "a.png");
    auto second = pictureBox({40000, 150000, 60000, 60000}, true, "b.png");
    // Just one of the two is marked, so the check at the end can tell a flag that travels with its
    // picture from one that stays with its box.
    first->setTemplateImage(true);
    add(first);
    add(second);
    showView();
    select(first.get());
    const QString a = first->imagePath(), b = second->imagePath();

    const QPointF from = centre(*first), to = centre(*second);
    QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
    // The steps are written out here in place of drag, because the highlight is visible only until
    // the release and has to be checked while the button is still down.
    for (int i = 1; i <= 4; ++i)
        send(view, QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::NoButton, Qt::LeftButton);
    ASSERT_FALSE(view->dropBox()->isHidden()) << "the highlight shows over the target";
    EXPECT_EQ(view->dropBox()->boxObjectIndex(), page->getObjectIndex(second.get()));
    EXPECT_TRUE(view->dropBox()->containsPoint({to.x(), to.y()}));
    QTest::mouseRelease(view, Qt::LeftButton, {}, to.toPoint());
    endUserAction();

    EXPECT_EQ(first->imagePath(), b);
    EXPECT_EQ(second->imagePath(), a);
    EXPECT_FALSE(first->isTemplateImage());
    EXPECT_TRUE(second->isTemplateImage());
    EXPECT_TRUE(view->dropBox()->isHidden());
    EXPECT_EQ(page->totalObjectCount(), 2);
}

TEST_F(PageDrop, LimitsRefuseThePullOutAndTheAlertComesAfterTheEvent)
{
    // Pulling the picture out of its fixed box to a free place needs a new box. In the first row
    // 100 boxes exist, so that would be the 101st. In the second, 1 box and 254 shapes make 255
    // objects, so it would be the 256th.
    struct Case {
        const char* what;
        int boxes, shapes;
        QString text;
    } cases[] = {
        {"101st image box", 100, 0, localizedString("STR_WARNING_NOT_PUT_ANY_IMAGE")},
        {"256th object", 1, 254, localizedString("STR_WARNING_NOT_PUT_ANY_MORE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        alerts.clear();
        auto fixed = pictureBox({40000, 40000, 60000, 60000}, true, "a.png");
        add(fixed);
        // Starts at 1 because the fixed box already counts. The fillers sit at 150000 across, away
        // from the drag, which runs straight down at 70000, so the drop does not land in one of
        // them.
        for (int i = 1; i < c.boxes; ++i)
            add(box({150000, 200000, 1000, 1000}, false));
        for (int i = 0; i < c.shapes; ++i)
            add(shape({150000, 250000, 1000, 1000}));
        showView();
        select(fixed.get());
        const PageState before = snapshot(*page);
        drag(view, centre(*fixed), centre(*fixed) + QPointF(0, 120));
        // The refusal is decided during the drop but shown later, when endUserAction lets the
        // deferred work run. The alert must appear once, and the picture must still be in its box.
        EXPECT_TRUE(alerts.empty()) << "shown after the event, not inside it";
        endUserAction();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], c.text);
        EXPECT_EQ(snapshot(*page), before);
        scroll.reset();
    }
}

TEST_F(PageDrop, TextAndShapeToolsOnAFullPageCreateNothing)
{
    for (int i = 0; i < 255; ++i)
        add(shape({150000, 250000, 1000, 1000}));
    showView();
    // One click per tool is enough: neither the text tool, 6, nor the shape tool, 7, may open an
    // editor or leave a temporary object when the page holds 255 objects. The alerts are cleared
    // each round so that each tool has to raise its own.
    for (int tool : {6, 7}) {
        alerts.clear();
        shell().toolMode = tool;
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 30));
        endUserAction();
        EXPECT_EQ(page->totalObjectCount(), 255);
        EXPECT_FALSE(view->textEditing());
        EXPECT_FALSE(page->tempShapeObject());
        ASSERT_EQ(alerts.size(), 1u) << tool;
        EXPECT_EQ(alerts[0], localizedString("STR_WARNING_NOT_PUT_ANY_MORE"));
    }
}

// --- the in-box picture overlay ---

class Overlay : public PageInput {
protected:
    void SetUp() override
    {
        PageInput::SetUp();
        pictured = box({40000, 40000, 80000, 80000}, false, picture("p.png", 600, 400));
        add(pictured);
        showView();
        // The box is selected before the hover, because the overlay appears over a selected
        // picture box. From here on each test starts with the overlay visible and the pointer over
        // its middle.
        select(pictured.get());
        overlay = view->boxOperation();
        hover(view, centre(*pictured));
    }
    // The overlay's position is given in its parent's coordinates, which the tests use as view
    // coordinates when they hover over one of its parts.
    QPointF overlayOrigin() const { return QPointF(overlay->pos()); }
    std::shared_ptr<KROBoxObject> pictured;
    KROBoxOperation* overlay = nullptr;
};

TEST_F(Overlay, HoverShowsItOverTheBoxCentreAndPicksItsPart)
{
    ASSERT_FALSE(overlay->isHidden());
    const QPointF c = centre(*pictured);
    EXPECT_NEAR(overlay->x(), c.x() - 37, 1);
    EXPECT_NEAR(overlay->y(), c.y() - 37, 1);
    EXPECT_EQ(overlay->boxObject(), pictured.get());
    // The rows stand on both sides of two borders. A height of 53 still belongs to the hand, mode
    // 1, and 53.5 to the zoom slider, mode 2. A width of 75 is still inside, while 75.5 is outside
    // and falls to the box itself, mode 0 with the move cursor.
    struct Case {
        QPointF local;
        int mode;
        int highlighted;
        const char* cursor;
    } cases[] = {
        {{10, 53}, 1, 1, "imgHand_cursor01"},
        {{10, 53.5}, 2, 2, "imgZoom_cursor"},
        {{75, 20}, 1, 1, "imgHand_cursor01"},
        {{75.5, 20}, 0, 0, "imgObjectMove"},
    };
    for (const Case& k : cases) {
        hover(view, overlayOrigin() + k.local);
        EXPECT_EQ(overlay->getOperationMode(), k.mode) << k.local.x() << ", " << k.local.y();
        EXPECT_EQ(overlay->highlightedPart(), k.highlighted);
        EXPECT_EQ(overlay->lastPublishedCursor().name, k.cursor);
    }
    // Away from every selected object: hidden, arrow.
    hover(view, QPointF(380, 480));
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(overlay->lastPublishedCursor().name, "arrow");
}

TEST_F(Overlay, MovingThePictureIsOneUndoStepBackToTheOffsetBeforeTheDrag)
{
    // Room to move both ways inside the box.
    pictured->setImageZoomingInBox(pictured->imageZoomingInBox() * 2);
    // The zoom was changed directly on the object, behind the overlay's back, so the object is
    // handed over again before the drag begins.
    overlay->setOperationObject(pictured.get());
    const gfx::Point start = pictured->imageOffsetInBox();
    const QPointF press = overlayOrigin() + QPointF(37, 20);
    // The hover goes to the view in view coordinates and picks the hand. The press then goes to
    // the overlay itself, in its own coordinates, for the same spot.
    hover(view, press);
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(37, 20));
    EXPECT_EQ(overlay->getOperationMode(), 3);
    EXPECT_EQ(overlay->lastPublishedCursor().name, "imgHand_cursor02");
    // Option keeps the picture off the box edges.
    send(overlay, QEvent::MouseMove, QPointF(47, 25), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    send(overlay, QEvent::MouseMove, QPointF(67, 30), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    // The pointer went from (37, 20) to (67, 30), so the expected offset is that of the whole
    // travel, (30, 10), converted to layer units. It does not depend on how many moves made up the
    // way.
    const gfx::Size travel = page->getLayerSizeFromViewSize({30, 10});
    EXPECT_NEAR(pictured->imageOffsetInBox().x, start.x + travel.width, 1e-6);
    EXPECT_NEAR(pictured->imageOffsetInBox().y, start.y + travel.height, 1e-6);
    // Shift keeps the larger component.
    send(overlay, QEvent::MouseMove, QPointF(67, 30), Qt::NoButton, Qt::LeftButton,
         Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_NEAR(pictured->imageOffsetInBox().y, start.y, 1e-6);
    // The same point without Shift brings the vertical part back. This works because the offset is
    // computed from the press each time; if moves were added up, a repeated position would change
    // nothing.
    send(overlay, QEvent::MouseMove, QPointF(67, 30), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    const gfx::Point moved = pictured->imageOffsetInBox();
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::AltModifier, QPoint(67, 30));
    endUserAction();
    EXPECT_EQ(overlay->getOperationMode(), 1);
    EXPECT_TRUE(overlay->isModified());
    EXPECT_EQ(pictured->imageOffsetInBox(), moved);

    ASSERT_TRUE(undo().canUndo());
    view->undo();
    endUserAction();
    EXPECT_EQ(pictured->imageOffsetInBox(), start);
    // The moves of the drag, with and without Shift, count as one step, so a single undo empties
    // the stack.
    EXPECT_FALSE(undo().canUndo());
    view->redo();
    EXPECT_EQ(pictured->imageOffsetInBox(), moved);
}

TEST_F(Overlay, TheSliderZoomsByItsCurveAndMovesTheKnob)
{
    const double startZoom = pictured->imageZoomingInBox();
    const gfx::Point startOffset = pictured->imageOffsetInBox();
    hover(view, overlayOrigin() + QPointF(37, 64));
    ASSERT_EQ(overlay->getOperationMode(), 2);
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(37, 64));
    EXPECT_EQ(overlay->getOperationMode(), 4);
    // Half the view's width to the right: r 0.5, f 0.75.
    const double half = view->width() / 2.0;
    send(overlay, QEvent::MouseMove, QPointF(37 + half, 64), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(pictured->imageZoomingInBox(), std::min(1.75 * startZoom, 100.0), 1e-6);
    EXPECT_NEAR(pictured->imageOffsetInBox().x, startOffset.x * pictured->imageZoomingInBox() / startZoom, 1e-6);
    EXPECT_NEAR(overlay->knobFrame().x(), 31.5 + 17 * 0.75, 1e-9);
    // Far left: f -1 would be zoom 0; the knob at its left end.
    send(overlay, QEvent::MouseMove, QPointF(37 - 10 * half, 64), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(overlay->knobFrame().x(), 14.5, 1e-9);
    send(overlay, QEvent::MouseMove, QPointF(37 + half, 64), Qt::NoButton, Qt::LeftButton);
    const double zoomed = pictured->imageZoomingInBox();
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(int(37 + half), 64));
    endUserAction();
    EXPECT_EQ(overlay->getOperationMode(), 2);
    EXPECT_NEAR(pictured->imageZoomingInBox(), zoomed, 1e-6);
    // One undo has to bring back the zoom and the offset together, since the slider changed both.
    view->undo();
    EXPECT_NEAR(pictured->imageZoomingInBox(), startZoom, 1e-6);
    EXPECT_EQ(pictured->imageOffsetInBox(), startOffset);
}

TEST_F(Overlay, ModeTransitionsCancelAndKnob)
{
    // A tracker drag switches to pass-through.
    overlay->setDraggingTrackerPosition(3);
    EXPECT_EQ(overlay->getOperationMode(), 5);
    EXPECT_EQ(overlay->draggingTrackerPosition(), 3);
    // The mode is reset by hand first, so the next line shows that position 0 does not switch to
    // mode 5 as position 3 did.
    overlay->setOperationMode(0);
    overlay->setDraggingTrackerPosition(0);
    EXPECT_EQ(overlay->getOperationMode(), 0);

    // A picture change, then cancel: the start values come back, arrow, mode 0.
    const double zoom = pictured->imageZoomingInBox();
    const gfx::Point offset = pictured->imageOffsetInBox();
    pictured->setImageZoomingInBox(zoom * 2);
    pictured->setImageOffsetInBox({offset.x + 500, offset.y});
    // Puts the overlay in the middle of a picture drag, so that there is something to cancel. The
    // values to return to are those it remembered before the two direct changes above.
    overlay->setOperationMode(3);
    overlay->cancelImageInBox();
    EXPECT_EQ(overlay->getOperationMode(), 0);
    EXPECT_EQ(overlay->draggingTrackerPosition(), -1);
    EXPECT_NEAR(pictured->imageZoomingInBox(), zoom, 1e-9);
    EXPECT_EQ(pictured->imageOffsetInBox(), offset);
    EXPECT_EQ(overlay->lastPublishedCursor().name, "arrow");
    EXPECT_FALSE(undo().canUndo());

    // A Control press (the context-menu press) starts no picture operation.
    hover(view, overlayOrigin() + QPointF(37, 20));
    ASSERT_EQ(overlay->getOperationMode(), 1);
    // A plain left press at this spot would change mode 1 to 3. With this modifier the mode has to
    // stay 1, so that the press is left free for the menu.
    QTest::mousePress(overlay, Qt::LeftButton, Qt::MetaModifier, QPoint(37, 20));
    EXPECT_EQ(overlay->getOperationMode(), 1);
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::MetaModifier, QPoint(37, 20));

    // The three values cover both ends and the middle of the slider: 48.5, 14.5 and 31.5. The
    // height stays fixed at 58.
    for (double f : {1.0, -1.0, 0.0}) {
        overlay->moveViewCursor(f);
        EXPECT_DOUBLE_EQ(overlay->knobFrame().x(), 31.5 + 17 * f);
        EXPECT_DOUBLE_EQ(overlay->knobFrame().y(), 58);
    }
}

TEST_F(Overlay, TheWheelZoomsThePictureWithoutUndoAndTheHandWheelNeverPostsFit)
{
    const double start = pictured->imageZoomingInBox();
    ASSERT_FALSE(overlay->isHidden());
    const double half = view->width() / 2.0;
    // The wheel uses the same curve as the slider, so half the view's width again gives 1.75 times
    // the zoom. The result true means that the overlay has used the wheel.
    EXPECT_TRUE(view->scrollWheelBy(half));
    EXPECT_NEAR(pictured->imageZoomingInBox(), std::min(1.75 * start, 100.0), 1e-6);
    for (int i = 0; i < 20; ++i)
        view->scrollWheelBy(view->width());
    EXPECT_LE(pictured->imageZoomingInBox(), 100.0);
    // Unlike the slider drag, a wheel zoom has no release to end it, and it must not leave an undo
    // step.
    EXPECT_FALSE(undo().canUndo());

    recordZooms();
    shell().toolMode = 12;
    page->setScaleRatio(1);
    // The ratio is 1 + 0.02 * dy: 5 gives 1.1 and -25 gives 0.5. From -50 on the sum would be 0 or
    // less and is held at 0.15. The floor matters beyond being a limit, because a posted -1 would
    // be taken for what Control with 0 asks for.
    struct Case {
        double dy;
        float ratio;
    } cases[] = {{5, 1.1f}, {-25, 0.5f}, {-50, 0.15f}, {-60, 0.15f}, {-500, 0.15f}};
    for (const Case& c : cases) {
        zooms.clear();
        // Qt gives wheel turns in units of 120 per notch, so a dy of 5 is sent as 600. The pixel
        // delta stays empty, as with an ordinary mouse wheel.
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, int(c.dy * 120)), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        ASSERT_EQ(zooms.size(), 1u) << c.dy;
        EXPECT_FLOAT_EQ(zooms[0].object.toFloat(), c.ratio) << c.dy;
    }
}

TEST_F(Overlay, CursorsTurnWithTheTrackerAndTheObject)
{
    auto s = shape({40000, 150000, 40000, 30000});
    add(s);
    select(s.get());
    const gfx::Rect r = s->getRect();
    // An edge cursor points across its edge, 0 at the right and 90 at the top. The third row goes
    // 5 pixels out from the top right corner into the rotate tracker, whose direction of 45 less a
    // quarter turn gives -45.
    struct Case {
        gfx::Point layer;
        QPointF nudge;
        const char* name;
        double angle;
    } cases[] = {
        {{r.maxX(), r.midY()}, {0, 0}, "expand_cursor", 0},   // right edge
        {{r.midX(), r.minY()}, {0, 0}, "expand_cursor", 90},  // top edge
        {{r.maxX(), r.minY()}, {5, -5}, "rotate_cursor", 45 - 90},
    };
    for (const Case& c : cases) {
        hover(view, at(c.layer) + c.nudge);
        EXPECT_EQ(overlay->lastPublishedCursor().name, c.name);
        EXPECT_DOUBLE_EQ(overlay->lastPublishedCursor().angle, c.angle);
    }
    overlay->changeRefBoxHCursor();
    EXPECT_EQ(overlay->lastPublishedCursor().name, "expand_cursor");
    EXPECT_EQ(overlay->lastPublishedCursor().angle, 90);
    overlay->changeRefBoxVCursor();
    EXPECT_EQ(overlay->lastPublishedCursor().angle, 0);

    // The turn is counter-clockwise as seen: a quarter turn takes the red corner from the top
    // left to the bottom left.
    QImage marker(32, 32, QImage::Format_ARGB32_Premultiplied);
    marker.fill(Qt::blue);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            marker.setPixel(x, y, qRgb(255, 0, 0));
    // The turn takes a pixel (x, y) to (y, 31 - x), so the red square from rows 0 to 7 ends up in
    // rows 24 to 31. Pixel (3, 28) must then be red and (3, 3) blue again, while the middle keeps
    // its colour and the image its size.
    const QImage turned = KROBoxOperation::getRotateImage(marker, 90);
    EXPECT_EQ(turned.size(), marker.size());
    EXPECT_EQ(QColor(turned.pixel(3, 28)), QColor(Qt::red));
    EXPECT_NE(QColor(turned.pixel(3, 3)), QColor(Qt::red));
    EXPECT_EQ(QColor(turned.pixel(16, 16)), QColor(Qt::blue));
}

TEST_F(Overlay, TheViewWithTheOverlayRendersForALook)
{
    auto other = box({40000, 150000, 60000, 40000}, false, picture("q.png", 300, 200));
    add(other);
    hover(view, overlayOrigin() + QPointF(37, 20));
    ASSERT_FALSE(overlay->isHidden());
    // The angle is set ahead of the frame, the same order as in the highlight's own test, so the
    // frame is laid out for the turned square.
    view->dropBox()->setRotate(20);
    const gfx::Rect v = page->getViewRectFromLayerRect(other->getRect());
    view->dropBox()->setFrame({v.midX() - 37, v.midY() - 37, 75, 75});
    view->dropBox()->show();
    const QImage shot = view->grab(QRect(0, 0, 380, 480)).toImage();
    const QString path = lumora::testing::shotPath("page-view-overlay.png");
    ASSERT_TRUE(shot.save(path));
    // The overlay's panel darkens the picture under it.
    const QPoint inside = (overlayOrigin() + QPointF(5, 30)).toPoint();
    // grab paints the view with its child widgets, while renderRect gives the page alone. At a
    // point inside the panel the two must therefore differ.
    EXPECT_NE(shot.pixel(inside), view->renderRect(view->rect()).pixel(inside));
}

// --- the drop highlight ---

TEST(DropHighlight, AngleAndTurnedFrame)
{
    KRODropBox highlight;
    // Angles are brought into the range from 0 up to but not including 360: -30 becomes 330, and
    // full turns in either direction become 0. Fractions are kept.
    struct Case {
        double in, out;
    } cases[] = {{-30, 330}, {720, 0}, {359.5, 359.5}, {-360, 0}, {45, 45}};
    for (const Case& c : cases) {
        highlight.setRotate(c.in);
        EXPECT_DOUBLE_EQ(highlight.rotate(), c.out) << c.in;
    }
    highlight.setRotate(45);
    highlight.setFrame({100, 100, 75, 75});
    const gfx::Point centre{137.5, 137.5};
    EXPECT_TRUE(highlight.containsPoint(centre));
    // Straight above the centre, beyond the unturned square's top but within the turned one's
    // corner.
    EXPECT_TRUE(highlight.containsPoint({137.5, 93}));
    EXPECT_FALSE(highlight.containsPoint({100.5, 100.5})) << "the unturned corner is cut off";
    highlight.setRotate(0);
    // The frame is given again after the change of angle, and both answers turn round: the corner
    // is inside and the point above the top is outside.
    highlight.setFrame({100, 100, 75, 75});
    EXPECT_TRUE(highlight.containsPoint({100.5, 100.5}));
    EXPECT_FALSE(highlight.containsPoint({137.5, 93}));
}

// --- in-place text editing ---

class TextEditing : public PageInput {
protected:
    void setEditorText(const QString& text)
    {
        // This too leaves only the helper when it fails: without an open editor no text is set and
        // the test goes on to its own checks.
        ASSERT_TRUE(view->editingTextView());
        view->editingTextView()->setPlainText(text);
    }
};

TEST_F(TextEditing, NewTextsAreAddedOrDiscarded)
{
    showView();
    shell().toolMode = 6;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(view->textEditing());
    // Blanks and line breaks alone count as no text, so even a normal end of editing adds nothing
    // to the page.
    setEditorText("   \n ");
    view->stopEditing(false);
    endUserAction();
    EXPECT_FALSE(view->textEditing());
    EXPECT_EQ(page->totalObjectCount(), 0);
    EXPECT_FALSE(page->tempTextObject());
    EXPECT_EQ(shell().toolMode, 6) << "a discarded text keeps the text tool";

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 40));
    setEditorText("Hello");
    // The argument true cancels, and then even a real text is dropped. The text tool must still be
    // active afterwards, because the next click has to open an editor once more.
    view->stopEditing(true);
    EXPECT_EQ(page->totalObjectCount(), 0);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 40));
    setEditorText("Hello");
    view->stopEditing(false);
    endUserAction();
    ASSERT_EQ(page->totalObjectCount(), 1);
    auto* text = dynamic_cast<KROTextObject*>(page->getObjectArray()[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>({text}));
    // A text that was kept ends the text tool: the new object is selected and tool 2 takes over,
    // ready to move it.
    EXPECT_EQ(shell().toolMode, 2);
    view->undo();
    EXPECT_EQ(page->totalObjectCount(), 0);
}

TEST_F(TextEditing, ExistingTextsCommitRestoreOrLeave)
{
    // Cancelling wins over whatever was typed, so both cancelled rows keep the old text and leave
    // no undo step. Emptying a text and committing it removes the object, and that removal can be
    // undone like any other change.
    struct Case {
        const char* what;
        QString typed;
        bool cancel;
        qint64 objectsAfter;
        QString textAfter;
        bool undoStep;
    } cases[] = {
        {"commit", "New", false, 1, "New", true},
        {"cancel", "New", true, 1, "Old", false},
        {"emptied", "  ", false, 0, "", true},
        {"emptied, cancelled", "", true, 1, "Old", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        auto t = textObject("Old", {40000, 40000});
        add(t);
        showView();
        select(t.get());
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(view->textEditing());
        EXPECT_EQ(view->editedTextObject(), t.get());
        setEditorText(c.typed);
        view->stopEditing(c.cancel);
        endUserAction();
        EXPECT_FALSE(view->textEditing());
        EXPECT_EQ(page->totalObjectCount(), c.objectsAfter);
        // In the emptied row the object is gone from the page, so there is no text to compare. The
        // test's own shared pointer keeps the object alive, which is why its text can still be
        // read after the undo.
        if (c.objectsAfter) {
            EXPECT_EQ(t->text(), c.textAfter);
        }
        EXPECT_EQ(undo().canUndo(), c.undoStep);
        if (c.undoStep) {
            view->undo();
            endUserAction();
            EXPECT_EQ(page->totalObjectCount(), 1);
            EXPECT_EQ(t->text(), "Old") << "undo brings the former text back";
        }
        scroll.reset();
    }
}

TEST_F(TextEditing, TheEditorShowsTheTextAtTheSizeAndPlaceThePageDrawsIt)
{
    struct Case {
        const char* text;
        long align;
        QPoint at; // where the text tool is clicked at 100 %
        double kerning;
    } cases[] = {{"Summer by the Lake", 0, {60, 80}, 0},
                 {"Lake trip\nSummer 2026", 1, {200, 80}, 0},
                 {"Summer by the Lake", 0, {60, 80}, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, spacing %2").arg(QString::fromUtf8(c.text)).arg(c.kerning).toStdString());
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        // Made at 100 %, edited again at other zooms.
        shell().propertyBar = {{QStringLiteral("AppMenuFontFamily"), QStringLiteral("DejaVu Sans")},
                               {QStringLiteral("AppMenuFontSize"), 30},
                               {QStringLiteral("AppMenuTextAlign"), qlonglong(c.align)},
                               {QStringLiteral("AppMenuUnderKerning"), c.kerning}};
        showView();
        shell().toolMode = 6;
        QTest::mouseClick(view, Qt::LeftButton, {}, c.at);
        setEditorText(QString::fromUtf8(c.text));
        view->stopEditing(false);
        endUserAction();
        ASSERT_EQ(page->totalObjectCount(), 1);
        auto* text = dynamic_cast<KROTextObject*>(page->getObjectArray()[0]);
        ASSERT_TRUE(text);

        for (double zoom : {0.35, 1.0, 2.0}) {
            SCOPED_TRACE(zoom);
            page->resetSelectedObjects(); // no trackers over the ink
            view->setScaleRatio(zoom);
            view->calcViewSize(false, gfx::Rect(0, 0, scroll->width(), scroll->height()));
            layOut();
            const gfx::Rect box = page->getViewRectFromLayerRect(text->getRect());
            // The margin is a quarter of the box height on each side, so ink that sticks out of
            // the box is still caught. A box 40 high gives an area 60 high.
            const double pad = box.height() / 4;
            const QRect area =
                QRectF(box.minX() - pad, box.minY() - pad, box.width() + 2 * pad, box.height() + 2 * pad)
                    .toAlignedRect();
            // A grabbed image starts at (0, 0) whatever part of the view it shows, so the area is
            // moved there before it is searched.
            const QRect inArea = area.translated(-area.topLeft());
            const QRect drawn = lumora::testing::inkBox(view->grab(area).toImage(), inArea, 100);
            // The comparisons below are ratios and small tolerances, which would mean little if
            // the text had hardly any height or had not been drawn at all.
            ASSERT_GT(drawn.height(), 8);

            ASSERT_TRUE(view->startEditingTextObject(text));
            // A visible caret would count as ink and widen the measured box, all the more so if it
            // happened to blink on during the grab.
            view->editingTextView()->setCursorWidth(0);
            const QImage editing = view->grab(area).toImage();
            // The edit is cancelled, so the text goes into the next zoom unchanged. The picture
            // has been taken before that, while the editor was still open.
            view->stopEditing(true);
            editing.save(lumora::testing::shotPath(QStringLiteral("text-editor-%1-%2-at-%3.png")
                                                       .arg(c.align)
                                                       .arg(c.kerning)
                                                       .arg(std::lround(zoom * 100))));
            const QRect edited = lumora::testing::inkBox(editing, inArea, 100);
            EXPECT_NEAR(double(edited.width()) / drawn.width(), 1.0, 0.04) << "drawn " << drawn.width();
            // Allows 5 percent of the drawn height but at least 2 pixels, so that small text does
            // not fail through rounding: a height of 30 gives 2, a height of 100 gives 5.
            const double near = std::max(2.0, drawn.height() * 0.05);
            EXPECT_NEAR(edited.height(), drawn.height(), near);
            EXPECT_NEAR(edited.left(), drawn.left(), near);
            EXPECT_NEAR(edited.top(), drawn.top(), near);
        }
        scroll.reset();
    }
}

TEST_F(TextEditing, BindingAnotherPageCancelsTheEditAndEverythingElseWaits)
{
    auto t = textObject("Old", {40000, 40000});
    add(t);
    showView();
    select(t.get());
    ASSERT_TRUE(view->startEditingTextObject(t.get()));
    EXPECT_FALSE(view->startEditingTextObject(t.get())) << "a second start is ignored";
    setEditorText("Changed");
    for (auto a : {KROEditorRules::EditAction::Copy, KROEditorRules::EditAction::SelectAll,
                   KROEditorRules::EditAction::Delete})
        EXPECT_FALSE(view->validateMenuItem(a));
    auto other = std::make_unique<KROPageObject>(1, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
    // Changing the page while the editor is open must take the cancel path: the typed text is
    // dropped, the old one stays and nothing can be undone.
    controller->setPageObject(other.get());
    EXPECT_FALSE(view->textEditing());
    EXPECT_EQ(t->text(), "Old");
    EXPECT_FALSE(undo().canUndo());
    // The other page belongs to this test and is destroyed when it ends, so the controller is
    // given the fixture's page again first.
    controller->setPageObject(page.get());
}

// --- the edit menu ---

TEST_F(PageInput, EditMenuFollowsSelectionDragAndClipboard)
{
    using E = KROEditorRules::EditAction;
    KROAlbumObject album;
    // The shell is given a plain pointer to a local album, so the pointer must be cleared before
    // the test returns.
    shell().album = &album;
    auto s = shape({60000, 60000, 20000, 20000});
    auto locked = shape({100000, 60000, 20000, 20000});
    locked->setLocked(true);
    add(s);
    add(locked);
    showView();

    EXPECT_FALSE(view->validateMenuItem(E::Copy));
    EXPECT_FALSE(view->validateMenuItem(E::Paste));
    EXPECT_TRUE(view->validateMenuItem(E::SelectAll));
    QString title;
    EXPECT_FALSE(view->validateMenuItem(E::Undo, &title));
    EXPECT_EQ(title, localizedString("STR_MENU_M_UNDO"));

    select(locked.get());
    // A locked object can be copied, as that leaves it untouched, but cutting or deleting it would
    // change the page, so both stay off.
    EXPECT_TRUE(view->validateMenuItem(E::Copy));
    EXPECT_FALSE(view->validateMenuItem(E::Cut));
    EXPECT_FALSE(view->validateMenuItem(E::Delete));

    select(s.get());
    EXPECT_TRUE(view->validateMenuItem(E::Cut));
    view->copy();
    EXPECT_TRUE(album.copyMode());
    // Paste was off at the start, with nothing copied. It becomes available once copying has put
    // the album into copy mode.
    EXPECT_TRUE(view->validateMenuItem(E::Paste));

    // While the page drags, every item is off.
    QTest::mousePress(view, Qt::LeftButton, {}, centre(*s).toPoint());
    ASSERT_TRUE(page->draggingObject());
    for (E a : {E::Undo, E::Redo, E::Copy, E::Cut, E::Paste, E::PasteImageEffectOnly, E::Delete, E::SelectAll})
        EXPECT_FALSE(view->validateMenuItem(a)) << int(a);
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre(*s).toPoint());
    endUserAction();

    // Menu paste at the album's copy offset: 100 px further than the copied frame.
    view->paste(4);
    endUserAction();
    ASSERT_EQ(page->totalObjectCount(), 3);
    const KROObject* pasted = page->getLastSelectObject();
    EXPECT_NEAR(pasted->getRect().minX(), 60000 + 10000, 1);
    EXPECT_NEAR(pasted->getRect().minY(), 60000 + 10000, 1);

    // Cut: the objects go first, then "CopyModeNotification"; no selection report.
    ReportRecorder reports;
    // -1 can never be a count, so the check below also fails if the notification is not posted at
    // all. Seeing 2 at that moment proves that the cut object was already gone from the three.
    qint64 objectsAtPost = -1;
    ObserverHandle cutHandle(NotificationCenter::defaultCenter(),
                             NotificationCenter::defaultCenter().addObserver(
                                 "CopyModeNotification", [&](const Notification&) { objectsAtPost = page->totalObjectCount(); }));
    view->cut();
    EXPECT_EQ(objectsAtPost, 2);
    EXPECT_TRUE(reports.reports.empty());

    view->selectAll();
    // Select all takes locked objects as well: the two left are the first shape and the locked
    // one.
    EXPECT_EQ(page->getSelectedObjectArray().size(), 2u);
    shell().album = nullptr;
}

TEST_F(PageInput, DeletingHidesTheCautionTextOfTheDeletedPicture)
{
    // The limits are set so high that a picture of 60 by 40 pixels falls below the lower one,
    // which decides both that the icon appears and which of the texts is shown.
    shell().systemSettings.insert("CAUTION_LIMIT_RATIO", QVariantMap{{"MIN_LIMIT", 1000000}, {"MAX_LIMIT", 2000000}});
    auto pictured = box({40000, 40000, 80000, 80000}, false, picture("p.png", 60, 40));
    add(pictured);
    showView();
    select(pictured.get());
    const gfx::Rect icon = page->calcCautionIconRectBox(pictured.get());
    ASSERT_GT(icon.width(), 0) << "a picture far below the limits shows its caution icon";
    view->decideShowCautionMessage(QPointF(icon.midX(), icon.midY()));
    EXPECT_EQ(view->cautionText(), localizedString("STR_MENU_O_P_FORMAT_CAUTION_MIN"));
    view->decideShowCautionMessage(QPointF(380, 480));
    EXPECT_TRUE(view->cautionText().isEmpty());
    // The text is brought up once more, because the move away has just cleared it. Otherwise the
    // check after the removal would pass with nothing to hide.
    view->decideShowCautionMessage(QPointF(icon.midX(), icon.midY()));
    ASSERT_FALSE(view->cautionText().isEmpty());
    view->removeActiveObject();
    EXPECT_TRUE(view->cautionText().isEmpty());
    EXPECT_EQ(page->totalObjectCount(), 0);
}

// --- the effect window ---

TEST_F(PageInput, TheEffectWindowRestoresOnCancelAndAppliesOnceOnOK)
{
    auto pictured = box({40000, 40000, 80000, 80000}, false, picture("p.png"));
    add(pictured);
    showView();
    select(pictured.get());
    ASSERT_TRUE(pictured->imageEffect()->canSetImageEffect());
    const int64_t before = pictured->imageEffect()->isEnableDropShadow;

    // Cancel comes first, since it must leave the object and the undo stack untouched. The OK
    // round then starts from the same state and can compare with the same earlier value.
    for (int code : {ImageEffectWindowController::kResultCancel, ImageEffectWindowController::kResultOK}) {
        SCOPED_TRACE(code);
        // Stands in for the user at the window: it makes the changes and returns the code with
        // which the window would close. It refers to locals of this round, which is fine because
        // the call below runs it before the round ends.
        KRODocumentView::setEffectWindowRunner([&](ImageEffectWindowController& window) {
            // The window's live preview changes the object directly.
            ImageEffect preview(*pictured->imageEffect());
            preview.isEnableDropShadow = before ? 0 : 1;
            pictured->setImageEffect(preview);
            // The window has an effect of its own, separate from the object's. The preview above
            // changes what is on the page, while this is the setting the user has chosen when the
            // window closes with OK.
            window.effect()->isEnableDropShadow = before ? 0 : 1;
            return code;
        });
        view->openImageEffectWindow(0);
        endUserAction();
        if (code == ImageEffectWindowController::kResultCancel) {
            EXPECT_EQ(pictured->imageEffect()->isEnableDropShadow, before);
            EXPECT_FALSE(undo().canUndo());
        } else {
            EXPECT_NE(pictured->imageEffect()->isEnableDropShadow, before);
            ASSERT_TRUE(undo().canUndo());
            view->undo();
            endUserAction();
            EXPECT_EQ(pictured->imageEffect()->isEnableDropShadow, before);
            // Both the preview and the final setting touched the object, yet a single undo must
            // lead back to the state before the window opened, not to the preview.
            EXPECT_FALSE(undo().canUndo());
        }
    }
}

} // namespace
