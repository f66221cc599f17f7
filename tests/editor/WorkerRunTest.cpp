// The page editing view while a progress window's worker runs: the worker may be changing the
// page's objects, so a frame reads none of them and shows what the view showed before the run;
// once the run has ended the view draws the page again.
#include "EditorTestSupport.h"

#include "foundation/progress/WorkerRuns.h"
#include "platform/MainThread.h"
#include "support/ClosingProgressRun.h"
#include "support/ImageCompare.h"
#include "support/SpinUntil.h"

#include <QTest>

using namespace lumora;
using lumora::testing::EditorTest;

namespace {

// A rectangle that counts every call through which a drawing reads it.
class ProbeShape : public KROShapeObject {
public:
    ProbeShape()
    {
        createShape(kObjectTypeRectangle, {20000, 20000});
        setRect({20000, 20000, 40000, 30000});
    }
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override
    {
        ++reads;
        return KROShapeObject::drawObject(context, rect, dirtyRect, displayRatio, scaleRatio, paperDPI, isInGroup);
    }
    void drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                     bool isDrawTracker) override
    {
        ++reads;
        KROShapeObject::drawTracker(context, rect, isActive, isInGroup, isDrawTracker);
    }
    void drawSelect(bool thumbnail, bool preview, bool previewSmallThumbnail, bool exportDraw,
                    bool draggingObj) override
    {
        ++reads;
        KROShapeObject::drawSelect(thumbnail, preview, previewSmallThumbnail, exportDraw, draggingObj);
    }
    std::optional<uint64_t> drawingState() const override
    {
        ++reads;
        return KROShapeObject::drawingState();
    }

    // Only the main thread draws, and the worker below edits between hand-offs.
    mutable int reads = 0;
};

class WorkerRun : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        probe = std::make_shared<ProbeShape>();
        page->addObject(probe);
        page->resetSelectedObjects();
        // Selected, so that the frame holds its trackers over the page.
        probe->setSelected(true);
        makeView({420, 560});
        scroll->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scroll.get()));
    }
    QImage shown() const { return view->grab().toImage(); }

    std::shared_ptr<ProbeShape> probe;
};

TEST_F(WorkerRun, FramesDuringTheRunReadNoObjectAndShowTheFrameBeforeIt)
{
    const QImage before = shown();
    ASSERT_GT(probe->reads, 0) << "a frame outside a run reads the page";
    struct During {
        int reads = -1;
        QImage frame;
    } beforeEdit, afterEdit;
    const auto paintNow = [this](During* seen) {
        runOnMainThreadAndWait([this, seen] {
            const int start = probe->reads;
            view->repaint();
            seen->frame = shown();
            seen->reads = probe->reads - start;
        });
    };
    lumora::testing::ClosingProgressRun run;
    run.setObj(
        [&](PIController&, const QVariant&) {
            paintNow(&beforeEdit);
            // The worker's edit of the shown page.
            probe->setRect({90000, 150000, 40000, 30000});
            paintNow(&afterEdit);
            return QVariant();
        },
        QVariant());
    ASSERT_EQ(run.runModal(), 0);

    for (const During* seen : {&beforeEdit, &afterEdit}) {
        EXPECT_EQ(seen->reads, 0) << "a frame during the run reads none of the page's objects";
        EXPECT_EQ(seen->frame, before) << "it shows the frame from before the run, trackers included";
    }

    // Once the run has ended the view draws the page again by itself, edit included.
    const int readsAtEnd = probe->reads;
    ASSERT_TRUE(lumora::testing::spinUntil([&] { return !WorkerRuns::running() && probe->reads > readsAtEnd; }));
    const QImage after = shown();
    view->setKeepsPageDrawing(false);
    const QImage fresh = shown();
    view->setKeepsPageDrawing(true);
    EXPECT_NE(after, before);
    const lumora::testing::ImageComparison c = lumora::testing::compareImages(after, fresh, qRgb(170, 170, 170), 0);
    EXPECT_TRUE(c.within(0, 0)) << c.describe().toStdString();
}

} // namespace
