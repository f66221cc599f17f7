#include "project/dialogs/KROOpenSaveVolumes.h"

#include <QStorageInfo>

namespace lumora {

namespace {

bool isUnder(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool KROOpenSaveVolumes::isRemovableMountPath(const QString& rootPath)
{
    return isUnder(rootPath, QStringLiteral("/media")) || isUnder(rootPath, QStringLiteral("/run/media")) ||
           isUnder(rootPath, QStringLiteral("/mnt"));
}

QStringList KROOpenSaveVolumes::localVolumePaths(const QList<Volume>& volumes)
{
    QStringList paths;
    for (const Volume& volume : volumes) {
        if (!volume.isReady || paths.contains(volume.rootPath))
            continue;
        // The start-up volume whatever backs it; others only on real storage (a device node, not
        // a kernel or memory file system) at one of the user's mount places.
        if (volume.rootPath == QLatin1String("/") ||
            (volume.device.startsWith("/dev/") && isRemovableMountPath(volume.rootPath)))
            paths.append(volume.rootPath);
    }
    return paths;
}

QStringList KROOpenSaveVolumes::mountedLocalVolumePaths()
{
    QList<Volume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes())
        volumes.append(Volume{info.rootPath(), info.device(), info.isValid() && info.isReady()});
    return localVolumePaths(volumes);
}

bool KROOpenSaveVolumes::isOnFixedVolume(const QString& path)
{
    const QStorageInfo info(path);
    return info.isValid() && !isRemovableMountPath(info.rootPath());
}

} // namespace lumora
