#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

namespace lumora {

class KROAlbumObject;

// The project-file side of the album's commands: the save and load worker run modally and the
// page-data calls of the file engine. The project library provides it (ProjectSaveLoadWorkers)
// and the application installs it at start-up; without one every operation fails.
class KROAlbumFileWorkers {
public:
    // One modal run of the save and load worker. Event types: 0 create, 1 project save, 2 open,
    // 3 page save, 4 page load, 5 page paste, 7 template save.
    struct Request {
        int eventType = -1;
        KROAlbumObject* album = nullptr;
        QString fileName;
        // The target folder of a page save of several pages (then `fileName` is empty).
        QString directoryName;
        qint64 saveMode = -1;
        QVariantList selectPages;
        QString watermarkText;
        bool isLockObject = false;
    };
    struct Result {
        bool ok = false;
        // The album built by a creation or an open.
        std::unique_ptr<KROAlbumObject> album;
        qint64 templateSaveMode = 1;
        qint64 saveFormatVersion = 0;
    };

    virtual ~KROAlbumFileWorkers() = default;

    virtual Result runWorker(const Request& request) = 0;
    // The page-data calls without a window (the page copy, the ready-made page content).
    virtual bool savePageData(KROAlbumObject& album, const QString& path, const QString& rootPath, qint64 pageIndex,
                              int eventType, qint64 saveMode, QString* errMsg) = 0;
    virtual bool loadPageData(KROAlbumObject& album, const QString& path, const QVariantList& selectPages,
                              int eventType, QString* errMsg) = 0;

    static KROAlbumFileWorkers* instance();
    static void setInstance(KROAlbumFileWorkers* workers);
};

} // namespace lumora
