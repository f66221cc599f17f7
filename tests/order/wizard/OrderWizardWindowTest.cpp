// The order wizard's page machine, its first step's book tabs and its fourth step's checks,
// driven as the orderer would, with registration and settlement answered by the test.
#include "order/wizard/OrderWizardFixture.h"

#include "model/album/KROAlbumObject.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/NumberSpinBox.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "order/LOROrderShopCodes.h"
#include "order/confirm/ConfirmOrderView.h"
#include "order/finish/OrderStep7Controller.h"
#include "order/wizard/OrderAddressFields.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderSetp1BookController.h"
#include "order/wizard/OrderStep1Controller.h"
#include "order/wizard/OrderStep3Controller.h"
#include "order/wizard/OrderStep3OtherController.h"
#include "order/wizard/OrderStep4Controller.h"
#include "order/wizard/OrderStep5Controller.h"
#include "order/wizard/OrderTabContainerView.h"
#include "order/wizard/OrderWindowController.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/PropertyList.h"
#include "platform/Strings.h"
#include "support/TestShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace lumora::testing {
namespace {

using Page = OrderWindowController::Page;

// Walks the order wizard from the book tabs to the finished page by setting the step controllers'
// fields directly and pushing Next, Back and Cancel, then checks the page, the alerts raised and
// the data collected. The usual path is passBooks, fillOrderer, Next, a payment choice on step 4
// and Next again, which registers the order. The end of the order run is played by posting
// "orderResult" with the window's step 6 controller as sender, and that brings on the settlement.
// Answers come from fixture members such as answer, registrationResult, settlementResults and
// albums, which a test sets before the step that asks for them. Other tests here use step 4, the
// tab strip and the tier prices without a window.
class OrderWizardWindow : public OrderWizardTest {
protected:
    // Step 1 with a purpose chosen for every book, then Next through the options.
    void passBooks(OrderWindowController& window)
    {
        // Index 0 counts as no purpose and is refused by the step 1 check, so a single book left
        // there would hold the wizard on Books.
        for (qint64 i = 0; i < window.orderData()->bookDatasCount(); ++i)
            window.step1()->bookController(int(i))->_purposePop->setCurrentIndex(1);
        // A failed ASSERT in here ends this helper but not the test that called it, so later
        // failures in that test may start from a page that was not reached here.
        window.pushNext();
        ASSERT_EQ(window.currentPage(), Page::Options);
        window.pushNext();
        ASSERT_EQ(window.currentPage(), Page::Orderer);
    }
};

TEST_F(OrderWizardWindow, OtherAddressRunsThroughStep3bBothWays)
{
    OrderWindowController window;
    window.setAuthUserInfo({{QStringLiteral("clientID"), QStringLiteral("10001")}});
    // The window starts with the open book already in the order, so nothing has to be added before
    // step 1 can be passed.
    ASSERT_EQ(window.orderData()->bookDatasCount(), 1);
    passBooks(window);
    // The second argument chooses delivery to another address; with false the same Next leads from
    // Orderer straight to Payment.
    fillOrderer(window, true);
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::OtherAddress);
    // Step 3b refuses an empty kana name, naming the name caption.
    fillOtherAddress(window);
    // Cleared after everything else is filled in, so the kana name is the one thing the check can
    // object to and exactly one alert is due.
    window.step3Other()->fields()->lastNameKana->clear();
    alerts.clear();
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::OtherAddress);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].informativeText.contains(localizedString(QStringLiteral("STR_ORDER_INPUT_NAME_LBL"))));
    fillOtherAddress(window);
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::Payment);
    EXPECT_EQ(window.orderData()->addressOtherData().value("DEST_ZIP1").toString(), "530");
    EXPECT_EQ(window.orderData()->addressData().value("DELIVERYFLG").toInt(), 1);
    // Books going elsewhere cannot be paid on delivery.
    EXPECT_FALSE(window.step4()->_codRdo->isEnabled());
    // The box for another address is still ticked, so Back must retrace step 3b instead of jumping
    // to the orderer.
    window.pushBack();
    EXPECT_EQ(window.currentPage(), Page::OtherAddress);
    window.pushBack();
    EXPECT_EQ(window.currentPage(), Page::Orderer);
    // Without the box Next goes straight to step 4 and Back straight back.
    window.step3()->_postOtherAddressChk->setChecked(false);
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::Payment);
    // The same step 4 controller had this button disabled earlier in the test, so entering the
    // page has to enable it again as well as disable it.
    EXPECT_TRUE(window.step4()->_codRdo->isEnabled());
    window.pushBack();
    EXPECT_EQ(window.currentPage(), Page::Orderer);
}

