/*
 * Turns the settings' store list into pop-up items and the chosen item back into the code sent
 * with an order. fillShopPop lists what shopItems reads from orderSection and stores each code as
 * its item's data. hasChosenShop, combiniOf and selectCombini work from that data, so a gap in the
 * settings does not shift a code. A pop-up must be filled before a store can be selected in it.
 */
#include "order/LOROrderShopCodes.h"

#include "foundation/AppServices.h"
#include "platform/Strings.h"

#include <QComboBox>

namespace lumora::LOROrderShopCodes {

namespace {

// Each store item carries its code; the no-choice item carries none.
constexpr int kCodeRole = Qt::UserRole;

} // namespace

QList<LOROrderShopItem> shopItems(const QVariantMap& section)
{
    QList<LOROrderShopItem> items;
    bool numeric = false;
    const qint64 count = section.value(QStringLiteral("CSCNT")).toString().trimmed().toLongLong(&numeric);
    // A count beyond any real list is no list.
    if (!numeric || count <= 0 || count > 1000)
        return items;
    for (qint64 i = 0; i < count; ++i) {
        const QString value = section.value(QStringLiteral("CS_CMB%1").arg(i)).toString();
        if (value.isEmpty() || value == QLatin1String("-1") || value == QLatin1String("0"))
            continue;
        // The code is the entry's index, not its place in the list: entries "A", "-1", "B" give A
        // code 0 and B code 2.
        items.append({value, i});
    }
    return items;
}

QVariantMap orderSection()
{
    const AppServices* services = AppServices::instance();
    return services ? services->systemSettingKRODic().value(QStringLiteral("ORDER")).toMap() : QVariantMap();
}

void fillShopPop(QComboBox* pop, const QString& noChoiceTitle)
{
    pop->clear();
    pop->addItem(noChoiceTitle);
    for (const LOROrderShopItem& item : shopItems(orderSection()))
        pop->addItem(localizedString(item.textKey), QVariant(item.combini));
    pop->setCurrentIndex(0);
}

bool hasChosenShop(const QComboBox* pop) { return pop->currentIndex() > 0 && pop->currentData(kCodeRole).isValid(); }

qint64 combiniOf(const QComboBox* pop) { return hasChosenShop(pop) ? pop->currentData(kCodeRole).toLongLong() : 0; }

bool selectCombini(QComboBox* pop, const QVariant& combini)
{
    bool number = false;
    const qint64 code = combini.toString().toLongLong(&number);
    if (!number)
        return false;
    // Starts at 1 because item 0 is the no-choice item.
    for (int i = 1; i < pop->count(); ++i) {
        const QVariant data = pop->itemData(i, kCodeRole);
        if (data.isValid() && data.toLongLong() == code) {
            pop->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString shopNameKey(qint64 combini)
{
    if (combini < 0 || combini > kLastNamedCode)
        return {};
    // Text keys count from 1 and codes from 0: code 0 gives the key ending in 1, code 6 the one
    // ending in 7.
    return QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_%1").arg(combini + 1);
}

} // namespace lumora::LOROrderShopCodes
