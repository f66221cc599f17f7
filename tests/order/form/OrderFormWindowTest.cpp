// The order form driven as a user would: header totals, option rows, the input checks, the
// post code and payment driving the delivery pop-ups, prefill, registration and closing.
#include "foundation/controls/CTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/NumberSpinBox.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "order/form/InputOrderInnerBottomView.h"
#include "order/form/InputOrderInnerTopView.h"
#include "order/form/InputOrderInnerView.h"
#include "order/form/InputOrderScrollView.h"
#include "order/form/InputOrderView.h"
#include "order/form/InputOrderWindowController.h"
#include "order/form/LOROrderLookups.h"
#include "order/form/LOROrderStoredInfo.h"
#include "order/form/OrderFormFixture.h"
#include "order/form/OrderOptionPictures.h"
#include "order/form/OrderPaymentPanel.h"
#include "order/wizard/OrderOptionalItem.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lumora::testing {
namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

class OrderFormWindow : public OrderFormTest {
protected:
    // The form is shown without running a modal loop, so the test goes on and drives it directly.
    // Tiers, stored customer data and changed service files have to be prepared before this call.
    std::unique_ptr<InputOrderWindowController> open()
    {
        auto form = std::make_unique<InputOrderWindowController>();
        form->show();
        return form;
    }

    // QLineEdit::setText does not emit editingFinished, so the signal is sent by hand; handlers
    // waiting for the end of an edit, such as the delivery lookup, would otherwise not run.
    void type(QWidget* root, const char* name, const QString& value)
    {
        QLineEdit* edit = child<QLineEdit>(root, name);
        edit->setText(value);
        Q_EMIT edit->editingFinished();
    }

    // Everything the checks ask for, for the customer.
    void fillCustomer(QWidget* root)
    {
        // Item 0 is the request to choose a purpose, which fails the first check; item 1 is the
        // first real purpose.
        child<QComboBox>(root, "purposePop")->setCurrentIndex(1);
        for (const char* name : {"lastNameTxt", "firstNameTxt", "lastNameKanaTxt", "firstNameKanaTxt"})
            type(root, name, QStringLiteral("Sato"));
        type(root, "postCodeTxt1", QStringLiteral("100"));
        // With the second half the post code is complete, and ending this edit starts the delivery
        // lookup.
        type(root, "postCodeTxt2", QStringLiteral("0005"));
        type(root, "addressTxt1", QStringLiteral("Tokyo"));
        type(root, "addressTxt2", QStringLiteral("Chiyoda-ku 1-1"));
        for (const char* name : {"telTxt1", "telTxt2", "telTxt3"})
            type(root, name, QStringLiteral("03"));
        type(root, "mailTxt", QStringLiteral("sato@example.com"));
    }

    // Counts the delivery requests the service has seen so far. Taking the number before and after
    // a step shows whether that step asked again.
    int deliveryQueries() const
    {
        int n = 0;
        for (const QString& request : service.interfaceRequests())
            n += request.contains(QLatin1String("CMD=DELIVERY")) ? 1 : 0;
        return n;
    }
};

TEST(OrderFormTotals, TiersInSixtyFourBits)
{
    // A null price leaves the key out, giving a tier with no price as opposed to a price of zero.
    auto tiers = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        QVariantList out;
        for (const auto& [min, price] : list) {
            QVariantMap tier{{QStringLiteral("Min"), QLatin1String(min)}};
            if (price)
                tier.insert(QStringLiteral("Price"), QLatin1String(price));
            out.append(tier);
        }
        return out;
    };
    const QVariantList twoTiers = tiers({{"1", "500"}, {"10", "450"}});
    // Nine copies fall in the tier from 1, 9 x 500 = 4500, and ten in the tier from 10, 10 x 450 =
    // 4500. An empty total means that none can be given: the price is missing and there are no
    // options to add, or the sum overflows. In the last case 1 x 9223372036854775807 still fits in
    // 64 bits, but adding the subtotal of 1 does not.
    struct Case {
        QVariantList tiers;
        qint64 copies;
        qint64 subtotal;
        std::optional<qint64> total;
    } cases[] = {
        {twoTiers, 9, 0, 4500},
        {twoTiers, 10, 0, 4500},
        {twoTiers, 9, 2900, 7400},
        {tiers({{"5", "500"}, {"10", "450"}}), 3, 0, 1350}, // below the first tier: the last tier's price
        {tiers({{"1", "500"}}), 4, 0, 0},                    // a single tier: the options only
        {{}, 4, 1200, 1200},
        {tiers({{"1", nullptr}, {"10", "450"}}), 2, 0, std::nullopt},
        {tiers({{"1", nullptr}, {"10", "450"}}), 2, 300, 300},
        {tiers({{"1", "3000000000"}, {"10", "2900000000"}}), 9999, 0, 9999LL * 2900000000LL},
        {tiers({{"1", "9223372036854775807"}, {"2", "1"}}), 1, 1, std::nullopt},
    };
    // The copies and subtotal in the message identify the failing row of the table.
    for (const Case& c : cases)
        EXPECT_EQ(InputOrderView::totalPrice(c.tiers, c.copies, c.subtotal), c.total) << c.copies << " " << c.subtotal;
}