TEST_F(OrderWizardWindow, BackOnTheFirstStepAndCancelAskBeforeEnding)
{
    OrderWindowController window;
    answer = [](const LOROrderAPI::Alert&) { return 1; }; // keep the order
    // Back has no earlier page to go to here, so it asks whether to end the order, just as Cancel
    // does.
    window.pushBack();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informativeText, localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR")));
    // The result is 0 here and also after the order is really ended below, so the page and the
    // window's visibility are what tell the two outcomes apart.
    EXPECT_EQ(window.result(), 0);
    EXPECT_EQ(window.currentPage(), Page::Books);
    answer = [](const LOROrderAPI::Alert&) { return 0; };
    // Shown first because a window that was never shown is not visible anyway, and the check after
    // Cancel would then prove nothing.
    window.show();
    window.pushCancel();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), 0);
}

TEST_F(OrderWizardWindow, RegistrationRefusedKeepsStep4AndSettlementRetryDisablesBackForGood)
{
    OrderWindowController window;
    window.setAuthUserInfo({{QStringLiteral("clientID"), QStringLiteral("10001")}});
    passBooks(window);
    fillOrderer(window, false);
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Payment);
    window.step4()->pushPaymentRdoBtn(0);
    // Any page change now would be wrong: 2 makes the registration fail, while 0 further down lets
    // the same Next through with no field touched in between.
    registrationResult = 2;
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::Payment);
    // The window is not shown in this test, so isVisible() would be false for every child;
    // isVisibleTo() asks whether the button would appear if the window did.
    EXPECT_FALSE(window.cancelButton()->isVisibleTo(&window));
    EXPECT_EQ(window.okButton()->text(), localizedString(QStringLiteral("STR_ORDER_CONFIRM_ORDER_BTN")));
    registrationResult = 0;
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Confirmation);
    EXPECT_EQ(window.regOrderInfo().value("cartID").toString(), "C1");

    // The run is reported as done: the settlement asks for another payment.
    settlementResults = {1};
    // The observers run inside post, so the settlement has been asked for and answered when it
    // returns and the checks need no waiting.
    NotificationCenter::defaultCenter().post(QStringLiteral("orderResult"), {}, {{QStringLiteral("orderValue"), true}},
                                             window.step6());
    EXPECT_EQ(settlements, 1);
    EXPECT_EQ(window.currentPage(), Page::Payment);
    EXPECT_FALSE(window.backButton()->isEnabled());
    // Step 4 is left and entered again to show that the disabled Back lasts, and is not merely set
    // at the moment the settlement sends the orderer back.
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Confirmation);
    window.pushBack();
    EXPECT_EQ(window.currentPage(), Page::Payment);
    EXPECT_FALSE(window.backButton()->isEnabled());

    // A notification of anyone but the order run is not the order run's.
    window.pushNext();
    // Name and value are the same as in the genuine message; the sender alone differs, and the
    // settlement count must stay at 1.
    NotificationCenter::defaultCenter().post(QStringLiteral("orderResult"), {}, {{QStringLiteral("orderValue"), true}},
                                             &window);
    EXPECT_EQ(settlements, 1);
    // The single 1 in settlementResults was used up by the first settlement, so this one succeeds
    // and the wizard reaches the finished page.
    NotificationCenter::defaultCenter().post(QStringLiteral("orderResult"), {}, {{QStringLiteral("orderValue"), true}},
                                             window.step6());
    EXPECT_EQ(window.currentPage(), Page::Finished);
    // The card data does not outlive the settlement.
    EXPECT_FALSE(window.orderData()->creditData().contains("SECURITY_CODE"));
}

