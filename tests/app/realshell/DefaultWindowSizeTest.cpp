// The main window at the size it opens with: what a user can reach there without widening it.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "foundation/controls/KROConboBoxEx.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/controls/MouseOverButton.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORBaseMenuView.h"
#include "platform/NotificationCenter.h"
#include "propertybar/text/LORTextMenuView.h"

#include <QApplication>
#include <QTest>
#include <QMenu>
#include <QSet>
#include <QSlider>

using namespace lumora;
using namespace lumora::testing;

namespace {

class DefaultWindowSize : public RealShell {
protected:
    void openAtDefaultSize()
    {
        // The size a new main window takes before anything remembers another.
        window()->resize(LORMainWindowController::kDefaultWidth, LORMainWindowController::kDefaultHeight);
        QApplication::processEvents();
    }
};

// What a pane hides must be what its more button offers: only the text pane's does, with one
// sub-panel for each of its trailing groups (style, size, colour, alignment).
void expectAllReachable(LORBaseMenuView* pane, QWidget* window, const std::string& what)
{
    pane->layoutOverflow();
    auto* text = qobject_cast<LORTextMenuView*>(pane);
    if (!text) {
        EXPECT_TRUE(pane->hiddenSubviews().empty()) << what << ": " << pane->hiddenSubviews().size() << " hidden";
        return;
    }
    const QSet<QString> offered{QStringLiteral("styleGroup"), QStringLiteral("sizeGroup"), QStringLiteral("colorGroup"),
                                QStringLiteral("alignGroup")};
    for (QWidget* hidden : pane->hiddenSubviews())
        EXPECT_TRUE(offered.contains(hidden->objectName())) << what << ": " << hidden->objectName().toStdString();
    EXPECT_TRUE(text->kerningSlider()->isVisibleTo(window)) << what;
    EXPECT_TRUE(text->kerningField()->isVisibleTo(window)) << what;
    EXPECT_TRUE(pane->alignButton()->isVisibleTo(window)) << what;
    EXPECT_TRUE(text->fontBox()->isVisibleTo(window)) << what;
    if (text->hiddenSubviews().empty())
        return;
    // The more button pops up one sub-panel per hidden group, separated.
    QTest::mouseClick(text->menuButton(), Qt::LeftButton);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << what;
    EXPECT_EQ(menu->actions().size(), qsizetype(2 * text->hiddenSubviews().size() - 1)) << what;
    menu->close();
}

TEST_F(DefaultWindowSize, EveryPaneOfThePropertyBarIsReachable)
{
    openAtDefaultSize();
    AppMenuViewController& bar = AppMenuViewController::sharedInstance();
    bar.handleSelect();
    // Select mode, one selection kind per pane: nothing, illustration, box, line, rectangle,
    // ellipse, text, mixed, group, background colour, zoom.
    for (qint64 kind : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        bar.handleChangeSelectedObj({{QStringLiteral("AppMenuObjType"), kind}});
        QApplication::processEvents();
        ASSERT_EQ(bar.visiblePane()->width(), bar.width()) << kind;
        expectAllReachable(bar.visiblePane(), window(), "kind " + std::to_string(kind));
    }
    // Create mode: the drawing tools' panes, the shape buttons shown.
    const struct {
        const char* tool;
        const char* shape;
    } tools[] = {{"TOOLSHAPE", "EXTENSIONMENURECTANGLE"}, {"TOOLSHAPE", "EXTENSIONMENUELLIPSE"},
                 {"TOOLSHAPE", "EXTENSIONMENULINE"}, {"TOOLTEXT", nullptr}, {"TOOLBACKCOLOR", nullptr}};
    for (const auto& t : tools) {
        NotificationCenter::defaultCenter().post(QLatin1String(t.tool));
        if (t.shape)
            NotificationCenter::defaultCenter().post(QLatin1String(t.shape));
        QApplication::processEvents();
        ASSERT_EQ(bar.visiblePane()->width(), bar.width()) << t.tool;
        expectAllReachable(bar.visiblePane(), window(), std::string(t.tool) + " " + (t.shape ? t.shape : ""));
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLSELECT"));
}

} // namespace
