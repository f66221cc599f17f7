// The store opening dialog: field rules, formatters, the delayed checks on a clock of the test's
// own, one check at a time, registration with its report, and the confirmation page.
#include "foundation/controls/MouseOverButton.h"
#include "order/form/OrderFormFixture.h"
#include "order/store/LOROrderStore.h"
#include "order/store/SroteFormatter.h"
#include "order/store/SroteMailFormatter.h"
#include "order/store/StoreCheckClock.h"
#include "order/store/StoresConfLinkView.h"
#include "order/store/StoresConfirmationController.h"
#include "order/store/StoresOpenContrpller.h"
#include "order/store/StoresWindowController.h"
#include "platform/Strings.h"
#include "support/TestHttpServer.h"
#include "PrintService.h"
#include "PrintServiceOrders.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <httplib.h>

#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace lumora::testing {
namespace {

using Field = StoresOpenContrpller::Field;

// Timers that fire when the test moves the time.
class ManualClock : public StoreCheckClock {
public:
    // Files the callback under a new id with its due time: at time 1000, a delay of 1500 is due at
    // 2500. Ids start at 1 and are not reused.
    int start(int ms, std::function<void()> fire) override
    {
        timers[++next] = {now + ms, std::move(fire)};
        // Kept after the timer has fired or been stopped, so a test can still check which delay
        // was asked for.
        started.push_back(ms);
        return next;
    }
    // An id that has already fired is no longer in the map, and erasing it does nothing.
    void stop(int id) override { timers.erase(id); }
    // Moves the time in one step and runs what is due on the caller's thread, in order of id
    // rather than of due time.
    void advance(int ms)
    {
        now += ms;
        for (auto it = timers.begin(); it != timers.end();) {
            if (it->second.first <= now) {
                // The callback is moved out and its entry erased before it runs, so code called
                // from it finds this timer gone and may start another one.
                auto fire = std::move(it->second.second);
                it = timers.erase(it);
                fire();
            } else {
                ++it;
            }
        }
    }
    std::map<int, std::pair<int, std::function<void()>>> timers;
    std::vector<int> started;
    int now = 0;
    int next = 0;
};

// A store service whose replies the test chooses, and which can hold a reply back.
class StoreService {
public:
    // Installs the routes; the fixture starts the server later. The command is taken from the path
    // and put in front of the recorded body, so a post to /store/chk_store is kept as "chk_store
    // LU_USERID=...".
    StoreService()
    {
        server.server().Post(R"(/store/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string reply;
            {
                // A unique_lock, because the wait below has to give the mutex up. Otherwise a held
                // request would block reply(), received() and release() itself.
                std::unique_lock<std::mutex> lock(mutex);
                bodies.push_back(request.matches[1].str() + " " + request.body);
                // A request whose store name is absent or empty gets an empty key, so the reply
                // set for its command does not apply to it.
                const std::string kind = request.get_param_value("STORE_URL").empty() ? "" : request.matches[1].str();
                // The answer is picked before the wait. A reply set while a request is held
                // therefore applies to later requests and not to the held one.
                reply = replies.count(kind) ? replies[kind] : "0";
                // Counted once the body is recorded and the answer picked, so a test that sees the
                // number rise can change the reply without affecting this request.
                ++arrived;
                held.wait(lock, [this] { return !hold; });
            }
            response.set_content("<r result=\"" + reply + "\"/>", "text/xml");
        });
        // Reports to the order address are recorded apart from the store requests and are not held
        // back by hold.
        server.server().Post("/order", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            orderBodies.push_back(request.body);
            response.set_content("<r result=\"" + orderResult + "\"/>", "text/xml");
        });
    }
    // A handler still waiting would keep its server thread blocked, so it is let go before the
    // members are destroyed.
    ~StoreService() { release(); }
    // Requests arriving from now on are recorded and counted but get no answer until release().
    void holdReplies()
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = true;
    }
    // The flag changes under the mutex, so a handler that has just tested it cannot miss the
    // wake-up. The notification follows outside the lock, so woken handlers can take the mutex at
    // once.
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hold = false;
        }
        held.notify_all();
    }
    // Stays in force for the command until it is replaced. Commands without an entry are answered
    // "0".
    void reply(const std::string& command, const std::string& result)
    {
        std::lock_guard<std::mutex> lock(mutex);
        replies[command] = result;
    }
    // Returns a copy made under the lock, so a test can look at it while handlers are still adding
    // requests.
    std::vector<std::string> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bodies;
    }

    TestHttpServer server;
    std::mutex mutex;
    std::condition_variable held;
    bool hold = false;
    // Tests that read this directly must lock mutex themselves, since handlers raise it on server
    // threads.
    int arrived = 0;
    std::map<std::string, std::string> replies;
    std::vector<std::string> bodies;
    std::vector<std::string> orderBodies;
    std::string orderResult = "0";
};

