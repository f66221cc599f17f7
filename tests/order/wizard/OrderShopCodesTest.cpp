// The store pop-ups of the order form (and its payment re-entry), the wizard's step 4 and the
// finished-order texts agree on every store's code, also when the settings leave entries out.
#include "order/wizard/OrderWizardFixture.h"

#include "model/album/KROAlbumObject.h"
#include "order/LOROrderShopCodes.h"
#include "order/finish/LOROrderFinishedView.h"
#include "order/form/OrderPaymentPanel.h"
#include "order/wizard/OrderStep4Controller.h"
#include "platform/Strings.h"

#include <QComboBox>

namespace lumora::testing {
namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

class OrderShopCodes : public OrderWizardTest {
protected:
    void useStores(const QVariantMap& entries)
    {
        QVariantMap order = FakeAppServices::shared().systemSettings.value(QStringLiteral("ORDER")).toMap();
        for (auto it = order.begin(); it != order.end();)
            it = it.key().startsWith(QLatin1String("CS")) ? order.erase(it) : std::next(it);
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
            order.insert(it.key(), it.value());
        FakeAppServices::shared().systemSettings.insert(QStringLiteral("ORDER"), order);
    }
    static int itemTitled(const QComboBox* pop, const QString& title)
    {
        for (int i = 1; i < pop->count(); ++i)
            if (pop->itemText(i) == title)
                return i;
        return -1;
    }
};

TEST_F(OrderShopCodes, EveryWindowGivesAStoreTheCodeOfItsSettingsEntry)
{
    struct Case {
        const char* name;
        QVariantMap settings;
        QList<QPair<const char*, qint64>> stores; // text key, code
    } cases[] = {
        {"all present",
         {{"CSCNT", "3"}, {"CS_CMB0", "STR_ORDER_INPUT_CS_SHOP_CMB_1"}, {"CS_CMB1", "STR_ORDER_INPUT_CS_SHOP_CMB_2"},
          {"CS_CMB2", "STR_ORDER_INPUT_CS_SHOP_CMB_3"}},
         {{"STR_ORDER_INPUT_CS_SHOP_CMB_1", 0}, {"STR_ORDER_INPUT_CS_SHOP_CMB_2", 1}, {"STR_ORDER_INPUT_CS_SHOP_CMB_3", 2}}},
        // Entries "0" and "-1" leave a gap: the later stores keep their own codes.
        {"gaps",
         {{"CSCNT", "6"}, {"CS_CMB0", "STR_ORDER_INPUT_CS_SHOP_CMB_1"}, {"CS_CMB1", "0"}, {"CS_CMB2", "-1"},
          {"CS_CMB3", "STR_ORDER_INPUT_CS_SHOP_CMB_4"}, {"CS_CMB4", "STR_ORDER_INPUT_CS_SHOP_CMB_5"},
          {"CS_CMB5", "STR_ORDER_INPUT_CS_SHOP_CMB_6"}},
         {{"STR_ORDER_INPUT_CS_SHOP_CMB_1", 0}, {"STR_ORDER_INPUT_CS_SHOP_CMB_4", 3}, {"STR_ORDER_INPUT_CS_SHOP_CMB_5", 4},
          {"STR_ORDER_INPUT_CS_SHOP_CMB_6", 5}}},
        // The first entry missing: no store takes code 0.
        {"first missing",
         {{"CSCNT", "3"}, {"CS_CMB0", "0"}, {"CS_CMB1", "STR_ORDER_INPUT_CS_SHOP_CMB_2"},
          {"CS_CMB2", "STR_ORDER_INPUT_CS_SHOP_CMB_3"}},
         {{"STR_ORDER_INPUT_CS_SHOP_CMB_2", 1}, {"STR_ORDER_INPUT_CS_SHOP_CMB_3", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useStores(c.settings);
        OrderPaymentPanel form;
        OrderStep4Controller wizard;
        form.setHideOfPaymentContoroller(2);
        wizard.pushPaymentRdoBtn(2);
        ASSERT_EQ(form.shopPop()->count(), c.stores.size() + 1);
        ASSERT_EQ(wizard._csShopPop->count(), c.stores.size() + 1);
        // Nothing chosen: both windows refuse the page.
        EXPECT_EQ(form.checkInput(), OrderPaymentPanel::ShopMissing);
        EXPECT_FALSE(wizard.checkStep4Value());
        for (const auto& [key, code] : c.stores) {
            const QString title = text(key);
            const int inForm = itemTitled(form.shopPop(), title);
            const int inWizard = itemTitled(wizard._csShopPop, title);
            ASSERT_GT(inForm, 0) << key;
            ASSERT_GT(inWizard, 0) << key;
            form.shopPop()->setCurrentIndex(inForm);
            wizard._csShopPop->setCurrentIndex(inWizard);
            EXPECT_EQ(form.inputData().value("COMBINI").toLongLong(), code) << key;
            EXPECT_TRUE(wizard.checkStep4Value()) << key;
            EXPECT_EQ(wizard.inputCreditDateData().value("COMBINI").toLongLong(), code) << key;
            // The finished order names the same store, and the payment re-entry shows it again.
            EXPECT_EQ(LOROrderFinishedView::shopName(QVariant(code)), title) << key;
            OrderPaymentPanel reentry;
            reentry.setPaymentInfo({{"PAYMENT", 2}, {"COMBINI", code}});
            EXPECT_EQ(reentry.shopPop()->currentText(), title) << key;
            EXPECT_EQ(reentry.inputData().value("COMBINI").toLongLong(), code) << key;
        }
    }
}

TEST_F(OrderShopCodes, ACodeNoStoreHasIsNeverChosen)
{
    useStores({{"CSCNT", "3"}, {"CS_CMB0", "STR_ORDER_INPUT_CS_SHOP_CMB_1"}, {"CS_CMB1", "0"},
               {"CS_CMB2", "STR_ORDER_INPUT_CS_SHOP_CMB_3"}});
    // A stored payment naming the left-out entry's code selects no store: the check asks again.
    OrderPaymentPanel reentry;
    reentry.setPaymentInfo({{"PAYMENT", 2}, {"COMBINI", 1}});
    EXPECT_EQ(reentry.shopPop()->currentIndex(), 0);
    EXPECT_EQ(reentry.checkInput(), OrderPaymentPanel::ShopMissing);
    EXPECT_EQ(reentry.inputData().value("COMBINI").toLongLong(), 0);
    // Without a count, or with one that is no number, no store is listed.
    for (const char* count : {"", "x", "0", "-2"}) {
        useStores({{"CSCNT", count}, {"CS_CMB0", "STR_ORDER_INPUT_CS_SHOP_CMB_1"}});
        OrderStep4Controller wizard;
        EXPECT_EQ(wizard._csShopPop->count(), 1) << count;
    }
    EXPECT_TRUE(LOROrderShopCodes::shopNameKey(7).isEmpty());
    EXPECT_TRUE(LOROrderFinishedView::shopName(QVariant(-1)).isEmpty());
}

} // namespace
} // namespace lumora::testing