// A name has 186 pixels to a line, so 400 needs three lines, 186 exactly one and 187 two. A line
// is 17 high, and a row takes 28 plus 17 for each line after the first.
TEST(OrderFormTotals, LongNamesTakeLinesAndPushTheRowsDown)
{
    int needed = 0;
    const auto rows = InputOrderInnerView::placeRows({100, 400, 186, 187}, &needed);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].lines, 1);
    EXPECT_EQ(rows[1].lines, 3);
    EXPECT_EQ(rows[1].nameHeight, 51);
    EXPECT_EQ(rows[1].nameWidth, 186);
    // The three-line name above pushes this row down by its two extra lines, 2 x 17 = 34.
    EXPECT_EQ(rows[2].nameTop - rows[1].nameTop, 28 + 34);
    EXPECT_EQ(rows[2].lines, 1);
    EXPECT_EQ(rows[3].lines, 2);
    // Four rows at 28, plus 34 for the second and 17 for the fourth: 163 in all.
    EXPECT_EQ(needed, 28 * 4 + 34 + 17);
    // The pop-up stays centred beside its name, so it moves down by half of the 34 extra pixels.
    EXPECT_EQ(rows[1].popTop - rows[1].nameTop, rows[0].popTop - rows[0].nameTop + 17);
}

TEST_F(OrderFormWindow, HeaderAddsTheOptionRowsToTheTierTotal)
{
    setPriceTiers({{1, 500}, {10, 450}});
    auto form = open();
    InputOrderView* header = form->header();
    EXPECT_EQ(header->bookNumStepper()->minValue(), 1);
    EXPECT_EQ(header->bookNumStepper()->maxValue(), 9999);
    EXPECT_EQ(header->bookNumStepper()->intValue(), 1);
    // One copy at the first tier's price, with no options chosen yet.
    EXPECT_EQ(header->totalLabel()->text(), QStringLiteral("500") + text("STR_ORDER_INPUT_OPTION_PRICE_LBL"));

    // Rows in ascending sort number whatever the reply's order; the item without a picture
    // address has no link.
    const auto& rows = form->body()->optionalItems();
    // Stops before the rows are indexed, should the sample service's option list not have come
    // through.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->itemInfoDic().value("optGoodsCd").toString(), "A001");
    EXPECT_EQ(rows[1]->itemInfoDic().value("optGoodsCd").toString(), "B002");
    EXPECT_EQ(rows[2]->itemInfoDic().value("optGoodsCd").toString(), "C003");
    EXPECT_EQ(rows[1]->numPop()->count(), 4); // "0" to "3"
    EXPECT_EQ(rows[1]->numPop()->itemText(3), "3");
    EXPECT_TRUE(form->body()->bottomView()->linkLblRectArray()[2].isEmpty());

    // The pop-up starts at "0", so the index is also the number of copies: two of the first option
    // and one of the second.
    rows[0]->numPop()->setCurrentIndex(2);
    rows[1]->numPop()->setCurrentIndex(1);
    EXPECT_EQ(form->body()->optionSubtotal(), 2900);
    EXPECT_EQ(child<QLabel>(form.get(), "optSubtotalPriceLbl")->text(),
              QStringLiteral("2,900") + text("STR_ORDER_INPUT_OPTION_PRICE_LBL"));
    // One copy at 500 plus 2,900 for the options.
    EXPECT_EQ(header->totalLabel()->text(), QStringLiteral("3,400") + text("STR_ORDER_INPUT_OPTION_PRICE_LBL"));
    header->bookNumStepper()->setIntValue(10);
    // The value was set from code, so the header's change handler is called directly. Ten copies
    // reach the second tier: 10 x 450 + 2,900 = 7,400. The options are not multiplied by the
    // number of books.
    header->handleNumberSpinChanged();
    EXPECT_EQ(header->totalLabel()->text(), QStringLiteral("7,400") + text("STR_ORDER_INPUT_OPTION_PRICE_LBL"));

    const QVariantMap options = form->body()->inputData().value("optionInfo").toMap();
    // Counts the kinds of option chosen, not the copies: two rows have a number above zero, though
    // three pieces are ordered. The row left at "0" is not sent.
    EXPECT_EQ(options.value("SUBITEMCOUNT").toString(), "2");
    EXPECT_EQ(options.value("optionInfoArray").toList().value(0).toMap().value("COPYCOUNT").toString(), "2");
}