// Puts a dialog between a scripted store service and a clock moved by hand. A test types into the
// form, advances the clock to start a check, and waits for the worker's result before looking at
// the fields.
class StoreDialog : public OrderFormTest {
protected:
    // The server starts first because its addresses are needed for the settings, and the settings
    // are in place before the dialog is built.
    void SetUp() override
    {
        OrderFormTest::SetUp();
        ASSERT_TRUE(store.server.start());
        setUrls({{QStringLiteral("LINK"), service.interfaceUrl()},
                 {QStringLiteral("ORDER"), store.server.url("/order")},
                 {QStringLiteral("STORE"), store.server.url("/store/")}});
        dialog = std::make_unique<StoresWindowController>();
        form = dialog->openCtrl();
        // Set before anything is typed, so the delay of a check is measured on the test's clock
        // and costs no real time.
        form->setClock(&clock);
        dialog->setUserID(QStringLiteral("12"));
        dialog->show();
        // Listens at the default center without naming a dialog, so announcements from dialogs
        // that a test builds itself are collected here too.
        observer = ObserverHandle(NotificationCenter::defaultCenter(),
                                  NotificationCenter::defaultCenter().addObserver("orderStores", [this](const Notification& n) {
                                      announcements.push_back(n.userInfo.value("orderStoresValue").toBool());
                                  }));
    }
    // Held replies are let go first, because destroying the dialog waits for its worker. The
    // observer goes before the dialog, so nothing announced during destruction reaches the test.
    void TearDown() override
    {
        store.release();
        observer.reset();
        dialog.reset();
        OrderFormTest::TearDown();
    }

    // In Qt, setText does not emit textEdited, which is reserved for edits by the user, so the
    // signal is sent by hand.
    void typeInto(QLineEdit* edit, const QString& value)
    {
        edit->setText(value);
        Q_EMIT edit->textEdited(value);
    }
    // Fills the form and lets both checks pass.
    void fillValid()
    {
        // The name goes in while the mail address is still empty and so starts no timer. The mail
        // address then starts the one check that covers both, which is why tests find a single
        // chk_store request ahead of their own.
        typeInto(form->urlTxt(), "mybooks");
        typeInto(form->addressTxt(), "me@example.com");
        typeInto(form->passwordTxt(), "secret12");
        form->agreeChk()->click();
        clock.advance(1500);
        // The request runs on a worker, so firing the timer is not enough; the flags below are set
        // after its result has come back.
        ASSERT_TRUE(waitFor([&] { return !form->isCheckRunning(); }));
        ASSERT_TRUE(form->flag(StoresOpenContrpller::UrlField));
        ASSERT_TRUE(form->flag(StoresOpenContrpller::AddressField));
        form->setAgreeCheck();
    }

    StoreService store;
    ManualClock clock;
    std::unique_ptr<StoresWindowController> dialog;
    // Obtained from dialog and not to be used after dialog.reset().
    StoresOpenContrpller* form = nullptr;
    std::vector<bool> announcements;
    ObserverHandle observer;
};

