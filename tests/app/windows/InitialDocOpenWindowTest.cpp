/*
 * Drives the start window through real clicks, a close and the Escape key, and checks the code it
 * ends with. The three document choices give 1, 2 and 3, while every way of closing gives 0. The
 * window is shown without a modal loop, so its result can be read straight after the event. The
 * last test checks the texts and button images and saves a picture of the window.
 */
#include "app/windows/KROInitialDocOpenWindowController.h"
#include "foundation/controls/MouseOverButton.h"
#include "support/TestShots.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;

TEST(InitialDocOpenWindow, EachChoiceEndsWithItsCode)
{
    struct Case {
        const char* what;
        std::function<MouseOverButton*(KROInitialDocOpenWindowController&)> button;
        int code;
    } cases[] = {
        {"new book", [](KROInitialDocOpenWindowController& w) { return w.newDocButton(); }, 1},
        {"template", [](KROInitialDocOpenWindowController& w) { return w.templateButton(); }, 2},
        {"open", [](KROInitialDocOpenWindowController& w) { return w.openDocButton(); }, 3},
        {"close", [](KROInitialDocOpenWindowController& w) { return w.closeButton(); }, 0},
    };
    for (const Case& c : cases) {
        KROInitialDocOpenWindowController window;
        window.show();
        // 9 is no valid code, so a result left untouched cannot pass for the expected one. This
        // matters most for 0, the usual starting value of a dialog.
        window.setResult(9);
        QTest::mouseClick(c.button(window), Qt::LeftButton);
        EXPECT_EQ(window.result(), c.code) << c.what;
        EXPECT_EQ(window.retCode(), c.code) << c.what;
        EXPECT_FALSE(window.isVisible()) << c.what;
    }
}

TEST(InitialDocOpenWindow, ClosingTheWindowReturnsZero)
{
    KROInitialDocOpenWindowController window;
    window.show();
    window.setResult(9);
    window.close();
    EXPECT_EQ(window.result(), 0);
    KROInitialDocOpenWindowController escaped;
    escaped.show();
    escaped.setResult(9);
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), 0);
}

TEST(InitialDocOpenWindow, TextsAndButtonImages)
{
    KROInitialDocOpenWindowController window;
    EXPECT_EQ(window.uiContent().value("WindowTitle").toString(), QStringLiteral("Getting started"));
    EXPECT_EQ(window.uiContent().value("CloseTitle").toString(), QStringLiteral("Close"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Getting started"));
    for (MouseOverButton* b : {window.newDocButton(), window.templateButton(), window.openDocButton(), window.closeButton()}) {
        // The image has to match the button's size exactly, so neither scaling nor a gap can go
        // unseen.
        EXPECT_EQ(b->image().size(), b->size());
        EXPECT_FALSE(b->mouseOverImage().isNull());
        EXPECT_FALSE(b->alternateImage().isNull());
    }
    window.show();
    EXPECT_TRUE(window.grab().save(lumora::testing::shotPath(QStringLiteral("start-guide.png"))));
}
