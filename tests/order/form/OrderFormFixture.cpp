/*
 * Sets up and takes down the surroundings of the order form's tests. SetUp starts the sample print
 * service, points the three service addresses at it, fills the settings from which the form builds
 * its purpose and shop lists, pins today's date and diverts browser calls into `opened`. Much of
 * this is process-wide state, so TearDown resets the handlers, the date, the registration and the
 * stored book attributes before the base class cleans up. Price tiers and other input have to be
 * in place before a test opens its form; waitFor then lets the form's asynchronous work arrive.
 */
#include "order/form/OrderFormFixture.h"

#include "order/form/OrderFormSupport.h"
#include "order/form/InputOrderWindowController.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>

namespace lumora::testing {

namespace {

// Receives the addresses QDesktopServices would hand to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The vector is borrowed and has to outlive this object. In the fixture `opened` is declared
    // before `urlCatcher`, so it is destroyed after it.
    explicit UrlCatcher(std::vector<QUrl>* urls) : urls_(urls) {}
public Q_SLOTS:
    // Found by its name: setUrlHandler gets the string "open", so the method has to stay a slot
    // with this name that takes a QUrl.
    void open(const QUrl& url) { urls_->push_back(url); }

private:
    std::vector<QUrl>* urls_;
};

} // namespace

void OrderFormTest::SetUp()
{
    OrderTest::SetUp();
    service.sellProducts({QStringLiteral("1201")});
    ASSERT_TRUE(service.start());
    setUrls({{QStringLiteral("LINK"), service.interfaceUrl()},
             {QStringLiteral("ORDER"), service.orderUrl()},
             {QStringLiteral("STORE"), service.url(QStringLiteral("/store/"))}});
    // The counts include the unusable entries "-1" and "0", which stand between good ones so that
    // the tests can tell an entry's own code from its position in the pop-up.
    FakeAppServices::shared().systemSettings.insert(
        QStringLiteral("ORDER"),
        QVariantMap{{QStringLiteral("PURPOSECNT"), QStringLiteral("5")},
                    {QStringLiteral("PURPOSE_CMB0"), QStringLiteral("0,STR_ORDER_PURPOSE_CHOOSE")},
                    {QStringLiteral("PURPOSE_CMB1"), QStringLiteral("1,STR_ORDER_PURPOSE_SELF")},
                    {QStringLiteral("PURPOSE_CMB2"), QStringLiteral("-1")},
                    {QStringLiteral("PURPOSE_CMB3"), QStringLiteral("0")},
                    {QStringLiteral("PURPOSE_CMB4"), QStringLiteral("3,STR_ORDER_PURPOSE_OTHER")},
                    {QStringLiteral("CSCNT"), QStringLiteral("3")},
                    {QStringLiteral("CS_CMB0"), QStringLiteral("STR_ORDER_CS_SHOP_1")},
                    {QStringLiteral("CS_CMB1"), QStringLiteral("0")},
                    {QStringLiteral("CS_CMB2"), QStringLiteral("STR_ORDER_CS_SHOP_3")}});
    // The form's birthday defaults and its range of years are checked against this day, so
    // changing it changes the numbers in those tests.
    orderform::setToday([] { return QDate(2026, 2, 10); });
    urlCatcher = std::make_unique<UrlCatcher>(&opened);
    QDesktopServices::setUrlHandler(QStringLiteral("http"), urlCatcher.get(), "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), urlCatcher.get(), "open");
    // With no function set, registration takes its normal way to the order server; a test that
    // wants a stub sets it after this.
    InputOrderWindowController::setRegistration({});
}

void OrderFormTest::TearDown()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    orderform::setToday({});
    InputOrderWindowController::setRegistration({});
    // The tiers are kept in the shared defaults and would otherwise price the next test's book.
    UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
    OrderTest::TearDown();
}

// Takes the place of the whole BookAttributes entry. {{1, 500}, {10, 450}} becomes two maps, Min
// "1" with Price "500" and Min "10" with Price "450", the numbers stored as text.
void OrderFormTest::setPriceTiers(const std::vector<std::pair<int, long long>>& tiers)
{
    QVariantList list;
    for (const auto& [min, price] : tiers) {
        QVariantMap tier{{QStringLiteral("Min"), QString::number(min)}};
        // A tier without a price has no Price key at all, which differs from one priced "0".
        if (price >= 0)
            tier.insert(QStringLiteral("Price"), QString::number(price));
        list.append(tier);
    }
    UserDefaults::standard().setObject(
        QStringLiteral("BookAttributes"),
        QVariantMap{{QStringLiteral("BookTypeValue"), QStringLiteral("Hard cover")},
                    {QStringLiteral("Product"), QVariantMap{{QStringLiteral("ProductCode"), QStringLiteral("1201")},
                                                            {QStringLiteral("ProductPriceArray"), list}}}});
}

bool OrderFormTest::waitFor(const std::function<bool()>& done)
{
    // Two minutes, in milliseconds. The condition is tested before the deadline, so a result that
    // comes in during the last pass still counts.
    QDeadlineTimer deadline(120000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Results of background work reach the form through the event loop, so a plain sleep here
        // would never see them. One pass handles events for at most 20 ms before `done` is asked
        // again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace lumora::testing

#include "OrderFormFixture.moc"
