#pragma once

// For readers that take a path: each input is written to one scratch file of this process.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace lumora::fuzz {

// One path of this process per suffix.
inline QString scratchPath(const char* suffix)
{
    return QDir::tempPath() + QStringLiteral("/lumora-fuzz-%1%2").arg(getpid()).arg(QString::fromLatin1(suffix));
}

inline QString scratchFile(const uint8_t* data, size_t size, const char* suffix)
{
    const QString path = scratchPath(suffix);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

} // namespace lumora::fuzz
