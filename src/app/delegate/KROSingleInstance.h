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
class KROSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,    // this is the running copy
        HandedOver, // the running copy took the files
        NoAnswer,   // a copy holds the lock but did not answer in time
        Failed      // neither: the folder, the lock or the socket could not be made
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

    QString folder_;
    QString socketFolder_;
    std::unique_ptr<QLockFile> lock_;
    int server_ = -1;
    std::unique_ptr<QSocketNotifier> serverNotifier_;
    std::map<int, std::unique_ptr<Client>> clients_;
};

} // namespace lumora
