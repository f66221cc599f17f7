#pragma once

#include "project/workers/ProjectEngine.h"

#include <memory>

namespace lumora {

class CProject;

// The project-file engine behind the save and load worker: each call goes to a CProject set up
// with the album, the save mode and the template flags, reporting to the worker's window.
class CProjectEngine : public ProjectEngine {
public:
    CProjectEngine();
    ~CProjectEngine() override;

    void setAlbum(KROAlbumObject* album) override;
    void setSaveMode(qint64 saveMode) override;
    void setTemplate(bool isTemplate) override;
    void setTemplateSaveMode(qint64 saveMode) override;
    void setProgressController(ProjectSaveLoadPIController* controller) override;

    bool SaveProject(const QString& path, const QString& targetBasePath) override;
    bool SaveTemplateProject(const QString& path, const QString& targetBasePath, const QString& watermarkText,
                             bool isLockObject) override;
    bool OpenProject(const QString& path) override;
    std::unique_ptr<KROAlbumObject> takeCurentAlbum() override;
    int SavePageData(const QString& path, const QString& targetBasePath, qint64 pageIndex, int eventType) override;
    int LoadPageData(const QString& path, const std::vector<qint64>& pageIndexes, int eventType) override;
    QString errorText() const override;

    // Installs this engine as the one the workers create.
    static void install();

private:
    class Progress;
    std::unique_ptr<CProject> project_;
    std::unique_ptr<Progress> progress_;
};

} // namespace lumora
