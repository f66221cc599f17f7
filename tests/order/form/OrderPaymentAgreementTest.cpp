// The payment re-entry window and the agreement sheet.
#include "order/form/AgreementView.h"
#include "order/form/OrderFormFixture.h"
#include "order/form/OrderPaymentPanel.h"
#include "order/form/paymentOrderView.h"
#include "order/form/paymentOrderWindowController.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace lumora::testing {
namespace {

// Drives the payment window, its panel and the agreement sheet directly and checks result codes,
// the values handed back and the alerts raised. The fixture's alerts list records each alert for
// the whole test, so its size is a running total, and its answer function picks the alert's
// button. Returning 1 keeps a window open, while an empty answer lets the closing go ahead.
QString text(const char* key) { return localizedString(QLatin1String(key)); }

using PaymentWindow = OrderFormTest;

TEST_F(PaymentWindow, ShowsAndHandsBackThePaymentOfAnOrder)
{
    // The radio tag is not the payment code: code 1 gives tag 0, code 3 gives tag 1 and code 2
    // gives tag 2. Code 0 also selects tag 0, so it comes back as 1.
    struct Case {
        QVariantMap given;
        int tag;
        QVariantMap expected; // the keys compared
    } cases[] = {
        {{{"PAYMENT", 2}, {"COMBINI", 0}}, 2, {{"PAYMENT", 2}, {"COMBINI", 0}}},
        // The third store's entry follows a "0" entry: it keeps its own code, 2.
        {{{"PAYMENT", 2}, {"COMBINI", 2}}, 2, {{"PAYMENT", 2}, {"COMBINI", 2}}},
        {{{"PAYMENT", 3}, {"CARDNO", "4111"}, {"EXPIRE_M", "07"}, {"EXPIRE_Y", "29"}},
         1,
         {{"PAYMENT", 3}, {"CARDNO", "4111"}, {"EXPIRE_M", "07"}, {"EXPIRE_Y", "29"}, {"COMBINI", 0}}},
        {{{"PAYMENT", 1}}, 0, {{"PAYMENT", 1}, {"COMBINI", 0}}},
        {{{"PAYMENT", 0}}, 0, {{"PAYMENT", 1}}},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps the fields of one case from leaking into the next.
        paymentOrderWindowController window;
        window.setPaymentInfo(c.given);
        EXPECT_EQ(window.view()->panel()->paymentTag(), c.tag) << c.given.value("PAYMENT").toInt();
        // Read once and kept, because the first read takes the card number out of the window;
        // asking again for each key would find CARDNO empty.
        const QVariantMap got = window.paymentInfo();
        // Only the listed keys are compared, and as strings, so a number and its text form count
        // as equal.
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(got.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    }
    paymentOrderWindowController window;
    window.setPaymentInfo({{"PAYMENT", 2}, {"COMBINI", 0}});
    EXPECT_EQ(window.view()->panel()->shopPop()->currentIndex(), 1);
    EXPECT_TRUE(window.view()->panel()->shopPop()->isEnabled());
    EXPECT_FALSE(window.view()->panel()->cardNumberField()->isEnabled());
}

TEST_F(PaymentWindow, ExpiryListsAHundredYearsFromThisYear)
{
    OrderPaymentPanel panel;
    auto* year = panel.findChild<QComboBox*>("creditExpireYearPop");
    auto* month = panel.findChild<QComboBox*>("creditExpireMonPop");
    ASSERT_EQ(year->count(), 100);
    // The years are two digits and wrap at the century: starting from 26, the hundredth entry is
    // 26 + 99 = 125, shown as 25.
    EXPECT_EQ(year->itemText(0), "26");
    EXPECT_EQ(year->itemText(99), "25");
    EXPECT_EQ(month->count(), 12);
    EXPECT_EQ(month->currentText(), "01");
}

TEST_F(PaymentWindow, IncompleteEntriesStayOpenAndTheCardNumberLeavesOnce)
{
    paymentOrderWindowController window;
    window.show();
    window.view()->panel()->findChild<QRadioButton*>("creditRdo")->click();
    window.pushOk();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(alerts.size(), 1u);
    // The alert must name the field that is missing, here the card number; the window stays open
    // for another try.
    EXPECT_TRUE(alerts[0].informativeText.contains(text("STR_ORDER_INPUT_CREDIT_CARDNUM_LBL")));
    window.view()->panel()->findChild<QRadioButton*>("csRdo")->click();
    window.pushOk();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(alerts[1].informativeText.contains(text("STR_ORDER_INPUT_CS_LBL")));
    window.view()->panel()->findChild<QRadioButton*>("creditRdo")->click();
    window.view()->panel()->cardNumberField()->setText("4111111111111111");
    window.pushOk();
    EXPECT_EQ(window.result(), 1);
    EXPECT_EQ(window.paymentInfo().value("CARDNO").toString(), "4111111111111111");
    // The second read must be empty, so the order of these two lines matters: any read placed
    // before them would use up the number.
    EXPECT_EQ(window.paymentInfo().value("CARDNO").toString(), "");

    // Cancel ends at once; the close control asks and ends with -1.
    paymentOrderWindowController other;
    other.show();
    other.setPaymentInfo({{"PAYMENT", 3}, {"CARDNO", "4111"}});
    other.pushCancel();
    EXPECT_EQ(other.result(), 0);
    // Still the two alerts from the first window, so cancelling asked nothing.
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(other.view()->panel()->cardNumberField()->text(), "");
    paymentOrderWindowController closing;
    closing.show();
    answer = [](const LOROrderAPI::Alert&) { return 1; };
    closing.close();
    EXPECT_TRUE(closing.isVisible());
    answer = {};
    closing.close();
    EXPECT_EQ(closing.result(), -1);
}

using AgreementSheet = OrderFormTest;

TEST_F(AgreementSheet, ShowsTheTermsAndEndsByItsButtons)
{
    AgreementView sheet;
    sheet.show();
    EXPECT_TRUE(sheet.textView()->toPlainText().startsWith("Terms of ordering"));
    EXPECT_TRUE(sheet.textView()->isReadOnly());
    EXPECT_TRUE(alerts.empty());
    answer = [](const LOROrderAPI::Alert&) { return 1; };
    sheet.cancelButton()->click();
    // With the answer 1 the cancel button leaves the sheet open and no result is set yet; the
    // close below then ends it with -1, unlike the button's 0.
    EXPECT_TRUE(sheet.isVisible());
    answer = {};
    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), -1);
    AgreementView accepted;
    accepted.show();
    accepted.okButton()->click();
    EXPECT_EQ(accepted.result(), 1);
    AgreementView refused;
    refused.show();
    refused.cancelButton()->click();
    EXPECT_EQ(refused.result(), 0);
}

} // namespace
} // namespace lumora::testing
