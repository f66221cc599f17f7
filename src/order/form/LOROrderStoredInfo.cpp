/*
 * Loads and saves one property-list dictionary and converts its address between a list of lines
 * and a single joined text. Reading and writing share the path given by KROUtilsPaths. The address
 * helpers touch only the map they are handed, so a change made with setAddressLines reaches the
 * disk only once that map is passed to write.
 */
#include "order/form/LOROrderStoredInfo.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

namespace {
constexpr const char* kLinesKey = "ORDER_ADR_LINES";
}

QVariantMap LOROrderStoredInfo::read()
{
    const QString path = KROUtilsPaths::orderInfoPlistPath();
    if (!QFileInfo(path).isFile())
        return {};
    const std::optional<QVariant> value = PropertyList::read(path);
    // A property list whose root is not a dictionary also ends up as an empty map.
    return value ? value->toMap() : QVariantMap();
}

bool LOROrderStoredInfo::write(const QVariantMap& info)
{
    const QString path = KROUtilsPaths::orderInfoPlistPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return PropertyList::write(path, info);
}

QStringList LOROrderStoredInfo::addressLines(const QVariantMap& info)
{
    QStringList lines;
    if (info.value(QLatin1String(kLinesKey)).metaType().id() == QMetaType::QVariantList
        || info.value(QLatin1String(kLinesKey)).metaType().id() == QMetaType::QStringList) {
        for (const QVariant& line : info.value(QLatin1String(kLinesKey)).toList())
            lines.append(line.toString());
    } else if (info.contains(QStringLiteral("ORDER_ADR"))) {
        // Four parts such as "A B C D" are cut to A, B and C at the end.
        lines = info.value(QStringLiteral("ORDER_ADR")).toString().split(QLatin1Char(' '));
    }
    while (lines.size() < 3)
        lines.append(QString());
    return lines.mid(0, 3);
}

void LOROrderStoredInfo::setAddressLines(QVariantMap* info, const QStringList& lines)
{
    QVariantList stored;
    // Three entries are stored whatever comes in, so one given line is followed by two empty ones.
    for (qsizetype i = 0; i < 3; ++i)
        stored.append(i < lines.size() ? lines[i] : QString());
    info->insert(QLatin1String(kLinesKey), stored);
    info->insert(QStringLiteral("ORDER_ADR"), joinedAddress(lines));
}

QString LOROrderStoredInfo::joinedAddress(const QStringList& lines)
{
    QStringList three = lines.mid(0, 3);
    while (three.size() < 3)
        three.append(QString());
    // Empty lines keep their separators: A, empty, C becomes A and C with two blanks between,
    // which splits back into the same three lines.
    return three.join(QLatin1Char(' '));
}

} // namespace lumora