TEST_F(StoreDialog, FieldRules)
{
    // A well-formed name or mail address starts a check when the other field is filled, and falls
    // back to the default image when it is empty. Passwords are judged locally and pass at once. A
    // name or password that breaks a rule announces nothing, while a malformed mail address does
    // announce. The lengths sit on the limits: a name of 2 is refused and one of 3 is not, and a
    // password of 5 is refused while 6 and 20 pass.
    struct Case {
        Field field;
        const char* value;
        const char* other; // the other of store name and mail
        const char* image;
        const char* textKey;
        bool flag;
        bool announced;
        bool timer;
    } cases[] = {
        {Field::UrlField, "ab", "me@x.example", "check_no", "STR_ORDER_STORES_URL_ERROR1", false, false, false},
        {Field::UrlField, "Abc", "me@x.example", "check_no", "STR_ORDER_STORES_URL_ERROR2", false, false, false},
        {Field::UrlField, "my_books", "me@x.example", "check_no", "STR_ORDER_STORES_URL_ERROR2", false, false, false},
        {Field::UrlField, "abc", "", "check_default", "", false, true, false},
        {Field::UrlField, "my-books9", "me@x.example", "mac_load", "", false, true, true},
        {Field::UrlField, "", "me@x.example", "check_default", "", false, true, false},
        {Field::AddressField, "me.example", "abc", "check_no", "STR_ORDER_STORES_MAIL_ERROR", false, true, false},
        {Field::AddressField, "a@b@c", "abc", "check_no", "STR_ORDER_STORES_MAIL_ERROR", false, true, false},
        {Field::AddressField, "@me.example", "abc", "check_no", "STR_ORDER_STORES_MAIL_ERROR", false, true, false},
        {Field::AddressField, "me@", "abc", "check_no", "STR_ORDER_STORES_MAIL_ERROR", false, true, false},
        {Field::AddressField, "me@x.example", "abc", "mac_load", "", false, true, true},
        {Field::AddressField, "me@x.example", "", "check_default", "", false, true, false},
        {Field::PasswordField, "abc12", "", "check_no", "STR_ORDER_STORES_PASS_ERROR2", false, false, false},
        {Field::PasswordField, "abc123", "", "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", true, true, false},
        {Field::PasswordField, "abcdefghij0123456789", "", "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", true, true, false},
        {Field::PasswordField, "abc_123", "", "check_no", "STR_ORDER_STORES_PASS_ERROR1", false, false, false},
    };
    for (const Case& c : cases) {
        // Clock and dialog are new for each case, so a timer or flag left by one value cannot
        // count for the next.
        ManualClock own;
        StoresWindowController fresh;
        StoresOpenContrpller* f = fresh.openCtrl();
        f->setClock(&own);
        // Cleared after the dialog is built, so what is counted comes from the typing.
        announcements.clear();
        QLineEdit* edit = c.field == Field::UrlField ? f->urlTxt() : c.field == Field::AddressField ? f->addressTxt() : f->passwordTxt();
        // The other field is filled with setText alone. No textEdited is sent, so it starts no
        // check and the timer count belongs to the field under test.
        if (c.field == Field::UrlField)
            f->addressTxt()->setText(QLatin1String(c.other));
        else if (c.field == Field::AddressField)
            f->urlTxt()->setText(QLatin1String(c.other));
        typeInto(edit, QLatin1String(c.value));
        EXPECT_EQ(f->status(c.field).image, QLatin1String(c.image)) << c.value;
        EXPECT_EQ(f->status(c.field).textKey, QLatin1String(c.textKey)) << c.value;
        EXPECT_EQ(f->flag(c.field), c.flag) << c.value;
        EXPECT_EQ(!announcements.empty(), c.announced) << c.value;
        EXPECT_EQ(own.timers.size(), c.timer ? 1u : 0u) << c.value;
        if (c.timer) {
            EXPECT_EQ(own.started.back(), 1500);
        }
    }
    // 21 characters: set past the formatter, the rule still refuses them.
    form->passwordTxt()->setValidator(nullptr);
    // One character beyond the 20 accepted in the table. The validator is removed first so that
    // the form's own length rule is what answers.
    typeInto(form->passwordTxt(), QString(21, QLatin1Char('a')));
    EXPECT_EQ(form->status(Field::PasswordField).textKey, "STR_ORDER_STORES_PASS_ERROR3");
}

TEST(StoreFormatters, CutToTheirLimit)
{
    SroteFormatter name;
    SroteMailFormatter mail;
    // Used through a SroteFormatter pointer in the table, so the same checks run against its limit
    // of 200 instead of 20.
    struct Case {
        const SroteFormatter* formatter;
        int length;
        bool accepted;
    } cases[] = {{&name, 20, true}, {&name, 25, false}, {&name, 0, true}, {&mail, 200, true}, {&mail, 201, false}};
    for (const Case& c : cases) {
        const QString typed(c.length, QLatin1Char('x'));
        QString proposed;
        EXPECT_EQ(c.formatter->isPartialStringValid(typed, &proposed), c.accepted) << c.length;
        if (!c.accepted) {
            // The proposal is looked at only after a refusal: 25 characters are cut to the first
            // 20, and 201 to the first 200.
            EXPECT_EQ(proposed, typed.left(c.formatter->limit()));
        }
        EXPECT_EQ(c.formatter->stringForObjectValue(typed).size(), std::min(c.length, c.formatter->limit()));
    }
    QLineEdit field;
    field.setValidator(new SroteFormatter(&field));
    // Acts like a paste of 25 characters: the first 20 are kept instead of the whole insertion
    // being refused.
    field.insert(QString(25, QLatin1Char('y')));
    EXPECT_EQ(field.text(), QString(20, QLatin1Char('y')));
}

