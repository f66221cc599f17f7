// The program against a print service that accepts the start-up queries, or the material lists
// the opened book asks for, and does not answer them (an outage, a captive network): the window
// and the book come up without waiting, the service's texts and lists fill in when it answers.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/infobar/AppInfoView.h"
#include "app/infobar/AppInfoViewController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "foundation/controls/TextFieldEx.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "services/KROServiceWorker.h"
#include "model/page/KROPageObject.h"
#include "tabmenu/LORMenuView.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace lumora::testing {

namespace {

class SilentService : public RealShell {
protected:
    SilentService()
    {
        heldServiceCommands_ = {QStringLiteral("PGUPD"), QStringLiteral("XMLUPD"), QStringLiteral("NEWS"),
                                QStringLiteral("SHIPDATE")};
    }
};

} // namespace

TEST_F(SilentService, TheBookIsShownWhileTheStartUpQueriesWaitAndTheirAnswersFillInLater)
{
    // The start-up queries have reached the service and wait there (each until its time-out);
    // the book is open and shown.
    ASSERT_TRUE(waitFor([this] { return serviceAsked("PGUPD") && serviceAsked("NEWS") && serviceAsked("SHIPDATE"); }))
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
    EXPECT_TRUE(serviceAsked("XMLUPD"));
    EXPECT_FALSE(delegate().shouldEnd());
}

} // namespace lumora::testing

namespace lumora::testing {

namespace {

// The material commands accept and wait: the lists the book's refresh asks for are held.
class HeldMaterialLists : public RealShell {
protected:
    HeldMaterialLists() { heldServiceCommands_ = {QStringLiteral("GETCATEGORY"), QStringLiteral("GETITEM")}; }

    QComboBox* categories(qint64 type) const
    {
        LORMenuView* pane = window()->tabMenuCtrl()->tabView()->paneOfType(type);
        return pane ? pane->findChild<QComboBox*>(QStringLiteral("categoryListPopUp")) : nullptr;
    }
    bool categoriesAsked()
    {
        return waitFor([this] { return printService().service().heldRequests() >= 1; });
    }
};

} // namespace

TEST_F(HeldMaterialLists, TheBookIsUsableWhileTheListsAreHeldAndTheyFillThePanesWhenTheyArrive)
{
    ASSERT_TRUE(categoriesAsked());
    LORMaterialManager* manager = delegate().materialManager();
    EXPECT_TRUE(manager->isRefreshingCategoryLists());
    // Nothing modal waits for the lists: the window takes the user's work at once.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    showPage(2);
    EXPECT_EQ(page()->getPageNum(), 2);
    window()->tabMenuCtrl()->tabView()->selectTab(3);
    QComboBox* illustrations = categories(3);
    ASSERT_NE(illustrations, nullptr);
    EXPECT_EQ(illustrations->count(), 0);
    EXPECT_FALSE(manager->getCategoryList(LORMaterialKind::kIllust));

    printService().service().holdReplies(false);
    ASSERT_TRUE(waitFor([manager] { return !manager->isRefreshingCategoryLists(); }));
    for (qint64 kind = 0; kind < 5; ++kind)
        EXPECT_TRUE(manager->getCategoryList(kind)) << kind;
    EXPECT_TRUE(waitFor([illustrations] { return illustrations->count() > 0; }));
}

TEST_F(HeldMaterialLists, QuittingWhileTheListsAreHeldEndsAndDropsTheRefresh)
{
    ASSERT_TRUE(categoriesAsked());
    LORMaterialManager* manager = delegate().materialManager();
    delegate().terminate();
    EXPECT_TRUE(delegate().shouldEnd());
    EXPECT_FALSE(manager->isRefreshingCategoryLists());
    // Replies let through now reach a refresh that was dropped: nothing is applied.
    printService().service().holdReplies(false);
    ASSERT_TRUE(waitFor([this] { return printService().service().heldRequests() == 0; }));
    QTest::qWait(100);
    for (qint64 kind = 0; kind < 5; ++kind)
        EXPECT_FALSE(manager->getCategoryList(kind)) << kind;
}

} // namespace lumora::testing

namespace lumora::testing {

namespace {

// The news is held: the banner loader and the news check wait for it.
class HeldNews : public RealShell {
protected:
    HeldNews() { heldServiceCommands_ = {QStringLiteral("NEWS")}; }
};

} // namespace

// Replies at the reader's limits take it about a second each. A quit while they are still being
// fetched and read ends at once: it waits for no transfer and no reading, whose threads finish
// on their own afterwards and deliver nothing.
TEST_F(HeldNews, QuitEndsWithinTwoSecondsWhileRepliesAreStillRead)
{
    QByteArray element = "<x";
    for (int i = 0; i < 999; ++i)
        element += " a" + QByteArray::number(i) + "=\"1\"";
    element += "/>";
    QByteArray reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r result=\"0\"><news>";
    while (reply.size() < 4000000)
        reply += element;
    reply += "</news></r>";
    printService().write(QStringLiteral("service/news.xml"), reply);
    ASSERT_TRUE(waitFor([this] { return printService().service().heldRequests() >= 1; }));
    const int reads = LORToolButtonsView::runningBannerLoads() + KROServiceWorker::runningJobs();
    ASSERT_GE(reads, 1);
    printService().service().holdReplies(false);
    ASSERT_TRUE(waitFor([this] { return printService().service().heldRequests() == 0; }));
    // The banner's load may begin a moment after the news check's reply is sent.
    ASSERT_TRUE(waitFor([] { return LORToolButtonsView::runningBannerLoads() >= 1 && KROServiceWorker::runningJobs() >= 1; }));

    QElapsedTimer clock;
    clock.start();
    delegate().terminate();
    stopShell();
    const qint64 quitMs = clock.elapsed();
    EXPECT_LT(quitMs, 2000);
    EXPECT_GE(LORToolButtonsView::runningBannerLoads(), 1) << "the quit waited for the banner's reply (" << quitMs << " ms)";
    EXPECT_GE(KROServiceWorker::runningJobs(), 1) << "the quit waited for the news check's reply";
    std::fprintf(stderr, "quit %lld ms; banner loads %d, jobs %d still running\n", (long long)quitMs,
                 LORToolButtonsView::runningBannerLoads(), KROServiceWorker::runningJobs());
    RecordProperty("quit_ms", int(quitMs));
    // Left to themselves, they end.
    EXPECT_TRUE(waitFor([] { return LORToolButtonsView::runningBannerLoads() + KROServiceWorker::runningJobs() == 0; }));
}

} // namespace lumora::testing
