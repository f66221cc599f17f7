#pragma once

// For readers that take a path: each input is written to one scratch file of this process.
#include <QByteArray>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace lumora::fuzz {

inline QString scratchFolder()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

inline QString scratchPrefix() { return QStringLiteral("lumora-fuzz-%1").arg(getpid()); }

// Removes every scratch file and folder of this process. Names are the prefix and a suffix that
// starts with '.' or '-', so another process whose id starts with ours keeps its own.
inline void removeScratch()
{
    const QString prefix = scratchPrefix();
    QDir folder(scratchFolder());
    for (const QFileInfo& entry : folder.entryInfoList({prefix + QLatin1Char('*')},
                                                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString rest = entry.fileName().mid(prefix.size());
        if (!rest.startsWith(QLatin1Char('.')) && !rest.startsWith(QLatin1Char('-')))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

// One path of this process per suffix, in memory where the system has a memory folder: every
// input is written, and the readers' settings are saved and synced, once per run. What the run
// left there is removed when the process exits normally; a crash or a killed run leaves it.
inline QString scratchPath(const char* suffix)
{
    static const QString folder = scratchFolder();
    // After `folder`, so that it runs before its destructor; the handler needs nothing static.
    static const bool cleaned = [] { return std::atexit(removeScratch) == 0; }();
    (void)cleaned;
    return folder + QLatin1Char('/') + scratchPrefix() + QString::fromLatin1(suffix);
}

// The GUI application text objects need for the font database, made once and deleted when the
// process exits, so the leak check at exit sees no application state left behind.
inline void startGuiApplication(int& argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QGuiApplication(argc, argv);
    std::atexit([] { delete QCoreApplication::instance(); });
}

// Written through plain system calls to a path made once: Qt's file machinery cost more per input
// than the writing.
inline QString scratchFile(const uint8_t* data, size_t size, const char* suffix)
{
    static QString path;
    static QByteArray encoded;
    static std::string pathSuffix;
    if (path.isEmpty() || pathSuffix != suffix) {
        path = scratchPath(suffix);
        encoded = QFile::encodeName(path);
        pathSuffix = suffix;
    }
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return path;
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

} // namespace lumora::fuzz
