#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace lumora {

class KROAlbumObject;
class ProjectSaveLoadPIController;

// The file engine as the workers drive it: one engine per operation, given the album, the save
// mode and the worker (or no window) before the call, destroyed after it. The project-file
// engine (CProjectEngine over CProject) stands behind it; tests put a recording engine in its
// place, so that what lies around the file (temporary files, picture folders, backups, the
// commit) is tried apart from the file's format.
class ProjectEngine {
public:
    using Factory = std::function<std::unique_ptr<ProjectEngine>()>;

    virtual ~ProjectEngine() = default;

    virtual void setAlbum(KROAlbumObject* album) = 0;
    virtual void setSaveMode(qint64 saveMode) = 0;
    virtual void setTemplate(bool isTemplate) = 0;
    virtual void setTemplateSaveMode(qint64 saveMode) = 0;
    // The worker that hears progress and answers pause, stop and cancel; null without a window.
    virtual void setProgressController(ProjectSaveLoadPIController* controller) = 0;

    // True on success and when a stop ended the save early.
    virtual bool SaveProject(const QString& path, const QString& targetBasePath) = 0;
    virtual bool SaveTemplateProject(const QString& path, const QString& targetBasePath,
                                     const QString& watermarkText, bool isLockObject) = 0;
    // True once an album was built.
    virtual bool OpenProject(const QString& path) = 0;
    // The album an open built; it then belongs to the caller.
    virtual std::unique_ptr<KROAlbumObject> takeCurentAlbum() = 0;
    // 1 written (or stopped), 0 failed.
    virtual int SavePageData(const QString& path, const QString& targetBasePath, qint64 pageIndex, int eventType) = 0;
    // 1 when a chosen page took the content (or stopped), 0 failed.
    virtual int LoadPageData(const QString& path, const std::vector<qint64>& pageIndexes, int eventType) = 0;
    // The text of the last failure; empty when there was none.
    virtual QString errorText() const = 0;

    // A new engine: the project-file engine unless a factory was set (null from a factory makes
    // every operation fail).
    static std::unique_ptr<ProjectEngine> create();
    static void setFactory(Factory factory);
};

} // namespace lumora
