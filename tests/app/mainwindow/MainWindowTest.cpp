// The main window offscreen: frame and split restored from the window information, the split's
// limits and its collapsible divider, the enabling rules of the tool and arrangement buttons,
// the document area's zoom and the Ctrl-arrow key-up routing.
#include "app/delegate/KROApplication.h"
#include "app/mainwindow/LORDocumentMainView.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/mainwindow/LORSplitView.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"
#include "model/PageTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

// The lowest split position the window allows: the current style's scroll bar thickness plus 26.
// Asking the style keeps the expectations valid on any platform; a 16 pixel scroll bar, for
// instance, gives 42.
double scrollerPlus26() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 26; }

// Builds a rectangle in the map form in which the window information stores "windowRect".
QVariantMap rect(double x, double y, double w, double h)
{
    return {{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

TEST(MainWindow, RestoresFrameAndSplit)
{
    // Each case pairs stored window information with the expected result. A split of 300 is cut to
    // 282, 150 is kept, and 0 and 5 are raised to the minimum. A rectangle of all -1 counts as no
    // stored frame, just like a missing key.
    struct Case {
        QVariantMap info;
        std::optional<QRect> frame; // none: centred, the built-in size
        double split;
    } cases[] = {
        {{{"windowRect", rect(40, 30, 900, 700)}, {"splitPosition", 300.0}}, QRect(40, 30, 900, 700), 282},
        {{{"windowRect", rect(0, -10, 800, 600)}, {"splitPosition", 150.0}}, QRect(0, -10, 800, 600), 150},
        {{{"windowRect", rect(-1, -1, -1, -1)}, {"splitPosition", 0.0}}, std::nullopt, scrollerPlus26()},
        {{{"splitPosition", 5.0}}, std::nullopt, scrollerPlus26()},
    };
    for (const Case& c : cases) {
        LORMainWindowController window;
        window.initialWindow(c.info);
        if (c.frame)
            EXPECT_EQ(window.geometry(), *c.frame);
        else
            EXPECT_EQ(window.size(), QSize(1100, 780));
        // The position is checked before the window is shown and the real pane height afterwards,
        // because layout on showing could still change the sizes. The height is a whole number,
        // hence the conversion to int.
        EXPECT_EQ(window.dividerPosition(), c.split);
        EXPECT_FALSE(window.isVisible()) << "built hidden";
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.splitView()->sizes().value(0), int(c.split)) << "the tab menu's height once shown";
    }
    // A stored -1 (or none) falls back to the tab menu's own height.
    LORMainWindowController window;
    // The thumbnail height is set first because the fallback position is computed from it. With a
    // 16 pixel scroll bar the result is 100 + 16 + 47 = 163, below the limit of 282. Unlike -1, a
    // stored 0 does not use this fallback but is raised to the minimum.
    window.setTabThumbnailHeight(100);
    window.initialWindow({{"splitPosition", -1.0}});
    const double scroller = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(window.dividerPosition(), std::min(282.0, std::trunc(100 + scroller + 47)));
}

TEST(MainWindow, SplitLimits)
{
    EXPECT_EQ(LORMainWindowController::constrainSplitPosition(300), 282);
    EXPECT_EQ(LORMainWindowController::constrainSplitPosition(282), 282);
    EXPECT_EQ(LORMainWindowController::constrainSplitPosition(200), 200);
    EXPECT_EQ(LORMainWindowController::constrainSplitPosition(5), scrollerPlus26());
    // In this function a negative position is just a value that is too low. The special meaning of
    // -1 belongs to restoring the window, not to the limits.
    EXPECT_EQ(LORMainWindowController::constrainSplitPosition(-100), scrollerPlus26());
}

TEST(MainWindow, DividerIsNotCollapsedBeforeItIsDrawn)
{
    LORSplitView split;
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.setConstrain([](double p) { return std::max(p, 40.0); });
    // The constraint is installed before the position is set, so the requested 10 becomes 40.
    split.setDividerPosition(10);
    // Until the first painting the button has no rectangle. The divider must then report itself as
    // not collapsed, whatever its position.
    EXPECT_TRUE(split.closeButtonRect().isEmpty());
    EXPECT_FALSE(split.isCollapseDivider());
    EXPECT_EQ(split.dividerPosition(), 40);
}

TEST(MainWindow, DividerCollapsesAndRestoresItsPosition)
{
    LORMainWindowController window;
    window.initialWindow({{"windowRect", rect(0, 0, 900, 700)}, {"splitPosition", 200.0}});
    window.show();
    QCoreApplication::processEvents();
    LORSplitView* split = window.splitView();
    window.grab(); // draws the divider
    ASSERT_FALSE(split->closeButtonRect().isEmpty());
    EXPECT_FALSE(split->isCollapseDivider());
    EXPECT_EQ(split->closeButtonImage(), QStringLiteral("separate_btn_up.png"));

    // Collapsing moves the divider to the minimum position, not to 0, so a strip of the tab menu
    // stays visible.
    split->toggleDivider();
    EXPECT_EQ(split->dividerPosition(), scrollerPlus26());
    // The collapsed state is read only after another grab, since the test relies on drawing to
    // bring it up to date with the new position.
    window.grab();
    EXPECT_TRUE(split->isCollapseDivider());
    EXPECT_EQ(split->closeButtonImage(), QStringLiteral("separate_btn_down.png"));
    // The image depends on two things, the collapsed state and whether the pointer is over the
    // button. The pointer flag is reset so that it does not affect the later checks.
    split->setPointerOverButton(true);
    EXPECT_EQ(split->closeButtonImage(), QStringLiteral("separate_btn_down_ovr.png"));
    split->setPointerOverButton(false);

    // "OpenPane" expands a collapsed divider back to where it was.
    NotificationCenter::defaultCenter().post(QStringLiteral("OpenPane"));
    EXPECT_EQ(split->dividerPosition(), 200);
    window.grab();
    EXPECT_FALSE(split->isCollapseDivider());
    // One toggle collapses and the next expands, so the pair must end at the 200 it started from.
    split->toggleDivider();
    split->toggleDivider();
    EXPECT_EQ(split->dividerPosition(), 200);
}

// Adds nothing to PageTest except a suite name of its own for the page-based window tests.
class MainWindowPage : public PageTest {};

TEST_F(MainWindowPage, ToolButtonRules)
{
    using W = LORMainWindowController;
    // Without a page no button may be on, and ordering is off as well.
    const W::ToolButtonStates none = W::toolButtonStates(nullptr, false);
    EXPECT_FALSE(std::any_of(none.buttons.begin(), none.buttons.end(), [](bool b) { return b; }));
    EXPECT_FALSE(none.order);

    // An image box without selection: Optimise is on, Delete, rotation and effect off.
    ASSERT_TRUE(page->addObject(box(gfx::Rect(1000, 1000, 50000, 40000), false, picture("p.png"))));
    // The states are a snapshot, so they are computed again after every change to the page or its
    // selection. The buttons are addressed by index: 9 is Optimise, 10 is Delete, 3 and 4 are
    // rotation, 5 is the effect and 0 is undo.
    W::ToolButtonStates states = W::toolButtonStates(page.get(), false);
    EXPECT_TRUE(states.order);
    EXPECT_TRUE(states.buttons[9]);
    EXPECT_FALSE(states.buttons[10]);
    EXPECT_FALSE(states.buttons[3] || states.buttons[4]);
    EXPECT_FALSE(states.buttons[5]);
    EXPECT_TRUE(states.buttons[0]) << "the addition can be undone";
    EXPECT_FALSE(states.buttons[1]);
    EXPECT_TRUE(states.buttons[2] && states.buttons[6] && states.buttons[14]);

    // Text edited in place: everything off.
    const W::ToolButtonStates editing = W::toolButtonStates(page.get(), true);
    EXPECT_FALSE(std::any_of(editing.buttons.begin(), editing.buttons.end(), [](bool b) { return b; }));
    EXPECT_FALSE(editing.order);

    // Selected and locked: no Delete.
    ASSERT_TRUE(page->selectObject(0, false));
    KROObject* object = page->getSelectedObjectArray().front();
    object->setLocked(true);
    states = W::toolButtonStates(page.get(), false);
    EXPECT_FALSE(states.buttons[10]);
    // The expectation is taken from the object's own canRotate() instead of a fixed value, so this
    // check follows the model's rule for locked objects.
    EXPECT_EQ(states.buttons[3], object->canRotate()) << "a locked box rotates only if the object itself can";
    object->setLocked(false);
    states = W::toolButtonStates(page.get(), false);
    EXPECT_TRUE(states.buttons[10]);
    EXPECT_TRUE(states.buttons[3] && states.buttons[4]);
}

TEST_F(MainWindowPage, AlignButtonRules)
{
    using W = LORMainWindowController;
    // Three equal shapes in a row, 1000 wide with gaps of 1000. The local variables own them, and
    // the function under test receives only raw pointers.
    auto a = shape(gfx::Rect(0, 0, 1000, 1000));
    auto b = shape(gfx::Rect(2000, 0, 1000, 1000));
    auto c = shape(gfx::Rect(4000, 0, 1000, 1000));
    // Writes the button states as one digit per button in index order, so a failed comparison
    // shows directly which button differs.
    const auto enabled = [](const std::array<bool, W::kAlignButtonCount>& s) {
        QString out;
        for (bool e : s)
            out += e ? QLatin1Char('1') : QLatin1Char('0');
        return out.toStdString();
    };
    EXPECT_EQ(enabled(W::alignButtonStates({})), "0000000000");
    EXPECT_EQ(enabled(W::alignButtonStates({a.get()})), "0000000000");
    // Two objects are enough for the first eight buttons. The last two need at least three
    // objects, as the next line shows.
    EXPECT_EQ(enabled(W::alignButtonStates({a.get(), b.get()})), "1111111100");
    EXPECT_EQ(enabled(W::alignButtonStates({a.get(), b.get(), c.get()})), "1111111111");
    a->setLocked(true);
    b->setLocked(true);
    // Whether a locked shape can move is asked of the shape itself. If it cannot, only the third
    // shape is movable: the first six buttons stay on, while the last four go off, including the
    // two at indices 6 and 7 that a pair of movable shapes enables.
    const bool lockedMoves = a->canMove();
    EXPECT_EQ(enabled(W::alignButtonStates({a.get(), b.get(), c.get()})),
              lockedMoves ? "1111111111" : "1111110000") << "only the reference can move";
}

TEST_F(MainWindowPage, ZoomRequestsAreClampedAndFit)
{
    LORMainWindowController window;
    window.initialWindow({{"windowRect", rect(0, 0, 1000, 800)}});
    // The settings must be stored before setPageObject(), because that is when the page takes them
    // over. They are removed at the end of the test so that later tests start without them.
    UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                       QVariantMap{{"DocumentWindowRulerUnit", 1}, {"DocumentWindowVisibleRuler", true}});
    window.setPageObject(page.get());
    EXPECT_EQ(page->getUnitType(), 1) << "the bound page takes the stored display settings";
    window.show();
    QCoreApplication::processEvents();
    KRODocumentView* view = window.documentView();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Requests are limited to the range 0.15 to 4.0. So 10 gives 4.0, both 0.1 and 0 give 0.15,
    // and 2.5 passes unchanged.
    const struct {
        double request, scale;
    } cases[] = {{10, 4.0}, {0.1, 0.15}, {2.5, 2.5}, {0, 0.15}};
    for (const auto& c : cases) {
        center.post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(c.request)));
        EXPECT_NEAR(view->getScaleRatio(), c.scale, 1e-6) << c.request;
    }
    // A request of -1 is not clamped but means "fit to the window". The exact scale depends on the
    // window's layout, so only its range is checked.
    center.post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(-1)));
    const double fit = view->getScaleRatio();
    EXPECT_GT(fit, 0.0) << "fit gives a real scale";
    EXPECT_LT(fit, 1.0);
    EXPECT_EQ(window.getPageNum(), page->getPageNum());

    // A centre point in page coordinates is brought to the middle of the visible area.
    const gfx::Rect layer = page->getLayerRect();
    // The point lies at three quarters of the page in both directions. A zoom that merely kept the
    // page's middle in view would therefore miss it.
    const QPointF centre(layer.minX() + layer.width() * 0.75, layer.minY() + layer.height() * 0.75);
    center.post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(4.0)), {{"centerPoint", centre}});
    // The view position is computed after the zoom, because the mapping from layer to view depends
    // on the scale. Two pixels of tolerance allow for rounding in the scrolling.
    const gfx::Point atView = page->getViewPointFromLayerPoint({centre.x(), centre.y()});
    const QRectF visible = window.documentMainView()->scrollView()->documentVisibleRect();
    EXPECT_NEAR(visible.center().x(), atView.x, 2.0);
    EXPECT_NEAR(visible.center().y(), atView.y, 2.0);

    // The zoom box shows the scale; a typed "250" asks for 2.5, "abc" asks nothing and restores.
    LORDocumentMainView* area = window.documentMainView();
    // The vector is declared before the handle whose callback writes to it, so it outlives the
    // handle.
    std::vector<double> posted;
    ObserverHandle handle(center, center.addObserver(QStringLiteral("ChangeScaleDocumentWindow"),
                                                     [&](const Notification& n) { posted.push_back(n.object.toDouble()); }));
    center.post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(0.5)));
    EXPECT_EQ(area->zoomBox()->currentText(), QStringLiteral("50%"));
    // The observer also recorded the test's own request for 0.5. Clearing the list leaves only
    // what the zoom box posts.
    posted.clear();
    area->zoomBox()->setEditText(QStringLiteral("250"));
    // Commits the typed text by hand. The area posts the request, and the window's handling of it
    // changes the view's scale, so both ends are checked.
    area->editScaleComboBox();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_DOUBLE_EQ(posted[0], 2.5);
    EXPECT_NEAR(view->getScaleRatio(), 2.5, 1e-6);
    // A typed "0" is rejected like text that is no number, whereas a posted 0 is clamped to 0.15.
    // In both cases the box returns to the current scale, 250%.
    for (const char* bad : {"abc", "0"}) {
        posted.clear();
        area->zoomBox()->setEditText(QLatin1String(bad));
        area->editScaleComboBox();
        EXPECT_TRUE(posted.empty()) << bad;
        EXPECT_EQ(area->zoomBox()->currentText(), QStringLiteral("250%")) << bad;
    }
    EXPECT_FALSE(area->pageSizeLabel()->text().isEmpty());
    // The expected text is built from the localized format, so it holds in any interface language.
    // The sizes must appear in millimetres with one decimal.
    EXPECT_EQ(area->pageSizeLabel()->text(), localizedString(QStringLiteral("STR_DOCUMENT_SIZE_FORMAT_MM"))
                                                 .arg(QStringLiteral("200.0"), QStringLiteral("300.0")));
    window.grab().toImage().save(shotPath(QStringLiteral("main-window-page.png")));
    UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting"));
}

