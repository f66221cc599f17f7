// The upload-completed window's answers and texts.
#include "order/road/OrderUploadCompletedWindowController.h"
#include "platform/Strings.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumora::testing {
namespace {

// Runs the window's modal loop for real, ends it from inside, and checks the code that comes back
// as well as the texts on show. Because runModal blocks, the click or close is queued beforehand
// as a zero-delay timer, which fires once the loop handles events. A window is built anew for each
// case, so an earlier answer cannot leak into the next. The second test needs no loop, as the
// texts are there after construction.
TEST(OrderUploadCompletedWindow, OpenAnswersOneEveryOtherWayZero)
{
    struct Case {
        const char* name;
        std::function<void(OrderUploadCompletedWindowController&)> act;
        int expected;
    } cases[] = {
        {"open", [](OrderUploadCompletedWindowController& w) { w.openButton()->click(); }, 1},
        {"closing button", [](OrderUploadCompletedWindowController& w) { w.closeButton()->click(); }, 0},
        {"close box", [](OrderUploadCompletedWindowController& w) { w.close(); }, 0},
    };
    for (const Case& c : cases) {
        OrderUploadCompletedWindowController window;
        QTimer::singleShot(0, &window, [&] { c.act(window); });
        EXPECT_EQ(window.runModal(), c.expected) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
    }
}

TEST(OrderUploadCompletedWindow, ShowsItsTexts)
{
    OrderUploadCompletedWindowController window;
    EXPECT_EQ(window.objectName(), QStringLiteral("OrderUploadCompletedWindow"));
    EXPECT_EQ(window.windowTitle(), localizedString(QStringLiteral("STR_PDF_UPLOAD_COMPLETED_PDF_TITLE")));
    EXPECT_EQ(window.openButton()->text(), localizedString(QStringLiteral("STR_PDF_UPLOAD_COMPLETED_PDF_OPEN_BTN")));
    const auto* first = window.findChild<QLabel*>(QStringLiteral("guidanceLabel1"));
    // Fatal, because the lines below dereference the label.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), localizedString(QStringLiteral("STR_PDF_UPLOAD_COMPLETED_PDF_MSG1")));
    EXPECT_TRUE(first->font().bold());
    EXPECT_EQ(first->font().pointSize(), 15);
    EXPECT_FALSE(first->text().isEmpty());
}

} // namespace
} // namespace lumora::testing
