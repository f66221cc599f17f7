#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace lumora::testing {

// Repeatable pseudo-random bytes for codec and digest tests.
inline QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(gen.bounded(256));
    return bytes;
}

} // namespace lumora::testing
