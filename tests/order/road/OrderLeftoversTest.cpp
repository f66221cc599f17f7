// The order folders that ended runs left in the temporary folder are removed at start; anything
// of a run still going (by its process or its lock), of another naming, or reached through a link
// is left as it is.
#include "order/road/LOROrderLeftovers.h"
#include "platform/StandardFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumora::testing {
namespace {

// The id of a process that has ended.
qint64 endedProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

void makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
}

TEST(OrderLeftovers, OnlyOrderFoldersOfEndedRunsGo)
{
    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(temp.isValid() && elsewhere.isValid());
    const qint64 ended = endedProcess();
    ASSERT_GT(ended, 0);
    const QString dead = QStringLiteral("lumora-%1-").arg(ended);
    const QString root = temp.path() + QLatin1Char('/');

    makeFile(root + dead + QStringLiteral("Ab12Cd/pdf-Qw12Er/uploadPDF.pdf"));          // goes, and its run folder
    makeFile(root + dead + QStringLiteral("Ab12Cd/.in-use"));                           // a lock no run holds
    // A run whose id means nothing here (another process-id namespace) still holds its lock.
    makeFile(root + dead + QStringLiteral("Ab12Cn/pdf-Qw12Er/a.pdf"));
    makeFile(root + dead + QStringLiteral("Ab12Cn/.in-use"));
    const int held = ::open(QFile::encodeName(root + dead + QStringLiteral("Ab12Cn/.in-use")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    makeFile(root + dead + QStringLiteral("Ab12Ce/pdf-Qw12Es/confirmationPdfPath.pdf")); // goes
    makeFile(root + dead + QStringLiteral("Ab12Ce/order-Qw12Et/book1.pdf"));             // goes: the wizard's
    makeFile(root + dead + QStringLiteral("Ab12Ce/order/book.pdf"));                     // goes: the confirmation's
    makeFile(root + dead + QStringLiteral("Ab12Ce/cache.bin"));                          // stays: not an order's
    makeFile(root + dead + QStringLiteral("Ab12Cf/pdfs-Qw12Er/a.pdf"));                  // stays: other name
    makeFile(root + QStringLiteral("lumora-%1-Ab12Cg/pdf-Qw12Er/a.pdf").arg(QCoreApplication::applicationPid()));
    makeFile(root + QStringLiteral("lumora-%1-Ab12Ch/pdf-Qw12Er/a.pdf").arg(::getppid())); // a running process
    makeFile(root + QStringLiteral("lumora-1-Ab12Ci/pdf-Qw12Er/a.pdf"));                 // another user's process
    makeFile(root + QStringLiteral("lumora-Ab12Cj/pdf-Qw12Er/a.pdf"));                   // no process in the name
    makeFile(root + QStringLiteral("other-%1-Ab12Ck/pdf-Qw12Er/a.pdf").arg(ended));
    // Links are never followed: neither a linked run folder nor a linked order folder.
    makeFile(elsewhere.path() + QStringLiteral("/run/pdf-Qw12Er/a.pdf"));
    makeFile(elsewhere.path() + QStringLiteral("/order/a.pdf"));
    ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/run"), root + dead + QStringLiteral("Ab12Cl")));
    QDir().mkpath(root + dead + QStringLiteral("Ab12Cm"));
    ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/order"), root + dead + QStringLiteral("Ab12Cm/pdf-Qw12Er")));

    EXPECT_EQ(LOROrderLeftovers::removeLeftoverOrderFolders(temp.path()), 4);
    ::close(held);

    EXPECT_FALSE(QFileInfo::exists(root + dead + QStringLiteral("Ab12Cd")));
    for (const char* gone : {"Ab12Ce/pdf-Qw12Es", "Ab12Ce/order-Qw12Et", "Ab12Ce/order"})
        EXPECT_FALSE(QFileInfo::exists(root + dead + QLatin1String(gone))) << gone;
    for (const QString& kept :
         {dead + QStringLiteral("Ab12Ce/cache.bin"), dead + QStringLiteral("Ab12Cf/pdfs-Qw12Er/a.pdf"),
          dead + QStringLiteral("Ab12Cn/pdf-Qw12Er/a.pdf"),
          QStringLiteral("lumora-%1-Ab12Cg/pdf-Qw12Er/a.pdf").arg(QCoreApplication::applicationPid()),
          QStringLiteral("lumora-%1-Ab12Ch/pdf-Qw12Er/a.pdf").arg(::getppid()),
          QStringLiteral("lumora-1-Ab12Ci/pdf-Qw12Er/a.pdf"), QStringLiteral("lumora-Ab12Cj/pdf-Qw12Er/a.pdf"),
          QStringLiteral("other-%1-Ab12Ck/pdf-Qw12Er/a.pdf").arg(ended)})
        EXPECT_TRUE(QFileInfo::exists(root + kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + QStringLiteral("/run/pdf-Qw12Er/a.pdf")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + QStringLiteral("/order/a.pdf")));
}

TEST(OrderLeftovers, ThisRunsFolderCarriesItsProcessAndHoldsItsLock)
{
    const QString folder = StandardFolders::runTemporaryFolder();
    const QString name = QFileInfo(folder).fileName();
    EXPECT_EQ(LOROrderLeftovers::runFolderProcess(name), QCoreApplication::applicationPid()) << name.toStdString();
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/.in-use")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the run's lock is free";
    ::close(fd);
    EXPECT_EQ(LOROrderLeftovers::runFolderProcess(QStringLiteral("lumora-Ab12Cd")), 0);
    EXPECT_EQ(LOROrderLeftovers::runFolderProcess(QStringLiteral("lumora-0-Ab12Cd")), 0);
    EXPECT_EQ(LOROrderLeftovers::runFolderProcess(QStringLiteral("lumora-12-Ab12Cd/x")), 0);
}

} // namespace
} // namespace lumora::testing