// The check numbers run down the form: 1 purpose, 2 names, 3 post code, 4 and 5 address lines, 6
// phone, 7 mail, then 8 to 12 the same for the other address, 13 the card number and 14 the shop.
// 0 means that nothing failed.
TEST_F(OrderFormWindow, ChecksRunInTheirOrder)
{
    auto form = open();
    InputOrderInnerView* body = form->body();
    // Each step fills what the previous check asked for; the number is the next failing check.
    const std::vector<std::pair<std::function<void()>, int>> steps = {
        {[] {}, 1},
        {[&] { child<QComboBox>(form.get(), "purposePop")->setCurrentIndex(1); }, 2},
        {[&] {
             // Three of the four names are not enough; check 2 holds until the last one is filled
             // in.
             for (const char* n : {"lastNameTxt", "firstNameTxt", "lastNameKanaTxt"})
                 type(form.get(), n, "A");
         },
         2},
        {[&] { type(form.get(), "firstNameKanaTxt", "A"); }, 3},
        {[&] { type(form.get(), "postCodeTxt1", "100"); }, 3},
        {[&] { type(form.get(), "postCodeTxt2", "0005"); }, 4},
        {[&] { type(form.get(), "addressTxt1", "Tokyo"); }, 5},
        {[&] { type(form.get(), "addressTxt2", "Chiyoda"); }, 6},
        {[&] {
             // Likewise two of the three phone parts leave check 6 failing.
             type(form.get(), "telTxt1", "03");
             type(form.get(), "telTxt2", "1234");
         },
         6},
        {[&] { type(form.get(), "telTxt3", "5678"); }, 7},
        {[&] { type(form.get(), "mailTxt", "a@b.example"); }, 0},
        {[&] { child<QCheckBox>(form.get(), "postOtherAddressChk")->click(); }, 8},
        {[&] {
             for (const char* n : {"lastName_OtherTxt", "firstName_OtherTxt", "lastNameKana_OtherTxt", "firstNameKana_OtherTxt"})
                 type(form.get(), n, "B");
         },
         9},
        {[&] {
             type(form.get(), "postCode_OtherTxt1", "150");
             type(form.get(), "postCode_OtherTxt2", "0001");
         },
         10},
        {[&] { type(form.get(), "address_OtherTxt1", "Tokyo"); }, 11},
        {[&] { type(form.get(), "address_OtherTxt2", "Shibuya"); }, 12},
        {[&] {
             for (const char* n : {"tel_OtherTxt1", "tel_OtherTxt2", "tel_OtherTxt3"})
                 type(form.get(), n, "09");
         },
         13}, // the other address switched cash on delivery to the card, whose number is empty
        {[&] { child<QLineEdit>(form.get(), "creditCardNumTxt")->setText("4111111111111111"); }, 0},
        {[&] { child<QRadioButton>(form.get(), "csRdo")->click(); }, 14},
        {[&] { child<QComboBox>(form.get(), "csShopPop")->setCurrentIndex(2); }, 0},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // The steps build on each other in one form, so moving or removing one changes the numbers
        // expected after it. The argument false asks for the result without scrolling to the
        // field.
        steps[i].first();
        EXPECT_EQ(body->firstFailingCheck(false), steps[i].second) << "step " << i;
    }
    // The alert names the field's caption.
    child<QComboBox>(form.get(), "csShopPop")->setCurrentIndex(0);
    EXPECT_FALSE(body->checkInputData());
    // back() on an empty list would be undefined, so the test ends here if no alert was raised.
    ASSERT_FALSE(alerts.empty());
    EXPECT_TRUE(alerts.back().informativeText.contains(text("STR_ORDER_INPUT_CS_LBL")));
    // The shop item keeps the code of its settings entry: the "0" entry before it moves nothing.
    child<QComboBox>(form.get(), "csShopPop")->setCurrentIndex(2);
    EXPECT_EQ(body->inputData().value("payInfo").toMap().value("COMBINI").toLongLong(), 2);
    EXPECT_EQ(child<QComboBox>(form.get(), "csShopPop")->itemText(2), text("STR_ORDER_CS_SHOP_3"));
}

TEST_F(OrderFormWindow, OtherAddressOffNeitherStopsNorSendsIt)
{
    auto form = open();
    fillCustomer(form.get());
    EXPECT_EQ(form->body()->firstFailingCheck(false), 0);
    const QVariantMap data = form->body()->inputData();
    // The other address stays blank throughout; with its box unticked its checks are passed over
    // and the flag is sent as 0.
    EXPECT_EQ(data.value("destInfo").toMap().value("DELIVERYFLG").toInt(), 0);
    EXPECT_EQ(data.value("itemInfo").toMap().value("PURPOSE").toLongLong(), 1);
    // The purpose list skips "-1" and "0" entries.
    EXPECT_EQ(child<QComboBox>(form.get(), "purposePop")->count(), 3);
    // The pop-up carries the code from the settings entry, "3" from "3,STR_ORDER_PURPOSE_OTHER",
    // although the item stands at position 2. Sending the position would name a different purpose.
    EXPECT_EQ(child<QComboBox>(form.get(), "purposePop")->itemData(2).toLongLong(), 3);
    // The three phone fields are joined with hyphens, and the prefill splits a stored number in
    // the same way.
    EXPECT_EQ(data.value("orderInfo").toMap().value("ORDER_TEL").toString(), "03-03-03");
    // Nobody touched the birthday, so it is the fixed today.
    EXPECT_EQ(data.value("orderInfo").toMap().value("ORDER_BIRTHDAY").toString(), "20260210");
}

TEST_F(OrderFormWindow, DeliveryPopsFollowPostCodeAndPayment)
{
    auto form = open();
    InputOrderInnerView* body = form->body();
    QComboBox* date = child<QComboBox>(form.get(), "deliveryDatePop");
    QComboBox* time = child<QComboBox>(form.get(), "deliveryTimePop");
    // Without a valid post code there is nothing to ask the service for, so the pop-up is disabled
    // and shows its placeholder.
    EXPECT_FALSE(date->isEnabled());
    EXPECT_EQ(date->currentText(), text("STR_ORDER_INPUT_DELIVERY_DATE"));

    type(form.get(), "postCodeTxt1", "100");
    type(form.get(), "postCodeTxt2", "0005");
    ASSERT_TRUE(body->isPostCodeCorrect());
    EXPECT_TRUE(date->isEnabled());
    ASSERT_EQ(date->count(), 3);
    EXPECT_EQ(date->itemText(1), "In three days");
    // At least one query is required, not an exact number; what matters is that retyping the same
    // code below leaves the count as it is.
    const int queries = deliveryQueries();
    EXPECT_GE(queries, 1);
    type(form.get(), "postCodeTxt2", "0005"); // the same code again fetches nothing
    EXPECT_EQ(deliveryQueries(), queries);

    date->setCurrentIndex(1);
    // Called by hand after the index is set from code; it refills the time pop-up with the times
    // that the chosen date offers.
    body->selectDeliveryDatePop();
    ASSERT_EQ(time->count(), 4);
    time->setCurrentIndex(3);
    QVariantMap chosen = body->inputData().value("dlvDateTimeInfo").toMap();
    EXPECT_EQ(chosen.value("DELIVERY_DATE").toString(), "D2");
    EXPECT_EQ(chosen.value("DELIVERY_TIME").toString(), "T3");
    date->setCurrentIndex(2); // offers "Evening" too: the time is kept
    body->selectDeliveryDatePop();
    EXPECT_EQ(time->currentText(), "Evening");
    date->setCurrentIndex(0); // offers no "Evening"
    body->selectDeliveryDatePop();
    EXPECT_EQ(time->currentText(), "Any time");

    child<QRadioButton>(form.get(), "csRdo")->click();
    // Paying at a shop rules out a chosen delivery date, so the pop-up goes back to its first item
    // and is disabled. Choosing the card enables it again, because the post code is still valid.
    EXPECT_FALSE(date->isEnabled());
    EXPECT_EQ(date->currentIndex(), 0);
    child<QRadioButton>(form.get(), "creditRdo")->click();
    EXPECT_TRUE(date->isEnabled());

    // Three digits and then four, digits only. 000-9999 is refused although its shape is right,
    // while 001-0000 is accepted and marks the lower edge. The payment is by card at this point,
    // so whether the date pop-up is enabled depends on the code alone.
    struct Code {
        const char* first;
        const char* second;
        bool wellFormed;
    } codes[] = {{"000", "9999", false}, {"001", "0000", true}, {"100", "000", false}, {"10-", "0005", false}, {"999", "9999", true}};
    for (const Code& c : codes) {
        type(form.get(), "postCodeTxt1", QLatin1String(c.first));
        type(form.get(), "postCodeTxt2", QLatin1String(c.second));
        EXPECT_EQ(body->isPostCodeCorrect(), c.wellFormed) << c.first << c.second;
        EXPECT_EQ(date->isEnabled(), c.wellFormed) << c.first << c.second;
    }
}

