#include "platform/StandardFolders.h"

#include "platform/BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::StandardFolders {

namespace {

QString xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
    return QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(kMaker) + QLatin1Char('/')
                           + QLatin1String(kProduct));
}

// Every path the program builds starts at one of the user's folders: each is worked out once per
// value of its variable and of HOME (tests move them while running), and made again only when it
// is not there.
struct KnownFolder {
    std::mutex mutex;
    QByteArray variableValue;
    QByteArray home;
    QString path;
};

QString ensured(KnownFolder& known, const char* variable, const char* fallbackBelowHome)
{
    const QByteArray value = qgetenv(variable);
    const QByteArray home = qgetenv("HOME");
    QString path;
    {
        const std::lock_guard lock(known.mutex);
        if (!known.path.isEmpty() && known.variableValue == value && known.home == home)
            path = known.path;
    }
    if (path.isEmpty()) {
        path = xdgFolder(variable, fallbackBelowHome);
        const std::lock_guard lock(known.mutex);
        known.variableValue = value;
        known.home = home;
        known.path = path;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        QDir().mkpath(path);
    return path;
}

} // namespace

QString sharedDataFolder()
{
    const QString fromEnv = qEnvironmentVariable("LUMORA_SHARED_DATA");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                  + QStringLiteral("/../share/lumora-editor"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QDir::cleanPath(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR));
}

// Never destroyed: threads and exit handlers may still ask for the folders.
QString userDataFolder()
{
    static auto* known = new KnownFolder;
    return ensured(*known, "XDG_DATA_HOME", ".local/share");
}

QString preferencesFolder()
{
    static auto* known = new KnownFolder;
    return ensured(*known, "XDG_CONFIG_HOME", ".config");
}

QString cacheFolder()
{
    static auto* known = new KnownFolder;
    return ensured(*known, "XDG_CACHE_HOME", ".cache");
}

QString runTemporaryFolder()
{
    static std::once_flag once;
    static std::unique_ptr<QTemporaryDir> folder;
    std::call_once(once, [] {
        // The process id in the name and the lock held inside for the run's whole life tell a
        // later start whether the run that made it is gone (the lock also across process-id
        // namespaces). The lock's descriptor stays open until the process ends.
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                 + QStringLiteral("/lumora-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
        if (folder->isValid()) {
            const QByteArray lock = QFile::encodeName(folder->path() + QLatin1Char('/') + QLatin1String(kRunFolderLock));
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0)
                ::flock(fd, LOCK_EX | LOCK_NB);
        }
    });
    return folder->isValid() ? folder->path() : QDir::tempPath();
}

} // namespace lumora::StandardFolders
