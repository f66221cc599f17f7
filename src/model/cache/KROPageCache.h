#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace lumora {

class KROPageObject;

// The page cache: one keyed archive per page position ("apc0", "apc1", ...) in the folder
// "KROPageCache" of the user's data, from which a book is rebuilt after a run that did not end
// properly. An archive is taken from the page on the thread that edits it (a consistent state);
// only the file write runs on a detached thread. Each file is replaced as a whole, so a write cut
// short (a crash, a kill) leaves the former file; of two requests for the same file the later
// one's bytes stay, whatever order the writers finish in.
class KROPageCache {
public:
    enum class ReadStatus {
        Read,    // the page came back
        Missing, // no file (or a folder) at that name
        Damaged, // the file is there but is no readable page archive
    };

    // The folder followed by "apc"; a page position's file adds the position in decimal.
    static QString pageCashName();
    static QString pageCashName(qint64 position);
    // The name used while files are renumbered.
    static QString pageCashTmpName();

    // The page's archive as file contents: the page under the root key.
    static QByteArray archivePage(const KROPageObject& page);
    // Starts a detached writer for the bytes; returns at once. A failed write is reported in the
    // log and otherwise ignored: the page itself is unchanged.
    static void writeAsync(const QString& path, QByteArray bytes);
    // The writer's work: the bytes replace the file as a whole. `progress`, when given, hears the
    // byte count after each piece written to the temporary.
    static bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                          const std::function<void(qint64)>& progress = {});
    // Blocks until every writer started so far has finished.
    static void waitForPendingWrites();

    // A page read back from a cache file; null with the status (and a message for a damaged file).
    static std::unique_ptr<KROPageObject> readPageFile(const QString& path, ReadStatus* status,
                                                       QString* message = nullptr);

    // Removes every entry of the folder whose name begins with "apc"; writes still to come for
    // the files removed are dropped. Failures are ignored.
    static void deletePageCash();
    // The product and its book definition are known and the folder holds a cache file.
    static bool existCashData();

    // On for the whole run. Only a fuzzing harness, which opens thousands of books a second and
    // never recovers one, turns it off: books then take no page archives and write no files.
    static void setEnabled(bool enabled);
    static bool isEnabled();
};

} // namespace lumora
