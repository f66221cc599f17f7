#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QLockFile;
class QSocketNotifier;

namespace lumora {

// One running copy per user, so no two copies share the page cache or the picture cache. The
// first start holds a lock and listens on a local socket, both in the user's private runtime
// folder; a later start hands the files it was given to that copy and ends. A copy that holds
// the lock but does not answer is reported, never shared with.
class KROSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,    // this is the running copy
        HandedOver, // the running copy took the files
        NoAnswer,   // a copy holds the lock but did not answer in time
        Failed      // neither: the folder, the lock or the socket could not be made
    };

    // `folder` holds the lock and the socket; empty: the user's runtime folder.
    explicit KROSingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~KROSingleInstance() override;

    // Becomes the running copy, or hands `files` (as absolute paths) to the one running,
    // waiting at most `answerMilliseconds` for its answer.
    Role start(const QStringList& files, int answerMilliseconds = 5000);

    QString socketPath() const { return folder_ + QStringLiteral("/lumora-editor.socket"); }
    QString lockPath() const { return folder_ + QStringLiteral("/lumora-editor.lock"); }
    static QString defaultFolder();

Q_SIGNALS:
    // Files another start handed over.
    void filesReceived(const QStringList& files);

private:
    bool listen();
    void accept();
    void read(int fd);
    void drop(int fd);

    struct Client;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    int server_ = -1;
    std::unique_ptr<QSocketNotifier> serverNotifier_;
    std::map<int, std::unique_ptr<Client>> clients_;
};

} // namespace lumora
