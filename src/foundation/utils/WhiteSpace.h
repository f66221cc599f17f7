#pragma once

#include <QString>

namespace lumora {

// Spaces, tabs and the other Unicode space separators; not line ends.
inline bool isWhiteSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

inline QString trimWhiteSpace(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isWhiteSpace(s.at(b)))
        ++b;
    while (e > b && isWhiteSpace(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

} // namespace lumora