TEST_F(OrderFormWindow, DeliveryFallsBackToTheResourceAndAnEmptyAnswerKeepsPlaceholders)
{
    TestHttpServer other;
    std::string reply = "<r result=\"0\"/>";
    // The handler holds `reply` by reference, so assigning to it later changes what the server
    // answers from then on.
    other.server().Get("/if.php", [&reply](const httplib::Request&, httplib::Response& response) {
        response.set_content(reply, "text/xml");
    });
    ASSERT_TRUE(other.start());
    // The lookups move to the new server while the order address stays with the sample service.
    setUrls({{QStringLiteral("LINK"), other.url("/if.php")}, {QStringLiteral("ORDER"), service.orderUrl()}});
    // The answer carries no `Response` element to read dates from, so the lookup supplies its own
    // list of three. That keeps a delivery choice on offer when the service gives no usable
    // answer.
    std::optional<QVariantList> dates = LOROrderLookups::getDeliveryDateForZip("1000005");
    ASSERT_TRUE(dates);
    ASSERT_EQ(dates->size(), 3);
    EXPECT_EQ(dates->at(0).toMap().value("deliveryDateDic").toMap().value("deliveryDateString").toString(),
              "Earliest possible (standard)");

    // This is a proper answer that holds no dates, which is not the same as an unusable one: no
    // fallback list appears. The pop-up keeps its placeholder alone, stays enabled, and an empty
    // date is sent.
    reply = "<Response value=\"0\"/>";
    auto form = open();
    type(form.get(), "postCodeTxt1", "100");
    type(form.get(), "postCodeTxt2", "0005");
    QComboBox* date = child<QComboBox>(form.get(), "deliveryDatePop");
    EXPECT_EQ(date->count(), 1);
    EXPECT_EQ(date->currentText(), text("STR_ORDER_INPUT_DELIVERY_DATE"));
    EXPECT_TRUE(date->isEnabled());
    EXPECT_EQ(form->body()->inputData().value("dlvDateTimeInfo").toMap().value("DELIVERY_DATE").toString(), "");
}

TEST_F(OrderFormWindow, AddressSearchFillsTwoLinesOrSaysItFoundNone)
{
    auto form = open();
    // With the post code blank the search stops at an alert that names the field.
    form->body()->pushPostCodeSearchBtn();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].informativeText.contains(text("STR_ORDER_INPUT_POSTCODE_LBL")));

    type(form.get(), "postCodeTxt1", "100");
    type(form.get(), "postCodeTxt2", "0005");
    // Typed by hand before the search, which writes the first two lines and has to leave this one
    // as it is.
    type(form.get(), "addressTxt3", "Tower 5F");
    form->body()->pushPostCodeSearchBtn();
    EXPECT_EQ(child<QLineEdit>(form.get(), "addressTxt1")->text(), "Tokyo");
    EXPECT_EQ(child<QLineEdit>(form.get(), "addressTxt2")->text(), "Chiyoda-ku Marunouchi");
    EXPECT_EQ(child<QLineEdit>(form.get(), "addressTxt3")->text(), "Tower 5F");
    const QStringList requests = service.interfaceRequests();
    // Both halves of the code travel as one seven-digit parameter.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const QString& r) { return r.contains("CMD=ZIP") && r.contains("PARAM=1000005"); }));

    // Replaces the service's answer with one that holds no address, so the next search succeeds as
    // a request but finds nothing.
    service.write("service/zip.xml", "<Response value=\"1\"/>");
    form->body()->pushPostCodeSearch_OtherBtn(); // the other address's fields are empty
    form->body()->pushPostCodeSearchBtn();
    // One alert from the first search, one from the other address with its empty code, and one for
    // the address not found. The last leaves the earlier lines in place.
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[2].informativeText, text("STR_ORDER_INPUT_FAILED_SEARCH_ADR"));
    EXPECT_EQ(child<QLineEdit>(form.get(), "addressTxt1")->text(), "Tokyo");
}

