// The program against a print service that accepts the start-up queries and does not answer
// them (an outage, a captive network): the window and the book come up without waiting, the
// service's texts fill in when it answers.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/infobar/AppInfoView.h"
#include "app/infobar/AppInfoViewController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "foundation/controls/TextFieldEx.h"
#include "model/page/KROPageObject.h"

namespace lumora::testing {

namespace {

class SilentService : public RealShell {
protected:
    SilentService()
    {
        heldServiceCommands_ = {QStringLiteral("PGUPD"), QStringLiteral("XMLUPD"), QStringLiteral("NEWS"),
                                QStringLiteral("SHIPDATE")};
    }

    bool asked(const QString& command)
    {
        for (const QString& request : printService().interfaceRequests())
            if (request.contains(QStringLiteral("CMD=") + command + QLatin1Char('&')))
                return true;
        return false;
    }
};

} // namespace

TEST_F(SilentService, TheBookIsShownWhileTheStartUpQueriesWaitAndTheirAnswersFillInLater)
{
    // The start-up queries have reached the service and wait there (each until its time-out);
    // the book is open and shown.
    ASSERT_TRUE(waitFor([this] { return asked("PGUPD") && asked("NEWS") && asked("SHIPDATE"); }))
        << printService().interfaceRequests().join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(printService().service().heldRequests(), 1);
    EXPECT_TRUE(window()->isVisible());
    ASSERT_NE(page(), nullptr);
    AppInfoView* info = AppInfoViewController::sharedInstance().view();
    EXPECT_TRUE(info->shipDateLabel()->text().isEmpty());

    // The service answers: the ship date and the news title arrive; the update checks finish
    // after the definition list was asked. (A query held past its time-out is given up.)
    printService().service().holdReplies(false);
    EXPECT_TRUE(waitFor([info] { return info->shipDateLabel()->text() == QStringLiteral("Orders placed today ship within 5 days"); }));
    EXPECT_TRUE(waitFor([info] { return info->newsTitleLabel()->text() == QStringLiteral("The sample print service is running"); }));
    EXPECT_TRUE(waitFor([this] { return !delegate().startupChecksRunning(); }));
    EXPECT_TRUE(asked("XMLUPD"));
    EXPECT_FALSE(delegate().shouldEnd());
}

} // namespace lumora::testing
