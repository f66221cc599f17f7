#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace lumora {

// A file written through a temporary beside it, "<name>.lumora-tmp-XXXXXXXX", renamed over the
// target on commit: until then the old file stays whole. A symbolic link at the target is
// written through to the file it names. While the write is under way the temporary holds an
// exclusive flock, so a later write can tell one left by a killed process (no lock) from one still
// being written, and removes only the former.
class AtomicFile {
public:
    explicit AtomicFile(QString path);
    // An uncommitted temporary is removed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary in the target's folder, which must exist; a target already there
    // keeps its permissions.
    bool open();
    // The temporary, open for writing after a successful open().
    QFile& file() { return file_; }
    // Flushes and syncs the temporary, renames it over the target and then removes stale
    // temporaries beside the target. On failure the temporary is removed and the target untouched.
    bool commit();
    // As commit(), without waiting for the disk: for files that can be made again (a picture
    // cache), many of which are written at once. The caller syncs them with syncPath (the files,
    // then their folder) before it relies on them surviving a crash.
    bool commitUnsynced();
    // Waits until the file's or the folder's contents are on the disk; false when that fails.
    static bool syncPath(const QString& path);
    // Syncs `files` and then `folder` on a thread of their own, so the caller goes on at once
    // (the pictures an opened book decoded: nobody waits on their durability but what is
    // written to survive a crash next to them).
    static void syncInBackground(const QStringList& files, const QString& folder);
    // Waits for every batch handed to syncInBackground so far; false when any of them did not
    // reach the disk since the last wait that answered false.
    static bool waitForBackgroundSyncs();
    // Drops the temporary; the target stays as it was.
    void cancel();
    QString errorString() const { return error_; }

    // `bytes` as the file's whole new contents.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Removes temporaries of this naming beside `path` that no write holds any more.
    static void removeStaleTemporaries(const QString& path);

private:
    bool fail(const QString& why);
    bool finishCommit(bool sync);

    QString path_;      // where the contents end up (a link's target resolved)
    QString tempPath_;
    int fd_ = -1;
    QFile file_;
    QString error_;
};

} // namespace lumora