TEST_F(OrderFormWindow, PrefillKeepsAddressLinesWhole)
{
    QVariantMap stored{{"ORDER_NAME1", "Sato"},        {"ORDER_NAME2", "Hana"},     {"ORDER_ZIP1", "100"},
                       {"ORDER_ZIP2", "0005"},          {"ORDER_TEL", "03-1234-5678"}, {"ORDER_BIRTHDAY", "19840229"},
                       {"ORDER_SEX", 2}};
    // The second line contains blanks, so a single joined string could not be split back into the
    // same three lines. Keeping the lines as a list preserves them.
    LOROrderStoredInfo::setAddressLines(&stored, {"Tokyo", "Chiyoda-ku 1-2-3 Marunouchi", "Tower 5F"});
    // Written before the form opens, since the prefill reads the file at that point.
    ASSERT_TRUE(LOROrderStoredInfo::write(stored));
    auto form = open();
    EXPECT_EQ(child<QLineEdit>(form.get(), "lastNameTxt")->text(), "Sato");
    EXPECT_EQ(child<QLineEdit>(form.get(), "addressTxt2")->text(), "Chiyoda-ku 1-2-3 Marunouchi");
    EXPECT_EQ(child<QLineEdit>(form.get(), "addressTxt3")->text(), "Tower 5F");
    EXPECT_EQ(child<QLineEdit>(form.get(), "telTxt2")->text(), "1234");
    EXPECT_EQ(child<QComboBox>(form.get(), "birthdayYearPop")->currentText(), "1984");
    // The 29th exists because 1984 is a leap year: the day list has to be built for the stored
    // year and month before the day is selected.
    EXPECT_EQ(child<QComboBox>(form.get(), "birthdayDayPop")->currentText(), "29");
    EXPECT_TRUE(child<QRadioButton>(form.get(), "sexFemale")->isChecked());
    EXPECT_EQ(child<QComboBox>(form.get(), "deliveryDatePop")->count(), 3); // the prefill fetched
    EXPECT_EQ(form->body()->inputData().value("orderInfo").toMap().value("ORDER_ADR_LINES").toList().value(1).toString(),
              "Chiyoda-ku 1-2-3 Marunouchi");

    // A file of the older form: the joined address split at blanks, a fourth part dropped; a
    // phone that is not three parts is skipped.
    ASSERT_TRUE(LOROrderStoredInfo::write({{"ORDER_ADR", "Tokyo Chiyoda-ku Tower 5F"}, {"ORDER_TEL", "03-1234"}}));
    auto older = open();
    // Split at blanks, the address gives "Tokyo", "Chiyoda-ku", "Tower" and "5F"; there are three
    // fields, so "5F" is lost.
    EXPECT_EQ(child<QLineEdit>(older.get(), "addressTxt3")->text(), "Tower");
    EXPECT_EQ(child<QLineEdit>(older.get(), "telTxt1")->text(), "");
    // The file lies outside the form and would otherwise prefill the forms of later tests.
    QFile::remove(KROUtilsPaths::orderInfoPlistPath());
}

TEST_F(OrderFormWindow, BirthDaysFollowYearAndMonth)
{
    auto form = open();
    InputOrderInnerView* body = form->body();
    QComboBox* year = child<QComboBox>(form.get(), "birthdayYearPop");
    QComboBox* month = child<QComboBox>(form.get(), "birthdayMonPop");
    QComboBox* day = child<QComboBox>(form.get(), "birthdayDayPop");
    // A hundred years back from the fixed 2026, both ends included: 1926 to 2026.
    EXPECT_EQ(year->count(), 101);
    EXPECT_EQ(year->itemText(0), "1926");
    EXPECT_EQ(year->currentText(), "2026");
    EXPECT_EQ(day->currentText(), "10");
    // February has 29 days in 2024 and also in 2000, which is divisible by 400, and 28 in 2023.
    struct Case {
        int year;
        int month;
        int days;
    } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900 + 100, 2, 29}, {2026, 12, 31}, {2026, 4, 30}};
    for (const Case& c : cases) {
        body->setDayByYear(c.year, c.month);
        EXPECT_EQ(day->count(), c.days) << c.year << "-" << c.month;
    }
    ASSERT_TRUE(year->findText("2024") >= 0);
    year->setCurrentText("2024");
    // Month and day indexes start at 0, so 1 is February and 28 further down is the 29th.
    month->setCurrentIndex(1);
    body->setDatePop();
    day->setCurrentIndex(28);
    year->setCurrentText("2023");
    body->setDatePop();
    // 2023 has no 29 February, so the selection falls back to the last day there is and does not
    // jump to the first.
    EXPECT_EQ(day->currentText(), "28");
}

TEST_F(OrderFormWindow, OtherAddressSwitchesCashOnDeliveryAndRestacksInPlace)
{
    auto form = open();
    // Makes the window shorter than the form, so there is something to scroll.
    form->resize(form->width(), 500);
    QApplication::processEvents();
    QScrollBar* bar = form->scrollView()->verticalScrollBar();
    bar->setValue(200);
    const int viewport = form->scrollView()->viewport()->height();
    // The lower edge of the visible part, in the body's coordinates. It has to be the same after
    // the section opens and closes, or the form would jump under the user's pointer.
    const int bottomDistance = bar->value() + viewport;
    OrderPaymentPanel* payment = form->body()->paymentPanel();
    // The tag 0 is cash on delivery and 1 the card. These are positions in the panel, not the
    // PAYMENT codes: the card is sent as 3.
    ASSERT_EQ(payment->paymentTag(), 0);
    const int before = form->body()->height();
    child<QCheckBox>(form.get(), "postOtherAddressChk")->click();
    EXPECT_EQ(payment->paymentTag(), 1);
    EXPECT_FALSE(payment->codRadio()->isEnabled());
    EXPECT_FALSE(form->body()->middleView()->isHidden());
    // The body grows by exactly the height of the section that appeared, and the bottom part
    // starts right below it.
    EXPECT_EQ(form->body()->height(), before + form->body()->middleView()->height());
    EXPECT_EQ(bar->value() + viewport, bottomDistance);
    EXPECT_EQ(form->body()->bottomView()->y(),
              form->body()->topView()->height() + form->body()->middleView()->height());
    child<QCheckBox>(form.get(), "postOtherAddressChk")->click();
    // Unticking the box allows cash on delivery again and gives the body its old height.
    EXPECT_TRUE(payment->codRadio()->isEnabled());
    EXPECT_EQ(form->body()->height(), before);
    EXPECT_EQ(bar->value() + viewport, bottomDistance);
}