TEST_F(OrderWizardWindow, TheConfirmationIsTheSharedViewFilledAnewOnEveryRegistration)
{
    OrderWindowController window;
    passBooks(window);
    fillOrderer(window, false);
    window.pushNext();
    window.step4()->pushPaymentRdoBtn(0);
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Confirmation);
    ConfirmOrderView* view = window.step5()->confirmOrderView();
    // Fatal on purpose: front() on an empty list is undefined, so the test has to stop before the
    // next line.
    ASSERT_FALSE(view->rows(0).isEmpty());
    const QVariantMap first = view->rows(0).front().toMap();
    EXPECT_EQ(first.value("name").toString(), "Test book");
    EXPECT_EQ(first.value("num").toLongLong(), 1);
    // The addressee is the two parts of the orderer's name joined without a blank.
    EXPECT_EQ(view->addresseeName(), "YamadaHana");
    // The wizard's buttons lead on; the view's own are not shown.
    EXPECT_FALSE(view->okButton()->isVisibleTo(&window));
    EXPECT_FALSE(view->cancelButton()->isVisibleTo(&window));
    // Kept for comparison: if the second registration appended to the table instead of refilling
    // it, the count below would be larger.
    const qsizetype rows = view->rows(0).size();

    // Back to step 4 and on again: registered again, the tables hold this registration only.
    window.pushBack();
    ASSERT_EQ(window.currentPage(), Page::Payment);
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Confirmation);
    EXPECT_EQ(registrations, 2);
    EXPECT_EQ(window.step5()->confirmOrderView()->rows(0).size(), rows);
    // Radio button 0 is handed on as PAYMENT 1, so the value in the order data is not the button's
    // index.
    EXPECT_EQ(window.step5()->orderData().value("payInfo").toMap().value("PAYMENT").toInt(), 1);
}

TEST_F(OrderWizardWindow, TheBookCheckLeavesTheBannersPurposeAndClubBox)
{
    OrderWindowController window;
    OrderSetp1BookController* book = window.step1()->bookController(0);
    book->_purposePop->setCurrentIndex(2);
    book->_clubLumoraChk->setChecked(true);
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Options);
    // The optionals tell "not written" from a written 0; the purpose is stored as the pop-up index
    // and the club box as 1 when ticked.
    EXPECT_EQ(albums.bannerPurpose, std::optional<qint64>(2));
    EXPECT_EQ(albums.bannerWeb, std::optional<qint64>(1));
    // A refused check leaves them as they were.
    window.pushBack();
    book->_purposePop->setCurrentIndex(0);
    book->_clubLumoraChk->setChecked(false);
    // Purpose 0 makes the check fail. Had the unticked club box been stored before the refusal,
    // bannerWeb would no longer be 1.
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::Books);
    EXPECT_EQ(albums.bannerWeb, std::optional<qint64>(1));
}

