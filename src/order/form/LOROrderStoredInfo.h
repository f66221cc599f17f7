#pragma once

#include <QStringList>
#include <QVariantMap>

namespace lumora {

// The stored order information (the orderer the wizard last ordered for, read by the order form
// and the wizard to prefill). The address lines are kept apart under "ORDER_ADR_LINES", so a
// blank inside a line survives; "ORDER_ADR" keeps the lines joined by blanks for older readers.
class LOROrderStoredInfo {
public:
    LOROrderStoredInfo() = delete;

    // The file's dictionary; empty when it is missing or no property list.
    static QVariantMap read();
    // Written atomically; false when it could not be.
    static bool write(const QVariantMap& info);

    // Three lines: those of "ORDER_ADR_LINES", else "ORDER_ADR" split at blanks (a file of the
    // older form); missing lines are empty, further parts are dropped.
    static QStringList addressLines(const QVariantMap& info);
    static void setAddressLines(QVariantMap* info, const QStringList& lines);
    static QString joinedAddress(const QStringList& lines);
};

} // namespace lumora
