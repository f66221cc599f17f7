/*
 * Turns text keys into alerts and label contents, and supplies the date and choice lists that fill
 * the order windows' controls. The alerts run through LOROrderAPI::runAlert under one title key,
 * and only confirmClose uses the answer. The replaceable date source is the only state kept
 * between calls, and a mutex guards it.
 */
#include "order/form/OrderFormSupport.h"

#include "foundation/AppServices.h"
#include "order/road/LOROrderAPI.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QTimeZone>

#include <mutex>

namespace lumora::orderform {

namespace {

std::mutex todayMutex;
// Being a function-local static, the source is built on first use and starts empty, which makes
// today fall back to the clock.
std::function<QDate()>& todaySource()
{
    static std::function<QDate()> source;
    return source;
}

} // namespace

QString text(const char* key) { return localizedString(QLatin1String(key)); }

void showInputError(const QString& caption)
{
    LOROrderAPI::runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"),
                           LOROrderAPI::formatMessage(text("STR_ORDER_INPUT_ERR"), {caption}),
                           {text("STR_ORDER_CLOSE_ERR_OK_BTN")}});
}

bool confirmClose()
{
    // The result 0 stands for the first button text, so the confirming text must stay first in the
    // list.
    return LOROrderAPI::runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"), text("STR_ORDER_CLOSE_ERR"),
                                  {text("STR_ORDER_CLOSE_ERR_OK_BTN"), text("STR_ORDER_CLOSE_ERR_CANCEL_BTN")}})
           == 0;
}

void showMessage(const char* messageKey)
{
    LOROrderAPI::runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"), text(messageKey), {text("STR_ORDER_CLOSE_ERR_OK_BTN")}});
}

QDate today()
{
    // The lock is held while the source runs, so a source must not call today or setToday itself:
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(todayMutex);
    if (todaySource())
        return todaySource()();
    // Japan has no daylight saving time, so a fixed offset is enough. At 16:00 UTC on 31 December
    // this already gives 1 January.
    return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(9 * 3600)).date();
}

void setToday(std::function<QDate()> source)
{
    std::lock_guard<std::mutex> lock(todayMutex);
    todaySource() = std::move(source);
}

QStringList orderSettingsList(const char* countKey, const char* entryFormat)
{
    const AppServices* services = AppServices::instance();
    const QVariantMap section =
        services ? services->systemSettingKRODic().value(QStringLiteral("ORDER")).toMap() : QVariantMap();
    QStringList entries;
    bool ok = false;
    const qint64 count = section.value(QLatin1String(countKey)).toString().trimmed().toLongLong(&ok);
    // A count beyond any real list is no list.
    if (!ok || count <= 0 || count > 1000)
        return entries;
    for (qint64 i = 0; i < count; ++i) {
        // The format needs exactly one %d. A count of 3 with "CS_CMB%d" reads CS_CMB0 to CS_CMB2;
        // skipped entries leave no gap, so a list position may differ from its key's number.
        const QString value = section.value(QString::asprintf(entryFormat, int(i))).toString();
        if (value.isEmpty() || value == QLatin1String("-1") || value == QLatin1String("0"))
            continue;
        entries.append(value);
    }
    return entries;
}

void setFormattedText(QLabel* label, const char* key)
{
    QString html = text(key);
    // The family name goes into HTML, hence the escaping.
    html.replace(QLatin1String("%@"), QApplication::font().family().toHtmlEscaped());
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setWordWrap(true);
}

void setLinkText(QLabel* label, const QString& value)
{
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:#0000ff\">%1</span>").arg(value.toHtmlEscaped()));
    label->setCursor(Qt::PointingHandCursor);
}

bool selectItemWithTitle(QComboBox* pop, const QString& title)
{
    // By default findText wants the whole title in the same case. Without a match the current
    // selection stays.
    const int index = pop->findText(title);
    if (index < 0)
        return false;
    pop->setCurrentIndex(index);
    return true;
}

} // namespace lumora::orderform
