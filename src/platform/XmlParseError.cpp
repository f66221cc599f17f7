/*
 * Formats a parse error, leaving out the line number when none is known.
 */
#include "platform/XmlParseError.h"

namespace lumora {

QString XmlParseError::description() const
{
    if (line > 0)
        return QStringLiteral("line %1: %2").arg(line).arg(message);
    return message;
}

} // namespace lumora
