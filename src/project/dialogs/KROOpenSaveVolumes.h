#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumora {

// The volumes the file dialogs show and how they treat them. On this desktop the start-up volume
// is "/", and the volumes a user plugs in or mounts appear below "/media", "/run/media" or "/mnt";
// pseudo file systems (proc, tmpfs, overlays of containers...) are no volumes for the user.
class KROOpenSaveVolumes {
public:
    struct Volume {
        QString rootPath;
        QByteArray device;
        bool isReady = true;
    };

    // The sidebar's devices: the start-up volume and the user's volumes, in the system's order.
    static QStringList mountedLocalVolumePaths();
    // The filter on its own, for any list of mounted volumes.
    static QStringList localVolumePaths(const QList<Volume>& volumes);
    // A volume the user can unmount (one of the user's mount places); the start-up volume and
    // the other fixed ones cannot be.
    static bool isRemovableMountPath(const QString& rootPath);
    // Whether the path lies on a volume that cannot be unmounted.
    static bool isOnFixedVolume(const QString& path);
};

} // namespace lumora
