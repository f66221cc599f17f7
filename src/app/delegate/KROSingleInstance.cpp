#include "app/delegate/KROSingleInstance.h"

#include "platform/StandardFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumora {

namespace {

// A hand-over: this line, one absolute path per line, then an empty line. The answer: "OK".
constexpr const char* kGreeting = "LUMORA-OPEN 1\n";
constexpr const char* kAnswer = "OK\n";
constexpr qsizetype kMaxMessage = 1 << 20;

bool fillAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= qsizetype(sizeof(address->sun_path)))
        return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Waits for the socket to be ready for `events`; false after `milliseconds`.
bool waitFor(int fd, short events, int milliseconds)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, milliseconds);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & events);
    }
}

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A folder that only the user can change: a real folder (no link), the user's, that neither the
// group nor others may write.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A fresh folder of mode 0700 in `base`; empty when none can be made.
QString freshFolder(const QString& base)
{
    QByteArray pattern = QFile::encodeName(QDir::cleanPath(base) + QStringLiteral("/lumora-editor-XXXXXX"));
    if (!::mkdtemp(pattern.data()) || !isPrivateFolder(pattern))
        return {};
    return QFile::decodeName(pattern);
}

QString socketName(const QString& folder)
{
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("lumora-editor-") + QString::fromLatin1(key) + QStringLiteral(".socket");
}

} // namespace

struct KROSingleInstance::Client {
    QByteArray received;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> idle;
};

KROSingleInstance::KROSingleInstance(QString folder, QString socketFolder, QObject* parent)
    : QObject(parent), folder_(QDir::cleanPath(QFileInfo(folder.isEmpty() ? defaultFolder() : folder).absoluteFilePath())),
      socketFolder_(socketFolder.isEmpty() ? defaultSocketFolder() : std::move(socketFolder))
{
}

QString KROSingleInstance::socketPath() const { return socketFolder_ + QLatin1Char('/') + socketName(folder_); }

bool KROSingleInstance::fitsSocketAddress(const QString& path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

KROSingleInstance::~KROSingleInstance()
{
    for (auto& [fd, client] : clients_) {
        client->notifier.reset();
        ::close(fd);
    }
    serverNotifier_.reset();
    if (server_ >= 0) {
        // Only while it still names this copy: a later copy may have written its own.
        if (addressLine() == QFile::encodeName(socketPath()))
            QFile::remove(addressPath());
        ::close(server_);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    // Folders made here go when empty; nothing else of theirs is touched.
    for (const QString& made : std::as_const(madeFolders_))
        ::rmdir(QFile::encodeName(made).constData());
}

KROSingleInstance::Role KROSingleInstance::fail(Failure failure, const QString& folder)
{
    failure_ = failure;
    failedFolder_ = folder;
    return Role::Failed;
}

bool KROSingleInstance::settleSocketFolder()
{
    const QString preferred = QDir::cleanPath(socketFolder_);
    QString chosen;
    const QByteArray encoded = QFile::encodeName(preferred);
    if (isPrivateFolder(encoded)) {
        chosen = preferred;
    } else {
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0 && errno == ENOENT && QDir().mkpath(QFileInfo(preferred).path())
            && ::mkdir(encoded.constData(), 0700) == 0 && isPrivateFolder(encoded)) {
            chosen = preferred;
            madeFolders_.append(preferred);
        }
    }
    // Taken (by another user, a link, a file, a folder others may write) or not made: a fresh one.
    if (chosen.isEmpty()) {
        chosen = freshFolder(QDir::tempPath());
        if (chosen.isEmpty()) {
            failure_ = Failure::SocketFolder;
            failedFolder_ = preferred;
            return false;
        }
        madeFolders_.append(chosen);
    }
    // The socket's path must fit its address: a short fresh folder holds it when it does not.
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        if (fitsSocketAddress(chosen + QLatin1Char('/') + socketName(folder_)))
            break;
        const QString shorter = freshFolder(base);
        if (!shorter.isEmpty())
            madeFolders_.append(shorter);
        if (!shorter.isEmpty() && fitsSocketAddress(shorter + QLatin1Char('/') + socketName(folder_)))
            chosen = shorter;
    }
    if (!fitsSocketAddress(chosen + QLatin1Char('/') + socketName(folder_))) {
        failure_ = Failure::SocketPath;
        failedFolder_ = preferred;
        return false;
    }
    socketFolder_ = chosen;
    return true;
}

QString KROSingleInstance::defaultFolder() { return StandardFolders::userDataFolder(); }

QString KROSingleInstance::defaultSocketFolder()
{
    // The session's runtime folder as the system gives it; Qt's own fallback is not asked for, as
    // it makes and changes folders in the shared temporary folder itself.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime);
    return QDir::tempPath() + QStringLiteral("/lumora-editor-%1").arg(::getuid());
}

bool KROSingleInstance::writeAddress() const
{
    // Made 0600 from the start (mkstemp), then renamed over the old one in one step.
    QByteArray temporary = QFile::encodeName(addressPath()) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const QByteArray line = QFile::encodeName(socketPath()) + '\n';
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), QFile::encodeName(addressPath()).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

