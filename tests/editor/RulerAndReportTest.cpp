// Ruler ticks and labels, the ruler's drag areas, the selection and drawing reports, and the
// coordinate display window.
#include "EditorTestSupport.h"

#include "editor/KROCoordPosView.h"
#include "editor/KROCoordPosWindow.h"
#include "editor/KROCoordPosWindowController.h"
#include "editor/KROSelectionReport.h"
#include "editor/SubRulerView.h"
#include "objects/KROGroupObject.h"
#include "support/TestShots.h"

#include <QFontMetrics>
#include <QRectF>

#include <map>

using namespace lumora;
using lumora::testing::EditorTest;
using lumora::testing::line;
using lumora::testing::shape;
using lumora::testing::textObject;

namespace {

// Adds nothing to EditorTest; it gives these tests a suite name of their own.
class RulerAndReport : public EditorTest {};

TEST(RulerTicks, SkipRuleAndLabelSpacingByUnit)
{
    // Ticks are finer than units: half a millimetre, 1/32 inch, 5 pixels or 0.1 percent. The label
    // follows from the tick's index, so tick 128 in inches is 128 / 32 = 4, and tick 50 in pixels
    // is 50 * 5 = 250.
    struct Case {
        const char* what;
        int unit;
        double pixelsPerUnit;
        // Both count ticks, not units. The skip doubles until drawn ticks are at least 3 points
        // apart: at 5.9 points per millimetre a tick is 2.95 points, so every second one is drawn,
        // while at 6.0 it is exactly 3 and none is left out.
        qint64 skip, labelEvery;
        qint64 labelIndex;
        const char* label;
    } cases[] = {
        // 0.5 mm ticks 0.8 points apart: every fourth drawn, a label every 200 ticks (100 mm).
        {"millimetre zoomed out", 1, 1.6, 4, 200, 200, "100"},
        {"millimetre at 3 points per tick", 1, 6.0, 1, 100, 100, "50"},
        {"millimetre just below 3 points", 1, 5.9, 2, 100, 100, "50"},
        {"inch", 2, 200.0, 1, 64, 128, "4"},
        {"pixel", 3, 1.0, 1, 50, 50, "250"},
        {"percent", 4, 40.0, 1, 50, 100, "10%"},
        {"percent first label", 4, 40.0, 1, 50, 50, "5%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SubRulerView::TickLayout layout = SubRulerView::tickLayout(c.unit, c.pixelsPerUnit);
        // Stops here if there is no layout, before its fields are read.
        ASSERT_TRUE(layout.valid);
        EXPECT_EQ(layout.skip, c.skip);
        EXPECT_EQ(layout.labelEvery, c.labelEvery);
        EXPECT_EQ(layout.labelAt(c.labelIndex).toStdString(), c.label);
    }
    // Units run from 1 to 4; these are the values just outside that range.
    EXPECT_FALSE(SubRulerView::tickLayout(0, 10).valid);
    EXPECT_FALSE(SubRulerView::tickLayout(5, 10).valid);
}

TEST(RulerTicks, DragAreasOfTheRuler)
{
    // The ruler is 15 thick, and its longer side tells which way it runs. The 15 by 15 corner
    // gives 1, the rest of a horizontal ruler 2, the rest of a vertical one 3, and a point outside
    // the ruler 0. The corner's far edge does not belong to it: 14 is still inside, 15 is not.
    const QSizeF horizontal(400, 15), vertical(15, 400);
    EXPECT_EQ(SubRulerView::hitDraggTest({3, 3}, horizontal), 1);
    EXPECT_EQ(SubRulerView::hitDraggTest({14, 14}, horizontal), 1);
    EXPECT_EQ(SubRulerView::hitDraggTest({15, 3}, horizontal), 2);
    EXPECT_EQ(SubRulerView::hitDraggTest({3, 200}, vertical), 3);
    EXPECT_EQ(SubRulerView::hitDraggTest({20, 20}, horizontal), 0);
}

TEST_F(RulerAndReport, RulerPixelsPerUnitAndOriginRelativeLabels)
{
    makeView();
    view->setShowRulerSwitch(true, 1);
    SubRulerView* ruler = view->horizontalRulerView();
    // The page's width as it appears in the view, so the expected values hold at whatever scale
    // the view was made with.
    const double onScreen = page->getViewSizeFromLayerSize(page->getLayerRect().size).width;
    // 2000 pixels at 254 dpi are 200 mm.
    EXPECT_NEAR(ruler->getDrawPixelForUnit(), onScreen / 200, 1e-6);
    // In percent the page is 100 units long on either axis, so the horizontal ruler divides the
    // width and the vertical one the height. The rulers follow the page's unit with no refresh
    // call in between.
    page->setUnitType(4);
    EXPECT_NEAR(ruler->getDrawPixelForUnit(), onScreen / 100, 1e-9);
    EXPECT_NEAR(view->verticalRulerView()->getDrawPixelForUnit(),
                page->getViewSizeFromLayerSize(page->getLayerRect().size).height / 100, 1e-9);

    // The origin's place in the ruler follows the origin point.
    page->setUnitType(1);
    // Only the shift is compared, so it does not matter where the page begins in the ruler.
    const double before = ruler->originPosition();
    page->setOriginPoint({100000, 0});
    EXPECT_NEAR(ruler->originPosition() - before, page->getViewSizeFromLayerSize({100000, 0}).width, 1e-6);
    scroll->show();
    // Lets pending layout and show events run before the ruler is drawn. The picture is saved for
    // looking at; nothing checks it.
    QCoreApplication::processEvents();
    ruler->renderImage().save(lumora::testing::shotPath("ruler-horizontal.png"));
}

TEST_F(RulerAndReport, NothingSelectedReportsOnlyTheKindAndThePage)
{
    const QVariantMap report = KROSelectionReport::selectionReport(page.get());
    // The exact count matters: a key left over from an object would make it fail.
    EXPECT_EQ(report.size(), 3);
    EXPECT_EQ(report.value("AppMenuObjType").toInt(), -1);
    // QVariant converts freely, so toFloat() alone would also accept a double or an int. The
    // stored type is therefore checked on its own.
    EXPECT_EQ(report.value("AppMenuDpi").typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(report.value("AppMenuDpi").toFloat(), 254);
    EXPECT_EQ(report.value("AppMenuWbSize").toSizeF(), QSizeF(2000, 3000));
    EXPECT_EQ(KROSelectionReport::drawingReport(page.get()).value("AppMenuObjType").toInt(), -1);
}

TEST_F(RulerAndReport, SelectionKindsByTheMixRule)
{
    struct Case {
        const char* what;
        // Among rectangles and ellipses the last one selected gives the kind, so the same pair
        // reports 4 or 3 depending on order. Text together with a shape is 6 in either order.
        std::vector<const char*> selected; // in selection order
        long kind;
    } cases[] = {
        {"one rectangle", {"rect"}, 3},
        {"rectangle then ellipse", {"rect", "ellipse"}, 4},
        {"ellipse then rectangle", {"ellipse", "rect"}, 3},
        {"rectangle with text", {"rect", "text"}, 6},
        {"text with rectangle", {"text", "rect"}, 6},
        {"line", {"line"}, 2},
        {"text", {"text"}, 5},
    };
    // The map is walked in order of its keys, so the ellipse is added first and the text last.
    // Indexes are therefore looked up from the object and never assumed.
    std::map<std::string, std::shared_ptr<KROObject>> named{
        {"rect", shape({10000, 10000, 20000, 20000})},
        {"ellipse", shape({40000, 10000, 20000, 20000}, kObjectTypeEllipse)},
        {"text", textObject("T", {10000, 50000})},
        {"line", line({1000, 2000}, {30000, 40000})},
    };
    for (const auto& [name, object] : named)
        page->addObject(object);
    makeView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->resetSelectedObjects();
        // Passing true adds to the selection, so the objects pile up in the order listed.
        for (const char* name : c.selected)
            page->selectObject(page->getObjectIndex(named[name].get()), true);
        // Made after the selecting is done, and anew for each case, so that the single report
        // counted below is the one from sendSelectedObjectInfo.
        ReportRecorder recorder;
        view->sendSelectedObjectInfo();
        ASSERT_EQ(recorder.reports.size(), 1u);
        const QVariantMap& report = recorder.reports[0];
        EXPECT_EQ(report.value("AppMenuObjType").toLongLong(), c.kind);
        // A line is described by its two end points, so it alone has no rectangle.
        EXPECT_EQ(report.contains("AppMenuRectangle"), c.kind != 2);
        EXPECT_FALSE(report.value("AppMenuIsGrouped").toBool());
        EXPECT_TRUE(report.contains("AppMenuIsLocked"));
        EXPECT_TRUE(report.contains("AppMenuUnitType"));
        EXPECT_TRUE(report.contains("AppMenuDpi"));
    }
    // The counter belongs to a shared object and may already hold earlier decisions, so the check
    // asks for at least one per case, not an exact number.
    EXPECT_GE(lumora::testing::FakeAppServices::shared().toolButtonDecisions, int(std::size(cases)));

    // A line's end points are relative to the origin point; moving the origin moves the numbers.
    page->resetSelectedObjects();
    page->selectObject(page->getObjectIndex(named["line"].get()), false);
    page->setOriginPoint({1000, 1000});
    const QVariantMap lineReport = KROSelectionReport::selectionReport(page.get());
    // The line starts at (1000, 2000) and ends at (30000, 40000); taking the origin (1000, 1000)
    // from each gives these values.
    EXPECT_EQ(lineReport.value("AppMenuStartPoint").toPointF(), QPointF(0, 1000));
    EXPECT_EQ(lineReport.value("AppMenuEndPoint").toPointF(), QPointF(29000, 39000));
}

TEST_F(RulerAndReport, AGroupAsAWholeAndWithALooseObject)
{
    auto a = shape({10000, 10000, 10000, 10000});
    auto b = shape({30000, 10000, 10000, 10000}, kObjectTypeEllipse);
    auto loose = textObject("loose", {10000, 60000});
    // The list needs a single element type, so the shapes and the text are turned into pointers to
    // their common base.
    for (const auto& o : {std::shared_ptr<KROObject>(a), std::shared_ptr<KROObject>(b), std::shared_ptr<KROObject>(loose)})
        page->addObject(o);
    page->resetSelectedObjects();
    page->selectObject(page->getObjectIndex(a.get()), false);
    page->selectObject(page->getObjectIndex(b.get()), true);
    ASSERT_TRUE(page->addGroupWithObjectArray({a.get(), b.get()}));
    // A plain pointer, usable only as long as the page keeps the group.
    KROGroupObject* group = page->groupObjects().front().get();
    page->setOriginPoint({5000, 5000});

    QVariantMap report = KROSelectionReport::selectionReport(page.get());
    EXPECT_EQ(report.value("AppMenuObjType").toLongLong(), 7);
    QVariantMap groupAttributes;
    // The expected rectangle is asked of the group itself, so what is tested is the shift by the
    // origin, 5000 each way. The attributes filled in here are not looked at.
    const gfx::Rect groupRect = group->getRealRectAndAttributes(&groupAttributes);
    EXPECT_EQ(report.value("AppMenuRectangle").toRectF(),
              QRectF(groupRect.minX() - 5000, groupRect.minY() - 5000, groupRect.width(), groupRect.height()));
    // This stays false even when the selection is a whole group; the kind 7 is what tells it.
    EXPECT_FALSE(report.value("AppMenuIsGrouped").toBool());

    // With a loose object selected first, then the group: mixed, the group's rectangle.
    page->resetSelectedObjects();
    page->selectObject(page->getObjectIndex(loose.get()), false);
    // The group is selected through one of its members.
    page->selectGroupObject(a.get(), true, false);
    // The mixed report below is meant for a group taken whole, so the test stops if the group has
    // tracker objects of its own.
    ASSERT_TRUE(group->drawTrackerObjects().empty());
    report = KROSelectionReport::selectionReport(page.get());
    EXPECT_EQ(report.value("AppMenuObjType").toLongLong(), 6);
    // The text was placed at y 60000 and the group's shapes at 10000, so the corner shows whose
    // rectangle was reported even though the text was selected first.
    EXPECT_EQ(report.value("AppMenuRectangle").toRectF().topLeft(),
              QPointF(groupRect.minX() - 5000, groupRect.minY() - 5000));
}

TEST_F(RulerAndReport, PictureEntriesOfImageBoxes)
{
    // The second argument comes back as AppMenuIsFixd: true for this box, false for the one with a
    // picture.
    auto empty = box({10000, 10000, 30000, 30000}, true);
    const QString path = picture("p.png");
    auto withPicture = box({50000, 10000, 30000, 30000}, false, path);
    page->addObject(empty);
    page->addObject(withPicture);

    page->resetSelectedObjects();
    page->selectObject(page->getObjectIndex(empty.get()), false);
    QVariantMap report = KROSelectionReport::selectionReport(page.get());
    EXPECT_EQ(report.value("AppMenuObjType").toLongLong(), 1);
    // Without a picture there is no magnification, so the key is left out instead of being set to
    // zero.
    EXPECT_FALSE(report.contains("AppMenuMagni"));
    EXPECT_TRUE(report.value("AppMenuIsFixd").toBool());

    page->resetSelectedObjects();
    page->selectObject(page->getObjectIndex(withPicture.get()), false);
    report = KROSelectionReport::selectionReport(page.get());
    EXPECT_FLOAT_EQ(report.value("AppMenuMagni").toFloat(), float(page->magnificationBox(withPicture.get())));
    EXPECT_FALSE(report.value("AppMenuIsFixd").toBool());
}

TEST_F(RulerAndReport, TheDrawingReportTakesTheShapeAsItIs)
{
    // The kind is handed over with the attributes, and the report has to give the same 4 back.
    page->createShapeObject({20, 20}, {{"AppMenuObjType", 4}});
    ASSERT_TRUE(page->tempShapeObject());
    makeView();
    ReportRecorder recorder;
    view->sendTempShapeObjectInfo();
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].value("AppMenuObjType").toLongLong(), 4);
    // Unlike a selection report, a report on a shape still being drawn has no entry about groups.
    EXPECT_FALSE(recorder.reports[0].contains("AppMenuIsGrouped"));
    EXPECT_TRUE(recorder.reports[0].contains("AppMenuRectangle"));
}