TEST_F(OrderWizardWindow, FinishedOrderStoresTheOrdererWithoutMailAndOpensOnlyHttpsLinks)
{
    OrderWindowController window;
    passBooks(window);
    fillOrderer(window, false);
    // The blanks inside this line are the hard case, because the address lines share the one key
    // ORDER_ADR and older stored text is taken apart at blanks.
    window.step3()->fields()->address[1]->setText(QStringLiteral("Chiyoda 1-1 Garden"));
    window.pushNext();
    window.step4()->pushPaymentRdoBtn(0);
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Confirmation);
    // The order link is the "order1" banner's, which the finished step's banner loader reads.
    const auto bannerLink = [this](const QString& link) {
        // The banner is found through its id, so the dictionary and the id list both have to carry
        // "order1".
        albums.banners = QVariantMap{{QStringLiteral("order1"), QVariantMap{{QStringLiteral("link"), link}}}};
        albums.bannerIds = {QStringLiteral("order1")};
    };
    // Set before the notification, since reaching the finished page is what starts the loading of
    // the banner.
    bannerLink(QStringLiteral("file:///etc/passwd"));
    NotificationCenter::defaultCenter().post(QStringLiteral("orderResult"), {}, {{QStringLiteral("orderValue"), true}},
                                             window.step6());
    ASSERT_EQ(window.currentPage(), Page::Finished);
    // The link arrives some time after the page change. Waiting for it also shows that the file
    // link was really loaded, so an empty list of opened links means that Next declined it.
    ASSERT_TRUE(waitUntil([&] { return !window.step7()->getOrderLink1().isEmpty(); }));
    window.pushNext();
    // 1 marks a completed order; a cancelled one gives 0.
    EXPECT_EQ(window.result(), 1);
    EXPECT_TRUE(opened.isEmpty());

    // A missing or unreadable file becomes an empty map, so the loop below names each absent key
    // instead of the test breaking off here.
    const QVariantMap stored = PropertyList::read(KROUtilsPaths::orderInfoPlistPath()).value_or(QVariant()).toMap();
    for (const char* key : {"ORDER_NAME1", "ORDER_NAME2", "ORDER_NAME_F1", "ORDER_NAME_F2", "ORDER_ZIP1", "ORDER_ZIP2",
                            "ORDER_ADR", "ORDER_TEL", "ORDER_BIRTHDAY", "ORDER_SEX"})
        EXPECT_TRUE(stored.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(stored.contains("MAIL"));
    EXPECT_FALSE(stored.contains("MAILTYPE"));
    EXPECT_EQ(stored.value("ORDER_SEX").toInt(), 2);
    // A line with blanks of its own comes back whole.
    OrderWindowController next;
    // Step 3 is filled from the stored file while the window is built, so the fields can be read
    // without any further call.
    EXPECT_EQ(next.step3()->fields()->address[1]->text(), "Chiyoda 1-1 Garden");
    EXPECT_EQ(next.step3()->fields()->address[2]->text(), "Sun Tower 5F");
    EXPECT_EQ(next.step3()->fields()->tel[1]->text(), "1234");
    EXPECT_TRUE(next.step3()->_sexFemale->isChecked());

    OrderWindowController third;
    passBooks(third);
    fillOrderer(third, false);
    third.pushNext();
    third.step4()->pushPaymentRdoBtn(0);
    third.pushNext();
    bannerLink(QStringLiteral("https://shop.example/order?id=1"));
    // The two earlier windows still exist at this point, so the sender has to be the third
    // window's own step 6.
    NotificationCenter::defaultCenter().post(QStringLiteral("orderResult"), {}, {{QStringLiteral("orderValue"), true}},
                                             third.step6());
    ASSERT_TRUE(waitUntil([&] { return !third.step7()->getOrderLink1().isEmpty(); }));
    third.pushNext();
    // Comparing the whole list also proves that the link was opened once and that the earlier file
    // link did not slip in.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://shop.example/order?id=1")});
}

TEST_F(OrderWizardWindow, OlderStoredInformationIsSplitAtBlanks)
{
    // Written before the window is built, because the stored information is read during
    // construction.
    ASSERT_TRUE(PropertyList::write(KROUtilsPaths::orderInfoPlistPath(),
                                    QVariantMap{{"ORDER_ADR", "Tokyo Chiyoda Tower extra"},
                                                {"ORDER_BIRTHDAY", "19850704"},
                                                {"ORDER_TEL", "03-1234"}}));
    OrderWindowController window;
    OrderStep3Controller* step = window.step3();
    EXPECT_EQ(step->fields()->address[0]->text(), "Tokyo");
    // The blanks give Tokyo, Chiyoda, Tower and extra; the third line takes the third word alone
    // and the fourth word is not appended to it.
    EXPECT_EQ(step->fields()->address[2]->text(), "Tower");
    // "03-1234" has two parts where a number needs three, so the first field stays empty instead
    // of taking "03".
    EXPECT_TRUE(step->fields()->tel[0]->text().isEmpty());
    // The eight digits are cut 4-2-2, and the month and day keep their leading zeros because the
    // pop-ups are matched by text.
    EXPECT_EQ(step->_birthdayYearPop->currentText(), "1985");
    EXPECT_EQ(step->_birthdayMonPop->currentText(), "07");
    EXPECT_EQ(step->_birthdayDayPop->currentText(), "04");
    EXPECT_FALSE(step->_sexFemale->isChecked());
}

