/*
 * Saves a fixed selection of the orderer's data to a property list and reads it back. Writing goes
 * through storedForm, which drops whatever is not a listed key. The two address helpers convert
 * between three separate lines and the dictionary's keys, and also understand data that has only
 * the joined address.
 */
#include "order/wizard/LOROrderStoredInfo.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/PropertyList.h"

namespace lumora {

namespace {

// The list decides what reaches the disk: a key missing here is silently left out by storedForm.
const QStringList& storedKeys()
{
    static const QStringList keys{
        QStringLiteral("ORDER_NAME1"), QStringLiteral("ORDER_NAME2"),    QStringLiteral("ORDER_NAME_F1"),
        QStringLiteral("ORDER_NAME_F2"), QStringLiteral("ORDER_ZIP1"),   QStringLiteral("ORDER_ZIP2"),
        QStringLiteral("ORDER_ADR"),   QStringLiteral("ORDER_TEL"),      QStringLiteral("ORDER_BIRTHDAY"),
        QStringLiteral("ORDER_SEX"),   QStringLiteral("ORDER_ADR1"),     QStringLiteral("ORDER_ADR2"),
        QStringLiteral("ORDER_ADR3")};
    return keys;
}

} // namespace

QVariantMap LOROrderStoredInfo::read()
{
    const std::optional<QVariant> root = PropertyList::read(KROUtilsPaths::orderInfoPlistPath());
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return {};
    return root->toMap();
}

QVariantMap LOROrderStoredInfo::storedForm(const QVariantMap& ordererData)
{
    QVariantMap stored;
    // Absent keys stay absent instead of becoming empty values, because addressLines picks its
    // source by whether ORDER_ADR1 is there.
    for (const QString& key : storedKeys())
        if (ordererData.contains(key))
            stored.insert(key, ordererData.value(key));
    return stored;
}

bool LOROrderStoredInfo::write(const QVariantMap& ordererData)
{
    return PropertyList::write(KROUtilsPaths::orderInfoPlistPath(), storedForm(ordererData));
}

QStringList LOROrderStoredInfo::addressLines(const QVariantMap& stored)
{
    QStringList lines;
    // The first key alone decides; a missing second or third line comes back as an empty string.
    if (stored.contains(QStringLiteral("ORDER_ADR1"))) {
        for (int i = 1; i <= 3; ++i)
            lines.append(stored.value(QStringLiteral("ORDER_ADR%1").arg(i)).toString());
        return lines;
    }
    // "A B C D" gives A, B, C and D, of which the final cut keeps the first three; "A B" is filled
    // up with one empty line.
    lines = stored.value(QStringLiteral("ORDER_ADR")).toString().split(QLatin1Char(' '));
    if (!stored.contains(QStringLiteral("ORDER_ADR")))
        lines.clear();
    while (lines.size() < 3)
        lines.append(QString());
    return lines.mid(0, 3);
}

void LOROrderStoredInfo::putAddressLines(QVariantMap* data, const QStringList& lines)
{
    // Cutting and padding to three makes the indexing below valid and overwrites all four keys, so
    // no old line survives. Lines A and B alone are joined as "A B " with a closing blank, which
    // splits back into A, B and an empty line.
    QStringList three = lines.mid(0, 3);
    while (three.size() < 3)
        three.append(QString());
    data->insert(QStringLiteral("ORDER_ADR"), three.join(QLatin1Char(' ')));
    for (int i = 0; i < 3; ++i)
        data->insert(QStringLiteral("ORDER_ADR%1").arg(i + 1), three[i]);
}

} // namespace lumora
