#pragma once

#include <QMap>
#include <QString>

namespace lumora {

// The texts of the order server's result codes, looked up in the current text table at each
// call. The newer table serves the log-in, the two PDF uploads and the automatic log-in; the
// older one the order-form and order-wizard commands and the older upload. A code that is in
// neither gives no entry.
QMap<qint64, QString> GetNewErrMsgDict();
QMap<qint64, QString> GetErrMsgDict();

// The text key of a code in either table; empty when the table does not hold it.
QString newOrderResultKey(qint64 code);
QString orderResultKey(qint64 code);

} // namespace lumora