QByteArray KROSingleInstance::addressLine() const
{
    QFile file(addressPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

// The socket the running copy left beside the lock; empty when there is none that is a socket
// of this user's (a path planted there is never connected to).
QString KROSingleInstance::runningSocket() const
{
    const QByteArray line = addressLine();
    if (line.isEmpty() || !line.startsWith('/') || line.contains('\0') || line.contains('\n'))
        return {};
    struct stat st {};
    if (::lstat(line.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return {};
    return QFile::decodeName(line);
}

KROSingleInstance::Role KROSingleInstance::start(const QStringList& files, int answerMilliseconds)
{
    failure_ = Failure::None;
    failedFolder_.clear();
    if (!QDir().mkpath(QFileInfo(folder_).path()))
        return fail(Failure::DataFolder, QFileInfo(folder_).path());
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock whose process is gone is stale whatever its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        // The socket's folder is the user's alone, so only the user's own programs reach the socket.
        if (!settleSocketFolder())
            return Role::Failed;
        if (!listen() || !writeAddress())
            return fail(Failure::Socket, socketFolder_);
        return Role::Primary;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        lock_.reset();
        return fail(Failure::DataFolder, QFileInfo(folder_).path());
    }
    lock_.reset();

    const QString running = runningSocket();
    if (running.isEmpty())
        return Role::NoAnswer;
    sockaddr_un address{};
    if (!fillAddress(running, &address))
        return Role::NoAnswer;
    const FdCloser fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return Role::Failed;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
        !(errno == EINPROGRESS && waitFor(fd.get(), POLLOUT, answerMilliseconds)))
        return Role::NoAnswer;
    QByteArray message(kGreeting);
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        if (!path.contains(QLatin1Char('\n')))
            message += path.toUtf8() + '\n';
    }
    message += '\n';
    for (qsizetype sent = 0; sent < message.size();) {
        if (!waitFor(fd.get(), POLLOUT, answerMilliseconds))
            return Role::NoAnswer;
        const ssize_t n = ::send(fd.get(), message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Role::NoAnswer;
        sent += n > 0 ? n : 0;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!waitFor(fd.get(), POLLIN, answerMilliseconds))
            return Role::NoAnswer;
        char buffer[16];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof(buffer), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return Role::NoAnswer;
        if (n > 0)
            answer.append(buffer, n);
    }
    return answer == kAnswer ? Role::HandedOver : Role::NoAnswer;
}

bool KROSingleInstance::listen()
{
    sockaddr_un address{};
    if (!fillAddress(socketPath(), &address))
        return false;
    // The lock is ours, so a socket left there belongs to a copy that ended without removing it.
    ::unlink(address.sun_path);
    server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server_ < 0)
        return false;
    if (::bind(server_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(server_, 8) != 0) {
        ::close(server_);
        server_ = -1;
        return false;
    }
    serverNotifier_ = std::make_unique<QSocketNotifier>(server_, QSocketNotifier::Read);
    connect(serverNotifier_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void KROSingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // Only a program of this user may hand files over.
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        // Only so many at once: a program of the user's that opens many and sends nothing holds
        // no more than these.
        if (clients_.size() >= size_t(kMaxConnections)) {
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client->notifier.get(), &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        // A hand-over is sent at once; a connection that has not sent it whole in time is closed.
        client->idle = std::make_unique<QTimer>();
        client->idle->setSingleShot(true);
        connect(client->idle.get(), &QTimer::timeout, this, [this, fd] { drop(fd); });
        client->idle->start(idleMilliseconds_);
        clients_[fd] = std::move(client);
    }
}

void KROSingleInstance::read(int fd)
{
    const auto found = clients_.find(fd);
    if (found == clients_.end())
        return;
    Client& client = *found->second;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            client.received.append(buffer, n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        drop(fd); // closed or failed before the message was whole
        return;
    }
    const QByteArray greeting(kGreeting);
    if (client.received.size() > kMaxMessage ||
        (client.received.size() >= greeting.size() && !client.received.startsWith(greeting))) {
        drop(fd);
        return;
    }
    const qsizetype end = client.received.indexOf("\n\n", greeting.size() - 1);
    if (end < 0)
        return;
    QStringList files;
    for (const QByteArray& line : client.received.mid(greeting.size(), end + 1 - greeting.size()).split('\n'))
        if (!line.isEmpty())
            files.append(QString::fromUtf8(line));
    ::send(fd, kAnswer, std::strlen(kAnswer), MSG_NOSIGNAL);
    drop(fd);
    Q_EMIT filesReceived(files);
}

void KROSingleInstance::drop(int fd)
{
    const auto found = clients_.find(fd);
    if (found == clients_.end())
        return;
    // Either may be the sender of the call that got here: both go once it has returned.
    found->second->notifier->setEnabled(false);
    found->second->notifier.release()->deleteLater();
    found->second->idle->stop();
    found->second->idle.release()->deleteLater();
    ::close(fd);
    clients_.erase(found);
}

} // namespace lumora
