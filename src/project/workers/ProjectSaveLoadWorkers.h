#pragma once

#include "model/album/KROAlbumFileWorkers.h"

namespace lumora {

// The album's project-file operations as the project library runs them: each request under its
// own ProjectSaveLoadPIController made, set up, run modally and read; the page-data calls through
// KROProjectWrap. The application installs one at start-up (KROAlbumFileWorkers::setInstance).
class ProjectSaveLoadWorkers : public KROAlbumFileWorkers {
public:
    Result runWorker(const Request& request) override;
    bool savePageData(KROAlbumObject& album, const QString& path, const QString& rootPath, qint64 pageIndex,
                      int eventType, qint64 saveMode, QString* errMsg) override;
    bool loadPageData(KROAlbumObject& album, const QString& path, const QVariantList& selectPages, int eventType,
                      QString* errMsg) override;
};

} // namespace lumora
