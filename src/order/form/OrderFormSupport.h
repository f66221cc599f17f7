#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QLabel;

namespace lumora {

// What the order form, the payment re-entry window and the agreement sheet share: their texts,
// their alerts, the settings lists of the "ORDER" section and today's date in Japan.
namespace orderform {

QString text(const char* key);
// The input-error alert for a field caption.
void showInputError(const QString& caption);
// "STR_ORDER_CLOSE_ERR": true when the user confirms.
bool confirmClose();
// A one-button alert titled "STR_ORDER_CLOSE_ERR_TITLE".
void showMessage(const char* messageKey);

// Today in Japan (UTC+9); tests set another day.
QDate today();
void setToday(std::function<QDate()> today);

// The items of a settings list of the "ORDER" section ("PURPOSECNT" / "PURPOSE_CMB%d",
// "CSCNT" / "CS_CMB%d"): the entry texts that are neither "-1" nor "0".
QStringList orderSettingsList(const char* countKey, const char* entryFormat);

// An HTML text key with one "%@" for the system font's name, as a label's rich text.
void setFormattedText(QLabel* label, const char* key);
// A blue text that reads as a link.
void setLinkText(QLabel* label, const QString& text);

// Selects the item titled `title`; false when there is none.
bool selectItemWithTitle(QComboBox* pop, const QString& title);

} // namespace orderform
} // namespace lumora
