#pragma once

#include <QString>

#include <memory>

namespace lumora {

class KROAlbumObject;
class ProjectSaveLoadPIController;

// The open of the book named at start, begun on its worker while the main window is still being
// built, so that the reading of the file and the building of the window run side by side. The
// start-up finishes it when it reaches that book: the wait is the open's modal run as any open
// has (its window shows only if the open still runs half a second into the wait), and its
// results are those of any open. Begun on the main thread, finished or dropped there.
class KROStartupOpen {
public:
    explicit KROStartupOpen(const QString& path);
    ~KROStartupOpen();
    KROStartupOpen(const KROStartupOpen&) = delete;
    KROStartupOpen& operator=(const KROStartupOpen&) = delete;

    const QString& path() const { return path_; }
    // The worker has built the book and the first page's board: finishing takes no time.
    bool bookReady() const;
    // Waits for the worker; the book, or null when the open failed (its alert has been shown).
    std::unique_ptr<KROAlbumObject> finish(qint64* saveMode, qint64* saveFormatVersion);

private:
    QString path_;
    std::unique_ptr<ProjectSaveLoadPIController> worker_;
};

} // namespace lumora