TEST(DocumentArea, ZoomBoxSliderAndScrollerValues)
{
    // A count of 6 covers LEVEL0 to LEVEL5, so the 999 in LEVEL6 is not read. LEVEL2 is 0 and is
    // dropped, which leaves five items.
    const QVariantMap settings{{"ZOOMLEVEL", QVariantMap{{"LEVELCNT", "6"}, {"LEVEL0", "-1"}, {"LEVEL1", "25"},
                                                         {"LEVEL2", "0"}, {"LEVEL3", "100"}, {"LEVEL4", "400"},
                                                         {"LEVEL5", "150"}, {"LEVEL6", "999"}}}};
    const QStringList items = LORDocumentMainView::zoomBoxItems(settings);
    ASSERT_EQ(items.size(), 5);
    // The first item comes from the -1 entry and its text is not compared here. The others keep
    // the order of the settings and are not sorted: 400% stands before 150%.
    EXPECT_EQ(items.mid(1), (QStringList{"25%", "100%", "400%", "150%"}));

    // The percent sign is optional, and the number is always taken as a percentage: "250" gives
    // 2.5 and "75%" gives 0.75.
    EXPECT_EQ(LORDocumentMainView::scaleForZoomText(QStringLiteral("250")), 2.5);
    EXPECT_EQ(LORDocumentMainView::scaleForZoomText(QStringLiteral("75%")), 0.75);
    EXPECT_EQ(LORDocumentMainView::scaleForZoomText(QStringLiteral("0")), std::nullopt);
    EXPECT_EQ(LORDocumentMainView::scaleForZoomText(QStringLiteral("abc")), std::nullopt);
    // The -1 that asks for fitting must come through the clamp unchanged; raising it to 0.15 would
    // lose the request.
    EXPECT_EQ(LORDocumentMainView::clampedScale(-1), -1);
    EXPECT_EQ(LORDocumentMainView::clampedScale(10), 4.0);

    // The two ends of the slider match the two ends of the allowed scale range.
    EXPECT_DOUBLE_EQ(LORDocumentMainView::scaleForSliderPercent(0), 0.15);
    EXPECT_DOUBLE_EQ(LORDocumentMainView::scaleForSliderPercent(100), 4.0);
    EXPECT_DOUBLE_EQ(LORDocumentMainView::sliderPercentForScale(4.0), 100);

    using P = LORDocumentMainView::ScrollerPart;
    // Starting from 0.5, a page step moves the value by 0.2 and a line step by 0.1. The knob and
    // its slot leave the value as it is.
    const struct {
        P part;
        double expected;
    } parts[] = {{P::DecrementPage, 0.3}, {P::IncrementPage, 0.7}, {P::DecrementLine, 0.4},
                 {P::IncrementLine, 0.6}, {P::Knob, 0.5},          {P::KnobSlot, 0.5}};
    for (const auto& p : parts)
        EXPECT_NEAR(LORDocumentMainView::scrollerValueForPart(p.part, 0.5), p.expected, 1e-12);

    // The lookup translates "#hc" and returns other values as they are. The empty size leaves no
    // gap between the cover and the pages, and the two spaces at the end belong to the expected
    // text.
    const QVariantMap attributes{{"BookTypeValue", "#hc"}, {"SizeValue", ""}, {"PageValue", "8 pages"},
                                 {"FinishValue", "Gloss"}};
    EXPECT_EQ(LORDocumentMainView::bookDescriptionText(attributes, [](const QString& t) {
                  return t == QLatin1String("#hc") ? QStringLiteral("Hard cover") : t;
              }),
              QStringLiteral("Hard cover 8 pages Gloss  "));
}

