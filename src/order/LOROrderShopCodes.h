#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace lumora {

// The one mapping between the convenience-store kinds of the settings' "ORDER" section, the
// "COMBINI" code sent with an order and the text key of the store's name. Entry i of "CS_CMB%d"
// ("CSCNT" entries, "-1" and "0" meaning none) is the store of code i - 1; entry 0 is the "no
// store chosen" item. The order form, the wizard and the finished-order texts all use it, so a
// store always keeps its code whichever window lists it.
struct LOROrderShopItem {
    QString textKey;
    qint64 combini = -1; // -1: the "no store chosen" item
};

namespace LOROrderShopCodes {

constexpr qint64 kLastCode = 6;

// The items of the store pop-up in settings order, entries "-1" and "0" left out.
inline QList<LOROrderShopItem> shopItems(const QVariantMap& orderSection)
{
    QList<LOROrderShopItem> items;
    bool numeric = false;
    const qint64 count = orderSection.value(QStringLiteral("CSCNT")).toString().trimmed().toLongLong(&numeric);
    if (!numeric)
        return items;
    for (qint64 i = 0; i < count && i <= kLastCode + 1; ++i) {
        const QString value = orderSection.value(QStringLiteral("CS_CMB%1").arg(i)).toString();
        if (value.isEmpty() || value == QLatin1String("-1") || value == QLatin1String("0"))
            continue;
        items.append({value, i - 1});
    }
    return items;
}

// "COMBINI" of a chosen item: its code, 0 for the "no store chosen" item.
inline qint64 combiniOf(const LOROrderShopItem& item) { return item.combini < 0 ? 0 : item.combini; }

// The text key of the store's name for a "COMBINI" code; empty for a code no store has.
inline QString shopNameKey(qint64 combini)
{
    if (combini < 0 || combini > kLastCode)
        return {};
    return QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_%1").arg(combini + 1);
}

} // namespace LOROrderShopCodes

} // namespace lumora
