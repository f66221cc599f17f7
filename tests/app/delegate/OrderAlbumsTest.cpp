// The books of an order through the real delegate: order albums added and dropped by the order
// windows' notifications beside the open book, and the definition parameters read per book.
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderStep1Controller.h"
#include "order/wizard/OrderWindowController.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;

namespace {

// Drives a real delegate through the requests an order makes: tests post "orderAdd" and
// "orderDelete", and the delegate loads or drops albums and reports through "orderAddComplet".
// Index 0 is the open book, loaded by the fixture, and added books start at 1. Panels and
// questions are answered by lambdas, so a test sets chosen before posting and reads alerts and
// completed afterwards. The delegate also serves as the shared AppServices instance, which must be
// replaced before the fixture's members are destroyed.
class OrderAlbums : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([this](const QString& title, const QString& message, const QStringList& buttons) {
            alerts << (title + "|" + message + "|" + buttons.join(","));
            return 0;
        });
        // An empty hook keeps a quit request from ending the test process.
        delegate.shellHooks().quitApplication = [] {};
        // The lambda reads chosen when the panel runs, so a test can change the answer between two
        // requests.
        delegate.setPanelRunner([this](const D::PanelRequest&) { return chosen; });
        sample = KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd");
        second = folder.path() + QStringLiteral("/second-book.kvd");
        // The second book is a copy of the sample: same content, different path. This lets the
        // tests tell the albums apart by path while expecting equal definitions.
        ASSERT_TRUE(QFile::copy(sample, second));
        ASSERT_TRUE(delegate.loadAlbumObject(sample));
        NotificationCenter& center = NotificationCenter::defaultCenter();
        completions = ObserverHandle(center, center.addObserver(QStringLiteral("orderAddComplet"), [this](const Notification& n) {
            completed.push_back(n.userInfo.value(QStringLiteral("orderAddCompletValue")).toBool());
        }));
    }
    void TearDown() override
    {
        // Observation stops and the completion handle is released before the book is closed, so
        // nothing answers during teardown. The fake services then go back while the delegate is
        // still alive, because the shared pointer would otherwise outlive it.
        delegate.observeOrderAlbumRequests(false);
        completions.reset();
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }
    static void postAdd(qint64 n)
    {
        // The value is the index the new book is to take in the order, not a number of books.
        NotificationCenter::defaultCenter().post(QStringLiteral("orderAdd"), {}, {{QStringLiteral("orderAddValue"), n}});
    }
    static void postDelete(qint64 i)
    {
        NotificationCenter::defaultCenter().post(QStringLiteral("orderDelete"), {},
                                                 {{QStringLiteral("orderDeleteValue"), i}});
    }

    D delegate;
    lumora::testing::TempDir folder;
    QString sample;
    QString second;
    QString chosen;
    QStringList alerts;
    std::vector<bool> completed;
    ObserverHandle completions;
};

TEST_F(OrderAlbums, AddedBesideTheOpenBookAndDropped)
{
    // Taken before the order loads anything, to show later that reading another book leaves the
    // open book's definitions alone.
    const QVariantMap openDefinitions = D::bookDefinitionSnapshot(true);
    delegate.observeOrderAlbumRequests(true);
    // The count includes the open book, so it is 1 before anything is added; an index past the end
    // gives null.
    ASSERT_EQ(delegate.orderAlubumCnt(), 1);
    EXPECT_EQ(delegate.orderAlubum(0), delegate.albumObject());
    EXPECT_EQ(delegate.orderAlubum(1), nullptr);

    chosen = second;
    postAdd(1);
    // The result is checked right after the post, without an event loop, so the delegate must load
    // the book and report within the call.
    ASSERT_EQ(completed, std::vector<bool>{true});
    ASSERT_EQ(delegate.orderAlubumCnt(), 2);
    const KROAlbumObject* added = delegate.orderAlubum(1);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, delegate.albumObject());
    EXPECT_EQ(added->getAlbumFilePath(), second);
    EXPECT_EQ(added->userDefDict().value("BookAttributes"), openDefinitions.value("BookAttributes"));
    // The open book and its definitions are as they were.
    EXPECT_EQ(delegate.albumObject()->getAlbumFilePath(), sample);
    EXPECT_EQ(D::bookDefinitionSnapshot(true), openDefinitions);

    // The open book or a book already in the order is refused with the alert; nothing posted.
    for (const QString& same : {sample, second}) {
        // Clearing on each pass makes the size of 1 count this refusal alone. Index 2 is free both
        // times, so the refusal comes from the path and not from an occupied place.
        alerts.clear();
        chosen = same;
        postAdd(2);
        EXPECT_EQ(alerts.size(), 1) << same.toStdString();
        EXPECT_EQ(delegate.orderAlubumCnt(), 2);
    }
    EXPECT_EQ(completed.size(), 1u);

    // A cancelled panel answers false.
    chosen.clear();
    postAdd(2);
    EXPECT_EQ(completed, (std::vector<bool>{true, false}));
    EXPECT_EQ(delegate.orderAlubumCnt(), 2);

    postDelete(2); // only one is loaded
    EXPECT_EQ(delegate.orderAlubumCnt(), 2);
    postDelete(1);
    EXPECT_EQ(delegate.orderAlubumCnt(), 1);
    EXPECT_EQ(delegate.orderAlubum(1), nullptr);
}

