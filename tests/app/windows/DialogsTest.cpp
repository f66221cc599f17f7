// The value-entry dialog's check bits, the alert window's presets and the font alert's help page.
#include "app/windows/GeneralEnterWindow.h"
#include "app/windows/KROFontAlertWindow.h"

#include "platform/Strings.h"
#include "support/FakeAppServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cfloat>

using namespace lumora;
using lumora::testing::FakeAppServices;

namespace {

// The option is a set of bits, and the rows show what they add: 1 compares the number with the
// range, 2 admits ASCII digits and minus signs, 4 admits those and the point. Option 0 checks
// nothing.
TEST(GeneralEnterWindow, CheckBitsInOrder)
{
    // min and max are filled in for every row but count only with bit 1. The "abc" row has a
    // minimum of 10 so that a reading of 0 falls outside the range; with a minimum of 0 it could
    // not show how the text was read.
    struct Case {
        qint64 option;
        double min, max;
        const char* text;
        bool passes;
    } cases[] = {
        {2, 0, 0, "123", true},
        {2, 0, 0, "-1-2--", true}, // minus signs pass wherever they stand
        {2, 0, 0, "1.5", false},
        {2, 0, 0, "", true},
        {2, 0, 0, "\xef\xbc\x91", false}, // a full-width digit is not ASCII
        {4, 0, 0, "1.5", true},
        {4, 0, 0, "-.5.", true},
        {4, 0, 0, "1e5", false},
        {1, 0, 100, "50", true},
        {1, 0, 100, "150", false},
        {1, 10, 100, "abc", false}, // no number reads as 0
        {1, 0, 0, "99999", true},   // both 0: no range
        {3, 0, 2147483647, "12", true},
        {2, 0, 2147483647, "99999999999", true}, // the range is set but bit 1 is off
        {0, 0, 0, "anything", true},
    };
    for (const Case& c : cases) {
        // A fresh window per row keeps the option and range of one case out of the next.
        GeneralEnterWindow window(3);
        window.setCheckOption(c.option);
        window.setRangeMinMax(c.min, c.max);
        // The text goes through fromUtf8 because the full-width digit is three bytes that must
        // arrive as one character.
        EXPECT_EQ(window.passesChecks(QString::fromUtf8(c.text)), c.passes) << c.option << " " << c.text;
    }
}

TEST(GeneralEnterWindow, CallersCheckDecidesAndShowsItsOwnAlert)
{
    GeneralEnterWindow window(1);
    // 9 is 8 + 1: the caller's check together with the range. Bit 2 is off, so the "e" in -1e30 is
    // no obstacle.
    window.setCheckOption(9);
    // The lower end is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one. -1e30 lies well inside this range.
    window.setRangeMinMax(-FLT_MAX, FLT_MAX);
    QStringList asked;
    window.setCustomCheckMethod([&](const QString& text) {
        asked << text;
        return text != QLatin1String("13");
    });
    // Starts as true, so the false expected below must have been written by passesChecks.
    bool alert = true;
    EXPECT_TRUE(window.passesChecks(QStringLiteral("-1e30"), &alert));
    EXPECT_FALSE(window.passesChecks(QStringLiteral("13"), &alert));
    EXPECT_FALSE(alert) << "bit 8: the caller's check shows its own alert";
    // Both texts reach the callback once and in order, so the accepted one was asked about too.
    EXPECT_EQ(asked, (QStringList{"-1e30", "13"}));

    // alert is still false from the refusal above, so the true expected here has to come from this
    // window's own failed check.
    GeneralEnterWindow plain(1);
    plain.setCheckOption(2);
    EXPECT_FALSE(plain.passesChecks(QStringLiteral("x"), &alert));
    EXPECT_TRUE(alert);
}

TEST(GeneralEnterWindow, OkStaysOpenOnAFailureAndEndsWithOne)
{
    GeneralEnterWindow window(3);
    window.setCheckOption(2);
    int alerts = 0;
    window.setAlertHandler([&] { ++alerts; });
    // doModal blocks until the dialog ends, so the clicks are queued first and run inside its
    // event loop.
    QTimer::singleShot(0, &window, [&] {
        window.valueText()->setText(QStringLiteral("1x"));
        window.okButton()->click();
        EXPECT_TRUE(window.isVisible()) << "a failed check keeps the dialog open";
        // The dialog is still open after "1x", so the same run goes on with a valid text, and this
        // second click ends it with 1.
        window.valueText()->setText(QStringLiteral("150"));
        window.okButton()->click();
    });
    EXPECT_EQ(window.doModal(QStringLiteral("Zoom"), QStringLiteral("Rate"), QStringLiteral("100")), 1);
    EXPECT_EQ(alerts, 1);
    // 150 is the text typed last, not the "100" that doModal put in at the start.
    EXPECT_EQ(window.intValue(), 150);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zoom"));
    EXPECT_EQ(window.valueNameLabel()->text(), QStringLiteral("Rate"));

    GeneralEnterWindow cancelled(1);
    QTimer::singleShot(0, &cancelled, [&] { cancelled.cancelButton()->click(); });
    EXPECT_EQ(cancelled.doModal(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("5")), 0);
    // Closing the window gives the same 0 as the cancel button, so a caller need not tell the two
    // apart.
    GeneralEnterWindow closed(1);
    QTimer::singleShot(0, &closed, [&] { closed.close(); });
    EXPECT_EQ(closed.doModal(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("5")), 0);
}

TEST(GeneralEnterWindow, TypesAndLabels)
{
    GeneralEnterWindow typeB(2);
    // loadWindow fills the dialog without running it, so the widgets can be read with no event
    // loop.
    typeB.loadWindow(QStringLiteral("Name"), QStringLiteral("ignored label"), QStringLiteral("x"));
    EXPECT_EQ(typeB.valueNameLabel(), nullptr) << "type 2 shows no label";
    EXPECT_EQ(typeB.objectName(), QStringLiteral("GeneralEnterWindow_TypeB"));
    EXPECT_EQ(typeB.valueText()->text(), QStringLiteral("x"));
    GeneralEnterWindow typeA(1);
    typeA.loadWindow(QStringLiteral("Pos"), QStringLiteral("X"), QStringLiteral("0"));
    ASSERT_NE(typeA.valueNameLabel(), nullptr);
    EXPECT_EQ(typeA.okButton()->text(), localizedString(QStringLiteral("STR_POS_OK_BTN")));
    GeneralEnterWindow none(7);
    // No timer is queued to end this run: with type 7, doModal has to return by itself.
    EXPECT_EQ(none.doModal(QStringLiteral("t"), QString(), QString()), 0) << "other types build nothing";
    EXPECT_EQ(none.valueText(), nullptr);
}

TEST(AlertWindow, Presets)
{
    // Expected texts are looked up by key, so the test does not depend on the wording of the
    // strings.
    const QString title = localizedString(QStringLiteral("STR_FILE_WARNING_SAME_DIR_TITLE"));
    const QString check = localizedString(QStringLiteral("STR_FILE_SAVE_NO_DISPLAY_CHECK"));
    for (int index = 0; index < 6; ++index) {
        KROAlertWindow alert;
        alert.setPresetControllWithCheckBox(index, true);
        EXPECT_EQ(alert.windowTitleString(), title);
        EXPECT_EQ(alert.okButtonTitle(), localizedString(QStringLiteral("STR_FILE_WARNING_SAME_DIR_OK")));
        EXPECT_FALSE(alert.guidanceString().isEmpty()) << index;
        EXPECT_EQ(alert.checkboxTitle(), check);
    }
    KROAlertWindow outside;
    // Set beforehand, so an index past the last preset (5) can be seen to leave the title alone.
    outside.setWindowTitleString(QStringLiteral("kept"));
    outside.setPresetControllWithCheckBox(6, true);
    EXPECT_EQ(outside.windowTitleString(), QStringLiteral("kept")) << "index 6 sets only the check box";
    // isNull is stricter than isEmpty: it holds for a QString that was not given even an empty
    // text.
    EXPECT_TRUE(outside.guidanceString().isNull());
    EXPECT_EQ(outside.checkboxTitle(), check);

    KROAlertWindow withPath;
    // The guidance names the folder and drops the file: /books/trip/Trip.kvd must appear as
    // /books/trip.
    withPath.setPresetControllWithFilePath(2, QStringLiteral("/books/trip/Trip.kvd"), false);
    EXPECT_TRUE(withPath.guidanceString().contains(QStringLiteral("/books/trip"))) << withPath.guidanceString().toStdString();
    EXPECT_FALSE(withPath.guidanceString().contains(QStringLiteral("Trip.kvd")));
    EXPECT_TRUE(withPath.checkboxTitle().isNull());
    withPath.loadWindow();
    // isHidden is asked instead of isVisible because the alert is not shown yet, and isVisible
    // would be false for a check box that is meant to appear as well.
    EXPECT_TRUE(withPath.checkbox()->isHidden());
    EXPECT_TRUE(withPath.titleLabel()->font().bold());
    EXPECT_TRUE(withPath.windowTitle().isEmpty());

    KROAlertWindow ticked;
    ticked.setPresetControllWithCheckBox(0, true);
    QTimer::singleShot(0, &ticked, [&] {
        ticked.setCheckboxButton(true);
        ticked.okButton()->click();
    });
    EXPECT_EQ(ticked.runModal(), 1);
    EXPECT_TRUE(ticked.checkboxButton());
    KROAlertWindow cancelled;
    QTimer::singleShot(0, &cancelled, [&] { cancelled.cancelButton()->click(); });
    EXPECT_EQ(cancelled.runModal(), 0);
}

TEST(AlertWindow, FontAlertOpensTheHelpPageAndStaysOpen)
{
    // The fake services are one shared object, so what is set here has to be reset at the end or
    // it would reach later tests.
    FakeAppServices& services = FakeAppServices::shared();
    services.systemSettings = {{"URL", QVariantMap{{"LINK", "http://127.0.0.1:18080/if.php"}}}};
    services.systemValues = {{"version-major", "1"}, {"version-minor", "7"}, {"version-revision", "0"}, {"version-build", "3"}};
    EXPECT_EQ(KROFontAlertWindow::helpAddress(services),
              QStringLiteral("http://127.0.0.1:18080/if.php?CMD=LINK&OS=M&TYPE=C&CLIENTID=KN1&PARAM=4305&VER=1.7.0.3"));

    KROFontAlertWindow alert(&services);
    QStringList opened;
    alert.setOpener([&](const QString& address) { opened << address; });
    QTimer::singleShot(0, &alert, [&] {
        // In this alert the cancel button opens the help page instead of ending the run. Two
        // clicks must give two addresses and leave it visible; the OK click then ends it with 1.
        alert.cancelButton()->click();
        alert.cancelButton()->click();
        EXPECT_TRUE(alert.isVisible());
        alert.okButton()->click();
    });
    EXPECT_EQ(alert.runModal(), 1);
    EXPECT_EQ(opened.size(), 2);
    services.reset();
}

TEST(AlertWindow, ReturnClosesTheFontAlertWithItsOkButtonOverItsWindow)
{
    // The details button comes first in the focus chain; Return still means OK, even after the
    // focus went to it, and the alert stands over the window it is about.
    FakeAppServices& services = FakeAppServices::shared();
    QWidget book;
    book.setGeometry(300, 200, 900, 700);
    book.show();
    for (const bool focusOnDetails : {false, true}) {
        SCOPED_TRACE(focusOnDetails);
        KROFontAlertWindow alert(&services, &book);
        QStringList opened;
        alert.setOpener([&](const QString& address) { opened << address; });
        QPoint centre;
        QTimer::singleShot(0, &alert, [&] {
            // Taken while the alert is running, since its place on the screen is settled by then.
            centre = alert.frameGeometry().center();
            if (focusOnDetails)
                alert.cancelButton()->setFocus();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers the key at once and leaves ownership of the event here, so a
            // local object will do. If no widget has the focus, the alert itself gets the key.
            QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &alert, &press);
            // A run that did not end is ended here, so a failure never hangs the suite.
            if (alert.isVisible())
                alert.reject();
        });
        EXPECT_EQ(alert.runModal(), 1);
        // An empty list shows that Return did not press the details button, even when that button
        // had the focus.
        EXPECT_TRUE(opened.isEmpty());
        // A few pixels are allowed, because centring in whole pixels can round either way.
        EXPECT_LE((centre - book.frameGeometry().center()).manhattanLength(), 4);
    }
    services.reset();
}

} // namespace
