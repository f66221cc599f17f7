#pragma once

// For readers that take a path: each input is written to one scratch file of this process.
#include <QByteArray>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace lumora::fuzz {

// One path of this process per suffix, in memory where the system has a memory folder: every
// input is written, and the readers' settings are saved and synced, once per run.
inline QString scratchPath(const char* suffix)
{
    static const QString folder =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return folder + QStringLiteral("/lumora-fuzz-%1%2").arg(getpid()).arg(QString::fromLatin1(suffix));
}

// The GUI application text objects need for the font database, made once and deleted when the
// process exits, so the leak check at exit sees no application state left behind.
inline void startGuiApplication(int& argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QGuiApplication(argc, argv);
    std::atexit([] { delete QCoreApplication::instance(); });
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
