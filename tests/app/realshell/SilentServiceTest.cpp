// The program against a print service that accepts and does not answer (an outage, a captive
// network): the window and the book come up at once, the service's texts fill in when it answers.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/infobar/AppInfoView.h"
#include "app/infobar/AppInfoViewController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "foundation/controls/TextFieldEx.h"
#include "model/page/KROPageObject.h"

namespace lumora::testing {

namespace {

class SilentService : public RealShell {
protected:
    SilentService() { holdsServiceReplies_ = true; }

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
    // Every start-up query has reached the service and waits there; the book is open and shown.
    ASSERT_TRUE(waitFor([this] { return asked("PGUPD") && asked("NEWS") && asked("SHIPDATE"); }));
    EXPECT_GE(printService().service().heldRequests(), 3);
    EXPECT_TRUE(window()->isVisible());
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(delegate().startupChecksRunning());
    AppInfoView* info = AppInfoViewController::sharedInstance().view();
    EXPECT_TRUE(info->shipDateLabel()->text().isEmpty());

    // The service answers: the ship date, the news title and the banner arrive; the update
    // checks finish (the sample lists no newer version) and the definition list is asked.
    printService().service().holdReplies(false);
    EXPECT_TRUE(waitFor([info] { return info->shipDateLabel()->text() == QStringLiteral("Orders placed today ship within 5 days"); }));
    EXPECT_TRUE(waitFor([info] { return info->newsTitleLabel()->text() == QStringLiteral("The sample print service is running"); }));
    EXPECT_TRUE(waitFor([] {
        return ToolButtonsViewController::sharedInstance().view()->bannerInformation().value(QStringLiteral("img")).toString().endsWith(
            QStringLiteral("banner_news.png"));
    }));
    EXPECT_TRUE(waitFor([this] { return !delegate().startupChecksRunning(); }));
    EXPECT_TRUE(asked("XMLUPD"));
    EXPECT_FALSE(delegate().shouldEnd());
}

} // namespace lumora::testing
