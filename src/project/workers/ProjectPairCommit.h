#pragma once

#include <QString>

#include <functional>

namespace lumora {

// A project file and the folder of materials beside it, replaced as one step that a crash cannot
// split. The new folder is built whole as "<folder>.lumora-new" (empty when the new project has
// no folder) and the new file written whole as "<file>.lumora-new"; that file's arrival is the
// commit. Then the old folder is set aside as "<folder>.lumora-old", the new one takes its place,
// the old one goes, and the new file is renamed over the old. `recover`, run before every open
// and save of the file, finishes a replace that was committed and rolls back one that was not,
// so the pair on disk is always the old project with its folder or the new one with its folder.
class ProjectPairCommit {
public:
    ProjectPairCommit(QString file, QString folder);

    QString stagedFolder() const { return stagedFolderOf(folder_); }
    QString stagedFile() const { return stagedFileOf(file_); }

    // Removes what an earlier replace left unfinished or finishes it; false when something could
    // not be moved (the pair is then left as found).
    bool recover() const;
    static bool recover(const QString& file, const QString& folder);

    // Starts the staged folder empty (a stale one is removed first).
    bool beginFolder() const;
    // Adds a copy of the tree to the staged folder, files already there replaced.
    bool addToFolder(const QString& source) const;
    // Makes `source` the new file and the staged folder the new folder. Before the staged file
    // is whole a failure rolls everything back; once it is, the replace is finished (now or by
    // the next recover) and the result is true.
    bool commit(const QString& source, QString* error = nullptr) const;
    // Drops the staged folder and file of a replace that is not going ahead.
    void abandon() const;

    static QString stagedFolderOf(const QString& folder);
    static QString formerFolderOf(const QString& folder);
    static QString stagedFileOf(const QString& file);

    // Called with the name of each step of a replace as it is reached ("folder-staged",
    // "file-staged", "old-set-aside", "new-in-place", "old-removed", "file-in-place"), so a test
    // can stop the process at a chosen moment.
    using StepHook = std::function<void(const char* step)>;
    static void setStepHook(StepHook hook);
    static void step(const char* name);

private:
    static bool finish(const QString& file, const QString& folder);

    QString file_;
    QString folder_;
};

} // namespace lumora
