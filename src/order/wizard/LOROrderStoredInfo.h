#pragma once

#include <QStringList>
#include <QVariantMap>

namespace lumora {

// The stored order information: the orderer of the last finished order, kept in the property
// list at `KROUtilsPaths::orderInfoPlistPath()` to prefill the order form and the wizard. It
// holds "ORDER_NAME1", "ORDER_NAME2", "ORDER_NAME_F1", "ORDER_NAME_F2", "ORDER_ZIP1",
// "ORDER_ZIP2", "ORDER_ADR", "ORDER_TEL", "ORDER_BIRTHDAY" and "ORDER_SEX", never the mail
// address, and the address lines one by one under "ORDER_ADR1", "ORDER_ADR2" and "ORDER_ADR3":
// a blank inside a line would split the joined "ORDER_ADR" wrongly on reading.
class LOROrderStoredInfo {
public:
    LOROrderStoredInfo() = delete;

    // The stored dictionary; empty when the file is missing or no property-list dictionary.
    static QVariantMap read();
    // Writes the stored keys of orderer data (step 3's or the form's), atomically.
    static bool write(const QVariantMap& ordererData);
    // The keys written for orderer data.
    static QVariantMap storedForm(const QVariantMap& ordererData);

    // The three address lines of stored data: the separate lines when present, else "ORDER_ADR"
    // split at single blanks (a fourth part and beyond dropped).
    static QStringList addressLines(const QVariantMap& stored);
    // The address keys for three lines: the separate ones and the joined "%@ %@ %@".
    static void putAddressLines(QVariantMap* data, const QStringList& lines);
};

} // namespace lumora