TEST_F(OrderWizardWindow, RemovingBooksShiftsTheLaterOnesAndNeverTheOpenBook)
{
    int added = 0;
    // Each added book gets its own number, Extra1 to Extra4 at indices 1 to 4, so the checks below
    // can tell which book moved where.
    answerAddsWith([this, &added] {
        return makeAlbum(QStringLiteral("/home/someone/Books/Extra%1.kvd").arg(++added));
    });
    OrderWindowController window;
    OrderStep1Controller* step = window.step1();
    for (int i = 0; i < 4; ++i)
        step->addOrder();
    EXPECT_EQ(window.orderData()->bookDatasCount(), 5);
    step->addOrder(); // five is the most
    EXPECT_EQ(window.orderData()->bookDatasCount(), 5);
    EXPECT_EQ(step->tabBookView()->tabCount(), 5);
    // Copies and club box set on the third and fourth books travel with them.
    step->bookController(2)->_bookNumStp->setIntValue(12);
    step->bookController(2)->_clubLumoraChk->setChecked(true);
    step->bookController(2)->_purposePop->setCurrentIndex(2);
    step->bookController(3)->_bookNumStp->setIntValue(3);
    step->tabBookView()->selectTabViewItemAtIndex(1);
    // cancelOrder removes the book of the selected tab, here Extra1 at index 1, so Extra2 moves
    // from 2 to 1 and Extra3 from 3 to 2.
    step->cancelOrder();
    ASSERT_EQ(window.orderData()->bookDatasCount(), 4);
    // The album list has to shrink together with the order's book data, or the indices of the two
    // would no longer match.
    EXPECT_EQ(albums.albums.size(), 4u);
    // The tab before the removed one is selected afterwards.
    EXPECT_EQ(step->tabBookView()->indexOfSelectedTabViewItem(), 0);
    EXPECT_EQ(step->bookController(1)->_projectValueLbl->text(), "Extra2.kvd");
    EXPECT_EQ(step->bookController(1)->_bookNumStp->intValue(), 12);
    EXPECT_TRUE(step->bookController(1)->_clubLumoraChk->isChecked());
    EXPECT_EQ(step->bookController(1)->_purposePop->currentIndex(), 2);
    EXPECT_EQ(step->bookController(2)->_bookNumStp->intValue(), 3);
    // The open book stays: its tab offers no Cancel, and asking anyway changes nothing.
    EXPECT_FALSE(step->bookController(0)->_cancelBookBtn->isEnabled());
    step->tabBookView()->selectTabViewItemAtIndex(0);
    step->cancelOrder();
    EXPECT_EQ(window.orderData()->bookDatasCount(), 4);
    EXPECT_EQ(step->tabBookView()->indexOfSelectedTabViewItem(), 0);
    // 12 copies are priced by the second tier.
    EXPECT_EQ(window.orderData()->bookDataFromIndex(1)->totalPrice(), KROUtilsUnits::priceString(12 * 2500, true));
}

