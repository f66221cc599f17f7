/*
 * Runs a project request through one modal controller and copies its outcome into a plain result,
 * while the two page-data functions call the engine wrapper directly, with no controller. The
 * controller lives only for the call, so inputs go in before runModal() and results come out
 * before it returns.
 */
#include "project/workers/ProjectSaveLoadWorkers.h"

#include "model/album/KROAlbumObject.h"
#include "project/workers/KROProjectWrap.h"
#include "project/workers/ProjectSaveLoadPIController.h"

namespace lumora {

KROAlbumFileWorkers::Result ProjectSaveLoadWorkers::runWorker(const Request& request)
{
    ProjectSaveLoadPIController worker;
    // Event 7 is tested first, so it ignores a directory name; for other events a non-empty
    // directory name wins over the file name.
    if (request.eventType == 7)
        worker.setTemplateData(request.album, request.fileName, request.watermarkText, request.isLockObject);
    else if (!request.directoryName.isEmpty())
        worker.setTypeAndAlbumAndPageArrayAndDirectoryName(request.eventType, request.album, request.directoryName,
                                                           request.saveMode);
    else
        worker.setTypeAndAlbumAndPageArrayAndFileName(request.eventType, request.album, request.fileName,
                                                      request.saveMode);
    worker.setSelectPageArray(request.selectPages);
    worker.runModal();
    Result result;
    // Ownership moves out here, and must do so before `ok` is computed: events 0 and 2 succeed
    // only if this pointer is set.
    result.album = worker.takeAlbum();
    result.ok = (request.eventType == 0 || request.eventType == 2) ? result.album != nullptr
                                                                   : worker.getOutput().toBool();
    // Without engine feedback these stay at the controller's initial 1 and 0.
    result.templateSaveMode = worker.templateSaveMode();
    result.saveFormatVersion = worker.saveFormatVersion();
    return result;
}

bool ProjectSaveLoadWorkers::savePageData(KROAlbumObject& album, const QString& path, const QString& rootPath,
                                          qint64 pageIndex, int eventType, qint64 saveMode, QString* errMsg)
{
    KROProjectWrap wrap;
    wrap.setAlbum(&album);
    const bool saved = wrap.savePageData(path, rootPath, pageIndex, nullptr, eventType, saveMode);
    // Written on success too, so callers must judge by the return value.
    if (errMsg)
        *errMsg = wrap.errMsg();
    return saved;
}

bool ProjectSaveLoadWorkers::loadPageData(KROAlbumObject& album, const QString& path, const QVariantList& selectPages,
                                          int eventType, QString* errMsg)
{
    KROProjectWrap wrap;
    wrap.setAlbum(&album);
    const bool loaded = wrap.loadPageData(path, selectPages, nullptr, eventType);
    if (errMsg)
        *errMsg = wrap.errMsg();
    return loaded;
}

} // namespace lumora