TEST_F(StoreDialog, ChecksStartOneAndAHalfSecondsAfterTheLastChange)
{
    typeInto(form->addressTxt(), "me@example.com");
    EXPECT_EQ(clock.timers.size(), 0u); // no store name yet
    typeInto(form->urlTxt(), "myb");
    // The timer for "myb" would be due at 1500. Typing again at 1000 moves the check to 2500, so
    // nothing may be sent at 2000 or at 2499, and the last millisecond sets it off.
    clock.advance(1000);
    typeInto(form->urlTxt(), "mybooks");
    clock.advance(1000);
    EXPECT_TRUE(store.received().empty());
    clock.advance(499);
    EXPECT_TRUE(store.received().empty());
    clock.advance(1);
    ASSERT_TRUE(waitFor([&] { return !form->isCheckRunning(); }));
    const auto bodies = store.received();
    ASSERT_EQ(bodies.size(), 1u);
    // One request carries both fields. User id 12 goes out as 3H, its digits and check value 5
    // read as 125 and written in base 36.
    EXPECT_EQ(bodies[0], "chk_store LU_USERID=" + LOROrderStore::storeUserId("12", 0)->toStdString()
                             + "&STORE_URL=mybooks&STORE_MAIL=me%40example.com");
    EXPECT_EQ(form->status(Field::UrlField).image, "check_ok");
    EXPECT_EQ(form->status(Field::AddressField).image, "check_ok");
    EXPECT_TRUE(alerts.empty());
}

// One reply settles both fields, so each row lists the outcome for the name and for the mail
// address. A code outside the known set and an empty reply both mark the name as unavailable,
// reset the mail address and raise an alert.
TEST_F(StoreDialog, CheckResults)
{
    struct Case {
        const char* reply;
        const char* urlImage;
        const char* urlText;
        bool urlFlag;
        const char* mailImage;
        const char* mailText;
        bool alert;
    } cases[] = {
        {"0", "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", true, "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", false},
        {"W110", "check_no", "STR_ORDER_STORES_UNAVAILABLE_LBL", false, "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", false},
        {"W120", "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", true, "check_no", "STR_ORDER_STORES_UNAVAILABLE_LBL", false},
        {"W130", "mac_load", "", false, "check_default", "", false},
        {"W210", "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", true, "check_no", "STR_ORDER_STORES_REGISTERED_LBL", false},
        {"W220", "check_no", "STR_ORDER_STORES_REGISTERED_LBL", false, "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL", false},
        {"W230", "check_no", "STR_ORDER_STORES_REGISTERED_LBL", false, "check_no", "STR_ORDER_STORES_REGISTERED_LBL", false},
        {"W999", "check_no", "STR_ORDER_STORES_UNAVAILABLE_LBL", false, "check_default", "", true},
        {"", "check_no", "STR_ORDER_STORES_UNAVAILABLE_LBL", false, "check_default", "", true},
    };
    for (const Case& c : cases) {
        ManualClock own;
        StoresWindowController fresh;
        StoresOpenContrpller* f = fresh.openCtrl();
        f->setClock(&own);
        f->addressTxt()->setText("me@example.com"); // typed without a check of its own
        store.reply("chk_store", c.reply);
        alerts.clear();
        typeInto(f->urlTxt(), "mybooks");
        own.advance(1500);
        // The result comes back through the event loop, so the fields are read after the check has
        // ended.
        ASSERT_TRUE(waitFor([&] { return !f->isCheckRunning(); }));
        EXPECT_EQ(f->status(Field::UrlField).image, QLatin1String(c.urlImage)) << c.reply;
        EXPECT_EQ(f->status(Field::UrlField).textKey, QLatin1String(c.urlText)) << c.reply;
        EXPECT_EQ(f->flag(Field::UrlField), c.urlFlag) << c.reply;
        EXPECT_EQ(f->status(Field::AddressField).image, QLatin1String(c.mailImage)) << c.reply;
        EXPECT_EQ(f->status(Field::AddressField).textKey, QLatin1String(c.mailText)) << c.reply;
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u) << c.reply;
        if (c.alert) {
            // An empty reply has no code to show, so the alert must say "Connect Error" instead.
            EXPECT_TRUE(alerts[0].informativeText.contains(*c.reply ? QLatin1String(c.reply) : QLatin1String("Connect Error")));
        }
    }
}

