#pragma once

#include <QString>
#include <QVariantList>

namespace lumora {

class KROAlbumObject;
class ProjectSaveLoadPIController;

// Runs one page-data operation of the file engine for the album: the worker's page save and
// load, and the album's page copy and ready-made page content.
class KROProjectWrap {
public:
    void setAlbum(KROAlbumObject* album) { _album = album; }
    // Worker event 3 writes with the engine's event 4 (export), anything else with 6 (the page copy).
    bool savePageData(const QString& path, const QString& rootPath, qint64 pageIndex,
                      ProjectSaveLoadPIController* progressCon, int eventType, qint64 saveMode);
    // Worker event 4 reads with the engine's event 5 (replacement), anything else with 6 (a paste).
    // Indexes that are no whole numbers are refused before the engine runs.
    bool loadPageData(const QString& path, const QVariantList& selectPageArray, ProjectSaveLoadPIController* progressCon,
                      int eventType);
    QString errMsg() const { return _errMsg; }

private:
    KROAlbumObject* _album = nullptr;
    QString _errMsg;
};

} // namespace lumora
