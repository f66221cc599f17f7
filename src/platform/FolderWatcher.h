#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumora {

// Watches folders for changes of their entries (added, removed, renamed, replaced) on a thread of
// its own. Events arrive on that thread through the handler; callers hop to the main thread
// themselves when they need to.
class FolderWatcher {
public:
    using Handler = std::function<void(const QString& folder)>;

    explicit FolderWatcher(Handler handler);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False when the folder does not exist or cannot be watched.
    bool addFolder(const QString& folder);
    void removeFolder(const QString& folder);
    void removeAll();
    bool isWatching(const QString& folder) const;
    QStringList folders() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lumora