// Holding replies at the service keeps a check running for as long as the test needs, so a second
// one can be started behind it in a known order.
TEST_F(StoreDialog, ANewerCheckDropsTheSameKindAndWaitsForTheOther)
{
    typeInto(form->addressTxt(), "me@example.com");
    store.holdReplies();
    typeInto(form->urlTxt(), "first");
    clock.advance(1500);
    // Waits until the first request is at the service. Its answer "0" is then already chosen, and
    // the W110 set next can belong only to the second.
    ASSERT_TRUE(waitFor([&] { std::lock_guard<std::mutex> l(store.mutex); return store.arrived == 1; }));
    // A newer store-name check: the running one's answer will be dropped.
    store.reply("chk_store", "W110");
    typeInto(form->urlTxt(), "second");
    clock.advance(1500);
    EXPECT_TRUE(form->isCheckRunning());
    store.release();
    ASSERT_TRUE(waitFor([&] { return !form->isCheckRunning(); }));
    auto bodies = store.received();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_NE(bodies[1].find("STORE_URL=second"), std::string::npos);
    // This text comes from the second answer, W110. Had the first answer "0" been applied instead,
    // the name would show as available.
    EXPECT_EQ(form->status(Field::UrlField).textKey, "STR_ORDER_STORES_UNAVAILABLE_LBL");

    // A mail check while a store-name check runs waits for it, and both results show.
    store.reply("chk_store", "W220");
    store.holdReplies();
    typeInto(form->urlTxt(), "third");
    clock.advance(1500);
    // The count runs on from the two requests above, so this is the check for "third".
    ASSERT_TRUE(waitFor([&] { std::lock_guard<std::mutex> l(store.mutex); return store.arrived == 3; }));
    typeInto(form->addressTxt(), "other@example.com");
    clock.advance(1500);
    {
        std::lock_guard<std::mutex> l(store.mutex);
        EXPECT_EQ(store.arrived, 3); // the mail check has not been sent
    }
    store.release();
    // Both conditions are needed: between the two checks there may be a moment when none is
    // running, although the mail check is still to come.
    ASSERT_TRUE(waitFor([&] { return store.received().size() == 4 && !form->isCheckRunning(); }));
    bodies = store.received();
    EXPECT_NE(bodies[3].find("STORE_MAIL=other%40example.com"), std::string::npos);
    // Set by the answer to the third request; the mail check that followed has not overwritten it.
    EXPECT_EQ(form->status(Field::UrlField).textKey, "STR_ORDER_STORES_REGISTERED_LBL");
    EXPECT_EQ(form->status(Field::AddressField).textKey, "STR_ORDER_STORES_AVAILABLE_LBL");
}

TEST_F(StoreDialog, ClosingWhileACheckRunsEndsItsWorker)
{
    typeInto(form->addressTxt(), "me@example.com");
    store.holdReplies();
    typeInto(form->urlTxt(), "mybooks");
    clock.advance(1500);
    ASSERT_TRUE(waitFor([&] { std::lock_guard<std::mutex> l(store.mutex); return store.arrived == 1; }));
    // Must come before the reset: the dialog waits for its worker, and the worker waits for this
    // reply.
    store.release();
    dialog.reset(); // joins the worker; its result goes nowhere
    // Gives a result still queued for the destroyed form the chance to be delivered, so a stray
    // one would show up here.
    QCoreApplication::processEvents();
    // There is no state left to compare. The test passes by arriving here without a hang or a
    // crash.
    SUCCEED();
}