TEST(OrderWizardPrices, TiersPriceEachCopyCount)
{
    // Min is the lowest count that gets the tier's price, so 9 copies still cost 3000 each and 10
    // cost 2500.
    const QVariantList tiers{QVariantMap{{"Min", 1}, {"Price", 3000}}, QVariantMap{{"Min", 10}, {"Price", 2500}},
                             QVariantMap{{"Min", 50}, {"Price", 2000}}};
    const struct {
        qint64 copies;
        qint64 price;
    } cases[] = {{1, 3000}, {9, 3000}, {10, 2500}, {49, 2500}, {50, 2000}, {200, 2000}, {0, 2000}}; // below the first tier: the last tier's, as the order form
    for (const auto& c : cases)
        EXPECT_EQ(OrderSetp1BookController::unitPriceForCopies(tiers, c.copies), c.price) << c.copies;
    // A list with one tier yields 0, even though 5 copies reach that tier's Min of 1.
    EXPECT_EQ(OrderSetp1BookController::unitPriceForCopies({tiers[0]}, 5), 0);
}

TEST(OrderTabStrip, OnlyTheBooksOfTheOrderAreDrawnAndClickable)
{
    OrderTabContainerView strip;
    for (int i = 0; i < 5; ++i)
        strip.addTabViewItem(new QWidget);
    strip.resize(500, 300);
    // Five items stay in the strip while three are drawn; the count limits what can be hit and
    // selected without removing any item.
    strip.setTabCount(3);
    const QSize tab = strip.sizeOfLabel();
    EXPECT_EQ(strip.tabRectAtIndex(1), QRect(tab.width(), 1, tab.width(), tab.height()));
    EXPECT_EQ(strip.indexOfTabViewItemAtPoint(strip.tabRectAtIndex(2).center()), 2);
    // tabRectAtIndex still gives a rectangle for a tab that is not drawn, so the hit test has to
    // compare with the tab count itself.
    EXPECT_EQ(strip.indexOfTabViewItemAtPoint(strip.tabRectAtIndex(3).center()), -1);
    EXPECT_FALSE(strip.selectTabViewItemAtIndex(3));
    EXPECT_FALSE(strip.selectTabViewItemAtIndex(-1));
    EXPECT_TRUE(strip.selectTabViewItemAtIndex(2));
    // Fewer books: the selection moves onto a tab still drawn.
    strip.setTabCount(2);
    // Tab 2 was selected and two tabs remain, so the selection is pulled back to the last one,
    // index 1.
    EXPECT_EQ(strip.indexOfSelectedTabViewItem(), 1);
    // A strip narrower than five tabs wraps the rest one tab height and a point lower.
    strip.resize(tab.width() * 3 + 5, 300);
    // Three tabs fit in this width, so index 3 starts the second row at x 0. The first row begins
    // at y 1, hence 1 + height + 1. The tab count is 2 by now and plays no part in the geometry.
    EXPECT_EQ(strip.tabRectAtIndex(3), QRect(0, tab.height() + 2, tab.width(), tab.height()));
}

// Builds step 4 on its own, without the window, while still using the fixture's record of alerts
// and its delivery answers.
class OrderWizardPayment : public OrderWizardTest {};