TEST_F(OrderAlbums, NotificationsAnsweredOnlyWhileAnOrderWindowRuns)
{
    chosen = second;
    postAdd(1);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(delegate.orderAlubumCnt(), 1);

    delegate.observeOrderAlbumRequests(true);
    postAdd(1);
    delegate.observeOrderAlbumRequests(false);
    // Ending the observation keeps the books already added; it only makes this delete go
    // unanswered, so the count stays at 2.
    postDelete(1);
    EXPECT_EQ(delegate.orderAlubumCnt(), 2);
}

TEST_F(OrderAlbums, PreviewShowsTheBookTheOrderNames)
{
    ASSERT_TRUE(delegate.loadOrderAlbumObject(second, 1));
    std::vector<std::pair<const KROAlbumObject*, qint64>> previews;
    // previewAlbum is set only for a book other than the open one, so null stands for the open
    // book here. The hook must read it during the call, as it is null again once the previews are
    // done.
    delegate.documentHooks().runPreview = [&](qint64 page) {
        previews.emplace_back(delegate.previewAlbum() ? delegate.previewAlbum() : delegate.albumObject(), page);
    };
    delegate.previewNotification({}, {{QStringLiteral("orderPreViewIndex"), 1}});
    delegate.previewNotification({}, {{QStringLiteral("orderPreViewIndex"), 0}});
    delegate.previewNotification({}, {{QStringLiteral("orderPreViewIndex"), 2}}); // no such book: nothing
    // With no index given, the open book is previewed, as for index 0. Of the four calls only
    // index 2 shows nothing, which leaves three previews.
    delegate.previewNotification({}, {});
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_EQ(previews[0], std::make_pair(delegate.orderAlubum(1), qint64(0)));
    EXPECT_EQ(previews[1].first, delegate.albumObject());
    EXPECT_EQ(previews[2].first, delegate.albumObject());
    EXPECT_EQ(delegate.previewAlbum(), nullptr);
}

TEST_F(OrderAlbums, ParametersReadFromThatBook)
{
    ASSERT_TRUE(delegate.loadOrderAlbumObject(second, 1));
    // The order album's attributes are its own snapshot; change them to tell the books apart.
    auto* album = const_cast<KROAlbumObject*>(delegate.orderAlubum(1));
    // The maps are values, so the changed attributes have to be put back into the definitions, and
    // those into the album, before the delegate can see them.
    QVariantMap definitions = album->userDefDict();
    QVariantMap attributes = definitions.value("BookAttributes").toMap();
    attributes.insert("BookTypeKey", "BT-ORDER");
    attributes.insert("FinishKey", "F-ORDER");
    attributes.insert("CoverFinishKey", "CF-ORDER");
    definitions.insert("BookAttributes", attributes);
    album->setUserDefDict(definitions);
    // The value comes first and the ID second: "%custom" below therefore yields "named".
    delegate.setSystemValueForID(QStringLiteral("named"), QStringLiteral("custom"));
    const QString openType = delegate.albumObject()->userDefDict().value("BookAttributes").toMap().value("BookTypeKey").toString();

    struct Case {
        QString param;
        qint64 index;
        // An empty optional means the parameter could not be resolved, which is kept apart from a
        // valid text.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"%booktype", 1, QStringLiteral("BT-ORDER")},
        {"%finish", 1, QStringLiteral("F-ORDER")},
        {"%cover_finish", 1, QStringLiteral("CF-ORDER")},
        {"%booktype", 0, openType},
        {"%custom", 1, QStringLiteral("named")},
        {"plain text", 1, QStringLiteral("plain text")},
        {"%booktype", 5, std::nullopt},            // no such book
        {"#list[%booktype", 1, std::nullopt},      // "]" missing
        {"#nothing[%booktype]", 1, QStringLiteral("#nothing[\"BT-ORDER\"]")}, // no table entry: the text
    };
    // A bare "%booktype" gives BT-ORDER, but inside brackets the same value is put in quotes. The
    // index picks the book, so index 0 still gives the open book's own type.
    for (const Case& c : cases)
        EXPECT_EQ(delegate.getStrFromOrderParamElement(c.param, c.index), c.expected) << c.param.toStdString();
}

// The order wizard against the real delegate: its Add loads a book beside the open one while the
// wizard runs, and the books it added go with it.
TEST_F(OrderAlbums, TheWizardsBooksLiveAsLongAsTheWizard)
{
    chosen = second;
    // No order server here: the optional items are not asked for.
    OrderWizardCommands::current().getOptions = [](QVariantMap*) { return 3; };
    {
        // The test does not switch observation on itself; the wizard does so while it exists. Its
        // data starts with one book, the open one.
        OrderWindowController wizard;
        ASSERT_EQ(wizard.orderData()->bookDatasCount(), 1);
        // addOrder runs the whole path: the request reaches the delegate, the panel lambda returns
        // chosen, the book is loaded at index 1, and both the delegate and the wizard's data then
        // count 2.
        wizard.step1()->addOrder();
        ASSERT_EQ(completed, std::vector<bool>{true});
        EXPECT_EQ(delegate.orderAlubumCnt(), 2);
        EXPECT_EQ(wizard.orderData()->bookDatasCount(), 2);
        EXPECT_EQ(delegate.orderAlubum(1)->getAlbumFilePath(), second);
    }
    // Leaving the scope destroys the wizard, which drops the added book and stops the delegate
    // from listening.
    EXPECT_EQ(delegate.orderAlubumCnt(), 1);
    // Without a wizard the delegate answers no "orderAdd".
    postAdd(1);
    EXPECT_EQ(delegate.orderAlubumCnt(), 1);
    EXPECT_EQ(completed.size(), 1u);
    // The commands are shared, so the replaced getOptions is undone for the tests that follow.
    OrderWizardCommands::reset();
}

} // namespace
