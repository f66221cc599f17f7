// The property bar in the real main window: above the document area, following the page
// editing view's selection, its typed values reaching the page, and the delegate's hooks and
// the arrangement rules connected to it.
#include "app/delegate/KROAppllicationDelegate.h"
#include "support/CLocaleTexts.h"
#include "app/mainwindow/LORDocumentMainView.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/mainwindow/LOROperationViewController.h"
#include "editor/KRODocumentView.h"
#include "foundation/controls/MenuTextField.h"
#include "model/PageTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORBaseMenuView.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Adds the real main window to the page fixture. A test changes the page model directly and then
// tells the view to send the selection, which is what makes the bar switch panes and fill its
// fields.
class PropertyBarWindow : public PageTest {
protected:
    // The typed and shown texts are a C user's.
    lumora::testing::CLocaleTexts cTexts_;
    void SetUp() override
    {
        PageTest::SetUp();
        // Written before the window is made, so that it starts with this ruler unit; the
        // millimetre texts expected below depend on it.
        UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                           QVariantMap{{QStringLiteral("DocumentWindowRulerUnit"), 1}});
        window = std::make_unique<LORMainWindowController>();
        window->resize(1300, 800);
        window->setPageObject(page.get());
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window shows a page owned by the base fixture, so it has to go before
        // PageTest::TearDown.
        window.reset();
        UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting"));
        PageTest::TearDown();
    }
    // Adds the object, selects it alone and reports the selection by hand, since neither model
    // call is relied on to tell the bar. The returned plain pointer stays valid only as long as
    // the page holds the object.
    template <class T> T* select(std::shared_ptr<T> object)
    {
        page->addObjectNotUpdate(object);
        page->selectObject(page->getObjectIndex(object.get()), false);
        window->documentView()->sendSelectedObjectInfo();
        return object.get();
    }
    // Stands in for typing a value and pressing Enter. Setting the text alone commits nothing; the
    // notification does, and it names the field both as its object and as its sender.
    static void enter(MenuTextField* field, const QString& text)
    {
        field->setText(text);
        NotificationCenter::defaultCenter().post(QStringLiteral("TEXTFIELDENTER"),
                                                 QVariant::fromValue(static_cast<QObject*>(field)), {}, field);
        // Ends the edit as one user action, so that a single undo() takes it back.
        endUserAction();
    }
    // With LUMORA_SHOT_DIR set, the window is saved as a picture for a person to look at.
    void shot(const char* name)
    {
        const QString folder = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (!folder.isEmpty())
            window->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    std::unique_ptr<LORMainWindowController> window;
};

TEST_F(PropertyBarWindow, SitsAboveThePageAndEditsIt)
{
    AppMenuViewController& bar = AppMenuViewController::sharedInstance();
    ASSERT_EQ(bar.parentWidget(), window->operationViewController()->propertyBarPlace());
    EXPECT_TRUE(bar.isVisible());
    // Both corners are mapped into the window's coordinates, because the two widgets have
    // different parents and their own y values cannot be compared.
    EXPECT_LT(bar.mapTo(window.get(), QPoint()).y(), window->documentMainView()->mapTo(window.get(), QPoint()).y());

    // The numbers are x, y, width and height in thousandths of a millimetre, so this shape is 40
    // mm wide and 20 mm high.
    KROShapeObject* rect = select(shape({20000, 30000, 40000, 20000}));
    ASSERT_EQ(bar.currentPane(), AppMenuViewController::kPaneRectangle);
    MenuTextField* width = bar.visiblePane()->field(LORBaseMenuView::kW);
    shot("rectangle-selected");
    enter(width, QStringLiteral("62.5"));
    QCoreApplication::processEvents();
    shot("rectangle-width-typed");
    // 62.5 typed as millimetres becomes 62500 page units, with one unit allowed for rounding. The
    // field then shows the value again with two decimals and its unit.
    EXPECT_NEAR(rect->getRect().width(), 62500, 1);
    EXPECT_EQ(width->text(), QStringLiteral("62.50 mm"));
    window->documentView()->undo();
    // Undo must restore the model and also refresh the field: 40000 units read as 40.00 mm without
    // a new selection.
    EXPECT_NEAR(rect->getRect().width(), 40000, 1);
    EXPECT_EQ(width->text(), QStringLiteral("40.00 mm"));
    QCoreApplication::processEvents();
    shot("rectangle-undone");
}

TEST_F(PropertyBarWindow, TheDelegatesHooksAnswerFromTheBar)
{
    // This delegate builds no main window of its own; its hooks reach the one shared bar, which
    // sits in the fixture's window.
    KROAppllicationDelegate delegate;
    AppMenuViewController& bar = AppMenuViewController::sharedInstance();
    // Choosing the shape tool changes the bar's state, and the delegate has to report the same
    // map, here with object type 3.
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLSHAPE"));
    EXPECT_EQ(delegate.propertyBarDataInfo(), bar.getDataInfo());
    EXPECT_EQ(delegate.propertyBarDataInfo().value(QStringLiteral("AppMenuObjType")).toInt(), 3);
    QVariantMap tip{{QStringLiteral("AppMenuObjType"), qint64(3)},
                    {QStringLiteral("AppMenuDpi"), QVariant(float(254))},
                    {QStringLiteral("AppMenuRectangle"), QRectF(0, 0, 10000, 5000)}};
    // The rectangle is 10000 units wide, which the tooltip has to give as 10.00 mm.
    EXPECT_TRUE(delegate.tooltipsString(tip).contains(QStringLiteral("10.00 mm"))) << delegate.tooltipsString(tip).toStdString();
    // After the reset the bar is back on its first pane and in select mode, so the shape tool
    // chosen above is dropped.
    delegate.resetPropertyBar();
    EXPECT_EQ(bar.currentPane(), AppMenuViewController::kPaneInitial);
    EXPECT_TRUE(bar.isSelectMode());
}

TEST_F(PropertyBarWindow, TheAlignMenuFollowsTheArrangementRules)
{
    AppMenuViewController& bar = AppMenuViewController::sharedInstance();
    select(shape({20000, 30000, 40000, 20000}));
    // The items are enabled or disabled when the menu is opened, so the click comes before the
    // check.
    bar.visiblePane()->clickAlign();
    QMenu* menu = bar.visiblePane()->alignMenu();
    for (QAction* item : menu->actions())
        EXPECT_FALSE(item->isEnabled()) << "one object alone cannot be arranged";
    menu->hide();
    auto second = shape({80000, 30000, 10000, 10000});
    page->addObjectNotUpdate(second);
    // True adds to the selection, unlike the false in select(), so two objects are now selected.
    page->selectObject(page->getObjectIndex(second.get()), true);
    window->documentView()->sendSelectedObjectInfo();
    bar.visiblePane()->clickAlign();
    // The menu is fetched again after the second click instead of relying on the earlier pointer.
    menu = bar.visiblePane()->alignMenu();
    // With two objects the items at 0 and 6 are open, while the one at 8 needs a third. The checks
    // go by position, so a change in the menu's order must be followed here.
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    EXPECT_TRUE(menu->actions().at(6)->isEnabled());
    EXPECT_FALSE(menu->actions().at(8)->isEnabled()) << "spacing evenly takes three";
    menu->hide();
}

} // namespace