TEST_F(OrderWizardPayment, CardNumbersExpiryAndSecurityCodeAreChecked)
{
    OrderStep4Controller step;
    step.pushPaymentRdoBtn(1);
    const QDate today = QDate::currentDate();
    // The pop-up counts months from 0, so month() - 1 is the current month. The year stays at its
    // initial entry, which the expiry checks below need to be this year.
    step._creditExpireMonPop->setCurrentIndex(today.month() - 1);
    // The near-identical pairs test the check digit. For 4111111111111111, doubling every second
    // digit from the right gives 8 + 14, and the untouched digits add 8: 30 is divisible by ten,
    // while a final 2 makes it 31.
    const struct {
        const char* number;
        bool valid;
    } cases[] = {
        {"3714 4963 5398 431", true},  // 15 digits: tested as 0371449635398431
        {"371449635398432", false},
        {"4111111111111111", true},
        {"4111111111111112", false},
        {"4111111111111", false},      // 13 digits
        {"41111111111111111", false},  // 17 digits
        {"30569309025904", true},      // 14 digits
    };
    // A valid code is set beforehand so that the card number is the one thing that decides each
    // case.
    step._creditSecurityCodeTxt->setText(QStringLiteral("123"));
    for (const auto& c : cases) {
        alerts.clear();
        step._creditCardNumTxt->setText(QLatin1String(c.number));
        EXPECT_EQ(step.checkStep4Value(), c.valid) << c.number;
        // The check rewrites the field without blanks, whether or not the number is then accepted.
        EXPECT_EQ(step._creditCardNumTxt->text(), QString::fromLatin1(c.number).remove(QLatin1Char(' ')));
        if (!c.valid) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_TRUE(alerts[0].informativeText.contains(localizedString(QStringLiteral("STR_ORDER_CARD_NUMBER_ERROR"))));
        }
    }
    step._creditCardNumTxt->setText(QStringLiteral("4111111111111111"));
    // In January the previous month belongs to last year and cannot be reached by changing the
    // month alone, so this part is skipped then.
    if (today.month() > 1) {
        step._creditExpireMonPop->setCurrentIndex(today.month() - 2);
        alerts.clear();
        EXPECT_FALSE(step.checkStep4Value());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_TRUE(alerts[0].informativeText.contains(localizedString(QStringLiteral("STR_ORDER_CARD_EXPIRED_ERROR"))));
    }
    step._creditExpireMonPop->setCurrentIndex(today.month() - 1);
    // A card stays good through the whole month in which it expires.
    EXPECT_TRUE(step.checkStep4Value());
    // The security code field takes up to four digits and nothing else.
    step._creditSecurityCodeTxt->clear();
    // Typed as key events because setText would bypass the field's validator; the letter is
    // dropped and the digits after it still arrive.
    QTest::keyClicks(step._creditSecurityCodeTxt, QStringLiteral("12a3"));
    EXPECT_EQ(step._creditSecurityCodeTxt->text(), "123");
    // The 4 fills the last free place and the 5 is discarded.
    QTest::keyClicks(step._creditSecurityCodeTxt, QStringLiteral("45"));
    EXPECT_EQ(step._creditSecurityCodeTxt->text(), "1234");
    step.clearSecurityCode();
    EXPECT_TRUE(step._creditSecurityCodeTxt->text().isEmpty());
}

TEST_F(OrderWizardPayment, CouponStoreAndDeliveryChoices)
{
    deliveryDates = {QVariantMap{{"deliveryDateDic", QVariantMap{{"deliveryDateId", "D1"}, {"deliveryDateString", "1 July"}}},
                                 {"DeliveryTimeArray",
                                  QVariantList{QVariantMap{{"deliveryTimeId", "T0"}, {"deliveryTimeString", ""}},
                                               QVariantMap{{"deliveryTimeId", "T1"}, {"deliveryTimeString", "Morning"}},
                                               QVariantMap{{"deliveryTimeId", "T2"}, {"deliveryTimeString", "Evening"}}}}},
                     QVariantMap{{"deliveryDateDic", QVariantMap{{"deliveryDateId", "D2"}, {"deliveryDateString", "2 July"}}}}};
    OrderStep4Controller step;
    step.setAddress({{"ORDER_ZIP1", "100"}, {"ORDER_ZIP2", "0001"}});
    // Fills the delivery pop-ups, so the delivery answers have to be set before this call.
    step.initCtrl();
    ASSERT_EQ(step._deliveryDatePop->count(), 2);
    // The first date offers three times, but T0 has an empty text and is left out, so pop-up index
    // 0 is T1 and index 1 is T2.
    ASSERT_EQ(step._deliveryTimePop->count(), 2);
    step._deliveryTimePop->setCurrentIndex(1);
    step.pushPaymentRdoBtn(0);
    step._couponCodeTxt->setPlainText(QStringLiteral("AB CDE\n\n12 345\n"));
    EXPECT_TRUE(step.checkStep4Value());
    // The check removes blanks and line breaks from the coupon field itself, so the cleaned text
    // is what the orderer sees afterwards.
    EXPECT_EQ(step._couponCodeTxt->toPlainText(), "ABCDE12345");
    QVariantMap payment = step.inputCreditDateData();
    EXPECT_EQ(payment.value("PAYMENT").toInt(), 1);
    EXPECT_EQ(payment.value("DELIVERY_DATE").toString(), "D1");
    // The chosen slot is the one shown, not the hidden empty entry before it.
    EXPECT_EQ(payment.value("DELIVERY_TIME").toString(), "T2");

    // Store payment: the delivery pop-ups show their first entries and are disabled; every
    // store keeps its own code, the fifth one too.
    step.pushPaymentRdoBtn(2);
    EXPECT_FALSE(step._deliveryDatePop->isEnabled());
    alerts.clear();
    // The store pop-up still stands on its first entry, which is no store, so the check refuses.
    EXPECT_FALSE(step.checkStep4Value());
    EXPECT_EQ(alerts.size(), 1u);
    ASSERT_EQ(step._csShopPop->count(), 8);
    for (int position = 1; position < 8; ++position) {
        step._csShopPop->setCurrentIndex(position);
        EXPECT_TRUE(step.checkStep4Value());
        payment = step.inputCreditDateData();
        EXPECT_EQ(payment.value("PAYMENT").toInt(), 2);
        // The stored code counts from 0 while position 0 is the entry for no store: position 1
        // gives code 0 and position 7 gives code 6.
        EXPECT_EQ(payment.value("COMBINI").toLongLong(), position - 1);
        EXPECT_EQ(LOROrderShopCodes::shopNameKey(position - 1), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_%1").arg(position));
        // T2 was chosen before the switch to store payment, so T1 shows that the pop-up went back
        // to its first visible entry.
        EXPECT_EQ(payment.value("DELIVERY_TIME").toString(), "T1");
    }
    // The codes run from 0 to 6, so 7 is the first one without a name and gives an empty key.
    EXPECT_TRUE(LOROrderShopCodes::shopNameKey(7).isEmpty());
}

} // namespace
} // namespace lumora::testing

