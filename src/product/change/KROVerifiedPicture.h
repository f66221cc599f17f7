#pragma once

#include <QString>

#include <atomic>
#include <mutex>

namespace lumora {

// A picture of the print service kept as a local copy in one folder: fetched into a temporary
// file, compared with the service's SHA-256, and only then moved over the copy (under `lock`, the
// lock its readers take too). The copy's and the temporary file's names must each be one plain
// component of that folder; anything else is refused without touching a file.
struct KROVerifiedPicture {
    enum class Outcome { Current, Replaced, Mismatch, Failed, Refused };

    // "temp_" followed by the name.
    static QString temporaryName(const QString& name);
    // The copy's path in the folder, or empty when the name is not one plain component.
    static QString localPath(const QString& folder, const QString& name);

    // The download goes to `temporaryName` in the folder, then replaces `localName`.
    // Current: the copy already has the checksum and nothing was fetched. Refused also for an
    // address the program may not fetch (not https, nor http to this machine).
    static Outcome fetch(const QString& url, const QString& checksum, const QString& folder, const QString& localName,
                         const QString& temporaryName, std::mutex* lock, const std::atomic<bool>* cancel);
};

} // namespace lumora
