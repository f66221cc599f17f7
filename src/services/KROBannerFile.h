#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <mutex>

namespace lumora {

// The print service's banner pictures in the banner folder, shared by every window that shows
// one. A banner file is named by the last component of its address alone (one safe name) and is
// used only when its SHA-256 is the listed checksum.
class KROBannerFile {
public:
    KROBannerFile() = delete;

    // The banner's file for {"img", "checksum"}: the cached file when its digest matches, else a
    // download into "temp_<name>" beside it that replaces the cached one only when its digest
    // matches. An older cached file is kept when the download fails. Empty when there is none or
    // the name is no plain file name. Blocks for up to five seconds; `cancel` ends a download.
    static QString fetch(const QVariantMap& info, const std::atomic<bool>* cancel);
    // A banner file is replaced whole under this lock, so a reader holding it never sees half.
    static std::mutex& fileLock();
    // The picture of a banner file, read under the file lock.
    static QImage load(const QString& file);
    // The process-wide lock that serialises the banner loaders' hand-over ("s_stopBannerThreadMutex").
    static std::mutex& stopBannerThreadMutex();
};

} // namespace lumora
