// One running copy per user data folder: the first start listens, a second hands its files over
// and ends (whatever its runtime folder), a copy that holds the lock without answering is
// refused, a lock left by a copy that died is taken over; and files handed over reach the real
// delegate, which opens them, also when they arrive while a modal window is open.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROSingleInstance.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/SpawnedTool.h"
#include "support/SpinUntil.h"
#include "support/TestPaths.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Runs a second start on a thread while this one's event loop turns, as two programs would.
KROSingleInstance::Role secondStart(const QString& folder, const QStringList& files, int answerMilliseconds,
                                    const QString& socketFolder = {})
{
    std::atomic<bool> done{false};
    KROSingleInstance::Role role = KROSingleInstance::Role::Failed;
    std::thread second([&] {
        KROSingleInstance instance(folder, socketFolder);
        role = instance.start(files, answerMilliseconds);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    QCoreApplication::processEvents();
    return role;
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheRunningCopy)
{
    TempDir dir;
    const QString folder = dir.file("data");
    const QString runtime = dir.file("runtime");
    KROSingleInstance first(folder, runtime);
    ASSERT_EQ(first.start({}), KROSingleInstance::Role::Primary);
    EXPECT_EQ(QFileInfo(runtime).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(QFileInfo(first.addressPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    std::vector<QStringList> received;
    QObject::connect(&first, &KROSingleInstance::filesReceived, [&](const QStringList& files) { received.push_back(files); });

    EXPECT_EQ(secondStart(folder, {"book.kvd", "/photos/Album one.kvd"}, 5000, runtime), KROSingleInstance::Role::HandedOver);
    EXPECT_EQ(secondStart(folder, {}, 5000, runtime), KROSingleInstance::Role::HandedOver);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (QStringList{QFileInfo("book.kvd").absoluteFilePath(), "/photos/Album one.kvd"}));
    EXPECT_TRUE(received[1].isEmpty());
}

TEST(SingleInstance, ACopyThatHoldsTheLockButDoesNotAnswerIsRefused)
{
    TempDir dir;
    const QString folder = dir.file("data");
    const QString runtime = dir.file("runtime");
    QDir().mkpath(runtime);
    KROSingleInstance probe(folder, runtime);
    // A copy that is alive (it holds the lock) and whose socket takes connections but never answers.
    QLockFile held(probe.lockPath());
    ASSERT_TRUE(held.tryLock(0));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The socket's path must fit its address: with a long temporary folder it is bound in the
    // run's own folder through the short name /proc gives an open descriptor of that folder.
    QByteArray path = QFile::encodeName(probe.socketPath());
    const int runFolder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(runFolder, 0);
    if (!KROSingleInstance::fitsSocketAddress(probe.socketPath()))
        path = "/proc/self/fd/" + QByteArray::number(runFolder) + "/silent.socket";
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    dir.write("data.address", path + "\n");
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200, dir.file("runtime-2")), KROSingleInstance::Role::NoAnswer);
    ::close(silent);
    // Without a socket at all (a copy on another machine sharing the folder) the answer is the
    // same, and so it is for an address that is no socket.
    QFile::remove(QFile::decodeName(path));
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200, dir.file("runtime-2")), KROSingleInstance::Role::NoAnswer);
    dir.write("data.address", QFile::encodeName(dir.write("plain", "x")) + "\n");
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200, dir.file("runtime-2")), KROSingleInstance::Role::NoAnswer);
    ::close(runFolder);
}

TEST(SingleInstance, TheLockOfACopyThatDiedIsTakenOver)
{
    TempDir dir;
    const QString folder = dir.file("data");
    const QString runtime = dir.file("runtime");
    QDir().mkpath(runtime);
    KROSingleInstance probe(folder, runtime);
    // What a killed copy leaves: its lock naming a process that is gone, its address and socket.
    const pid_t gone = [] {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        int status = 0;
        waitpid(child, &status, 0);
        return child;
    }();
    dir.write("data.lock", QByteArray::number(gone) + "\nlumora-editor\n\n");
    dir.write("data.address", QFile::encodeName(probe.socketPath()) + "\n");
    QFile(probe.socketPath()).open(QIODevice::WriteOnly);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    KROSingleInstance next(folder, runtime);
    EXPECT_EQ(next.start({}), KROSingleInstance::Role::Primary);
    EXPECT_EQ(secondStart(folder, {}, 5000, dir.file("runtime-2")), KROSingleInstance::Role::HandedOver);
}

