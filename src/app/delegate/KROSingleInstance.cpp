#include "app/delegate/KROSingleInstance.h"

#include "platform/StandardFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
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

} // namespace

struct KROSingleInstance::Client {
    QByteArray received;
    std::unique_ptr<QSocketNotifier> notifier;
};

KROSingleInstance::KROSingleInstance(QString folder, QString socketFolder, QObject* parent)
    : QObject(parent), folder_(QDir::cleanPath(QFileInfo(folder.isEmpty() ? defaultFolder() : folder).absoluteFilePath())),
      socketFolder_(socketFolder.isEmpty() ? defaultSocketFolder() : std::move(socketFolder))
{
}

QString KROSingleInstance::socketPath() const
{
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(folder_), QCryptographicHash::Sha256).toHex().left(16);
    return socketFolder_ + QStringLiteral("/lumora-editor-") + QString::fromLatin1(key) + QStringLiteral(".socket");
}

KROSingleInstance::~KROSingleInstance()
{
    for (auto& [fd, client] : clients_) {
        client->notifier.reset();
        ::close(fd);
    }
    serverNotifier_.reset();
    if (server_ >= 0) {
        ::close(server_);
        ::unlink(QFile::encodeName(socketPath()).constData());
        // Only while it still names this copy: a later copy may have written its own.
        if (runningSocket() == socketPath())
            QFile::remove(addressPath());
    }
}

QString KROSingleInstance::defaultFolder() { return StandardFolders::userDataFolder(); }

QString KROSingleInstance::defaultSocketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() + QStringLiteral("/lumora-editor-%1").arg(::getuid()) : runtime;
}

bool KROSingleInstance::writeAddress() const
{
    QSaveFile file(addressPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QFile::encodeName(socketPath()) + '\n');
    return file.commit();
}

// The socket the running copy left beside the lock; empty when there is none that is a socket
// of this user's (a path planted there is never connected to).
QString KROSingleInstance::runningSocket() const
{
    QFile file(addressPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.read(4096).trimmed();
    if (line.isEmpty() || !line.startsWith('/') || line.contains('\0') || line.contains('\n'))
        return {};
    struct stat st {};
    if (::lstat(line.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return {};
    return QFile::decodeName(line);
}

KROSingleInstance::Role KROSingleInstance::start(const QStringList& files, int answerMilliseconds)
{
    // The socket's folder is the user's alone, so only the user's own programs reach the socket.
    if (!QDir().mkpath(QFileInfo(folder_).path()) || !QDir().mkpath(socketFolder_) ||
        ::chmod(QFile::encodeName(socketFolder_).constData(), 0700) != 0)
        return Role::Failed;
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock whose process is gone is stale whatever its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return listen() && writeAddress() ? Role::Primary : Role::Failed;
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
        auto client = std::make_unique<Client>();
        client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client->notifier.get(), &QSocketNotifier::activated, this, [this, fd] { read(fd); });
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
    found->second->notifier.reset();
    ::close(fd);
    clients_.erase(found);
}

} // namespace lumora