TEST_F(OrderFormWindow, OkRegistersKeepsNoCardNumberAndEndsWithTheRightCodes)
{
    setPriceTiers({{1, 500}, {10, 450}});
    // What the stub returns, in order: 1 sends the user back to the form, 0 means registered. One
    // value is used up per call, so it serves exactly two presses of OK.
    std::vector<int> results = {1, 0};
    QVariantMap seenBody;
    InputOrderWindowController::setRegistration(
        [&](const QVariantMap&, const QVariantMap& header, const QVariantMap& body, QVariantMap* reply,
            const QVariantMap& appInfo, const QVariantMap& productInfo) {
            EXPECT_EQ(header.value("COPYCOUNT").toLongLong(), 1);
            EXPECT_EQ(appInfo.value("AppBuildVersion").toString(), "7");
            EXPECT_EQ(productInfo.value("ProductCode").toString(), "1201");
            seenBody = body;
            // Filled in on the refused call as well; the form takes the reply over once the
            // registration has succeeded.
            reply->insert("cartID", "C1");
            const int result = results.front();
            results.erase(results.begin());
            if (result == 1) // the server refused the coupon and the user chose to correct it
                NotificationCenter::defaultCenter().post("OrderError", {}, {{"CODE", 9800}});
            return result;
        });
    auto form = open();
    fillCustomer(form.get());
    child<QLineEdit>(form.get(), "couponCodeTxt")->setText("ABCDE12345");
    child<QRadioButton>(form.get(), "creditRdo")->click();
    child<QLineEdit>(form.get(), "creditCardNumTxt")->setText("4111111111111111");

    // The first OK is refused over the coupon: the form stays open, and the posted code 9800 makes
    // it select the coupon text, ready to be typed over.
    form->pushOk();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(child<QLineEdit>(form.get(), "couponCodeTxt")->selectedText(), "ABCDE12345");
    // The card number passes the form's own check but is kept out of the data given to
    // registration.
    EXPECT_FALSE(seenBody.value("payInfo").toMap().contains("CARDNO"));
    EXPECT_EQ(seenBody.value("payInfo").toMap().value("PAYMENT").toLongLong(), 3);

    form->pushOk();
    EXPECT_FALSE(form->isVisible());
    // The form's result has its own meaning: 1 for a completed order, though the registration
    // function reported 0.
    EXPECT_EQ(form->result(), 1);
    EXPECT_EQ(form->regOrderInfo().value("cartID").toString(), "C1");
    const QVariantMap kept = form->inputInfo();
    EXPECT_EQ(kept.value("inputInfo1").toMap().value("COUPONCD").toString(), "ABCDE12345");
    // The inputs kept for later leave the number out too, and the field itself is emptied when the
    // form ends.
    EXPECT_FALSE(kept.value("inputInfo2").toMap().value("payInfo").toMap().contains("CARDNO"));
    EXPECT_EQ(child<QLineEdit>(form.get(), "creditCardNumTxt")->text(), "");

    // A declined registration ends like a cancel.
    InputOrderWindowController::setRegistration(
        [](const QVariantMap&, const QVariantMap&, const QVariantMap&, QVariantMap*, const QVariantMap&,
           const QVariantMap&) { return 2; });
    auto declined = open();
    fillCustomer(declined.get());
    // Registration returns 2 here. Unlike 1 this ends the form, with the result 0 of a cancel and
    // without order information.
    declined->pushOk();
    EXPECT_EQ(declined->result(), 0);
    EXPECT_TRUE(declined->regOrderInfo().isEmpty());
}

TEST_F(OrderFormWindow, OkRegistersWithTheSampleOrderServer)
{
    setPriceTiers({{1, 500}, {10, 450}});
    auto form = open();
    // A mailType of 1 in the user's data ticks the mail delivery box.
    form->setAuthUserInfo({{"clientID", "10001"}, {"mailType", 1}});
    EXPECT_TRUE(child<QCheckBox>(form.get(), "mailDeliveryChk")->isChecked());
    fillCustomer(form.get());
    // No stub is set, so this order goes over HTTP to the sample server. One copy of the first row
    // is what comes back as one option kind and is sent as SUBITEMCD1=A001.
    form->body()->optionalItems()[0]->numPop()->setCurrentIndex(1);
    form->pushOk();
    EXPECT_EQ(form->result(), 1);
    EXPECT_FALSE(form->regOrderInfo().value("cartID").toString().isEmpty());
    EXPECT_EQ(form->regOrderInfo().value("optSubitemCount").toString(), "1");
    const QStringList posts = service.service().postBodies();
    ASSERT_FALSE(posts.isEmpty());
    // Opening the form already posts to this server for the options, so the last body is the one
    // to look at.
    EXPECT_TRUE(posts.back().contains("CMD=REG_ORDERINF"));
    EXPECT_TRUE(posts.back().contains("SUBITEMCD1=A001"));
    EXPECT_FALSE(posts.back().contains("CARDNO"));
}

TEST_F(OrderFormWindow, CancelAndCloseAskFirstAndEndDifferently)
{
    auto form = open();
    // 1 is the answer that keeps the form open, whether the question came from Cancel or from
    // closing the window.
    answer = [](const LOROrderAPI::Alert&) { return 1; };
    form->pushCancel();
    EXPECT_TRUE(form->isVisible());
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].informativeText, text("STR_ORDER_CLOSE_ERR"));
    // Clears the scripted answer, after which the question is answered in favour of leaving.
    answer = {};
    form->close();
    EXPECT_FALSE(form->isVisible());
    // Closing the window gives -1, while the header's delete button below gives 0, so the caller
    // can tell the two apart.
    EXPECT_EQ(form->result(), -1);
    auto again = open();
    again->header()->deleteButton()->click();
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(again->result(), 0);
}