TEST(MainWindow, CtrlArrowKeyUpGoesStraightToTheWindow)
{
    LORMainWindowController window;
    QWidget other;
    QWidget* child = window.documentView();
    // A null target means that the key event is not redirected. Only the release of an arrow key
    // with Ctrl, sent to a widget inside the window, is redirected, and an additional Shift does
    // not prevent it. The remaining rows each break one condition: a key press, no Ctrl, a key
    // that is no arrow, the window itself as receiver, and a widget outside the window.
    struct Case {
        QWidget* receiver;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QEvent::Type type;
        QWidget* target;
    } cases[] = {{child, Qt::Key_Left, Qt::ControlModifier, QEvent::KeyRelease, &window},
                 {child, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, QEvent::KeyRelease, &window},
                 {child, Qt::Key_Up, Qt::ControlModifier, QEvent::KeyPress, nullptr},
                 {child, Qt::Key_Left, Qt::NoModifier, QEvent::KeyRelease, nullptr},
                 {child, Qt::Key_A, Qt::ControlModifier, QEvent::KeyRelease, nullptr},
                 {&window, Qt::Key_Right, Qt::ControlModifier, QEvent::KeyRelease, nullptr},
                 {&other, Qt::Key_Right, Qt::ControlModifier, QEvent::KeyRelease, nullptr}};
    for (const Case& c : cases) {
        QKeyEvent event(c.type, c.key, c.modifiers);
        EXPECT_EQ(KROApplication::keyUpTarget(c.receiver, &event), c.target) << c.key;
    }
}

} // namespace
