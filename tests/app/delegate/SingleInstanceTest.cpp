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
#include <cstring>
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
    const QByteArray path = QFile::encodeName(probe.socketPath());
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    dir.write("data.address", path + "\n");
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200, dir.file("runtime-2")), KROSingleInstance::Role::NoAnswer);
    ::close(silent);
    // Without a socket at all (a copy on another machine sharing the folder) the answer is the
    // same, and so it is for an address that is no socket.
    QFile::remove(probe.socketPath());
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200, dir.file("runtime-2")), KROSingleInstance::Role::NoAnswer);
    dir.write("data.address", QFile::encodeName(dir.write("plain", "x")) + "\n");
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200, dir.file("runtime-2")), KROSingleInstance::Role::NoAnswer);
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
    KROSingleInstance next(folder, runtime);
    EXPECT_EQ(next.start({}), KROSingleInstance::Role::Primary);
    EXPECT_EQ(secondStart(folder, {}, 5000, dir.file("runtime-2")), KROSingleInstance::Role::HandedOver);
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
    delegate.closeAlbumObj();
    AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
    UserDefaults::standard().removeAll();
}

} // namespace