TEST(CoordPosWindow, SizesPerUnitAndPlacementBesideThePointer)
{
    // There is one controller for the whole process, so the window keeps its size and place from
    // one step to the next, and the checks below build on that.
    KROCoordPosWindowController& controller = KROCoordPosWindowController::sharedInstance();
    EXPECT_EQ(&controller, &KROCoordPosWindowController::sharedInstance());
    KROCoordPosWindow* window = controller.window();
    // Mouse events pass through the window, so it cannot take them while it follows the pointer.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Qt keeps opacity in steps of 1/255, so 0.96 does not come back exactly.
    EXPECT_NEAR(window->windowOpacity(), 0.96, 0.01);
    struct Case {
        int unit, width;
    } cases[] = {{1, 70}, {4, 61}, {2, 73}, {3, 73}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        controller.setPositionAndViewSize({100, 200}, c.unit);
        // The window sits 5 to the right of and 5 below the point given, so (100, 200) becomes
        // (105, 205). Only the width depends on the unit.
        EXPECT_EQ(window->geometry(), QRect(105, 205, c.width, 20));
    }
    controller.setPosition({10, 20});
    EXPECT_EQ(window->pos(), QPoint(15, 25));

    // The caution path fits the window to the text plus 5, keeping the lower-left corner.
    const QRect before = window->geometry();
    controller.drawRectData(QStringLiteral("A caution text"));
    // Measured with the view's own font, as any other would give a different size.
    const QSize text = QFontMetrics(controller.view()->font()).size(Qt::TextSingleLine, "A caution text");
    EXPECT_EQ(window->size(), text + QSize(5, 5));
    EXPECT_EQ(window->geometry().bottom(), before.bottom());
    EXPECT_EQ(controller.view()->text(), "A caution text");
    // No text: empty and zero-sized.
    controller.drawRectData(std::nullopt);
    EXPECT_EQ(controller.view()->text(), "");
    EXPECT_EQ(window->size(), QSize(0, 0));
    controller.orderOut();
}

} // namespace
