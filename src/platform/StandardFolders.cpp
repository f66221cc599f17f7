#include "platform/StandardFolders.h"

#include "platform/BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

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

QString ensured(const QString& path)
{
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

QString userDataFolder() { return ensured(xdgFolder("XDG_DATA_HOME", ".local/share")); }
QString preferencesFolder() { return ensured(xdgFolder("XDG_CONFIG_HOME", ".config")); }
QString cacheFolder() { return ensured(xdgFolder("XDG_CACHE_HOME", ".cache")); }

QString runTemporaryFolder()
{
    static std::once_flag once;
    static std::unique_ptr<QTemporaryDir> folder;
    std::call_once(once, [] {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumora-XXXXXX"));
    });
    return folder->isValid() ? folder->path() : QDir::tempPath();
}

} // namespace lumora::StandardFolders