// Opening a store takes two requests, the registration at the store service and the report to the
// order address. The first succeeds here and the second is refused, which leaves the store
// registered but not yet opened.
TEST_F(StoreDialog, RegistrationReportsAndOnlyTheReportIsRetried)
{
    fillValid();
    ASSERT_TRUE(dialog->okBtn()->isEnabled());
    store.orderResult = "1";
    dialog->pushOk();
    EXPECT_EQ(dialog->tabView()->currentIndex(), 0);
    EXPECT_TRUE(dialog->isRegisteredAtStore());
    EXPECT_FALSE(dialog->isCreateStore());
    EXPECT_FALSE(form->reportLbl()->isHidden());
    // The name is already registered, so it is locked while the report is outstanding.
    EXPECT_FALSE(form->urlTxt()->isEnabled());
    ASSERT_EQ(alerts.size(), 1u);
    auto bodies = store.received();
    // The check made by fillValid and the registration.
    ASSERT_EQ(bodies.size(), 2u);
    // rfind with position 0 tests whether the text starts with the pattern. The first word is the
    // command the handler took from the path, and the CMD field after it comes from the body.
    EXPECT_EQ(bodies[1].rfind("reg_store CMD=reg_store&LU_USERID=", 0), 0u);
    EXPECT_NE(bodies[1].find("&STORE_MAIL=me%40example.com&STORE_PASS=secret12"), std::string::npos);

    store.orderResult = "0";
    dialog->pushOk();
    EXPECT_EQ(store.received().size(), 2u); // no second registration
    // The refused report and the repeated one.
    ASSERT_EQ(store.orderBodies.size(), 2u);
    // The report gives the store address with http and fully encoded, whereas the confirmation
    // page below shows it with https.
    EXPECT_EQ(store.orderBodies[1], "CMD=REG_STOREFLG&CLIENTTYPE=M&USERTYPE=C&SUBDOMAIN=http%3A%2F%2Fmybooks"
                                    + QUrl::toPercentEncoding(localizedString("STR_ORDER_STORES_DOMAIN_LBL")).toStdString()
                                    + "&MAILADDRESS=me%40example.com&CID=" + form->userID().toStdString());
    EXPECT_EQ(dialog->tabView()->currentIndex(), 1);
    EXPECT_TRUE(dialog->isCreateStore());
    EXPECT_EQ(dialog->url(), "https://mybooks" + localizedString("STR_ORDER_STORES_DOMAIN_LBL"));
    EXPECT_EQ(dialog->confCtrl()->addressLbl()->text(), "me@example.com");
    EXPECT_TRUE(dialog->cancelBtn()->isHidden());
    // On the confirmation page the same button closes the dialog, with result 1.
    dialog->pushOk();
    EXPECT_EQ(dialog->result(), 1);
}

// W140 is shown at the password field without an alert, while an unknown code raises an alert that
// names it. Neither marks the store as registered, so the next press sends the registration again.
TEST_F(StoreDialog, RefusedRegistrations)
{
    fillValid();
    store.reply("reg_store", "W140");
    dialog->pushOk();
    EXPECT_EQ(dialog->tabView()->currentIndex(), 0);
    EXPECT_FALSE(dialog->isRegisteredAtStore());
    EXPECT_EQ(form->status(Field::PasswordField).textKey, "STR_ORDER_STORES_UNAVAILABLE_LBL");
    EXPECT_EQ(form->status(Field::UrlField).image, "check_ok");
    EXPECT_TRUE(alerts.empty());
    store.reply("reg_store", "W777");
    dialog->pushOk();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].informativeText.contains("W777"));
    // A refused registration is not followed by a report.
    EXPECT_TRUE(store.orderBodies.empty());
    // Cancel asks first.
    answer = [](const LOROrderAPI::Alert&) { return 1; };
    // The answer 1 keeps the dialog open. With the handler cleared, the next cancel goes through
    // and gives result 0.
    dialog->pushCancel();
    EXPECT_TRUE(dialog->isVisible());
    answer = {};
    dialog->pushCancel();
    EXPECT_EQ(dialog->result(), 0);
}

