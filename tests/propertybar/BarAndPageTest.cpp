// The bar against the real page editing view: a typed width changes the page in one undo step
// and comes back in the next report; colour windows add an undo step only after OK; a typed
// magnification changes the picture inside its box.
#include "PropertyBarTestSupport.h"
#include "support/CLocaleTexts.h"
#include "editor/EditorTestSupport.h"

#include "foundation/color/ColorSelectButton.h"
#include "objects/KROBoxObject.h"
#include "propertybar/panes/LORLineMenuView.h"
#include "propertybar/panes/LORShapeMenuView.h"

using namespace lumora;
using namespace lumora::testing;
using F = LORBaseMenuView;

namespace {

// Joins a real view and page with a bar that has no parent window. The test selects an object, the
// view's report picks the pane, and a typed text goes back to the page, whose values and undo
// stack are then read. Lengths on the page are thousandths of a millimetre, so 40000 shows as
// "40.00 mm".
class BarAndPage : public EditorTest {
protected:
    // The typed and shown texts are a C user's.
    lumora::testing::CLocaleTexts cTexts_;
    void SetUp() override
    {
        EditorTest::SetUp();
        UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                           QVariantMap{{QStringLiteral("DocumentWindowRulerUnit"), 1}});
        bar = std::make_unique<AppMenuViewController>(nullptr, emptyFontList());
        bar->resize(1400, AppMenuViewController::kBarHeight);
        makeView();
        page->setScaleRatio(1);
    }
    void TearDown() override
    {
        // As a member of the fixture the bar would otherwise live until the destructor, after
        // EditorTest::TearDown() has run.
        bar.reset();
        scroll.reset();
        EditorTest::TearDown();
    }
    // The object must be on the page before it is selected, because selection goes by its index
    // there. The parameter's share of ownership ends on return, so the raw pointer is good only
    // while the page keeps the object.
    template <class T> T* select(std::shared_ptr<T> object)
    {
        page->addObjectNotUpdate(object);
        page->selectObject(page->getObjectIndex(object.get()), false);
        view->sendSelectedObjectInfo();
        return object.get();
    }
    // The pane is looked up at each call, so the field belongs to the object reported last. Ending
    // the user action closes the undo step the tests then count.
    void type(F::Field f, const QString& text)
    {
        enter(bar->visiblePane()->field(f), text);
        endUserAction();
    }
    std::unique_ptr<AppMenuViewController> bar;
};

TEST_F(BarAndPage, ATypedWidthChangesThePageInOneUndoStep)
{
    KROShapeObject* rect = select(shape({20000, 30000, 40000, 20000}));
    ASSERT_EQ(bar->currentPane(), AppMenuViewController::kPaneRectangle);
    ASSERT_EQ(bar->visiblePane()->field(F::kW)->text(), QStringLiteral("40.00 mm"));
    type(F::kW, QStringLiteral("55"));
    EXPECT_NEAR(rect->getRect().width(), 55000, 1);
    EXPECT_NEAR(rect->getRect().height(), 20000, 1);
    EXPECT_EQ(bar->visiblePane()->field(F::kW)->text(), QStringLiteral("55.00 mm"));
    ASSERT_TRUE(undo().canUndo());
    view->undo();
    EXPECT_NEAR(rect->getRect().width(), 40000, 1);
    // Nothing is left after one undo, so the typed width made one step and select() made none.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(BarAndPage, ALineColourTakesAnUndoStepOnlyAfterOK)
{
    KROLineObject* l = select(line({10000, 10000}, {50000, 40000}));
    ASSERT_EQ(bar->currentPane(), AppMenuViewController::kPaneLine);
    auto* pane = static_cast<LORLineMenuView*>(bar->visiblePane());
    const QVariantMap before = l->attribute("AppMenuColorRGB").toMap();
    answerColorWindow({{255, 0, 0}}, false);
    pane->clickColor(pane->editColorButton());
    endUserAction();
    EXPECT_EQ(l->attribute("AppMenuColorRGB").toMap(), before);
    EXPECT_FALSE(undo().canUndo());
    // Two colours are picked before OK: the last one, blue, must stay, and a single undo must go
    // back past green to the colour before.
    answerColorWindow({{0, 255, 0}, {0, 0, 255}}, true);
    pane->clickColor(pane->editColorButton());
    endUserAction();
    EXPECT_EQ(l->attribute("AppMenuColorRGB").toMap().value("blue").toInt(), 255);
    ASSERT_TRUE(undo().canUndo());
    view->undo();
    EXPECT_EQ(l->attribute("AppMenuColorRGB").toMap(), before);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(BarAndPage, ATypedMagnificationZoomsThePictureInItsBox)
{
    KROBoxObject* b = select(box({10000, 10000, 60000, 40000}, false, picture(QStringLiteral("marker.png"))));
    ASSERT_EQ(bar->currentPane(), AppMenuViewController::kPaneBox);
    const double before = page->magnificationBox(b);
    const QString shownBefore = bar->visiblePane()->field(F::kM)->text();
    ASSERT_FALSE(shownBefore.isEmpty());
    type(F::kM, QStringLiteral("=+50"));
    // Percentages are shown to one decimal, and relative input starts from that rounded text,
    // hence the tolerance of 0.2.
    EXPECT_NEAR(LORMenuSupport::valueOfText(bar->visiblePane()->field(F::kM)->text()),
                LORMenuSupport::valueOfText(shownBefore) + 50, 0.2);
    EXPECT_NEAR(page->magnificationBox(b), before + 50, 0.2);
    view->undo();
    EXPECT_NEAR(page->magnificationBox(b), before, 0.01);
}

} // namespace
