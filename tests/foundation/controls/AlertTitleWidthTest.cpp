// Message boxes wide enough for their whole title in the window's title bar.
#include "foundation/controls/AlertTitleWidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

int boldAdvance(const QMessageBox& box, const QString& text)
{
    QFont font = box.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(text);
}

TEST(AlertTitleWidth, ABoxShowsItsWholeTitle)
{
    // `clippedByTheScreen` picks which bound the loop checks: a minimum taken from the title's
    // width, or a range taken from the screen's width. The third title is spelt as UTF-8 bytes,
    // which is why the loop converts with fromUtf8.
    const struct {
        const char* title;
        bool clippedByTheScreen;
    } cases[] = {
        {"Warning", false},
        {"The book could not be saved because the folder it belongs in is no longer there", false},
        {"\xe3\x83\x96\xe3\x83\x83\xe3\x82\xaf\xe3\x82\x92\xe4\xbf\x9d\xe5\xad\x98\xe3\x81\xa7\xe3\x81\x8d\xe3\x81\xbe\xe3"
         "\x81\x9b\xe3\x82\x93\xe3\x81\xa7\xe3\x81\x97\xe3\x81\x9f",
         false},
        {"A title far longer than any screen is wide: it is repeated, and repeated, and repeated, and repeated, and "
         "repeated, and repeated, and repeated, and repeated, and repeated, and repeated, and repeated, and repeated",
         true},
    };
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const auto& c : cases) {
        const QString title = QString::fromUtf8(c.title);
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton);
        box.setInformativeText(QStringLiteral("Short."));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        // The fit is asked for before show(), and the events are then processed so that the width
        // is read after the box has been laid out.
        AlertTitleWidth::fitTitle(box);
        box.show();
        QApplication::processEvents();
        if (c.clippedByTheScreen) {
            EXPECT_LE(box.width(), screenWidth) << c.title;
            // On a screen 1920 wide this bound is 1536, so the box has to end up between 1536 and
            // 1920.
            EXPECT_GE(box.width(), screenWidth * 8 / 10) << c.title;
        } else {
            // The title bar's text plus room for the window's icon and buttons beside it.
            EXPECT_GE(box.width(), boldAdvance(box, title) + 100) << c.title;
        }
        box.hide();
    }
}

} // namespace
