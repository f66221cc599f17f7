// One running copy per user: the first start listens, a second hands its files over and ends,
// a copy that holds the lock without answering is refused, a lock left by a copy that died is
// taken over; and files handed over reach the real delegate, which opens them.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROSingleInstance.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "platform/UserDefaults.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QCoreApplication>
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
KROSingleInstance::Role secondStart(const QString& folder, const QStringList& files, int answerMilliseconds)
{
    std::atomic<bool> done{false};
    KROSingleInstance::Role role = KROSingleInstance::Role::Failed;
    std::thread second([&] {
        KROSingleInstance instance(folder);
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
    const QString folder = dir.file("runtime");
    KROSingleInstance first(folder);
    ASSERT_EQ(first.start({}), KROSingleInstance::Role::Primary);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    std::vector<QStringList> received;
    QObject::connect(&first, &KROSingleInstance::filesReceived, [&](const QStringList& files) { received.push_back(files); });

    EXPECT_EQ(secondStart(folder, {"book.kvd", "/photos/Album one.kvd"}, 5000), KROSingleInstance::Role::HandedOver);
    EXPECT_EQ(secondStart(folder, {}, 5000), KROSingleInstance::Role::HandedOver);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (QStringList{QFileInfo("book.kvd").absoluteFilePath(), "/photos/Album one.kvd"}));
    EXPECT_TRUE(received[1].isEmpty());
}

TEST(SingleInstance, ACopyThatHoldsTheLockButDoesNotAnswerIsRefused)
{
    TempDir dir;
    const QString folder = dir.file("runtime");
    QDir().mkpath(folder);
    KROSingleInstance probe(folder);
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
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200), KROSingleInstance::Role::NoAnswer);
    ::close(silent);
    // Without a socket at all the answer is the same.
    QFile::remove(probe.socketPath());
    EXPECT_EQ(secondStart(folder, {"book.kvd"}, 200), KROSingleInstance::Role::NoAnswer);
}

TEST(SingleInstance, TheLockOfACopyThatDiedIsTakenOver)
{
    TempDir dir;
    const QString folder = dir.file("runtime");
    QDir().mkpath(folder);
    KROSingleInstance probe(folder);
    // What a killed copy leaves: its lock naming a process that is gone, and its socket.
    const pid_t gone = [] {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        int status = 0;
        waitpid(child, &status, 0);
        return child;
    }();
    dir.write("runtime/lumora-editor.lock", QByteArray::number(gone) + "\nlumora-editor\n\n");
    dir.write("runtime/lumora-editor.socket", "");
    KROSingleInstance next(folder);
    EXPECT_EQ(next.start({}), KROSingleInstance::Role::Primary);
    EXPECT_EQ(secondStart(folder, {}, 5000), KROSingleInstance::Role::HandedOver);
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
    AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
    UserDefaults::standard().removeAll();
}

} // namespace
