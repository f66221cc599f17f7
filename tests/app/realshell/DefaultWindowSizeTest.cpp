// The main window at the size it opens with: what a user can reach there without widening it.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "foundation/controls/KROConboBoxEx.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/controls/MouseOverButton.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORBaseMenuView.h"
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

TEST_F(DefaultWindowSize, EveryPaneOfThePropertyBarIsReachable)
{
    openAtDefaultSize();
    AppMenuViewController& bar = AppMenuViewController::sharedInstance();
    bar.handleSelect();
    // Kinds of selection, one per pane: nothing, illustration, box, line, rectangle, ellipse,
    // text, mixed, group, background colour, zoom.
    for (qint64 kind : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        bar.handleChangeSelectedObj({{QStringLiteral("AppMenuObjType"), kind}});
        QApplication::processEvents();
        LORBaseMenuView* pane = bar.visiblePane();
        ASSERT_EQ(pane->width(), bar.width()) << kind;
        pane->layoutOverflow();
        auto* text = qobject_cast<LORTextMenuView*>(pane);
        if (!text) {
            // Only the text pane's more button offers what it hides.
            EXPECT_TRUE(pane->hiddenSubviews().empty()) << "kind " << kind << ": " << pane->hiddenSubviews().size();
            continue;
        }
        // What the text pane hides must be what its overflow menu shows: the trailing groups of
        // style, size, colour and alignment, one sub-panel each.
        const QSet<QString> offered{QStringLiteral("styleGroup"), QStringLiteral("sizeGroup"),
                                    QStringLiteral("colorGroup"), QStringLiteral("alignGroup")};
        for (QWidget* hidden : pane->hiddenSubviews())
            EXPECT_TRUE(offered.contains(hidden->objectName())) << hidden->objectName().toStdString();
        EXPECT_TRUE(text->kerningSlider()->isVisibleTo(window()));
        EXPECT_TRUE(text->kerningField()->isVisibleTo(window()));
        EXPECT_TRUE(pane->alignButton()->isVisibleTo(window()));
        EXPECT_TRUE(text->fontBox()->isVisibleTo(window()));
        if (!text->hiddenSubviews().empty()) {
            // The more button pops up one sub-panel per hidden group, separated.
            QTest::mouseClick(text->menuButton(), Qt::LeftButton);
            QApplication::processEvents();
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->actions().size(), qsizetype(2 * text->hiddenSubviews().size() - 1));
            menu->close();
        }
    }
}

} // namespace