TEST_F(OrderFormWindow, LinkedNamesFetchTheirPictureOnceIntoASafeName)
{
    auto form = open();
    InputOrderInnerView* body = form->body();
    // The default picture first, named by its address's last component.
    ASSERT_TRUE(waitFor([&] { return !body->currentImagePath().isEmpty(); }));
    EXPECT_EQ(QFileInfo(body->currentImagePath()).fileName(), "default.png");

    // Copied once; the test clicks at these places without needing the pointer.
    const QList<QRect> rects = body->bottomView()->linkLblRectArray();
    body->bottomView()->clickAt(rects[2].center()); // no picture: the empty rectangle is never hit
    body->bottomView()->clickAt(rects[0].center());
    ASSERT_TRUE(waitFor([&] { return body->currentImagePath().endsWith("A001.png"); }));
    // The picture lies directly in the folder for option pictures, under the goods code with the
    // address's extension.
    EXPECT_EQ(QFileInfo(body->currentImagePath()).absolutePath(),
              QFileInfo(KROUtilsPaths::optionalItemImageRootFolderPath()).absoluteFilePath());
    EXPECT_FALSE(child<QLabel>(form.get(), "optItemImg")->pixmap().isNull());
    // Counts how often the server was asked for this picture, which is how the test tells a cached
    // picture from a second download.
    const auto fetches = [&] {
        int n = 0;
        for (const QString& entry : service.service().requestLog())
            n += entry.contains("/files/options/A001.png") ? 1 : 0;
        return n;
    };
    EXPECT_EQ(fetches(), 1);
    body->bottomView()->clickAt(rects[1].center());
    // Waits until the second picture is shown before going back, so that the next click really
    // switches pictures and does not meet one already on display.
    ASSERT_TRUE(waitFor([&] { return body->currentImagePath().endsWith("B002.png"); }));
    body->bottomView()->clickAt(rects[0].center()); // cached: shown without a download
    ASSERT_TRUE(waitFor([&] { return body->currentImagePath().endsWith("A001.png"); }));
    EXPECT_EQ(fetches(), 1);

    // The file name is built from the goods code and the address's extension, both of which come
    // from the service. A code with a slash or "..", an empty code, or an address whose last
    // component has no extension gives no path, so nothing can be written outside the folder.
    // "a.j/pg" fails since its last component is "pg".
    struct Name {
        const char* goods;
        const char* url;
        bool safe;
    } names[] = {{"A001", "https://x.example/p/a.jpg", true},  {"../A001", "https://x.example/a.jpg", false},
                 {"A/001", "https://x.example/a.jpg", false},  {"A001", "https://x.example/a.j/pg", false},
                 {"A001", "https://x.example/a", false},      {"", "https://x.example/a.jpg", false}};
    for (const Name& n : names)
        EXPECT_EQ(OrderOptionPictures::rowPicturePath(QLatin1String(n.goods), QLatin1String(n.url)).has_value(), n.safe)
            << n.goods << " " << n.url;
    // An address ending in a slash has no last component to name the file after.
    EXPECT_FALSE(OrderOptionPictures::defaultPicturePath("https://x.example/"));
    EXPECT_TRUE(OrderOptionPictures::defaultPicturePath("https://x.example/img/d.png")->endsWith("/d.png"));
}

TEST_F(OrderFormWindow, PicturesOnlyOverHttpsAndTheFormWaitsForItsDownload)
{
    TestHttpServer slow;
    std::atomic<bool> release{false};
    std::atomic<bool> arrived{false};
    // Holds the answer back until `release` is set, so the download is certain to be under way
    // when the form is destroyed.
    slow.server().Get("/slow.png", [&release, &arrived](const httplib::Request&, httplib::Response& response) {
        arrived = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        response.set_content("not a picture", "image/png");
    });
    ASSERT_TRUE(slow.start());
    // Being declared last, it is destroyed before `slow` and sets the flag on leaving the test; a
    // handler still looping would otherwise hold up the server's shutdown.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } guard{release};
    {
        auto form = open();
        const QString path = KROUtilsPaths::optionalItemImageRootFolderPath() + "/slow.png";
        form->body()->pictures()->fetch(-1, slow.url("/slow.png"), path);
        // Waits until the request has reached the server. Destroying the form sooner might test a
        // download that had not begun.
        ASSERT_TRUE(waitFor([&] { return arrived.load(); }));
        release = true; // the form goes while the download runs: its worker is joined first
    }
    // Makes sure the file is not there beforehand; otherwise the same check at the end would prove
    // nothing.
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::optionalItemImageRootFolderPath() + "/bad.png"));
    OrderOptionPictures pictures;
    bool failed = false;
    QObject::connect(&pictures, &OrderOptionPictures::failed, [&failed](qint64) { failed = true; });
    // Plain http to an outside host is refused. The refusal arrives as the `failed` signal, so the
    // test waits for it and then checks that no file was left behind.
    pictures.fetch(0, "http://print.example/a.png", KROUtilsPaths::optionalItemImageRootFolderPath() + "/bad.png");
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::optionalItemImageRootFolderPath() + "/bad.png"));
}

