#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QLockFile;
class QSocketNotifier;

namespace lumora {

// One running copy per user data folder, so no two copies share the page cache or the picture
// cache. The first start holds a lock beside the data it protects (next to the user data folder,
// which itself is left for the first run to make) and
// listens on a local socket in its private runtime folder, whose path it leaves beside the lock;
// a later start finds the socket from there, whatever its own runtime folder, hands the files it
// was given to that copy and ends. A copy that holds the lock but does not answer (one on another
// machine sharing the folder, or one that hangs) is reported, never shared with.
//
// The socket's folder is the user's alone: the runtime folder when it is a folder of the user's
// that others cannot write, else one made here with mode 0700 (a fresh mkdtemp folder in the
// temporary folder when the name is taken, by another user, a link or anything else); no folder
// the program did not make is ever changed. When the socket's path would not fit a socket
// address, a short fresh folder in the temporary folder (or /tmp) holds it; the address file
// names it either way. Folders made here, the socket and the address file go at the end.
// A connection that has not sent a whole hand-over within a few seconds is closed, and only so
// many are served at once.
class KROSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,    // this is the running copy
        HandedOver, // the running copy took the files
        NoAnswer,   // a copy holds the lock but did not answer in time
        Failed      // neither: the folder, the lock or the socket could not be made (failure() says which)
    };
    enum class Failure {
        None,
        DataFolder,   // the data folder's folder or the lock
        SocketFolder, // no private folder for the socket could be made
        SocketPath,   // no folder gives the socket a path short enough
        Socket,       // the socket or the address file could not be made
    };

    // `folder` is the data folder the lock protects (empty: the user data folder); the lock and
    // the socket's address lie beside it. `socketFolder` holds the socket (empty: the user's
    // runtime folder).
    explicit KROSingleInstance(QString folder = {}, QString socketFolder = {}, QObject* parent = nullptr);
    ~KROSingleInstance() override;

    // Becomes the running copy, or hands `files` (as absolute paths) to the one running,
    // waiting at most `answerMilliseconds` for its answer.
    Role start(const QStringList& files, int answerMilliseconds = 5000);

    // This copy's socket; named after the lock's folder, so copies for other data folders that
    // share a runtime folder each have their own.
    QString socketPath() const;
    QString lockPath() const { return folder_ + QStringLiteral(".lock"); }
    // The running copy's socket path, written beside the lock.
    QString addressPath() const { return folder_ + QStringLiteral(".address"); }
    QString folder() const { return folder_; }
    static QString defaultFolder();
    static QString defaultSocketFolder();
    // Why start() failed, and the folder it concerns.
    Failure failure() const { return failure_; }
    QString failedFolder() const { return failedFolder_; }
    // The folder the socket is in once started (it may differ from the one asked for).
    QString socketFolder() const { return socketFolder_; }

    // Most connections served at once, and how long one may take to send its hand-over.
    static constexpr int kMaxConnections = 16;
    static constexpr int kDefaultIdleMilliseconds = 3000;
    void setIdleMilliseconds(int milliseconds) { idleMilliseconds_ = milliseconds; }
    int connectionCount() const { return int(clients_.size()); }
    // Whether a socket at `path` can be addressed (its encoded path shorter than sun_path).
    static bool fitsSocketAddress(const QString& path);

Q_SIGNALS:
    // Files another start handed over.
    void filesReceived(const QStringList& files);

private:
    bool listen();
    void accept();
    void read(int fd);
    void drop(int fd);

    struct Client;
    bool writeAddress() const;
    QString runningSocket() const;
    // The address file's line, unchecked.
    QByteArray addressLine() const;
    // Settles socketFolder_ on a private folder of the user's with room for the socket's name.
    bool settleSocketFolder();
    Role fail(Failure failure, const QString& folder);

    QString folder_;
    QString socketFolder_;
    QStringList madeFolders_; // made by this copy, removed at the end (deepest first)
    Failure failure_ = Failure::None;
    QString failedFolder_;
    int idleMilliseconds_ = kDefaultIdleMilliseconds;
    std::unique_ptr<QLockFile> lock_;
    int server_ = -1;
    std::unique_ptr<QSocketNotifier> serverNotifier_;
    std::map<int, std::unique_ptr<Client>> clients_;
};

} // namespace lumora
