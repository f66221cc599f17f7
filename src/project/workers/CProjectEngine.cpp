#include "project/workers/CProjectEngine.h"

#include "model/KROAlbumObject.h"
<<<<<<< HEAD
#include "platform/Strings.h"
=======
#include "project/engine/CProject.h"
#include "project/engine/CProjectProgress.h"
>>>>>>> doccontrol
#include "project/workers/ProjectSaveLoadPIController.h"

namespace lumora {

<<<<<<< HEAD
CProjectEngine::CProjectEngine() = default;

CProjectEngine::~CProjectEngine() = default;

void CProjectEngine::setProgressController(ProjectSaveLoadPIController* controller)
{
    _progress.worker = controller;
    _project.m_pProgress = controller ? &_progress : nullptr;
=======
// The worker's window as the engine sees it: pause and stop, cancel, progress, and what an open
// learns about the file.
class CProjectEngine::Progress : public CProjectProgress {
public:
    explicit Progress(ProjectSaveLoadPIController* controller) : controller_(controller) {}
    int32_t threadStateFlag() const override { return controller_->threadStateFlag(); }
    bool isCancel() const override { return controller_->isCancel(); }
    void requestSetValuePI(double value) override { controller_->requestSetValuePI(value); }
    void setSaveFormatVersion(int version) override { controller_->setSaveFormatVersion(version); }
    void setTemplateSaveMode(int mode) override { controller_->setTemplateSaveMode(mode); }

private:
    ProjectSaveLoadPIController* controller_;
};

CProjectEngine::CProjectEngine() : project_(std::make_unique<CProject>()) {}
CProjectEngine::~CProjectEngine() = default;

void CProjectEngine::setAlbum(KROAlbumObject* album) { project_->m_pAlbum = album; }
void CProjectEngine::setSaveMode(qint64 saveMode) { project_->m_nSaveMode = int32_t(saveMode); }
void CProjectEngine::setTemplate(bool isTemplate) { project_->m_bTemplate = isTemplate; }
void CProjectEngine::setTemplateSaveMode(qint64 saveMode) { project_->m_nTemplateSaveMode = int32_t(saveMode); }

void CProjectEngine::setProgressController(ProjectSaveLoadPIController* controller)
{
    progress_ = controller ? std::make_unique<Progress>(controller) : nullptr;
    project_->m_pProgress = progress_.get();
>>>>>>> doccontrol
}

bool CProjectEngine::SaveProject(const QString& path, const QString& targetBasePath)
{
<<<<<<< HEAD
    return _project.SaveProject(path, targetBasePath);
=======
    return project_->SaveProject(path, targetBasePath);
>>>>>>> doccontrol
}

bool CProjectEngine::SaveTemplateProject(const QString& path, const QString& targetBasePath,
                                         const QString& watermarkText, bool isLockObject)
{
<<<<<<< HEAD
    return _project.SaveTemplateProject(path, targetBasePath, watermarkText, isLockObject);
}

bool CProjectEngine::OpenProject(const QString& path) { return _project.OpenProject(path); }

std::unique_ptr<KROAlbumObject> CProjectEngine::takeCurentAlbum() { return _project.takeAlbum(); }

int CProjectEngine::SavePageData(const QString& path, const QString& targetBasePath, qint64 pageIndex, int eventType)
{
    return _project.SavePageData(path, targetBasePath, qsizetype(pageIndex), eventType);
=======
    return project_->SaveTemplateProject(path, targetBasePath, watermarkText, isLockObject);
}

bool CProjectEngine::OpenProject(const QString& path) { return project_->OpenProject(path); }

std::unique_ptr<KROAlbumObject> CProjectEngine::takeCurentAlbum() { return project_->takeAlbum(); }

int CProjectEngine::SavePageData(const QString& path, const QString& targetBasePath, qint64 pageIndex, int eventType)
{
    return project_->SavePageData(path, targetBasePath, qsizetype(pageIndex), eventType);
>>>>>>> doccontrol
}

int CProjectEngine::LoadPageData(const QString& path, const std::vector<qint64>& pageIndexes, int eventType)
{
<<<<<<< HEAD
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
=======
    std::vector<qsizetype> indexes(pageIndexes.begin(), pageIndexes.end());
    return project_->LoadPageData(path, indexes, eventType);
}

QString CProjectEngine::errorText() const { return project_->m_strErrorText; }

void CProjectEngine::install()
{
    ProjectEngine::setFactory([] { return std::make_unique<CProjectEngine>(); });
>>>>>>> doccontrol
}

} // namespace lumora