TEST_F(StoreDialog, AStoreOpenedAgainstTheSampleServiceFinishesAndARefusedReportShowsItsAlert)
{
    // Replaces the scripted service with the sample one. The dialog exists already, so this relies
    // on the addresses being looked up for each request.
    setUrls({{QStringLiteral("LINK"), service.interfaceUrl()},
             {QStringLiteral("ORDER"), service.url("/order")},
             {QStringLiteral("STORE"), service.url("/store/")}});
    // Refuses only the report command, so the check and the registration before it still succeed.
    service.service().orders().setFault(QStringLiteral("REG_STOREFLG"), printservice::PrintServiceOrders::Fault::Refuse);
    fillValid();
    dialog->pushOk();
    EXPECT_TRUE(dialog->isRegisteredAtStore());
    EXPECT_FALSE(dialog->isCreateStore()) << "a refused report leaves the store unopened";
    EXPECT_FALSE(form->reportLbl()->isHidden());
    ASSERT_EQ(alerts.size(), 1u);
    // The pending report, with the server's refusal named.
    EXPECT_EQ(alerts[0].informativeText,
              LOROrderAPI::formatMessage(localizedString("STR_ORDER_STORES_APIERR_MSG_FORMAT"),
                                         {localizedString("STR_ORDER_STORES_REPORT_PENDING_LBL"), "9960"}));

    service.service().orders().setFault(QStringLiteral("REG_STOREFLG"), printservice::PrintServiceOrders::Fault::None);
    dialog->pushOk();
    // Still the one alert from the refused attempt; the repeated report adds none.
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(dialog->isCreateStore());
    EXPECT_EQ(dialog->tabView()->currentIndex(), 1);
    EXPECT_EQ(dialog->url(), "https://mybooks" + localizedString("STR_ORDER_STORES_DOMAIN_LBL"));
    dialog->pushOk();
    EXPECT_EQ(dialog->result(), 1);
}

TEST_F(StoreDialog, StoreServiceOnlyOverHttpsAndFieldsEncoded)
{
    setUrls({{QStringLiteral("ORDER"), store.server.url("/order")},
             {QStringLiteral("STORE"), QStringLiteral("http://stores.print.example/store/")}});
    typeInto(form->addressTxt(), "me+shop@example.com");
    typeInto(form->urlTxt(), "mybooks");
    clock.advance(1500);
    ASSERT_TRUE(waitFor([&] { return !form->isCheckRunning(); }));
    EXPECT_TRUE(store.received().empty());
    ASSERT_EQ(alerts.size(), 1u);
    // The check ended without a result code, so the alert is the one used for an empty reply.
    EXPECT_TRUE(alerts[0].informativeText.contains("Connect Error"));

    setUrls({{QStringLiteral("ORDER"), store.server.url("/order")}, {QStringLiteral("STORE"), store.server.url("/store/")}});
    typeInto(form->passwordTxt(), "abc123");
    // Called directly rather than through the button, because the name and mail address have not
    // passed a check here.
    EXPECT_TRUE(form->RegStores());
    const auto bodies = store.received();
    ASSERT_EQ(bodies.size(), 1u);
    // The plus sign must go out as %2B, since a bare + in form data is read as a space. This is
    // the first request recorded, as the check above did not reach this server.
    EXPECT_NE(bodies[0].find("STORE_MAIL=me%2Bshop%40example.com&STORE_PASS=abc123"), std::string::npos);
}

TEST_F(StoreDialog, ClearingAValidFieldDisablesTheOpenButton)
{
    fillValid();
    // Confirmed beforehand, so the disabled state further down is known to come from clearing the
    // password.
    EXPECT_TRUE(dialog->okBtn()->isEnabled());
    typeInto(form->passwordTxt(), "");
    EXPECT_FALSE(form->flag(Field::PasswordField));
    EXPECT_FALSE(dialog->okBtn()->isEnabled());
    typeInto(form->passwordTxt(), "abc"); // refused: no announcement, the button keeps its state
    EXPECT_FALSE(dialog->okBtn()->isEnabled());
}

TEST_F(StoreDialog, ConfirmationLinkOpensTheLastAddressOnly)
{
    StoresConfirmationController page;
    page.resize(500, 200);
    // Shown at a fixed size so that the link has been laid out before its rectangle is read.
    page.show();
    page.setURL("https://first.stores.example");
    page.setURL("https://second.stores.example");
    StoresConfLinkView* view = page.linkView();
    const QRect link = view->urlLink()->geometry();
    // A point 30 pixels to the right of the link must not count as a hit, even though it is at the
    // link's height.
    EXPECT_FALSE(view->clickAt(link.topRight() + QPoint(30, 0)));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(view->clickAt(link.center()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "https://second.stores.example");
    view->addLink("file:///etc/passwd");
    // The click lands on the link itself, so the refusal is due to the file address. The count
    // below stays at one, which confirms that nothing was opened.
    EXPECT_FALSE(view->clickAt(view->urlLink()->geometry().center()));
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
} // namespace lumora::testing
