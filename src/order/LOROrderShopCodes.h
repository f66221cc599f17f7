#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QComboBox;

namespace lumora {

// The one mapping between the convenience-store kinds of the settings' "ORDER" section, the
// "COMBINI" code sent with an order and the text key of the store's name. Entry i of "CS_CMB%d"
// ("CSCNT" entries) is the store of code i; an entry "-1" or "0" is no store, and leaving it out
// never moves another store to its code. The order form, the payment re-entry, the wizard and
// the finished-order texts all use it, so a store keeps its code whichever window lists it.
struct LOROrderShopItem {
    QString textKey;
    qint64 combini = 0;
};

namespace LOROrderShopCodes {

// The highest code that has a store name of its own ("STR_ORDER_INPUT_CS_SHOP_CMB_7").
constexpr qint64 kLastNamedCode = 6;

// The stores of the settings' "ORDER" section, in settings order, entries "-1" and "0" left out.
QList<LOROrderShopItem> shopItems(const QVariantMap& orderSection);
// The "ORDER" section of the system settings; empty without the application's services.
QVariantMap orderSection();

// Fills a store pop-up: item 0 stands for no choice (titled `noChoiceTitle`), then one item per
// store of the settings, titled by its text key's text; item 0 selected.
void fillShopPop(QComboBox* pop, const QString& noChoiceTitle);
// True when the pop-up's chosen item is a store (not the no-choice item).
bool hasChosenShop(const QComboBox* pop);
// "COMBINI" of the chosen item: the store's code, 0 for no choice.
qint64 combiniOf(const QComboBox* pop);
// Selects the store of `combini`; false (selection unchanged) when the pop-up lists none.
bool selectCombini(QComboBox* pop, const QVariant& combini);

// The text key of the store's name for a "COMBINI" code; empty for a code no store name has.
QString shopNameKey(qint64 combini);

} // namespace LOROrderShopCodes

} // namespace lumora