namespace lumora::testing {
namespace {

// Pictures of every page for a look by eye (two books, the orderer filled in).
TEST_F(OrderWizardWindow, PagesArePicturedForALook)
{
    answerAddsWith([this] { return makeAlbum(QStringLiteral("/home/someone/Books/Winter.kvd")); });
    OrderWindowController window;
    window.step1()->addOrder();
    window.show();
    const auto shoot = [&](const char* name) {
        window.grab().save(shotPath(QStringLiteral("order-wizard-%1.png").arg(QLatin1String(name))));
    };
    shoot("books");
    passBooks(window);
    fillOrderer(window, true);
    shoot("orderer");
    window.pushNext();
    fillOtherAddress(window);
    shoot("other-address");
    window.pushNext();
    // The card choice is made for the picture alone. Its fields stay empty, so the test changes to
    // store payment before pushing Next.
    window.step4()->pushPaymentRdoBtn(1);
    shoot("payment");
    EXPECT_EQ(window.currentPage(), Page::Payment);
    window.step4()->pushPaymentRdoBtn(2);
    // A store has to be chosen, since step 4 refuses the first entry of the pop-up.
    window.step4()->_csShopPop->setCurrentIndex(2);
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Confirmation);
    shoot("confirmation");
    // This is a copy, so the added entries count only once setCreditDate puts it back, which must
    // happen before the notification leads to the finished page. The order numbers are keyed from
    // 0, one for each of the two books.
    QVariantMap payment = window.orderData()->creditData();
    payment.insert(QStringLiteral("orderBookCnt"), 2);
    payment.insert(QStringLiteral("orderNo0"), QStringLiteral("R0001-1"));
    payment.insert(QStringLiteral("orderNo1"), QStringLiteral("R0001-2"));
    window.orderData()->setCreditDate(payment);
    NotificationCenter::defaultCenter().post(QStringLiteral("orderResult"), {}, {{QStringLiteral("orderValue"), true}},
                                             window.step6());
    ASSERT_EQ(window.currentPage(), Page::Finished);
    shoot("finished");
}

} // namespace
} // namespace lumora::testing
