/*
 * Replaces a project file and its folder by renames between sibling names, with the staged file as
 * the marker that decides which way an interrupted replace goes. A caller runs recover, fills the
 * staged folder with beginFolder and addToFolder, then calls commit, which writes the staged file
 * and hands over to finish. recover enters the same finish when it meets a staged file and
 * otherwise rolls back. Progress is held on disk alone, so a later process can pick it up from the
 * two paths.
 */
#include "project/workers/ProjectPairCommit.h"

#include "platform/AtomicFile.h"
#include "project/workers/ProjectFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include <cstdio>

namespace lumora {

namespace {

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProjectPairCommit::StepHook& stepHook()
{
    static ProjectPairCommit::StepHook hook;
    return hook;
}

bool present(const QString& path)
{
    // exists is false for a link whose target is gone, yet the name is taken, so the link test is
    // needed too.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool renamePath(const QString& from, const QString& to)
{
    // POSIX rename replaces an existing file in one step, which the last move in finish relies on;
    // QFile::rename refuses an existing target.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool isEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Everything written under the folder reaches the disk before the commit depends on it.
void syncTree(const QString& path)
{
    // syncfs flushes the whole filesystem that holds the folder, so one call covers files at any
    // depth.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

void syncParent(const QString& path) { AtomicFile::syncPath(QFileInfo(path).absolutePath()); }

} // namespace

ProjectPairCommit::ProjectPairCommit(QString file, QString folder) : file_(std::move(file)), folder_(std::move(folder)) {}

QString ProjectPairCommit::stagedFolderOf(const QString& folder) { return folder + QStringLiteral(".lumora-new"); }
QString ProjectPairCommit::formerFolderOf(const QString& folder) { return folder + QStringLiteral(".lumora-old"); }
QString ProjectPairCommit::stagedFileOf(const QString& file) { return file + QStringLiteral(".lumora-new"); }

void ProjectPairCommit::setStepHook(StepHook hook)
{
    const std::lock_guard lock(hookMutex());
    stepHook() = std::move(hook);
}

void ProjectPairCommit::step(const char* name)
{
    // The hook runs from a copy with the lock released, so it may call setStepHook itself.
    StepHook hook;
    {
        const std::lock_guard lock(hookMutex());
        hook = stepHook();
    }
    if (hook)
        hook(name);
}

bool ProjectPairCommit::recover() const { return recover(file_, folder_); }

bool ProjectPairCommit::recover(const QString& file, const QString& folder)
{
    const QString stagedFile = stagedFileOf(file);
    const QString staged = stagedFolderOf(folder);
    const QString former = formerFolderOf(folder);
    if (QFileInfo(stagedFile).isFile())
        return finish(file, folder);
    // Must come before the rollback, which would delete the staged folder and bring the former one
    // back under a file that is already new.
    if (ProjectFileCommit::isFolder(staged) && ProjectFileCommit::isFolder(former) && !present(folder)) {
        // An older replace that put its file in place first and stopped between its two renames:
        // the new folder is whole and belongs to the file.
        if (!renamePath(staged, folder))
            return false;
        ProjectFileCommit::removePath(former);
        syncParent(folder);
        return true;
    }
    // Not committed: whatever was staged goes, a folder set aside comes back.
    ProjectFileCommit::removePath(stagedFile);
    bool ok = ProjectFileCommit::removePath(staged);
    if (ProjectFileCommit::isFolder(former)) {
        // A folder under its own name was never moved away or is already back, so the one set
        // aside is a leftover.
        if (present(folder))
            ok = ProjectFileCommit::removePath(former) && ok;
        else
            ok = renamePath(former, folder) && ok;
    }
    syncParent(folder);
    return ok;
}

// Can be entered again after a stop at any step, because each step is skipped once its result is
// on disk. Stopped after "old-set-aside", the next run finds no folder, skips the first rename and
// moves the staged one in. Stopped after "new-in-place", it finds no staged folder and goes on to
// remove the former one.
bool ProjectPairCommit::finish(const QString& file, const QString& folder)
{
    const QString stagedFile = stagedFileOf(file);
    const QString staged = stagedFolderOf(folder);
    const QString former = formerFolderOf(folder);
    if (ProjectFileCommit::isFolder(staged)) {
        if (present(folder)) {
            // A folder cannot be renamed onto one that has contents, so a leftover former folder
            // has to go first.
            if (present(former) && !ProjectFileCommit::removePath(former))
                return false;
            if (!renamePath(folder, former))
                return false;
            syncParent(folder);
            step("old-set-aside");
        }
        // An empty staged folder stands for a project without one.
        if (isEmptyFolder(staged)) {
            if (!ProjectFileCommit::removePath(staged))
                return false;
        } else if (!renamePath(staged, folder)) {
            return false;
        }
        syncParent(folder);
        step("new-in-place");
    }
    if (!ProjectFileCommit::removePath(former))
        return false;
    step("old-removed");
    // Comes last because the staged file is what sends recover back here; renamed earlier, it
    // would leave the remaining folder steps without their marker.
    if (!renamePath(stagedFile, file))
        return false;
    syncParent(file);
    step("file-in-place");
    return true;
}

bool ProjectPairCommit::beginFolder() const
{
    const QString staged = stagedFolder();
    return ProjectFileCommit::removePath(staged) && QDir().mkpath(staged);
}

bool ProjectPairCommit::addToFolder(const QString& source) const
{
    return ProjectFileCommit::copyFolder(source, stagedFolder(), true);
}

bool ProjectPairCommit::commit(const QString& source, QString* error) const
{
    const QString staged = stagedFolder();
    // Without a staged folder an empty one is made, which finish reads as a project that has none,
    // so the old folder still goes.
    if (!ProjectFileCommit::isFolder(staged) && !QDir().mkpath(staged)) {
        if (error)
            *error = QStringLiteral("cannot create ") + staged;
        return false;
    }
    // Flushed before the staged file appears: once that file exists recover trusts the staged
    // folder to be complete.
    syncTree(staged);
    step("folder-staged");
    if (!ProjectFileCommit::commitFile(source, stagedFile(), error)) {
        abandon();
        return false;
    }
    step("file-staged");
    // From here the new project is the one on disk: what does not finish now finishes at the
    // next open or save.
    if (!finish(file_, folder_) && error)
        *error = QStringLiteral("the replace of ") + file_ + QStringLiteral(" finishes at its next open");
    return true;
}

void ProjectPairCommit::abandon() const
{
    // The file goes first. A stop between the two removals then leaves only a staged folder, which
    // recover drops; the other order would leave a staged file that recover takes for a commit.
    ProjectFileCommit::removePath(stagedFile());
    ProjectFileCommit::removePath(stagedFolder());
}

} // namespace lumora