// The mode and owner of a path as lstat sees it (a link is not followed).
struct Stat {
    bool exists = false;
    bool link = false;
    bool folder = false;
    uid_t owner = 0;
    mode_t mode = 0;
};
Stat statOf(const QString& path)
{
    struct stat st {};
    Stat result;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return result;
    return {true, S_ISLNK(st.st_mode), S_ISDIR(st.st_mode), st.st_uid, mode_t(st.st_mode & 07777)};
}

// Whatever the runtime folder asked for, the socket ends in a folder of the user's that no one
// else can change, with a path that fits a socket address; a folder the program did not make
// keeps its mode, and the folders it made go at the end.
TEST(SingleInstance, TheSocketFolderIsAlwaysAPrivateFolderOfTheUsersOwn)
{
    TempDir dir;
    const QString mine = dir.file("mine");
    QDir().mkpath(mine);
    ::chmod(QFile::encodeName(mine).constData(), 0755);
    struct Case {
        const char* name;
        std::function<QString()> prepare; // the runtime folder asked for
        bool used;                        // it holds the socket
    };
    const Case cases[] = {
        {"missing: made with mode 0700", [&] { return dir.file("runtime-new"); }, true},
        {"taken by another user",
         [&] {
             if (::getuid() != 0)
                 return QStringLiteral("/usr"); // a folder of another user's that exists everywhere
             const QString other = dir.file("runtime-other");
             QDir().mkpath(other);
             ::chmod(QFile::encodeName(other).constData(), 0700);
             EXPECT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
             return other;
         },
         false},
        {"a link to a folder of the user's",
         [&] {
             QFile::link(mine, dir.file("runtime-link"));
             return dir.file("runtime-link");
         },
         false},
        {"a folder others may write",
         [&] {
             QDir().mkpath(dir.file("runtime-open"));
             ::chmod(QFile::encodeName(dir.file("runtime-open")).constData(), 0777);
             return dir.file("runtime-open");
         },
         false},
        {"a plain file", [&] { return dir.write("runtime-file", "x"); }, false},
        {"a path too long for a socket", [&] { return dir.file("r" + QString(120, 'x')); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString asked = c.prepare();
        const Stat before = statOf(asked);
        const Stat mineBefore = statOf(mine);
        QString used;
        // With a long temporary folder even a folder that would do is passed over for a shorter one.
        const bool usable = c.used && KROSingleInstance::fitsSocketAddress(asked + "/lumora-editor-0123456789abcdef.socket");
        {
            KROSingleInstance first(dir.file(QStringLiteral("data-%1").arg(&c - cases)), asked);
            ASSERT_EQ(first.start({}), KROSingleInstance::Role::Primary) << first.socketFolder().toStdString();
            used = first.socketFolder();
            EXPECT_EQ(used == QDir::cleanPath(asked), usable) << used.toStdString();
            const Stat folder = statOf(used);
            EXPECT_TRUE(folder.folder && !folder.link);
            EXPECT_EQ(folder.owner, ::getuid());
            EXPECT_EQ(folder.mode & 077, 0);
            EXPECT_TRUE(KROSingleInstance::fitsSocketAddress(first.socketPath()));
            EXPECT_EQ(statOf(first.addressPath()).mode, 0600);
            // A second start finds the socket through the address file, wherever it is.
            EXPECT_EQ(secondStart(first.folder(), {}, 5000, dir.file("runtime-second")), KROSingleInstance::Role::HandedOver);
        }
        // Nothing the program did not make changed; what it made is gone.
        const Stat after = statOf(asked);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(statOf(mine).mode, mineBefore.mode);
        if (!usable) {
            EXPECT_FALSE(QFileInfo::exists(used)) << used.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("runtime-new")));
}

// The running copy's address file is its own (0600) and goes when it ends; another copy's is left.
TEST(SingleInstance, TheAddressFileIsTheOwnersAloneAndGoesAtTheEnd)
{
    TempDir dir;
    QString address;
    {
        // Beside the user data folder, as the program's.
        KROSingleInstance first({}, dir.file("runtime"));
        ASSERT_EQ(first.start({}), KROSingleInstance::Role::Primary);
        address = first.addressPath();
        EXPECT_EQ(statOf(address).mode, 0600);
        // The start's check of the user's folders sets their modes, but not this file's.
        UserDefaults::standard().removeAll();
        KROAppllicationDelegate delegate;
        AppServices::setInstance(&delegate);
        delegate.setAlertHandler([](const QString&, const QString&, const QString&) {});
        EXPECT_TRUE(delegate.checkUserDataFolder());
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        EXPECT_EQ(statOf(address).mode, 0600);
    }
    EXPECT_FALSE(QFileInfo::exists(address));
    EXPECT_FALSE(QFileInfo::exists(dir.file("runtime")));
    UserDefaults::standard().removeAll();
}

// A program of the user's that connects and sends nothing, or too little, is closed after the
// idle time, and no more than the cap are held at once; a hand-over still gets through.
TEST(SingleInstance, IdleConnectionsAreClosedAndCapped)
{
    TempDir dir;
    KROSingleInstance first(dir.file("data"), dir.file("runtime"));
    first.setIdleMilliseconds(200);
    ASSERT_EQ(first.start({}), KROSingleInstance::Role::Primary);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(first.socketPath());
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    std::vector<int> idle;
    int most = 0;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // The backlog fills while the copy has not taken them yet: its events are served.
        bool connected = false;
        ASSERT_TRUE(lumora::testing::spinUntil([&] {
            most = std::max(most, first.connectionCount());
            connected = connected || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            return connected;
        })) << i << ": " << std::strerror(errno);
        if (i % 2 == 0)
            ::send(fd, "LUMORA-OPEN 1\n/half", 19, MSG_NOSIGNAL);
        idle.push_back(fd);
    }
    EXPECT_TRUE(lumora::testing::spinUntil(
        [&] {
            most = std::max(most, first.connectionCount());
            return first.connectionCount() == KROSingleInstance::kMaxConnections;
        },
        60000));
    EXPECT_TRUE(lumora::testing::spinUntil(
        [&] {
            most = std::max(most, first.connectionCount());
            return first.connectionCount() == 0;
        },
        60000));
    EXPECT_LE(most, KROSingleInstance::kMaxConnections);
    // The closed ones read their end.
    char byte = 0;
    EXPECT_EQ(::recv(idle.front(), &byte, 1, MSG_DONTWAIT), 0);
    for (const int fd : idle)
        ::close(fd);
    EXPECT_EQ(secondStart(first.folder(), {"book.kvd"}, 5000, dir.file("runtime-2")), KROSingleInstance::Role::HandedOver);
}

// Same user data folder, another runtime folder (a shell without XDG_RUNTIME_DIR, a home shared
// between sessions): the real program started a second time hands its book to the running copy,
// says so, and leaves the running copy's page cache alone.
TEST(SingleInstance, TheRealProgramWithAnotherRuntimeFolderHandsOverAndLeavesThePageCache)
{
    TempDir dir;
    KROSingleInstance first({}, dir.file("runtime-first"));
    ASSERT_EQ(first.start({}), KROSingleInstance::Role::Primary);
    EXPECT_TRUE(QFileInfo(first.lockPath()).path() == QFileInfo(KROUtilsPaths::appUserRootFolderPath()).path());
    std::vector<QStringList> received;
    QObject::connect(&first, &KROSingleInstance::filesReceived, [&](const QStringList& files) { received.push_back(files); });
    const QString cached = KROUtilsPaths::pageCashFolderPath() + "/page-1.cache";
    QDir().mkpath(KROUtilsPaths::pageCashFolderPath());
    QFile cache(cached);
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("the running copy's page");
    cache.close();

    const QString book = dir.write("book.kvd", "not read by the second start");
    std::atomic<bool> done{false};
    lumora::testing::SpawnedToolResult second;
    std::thread run([&] {
        second = lumora::testing::runSpawnedTool(QString::fromUtf8(lumora::testing::editorProgram()), {book}, 120000,
                                                 {"XDG_RUNTIME_DIR=" + dir.file("runtime-second")});
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    run.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(localizedString("STR_APPLICATION_HANDED_OVER_MSG"))) << second.output.toStdString();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QStringList{book});
    EXPECT_EQ(TempDir::read(cached), "the running copy's page");
    QFile::remove(cached);
}

// What the running copy does with the files: the real delegate opens them.
TEST(SingleInstance, FilesHandedOverOpenInTheRunningDelegate)
{
    UserDefaults::standard().removeAll();
    KROAppllicationDelegate delegate;
    AppServices::setInstance(&delegate);
    delegate.setAlertHandler([](const QString&, const QString&, const QString&) {});
    ASSERT_TRUE(delegate.checkUserDataFolder());
    lumora::testing::installBookDefinitions();
    delegate.setQuestionHandler([](const QString&, const QString&, const QStringList&) { return 0; });
    delegate.shellHooks().quitApplication = [] {};
    delegate.shellHooks().chooseLanguageAndOffice = [] { return true; };
    delegate.shellHooks().checkSoftwareUpdate = [](std::function<void(int)> done) { done(0); };
    delegate.shellHooks().checkDefinitionUpdate = [](std::function<void(int)> done) { done(0); };
    delegate.shellHooks().showProductSelection = [] {};
    delegate.applicationDidFinishLaunching();
    const QString sample = KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd");
    ASSERT_TRUE(QFileInfo::exists(sample));
    TempDir dir;
    const QString copy = dir.file("handed.kvd");
    ASSERT_TRUE(QFile::copy(sample, copy));
    delegate.filesHandedOver({copy});
    ASSERT_NE(delegate.albumObject(), nullptr);
    EXPECT_EQ(delegate.albumObject()->getAlbumFilePath(), copy);
    delegate.closeAlbumObj();

    // A hand-over while a modal window (the news) is open waits for it, then opens.
    const QString later = dir.file("later.kvd");
    ASSERT_TRUE(QFile::copy(sample, later));
    QDialog news;
    news.setWindowModality(Qt::ApplicationModal);
    news.show();
    ASSERT_TRUE(lumora::testing::spinUntil([] { return QApplication::activeModalWidget() != nullptr; }, 60000));
    delegate.filesHandedOver({later});
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.albumObject(), nullptr);
    EXPECT_EQ(delegate.handOversWaiting(), QStringList{later});
    news.close();
    ASSERT_TRUE(lumora::testing::spinUntil([&] { return delegate.albumObject() != nullptr; }, 60000));
    EXPECT_EQ(delegate.albumObject()->getAlbumFilePath(), later);
    EXPECT_TRUE(delegate.handOversWaiting().isEmpty());
    // Thirty paths that cannot be opened: one alert lists them, and the open book stays.
    QStringList alerts;
    delegate.setAlertHandler([&alerts](const QString&, const QString& message, const QString&) { alerts.append(message); });
    QStringList unopenable;
    for (int i = 0; i < 28; ++i)
        unopenable.append(dir.file(QStringLiteral("missing-%1.kvd").arg(i)));
    unopenable.append(dir.write("notes.txt", "not a book"));
    unopenable.append(dir.file("."));
    KROAlbumObject* open = delegate.albumObject();
    delegate.filesHandedOver(unopenable);
    EXPECT_EQ(delegate.albumObject(), open);
    EXPECT_EQ(delegate.albumObject()->getAlbumFilePath(), later);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(unopenable[0]));
    EXPECT_TRUE(alerts[0].contains(localizedString("STR_APPLICATION_HANDED_OVER_MORE").replace("%@", "10")));
    delegate.closeAlbumObj();
    AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
    UserDefaults::standard().removeAll();
}

} // namespace
