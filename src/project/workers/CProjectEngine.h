#pragma once

#include "project/engine/CProject.h"
#include "project/engine/CProjectProgress.h"
#include "project/workers/ProjectEngine.h"

namespace lumora {

// The project-file engine behind the workers: one CProject for one operation, its progress,
// pause and stop reaching the worker that runs it.
class CProjectEngine : public ProjectEngine {
public:
    CProjectEngine();
    ~CProjectEngine() override;

    void setAlbum(KROAlbumObject* album) override { _project.m_pAlbum = album; }
    void setSaveMode(qint64 saveMode) override { _project.m_nSaveMode = int32_t(saveMode); }
    void setTemplate(bool isTemplate) override { _project.m_bTemplate = isTemplate; }
    void setTemplateSaveMode(qint64 saveMode) override { _project.m_nTemplateSaveMode = int32_t(saveMode); }
    void setProgressController(ProjectSaveLoadPIController* controller) override;

    bool SaveProject(const QString& path, const QString& targetBasePath) override;
    bool SaveTemplateProject(const QString& path, const QString& targetBasePath, const QString& watermarkText,
                             bool isLockObject) override;
    bool OpenProject(const QString& path) override;
    std::unique_ptr<KROAlbumObject> takeCurentAlbum() override;
    int SavePageData(const QString& path, const QString& targetBasePath, qint64 pageIndex, int eventType) override;
    int LoadPageData(const QString& path, const std::vector<qint64>& pageIndexes, int eventType) override;
    // The engine keeps the key of its last error; this is its text.
    QString errorText() const override;

private:
    // The worker as the engine asks it.
    class WorkerProgress : public CProjectProgress {
    public:
        ProjectSaveLoadPIController* worker = nullptr;
        int32_t threadStateFlag() const override;
        bool isCancel() const override;
        void requestSetValuePI(double value) override;
        void setSaveFormatVersion(int version) override;
        void setTemplateSaveMode(int mode) override;
    };

    CProject _project;
    WorkerProgress _progress;
};

} // namespace lumora
