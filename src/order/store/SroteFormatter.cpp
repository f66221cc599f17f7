/*
 * Limits text length by cutting instead of refusing, for display and for typing alike.
 */
#include "order/store/SroteFormatter.h"

namespace lumora {

SroteFormatter::SroteFormatter(QObject* parent, int limit) : QValidator(parent), limit_(limit) {}

QString SroteFormatter::stringForObjectValue(const QString& value) const
{
    return value.size() <= limit_ ? value : value.left(limit_);
}

bool SroteFormatter::isPartialStringValid(const QString& text, QString* proposed) const
{
    if (text.size() <= limit_)
        return true;
    if (proposed)
        *proposed = text.left(limit_);
    return false;
}

// Answers Acceptable even after a cut, because `input` is already shortened: 25 characters at
// limit 20 become 20, and a cursor at 25 moves to 20.
QValidator::State SroteFormatter::validate(QString& input, int& pos) const
{
    QString proposed;
    if (!isPartialStringValid(input, &proposed)) {
        input = proposed;
        pos = std::min<int>(pos, int(input.size()));
    }
    return Acceptable;
}

} // namespace lumora