TEST_F(OrderFormWindow, ManyRowsGrowTheBodyAndThePictureFollowsScrolling)
{
    // The three standard rows fit the normal area; this form's height is the measure for the
    // longer one.
    auto few = open();
    EXPECT_FALSE(few->body()->isOptionAreaExpanded());
    const int fewHeight = few->body()->height();
    QByteArray items;
    for (int i = 0; i < 12; ++i)
        items += "<item sort_no=\"" + QByteArray::number(i) + "\" goods_cd=\"G" + QByteArray::number(i)
                 + "\" option_name=\"A rather long optional item name that needs more than one line " + QByteArray::number(i)
                 + "\" option_group=\"\" unitprice_without_tax=\"100\" max_copycount=\"2\" img_url=\"\"/>";
    // Written before the second form opens, because the rows are fetched while it is being built.
    service.write("service/order_get_options.xml", "<r result=\"0\" item_num=\"12\" default_img_url_mac=\"\">" + items + "</r>");
    auto form = open();
    form->resize(form->width(), 400);
    QApplication::processEvents();
    InputOrderInnerView* body = form->body();
    ASSERT_TRUE(body->isOptionAreaExpanded());
    EXPECT_EQ(body->optionalItems().size(), 12u);
    // One line is 17 high, so anything above that shows that the long name has wrapped.
    EXPECT_GT(body->optionalItems()[0]->nameLbl()->height(), 17);
    // Nine more rows at 28 add at least 252 pixels; the wrapped names have to add more on top of
    // that.
    EXPECT_GT(body->height(), fewHeight + 12 * 28 - 3 * 28);
    QLabel* picture = child<QLabel>(form.get(), "optItemImg");
    QWidget* area = child<QWidget>(form.get(), "optionArea");
    QScrollBar* bar = form->scrollView()->verticalScrollBar();
    const int areaTop = area->mapTo(body, QPoint(0, 0)).y();
    // Taken before any scrolling, as the position to which the picture has to return.
    const int restingTop = picture->y();
    // Scrolled into the middle of the rows: the picture is centred in the visible part of them.
    bar->setValue(areaTop + area->height() / 2 - 200);
    QApplication::processEvents();
    // The picture's y is measured within the option area, so the scroll position is converted to
    // the same coordinates before they are compared.
    const int visibleTop = bar->value() - areaTop;
    const int visibleBottom = visibleTop + form->scrollView()->viewport()->height();
    EXPECT_NE(picture->y(), restingTop);
    // One pixel of slack at both edges for the rounding of the centring.
    EXPECT_GE(picture->y(), visibleTop - 1);
    EXPECT_LE(picture->y() + picture->height(), visibleBottom + 1);
    // Scrolled back above the rows: it rests under the link label again.
    bar->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(picture->y(), restingTop);
}

TEST_F(OrderFormWindow, AFocusedFieldIsScrolledIntoView)
{
    auto form = open();
    form->resize(form->width(), 400);
    QApplication::processEvents();
    QScrollBar* bar = form->scrollView()->verticalScrollBar();
    bar->setValue(0);
    QLineEdit* mail = child<QLineEdit>(form.get(), "mailTxt");
    // Posts the notification with the field as its sender, so the test does not depend on the
    // window really getting the keyboard focus.
    NotificationCenter::defaultCenter().post("InputOrderTextField", {}, {}, static_cast<QWidget*>(mail));
    const int fieldTop = mail->mapTo(form->body(), QPoint(0, 0)).y();
    // Both edges are checked, because a field may be scrolled to and still be cut off at the
    // bottom.
    EXPECT_LE(bar->value(), fieldTop);
    EXPECT_GE(bar->value() + form->scrollView()->viewport()->height(), fieldTop + mail->height());
    // The first failing check scrolls its field into view too.
    bar->setValue(bar->maximum());
    // The empty form fails at the purpose, near the top. With true the check also scrolls there,
    // so the bar has to leave its lowest position.
    EXPECT_EQ(form->body()->firstFailingCheck(true), 1);
    EXPECT_LT(bar->value(), bar->maximum());
}

TEST_F(OrderFormWindow, LinkLabelsOpenTheirPagesOnMouseUp)
{
    // The four version parts are joined with dots into the VER parameter of a link, here 2.3.4.5.
    FakeAppServices::shared().systemValues.insert("version-major", "2");
    FakeAppServices::shared().systemValues.insert("version-minor", "3");
    FakeAppServices::shared().systemValues.insert("version-revision", "4");
    FakeAppServices::shared().systemValues.insert("version-build", "5");
    EXPECT_TRUE(LOROrderLookups::linkAddress("4303").endsWith("&PARAM=4303&VER=2.3.4.5"));
    EXPECT_TRUE(LOROrderLookups::linkAddress("4303").contains("?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM="));
    auto form = open();
    InputOrderInnerTopView* top = form->body()->topView();
    // The mouse events go to the view and not to the label, so the label's rectangle in the view
    // decides what is hit.
    const QRect club = top->clubLumoraExpLbl()->geometry();
    // Pressed beside the label, released on it.
    QTest::mousePress(top, Qt::LeftButton, {}, club.topLeft() - QPoint(5, -2));
    // The place of the release decides: the press was 5 pixels to the left of the label, and the
    // page still opens.
    QTest::mouseRelease(top, Qt::LeftButton, {}, club.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toString().endsWith("&PARAM=4303&VER=2.3.4.5"));
    QTest::mouseRelease(top, Qt::LeftButton, {}, club.bottomRight() + QPoint(40, 40));
    EXPECT_EQ(opened.size(), 1u);
    const QLabel* link = child<QLabel>(form.get(), "optDscLinkLbl");
    // clickAt expects a point in the bottom view, so the label's centre is converted from the
    // label's own coordinates first.
    form->body()->bottomView()->clickAt(link->mapTo(form->body()->bottomView(), link->rect().center()));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].toString().contains("&PARAM=4306&"));
    // A service address that is not https is not opened.
    setUrls({{QStringLiteral("LINK"), QStringLiteral("http://print.example/if.php")}});
    // The refusal is reported to the caller, and the list of opened addresses stays at two.
    EXPECT_FALSE(LOROrderLookups::openLinkPage("4303"));
    EXPECT_EQ(opened.size(), 2u);
}

} // namespace
} // namespace lumora::testing
