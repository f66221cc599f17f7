/*
 * Adapts the worker's engine interface to a CProject, which does the actual saving and loading.
 * The setters write straight into the project's fields, so they belong before the save or load
 * call that is to use them. Progress runs the other way: the project asks and reports through a
 * small forwarding object, which passes each call to the worker's window controller. Failure
 * details stay in the project until errorText() reads them.
 */
#include "project/workers/CProjectEngine.h"

#include "model/album/KROAlbumObject.h"
#include "project/engine/CProject.h"
#include "project/engine/CProjectProgress.h"
#include "project/workers/ProjectSaveLoadPIController.h"

namespace lumora {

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
    // Not owned: the controller must outlive the use of this object, as each call goes straight to
    // it.
    ProjectSaveLoadPIController* controller_;
};

CProjectEngine::CProjectEngine() : project_(std::make_unique<CProject>()) {}
// Defined here because destroying the two unique_ptr members needs the complete CProject and
// Progress types, which the header only declares.
CProjectEngine::~CProjectEngine() = default;

void CProjectEngine::setAlbum(KROAlbumObject* album) { project_->m_pAlbum = album; }
void CProjectEngine::setSaveMode(qint64 saveMode) { project_->m_nSaveMode = int32_t(saveMode); }
void CProjectEngine::setTemplate(bool isTemplate) { project_->m_bTemplate = isTemplate; }
void CProjectEngine::setTemplateSaveMode(qint64 saveMode) { project_->m_nTemplateSaveMode = int32_t(saveMode); }

void CProjectEngine::setProgressController(ProjectSaveLoadPIController* controller)
{
    // The assignment destroys the former Progress while the project still points to it, and the
    // next line replaces that pointer; so the controller must not be changed while a save or load
    // is running. A null controller leaves the project with a null progress pointer.
    progress_ = controller ? std::make_unique<Progress>(controller) : nullptr;
    project_->m_pProgress = progress_.get();
}

bool CProjectEngine::SaveProject(const QString& path, const QString& targetBasePath)
{
    return project_->SaveProject(path, targetBasePath);
}

bool CProjectEngine::SaveTemplateProject(const QString& path, const QString& targetBasePath,
                                         const QString& watermarkText, bool isLockObject)
{
    return project_->SaveTemplateProject(path, targetBasePath, watermarkText, isLockObject);
}

bool CProjectEngine::OpenProject(const QString& path) { return project_->OpenProject(path); }

std::unique_ptr<KROAlbumObject> CProjectEngine::takeCurentAlbum() { return project_->takeAlbum(); }

int CProjectEngine::SavePageData(const QString& path, const QString& targetBasePath, qint64 pageIndex, int eventType)
{
    return project_->SavePageData(path, targetBasePath, qsizetype(pageIndex), eventType);
}

int CProjectEngine::LoadPageData(const QString& path, const std::vector<qint64>& pageIndexes, int eventType)
{
    std::vector<qsizetype> indexes(pageIndexes.begin(), pageIndexes.end());
    return project_->LoadPageData(path, indexes, eventType);
}

QString CProjectEngine::errorText() const { return project_->m_strErrorText; }

void CProjectEngine::install()
{
    // The factory builds a new engine, with its own CProject, on each call, so album and mode
    // settings do not carry over from one engine to the next.
    ProjectEngine::setFactory([] { return std::make_unique<CProjectEngine>(); });
}

} // namespace lumora
