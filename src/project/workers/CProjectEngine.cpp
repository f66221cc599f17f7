#include "project/workers/CProjectEngine.h"

#include "model/KROAlbumObject.h"
#include "platform/Strings.h"
#include "project/workers/ProjectSaveLoadPIController.h"

namespace lumora {

CProjectEngine::CProjectEngine() = default;

CProjectEngine::~CProjectEngine() = default;

void CProjectEngine::setProgressController(ProjectSaveLoadPIController* controller)
{
    _progress.worker = controller;
    _project.m_pProgress = controller ? &_progress : nullptr;
}

bool CProjectEngine::SaveProject(const QString& path, const QString& targetBasePath)
{
    return _project.SaveProject(path, targetBasePath);
}

bool CProjectEngine::SaveTemplateProject(const QString& path, const QString& targetBasePath,
                                         const QString& watermarkText, bool isLockObject)
{
    return _project.SaveTemplateProject(path, targetBasePath, watermarkText, isLockObject);
}

bool CProjectEngine::OpenProject(const QString& path) { return _project.OpenProject(path); }

std::unique_ptr<KROAlbumObject> CProjectEngine::takeCurentAlbum() { return _project.takeAlbum(); }

int CProjectEngine::SavePageData(const QString& path, const QString& targetBasePath, qint64 pageIndex, int eventType)
{
    return _project.SavePageData(path, targetBasePath, qsizetype(pageIndex), eventType);
}

int CProjectEngine::LoadPageData(const QString& path, const std::vector<qint64>& pageIndexes, int eventType)
{
    return _project.LoadPageData(path, std::vector<qsizetype>(pageIndexes.begin(), pageIndexes.end()), eventType);
}

QString CProjectEngine::errorText() const
{
    const QString key = _project.m_strErrorText;
    if (key.isEmpty())
        return key;
    const QString text = localizedString(key);
    return text.isEmpty() ? key : text;
}

int32_t CProjectEngine::WorkerProgress::threadStateFlag() const { return worker ? worker->threadStateFlag() : 0; }

bool CProjectEngine::WorkerProgress::isCancel() const { return worker && worker->isCancel(); }

void CProjectEngine::WorkerProgress::requestSetValuePI(double value)
{
    if (worker)
        worker->requestSetValuePI(value);
}

void CProjectEngine::WorkerProgress::setSaveFormatVersion(int version)
{
    if (worker)
        worker->setSaveFormatVersion(version);
}

void CProjectEngine::WorkerProgress::setTemplateSaveMode(int mode)
{
    if (worker)
        worker->setTemplateSaveMode(mode);
}

} // namespace lumora
