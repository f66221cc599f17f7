#include "output/pdf/CBackgroundSync.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
}

} // namespace

// A file followed while it grows ends whole, the same flusher serving one file after another.
TEST(CBackgroundSync, FollowsFilesWhileTheyGrow)
{
    TempDir dir;
    CBackgroundSync sync(4096);
    for (int file = 0; file < 3; ++file) {
        SCOPED_TRACE(file);
        const QString path = dir.file(QStringLiteral("grown%1.bin").arg(file));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sync.Start(fd));
        EXPECT_TRUE(sync.Running());
        QByteArray expected;
        for (int i = 0; i < 40; ++i) {
            const QByteArray piece(1000 + 97 * i, char('a' + (i + file) % 26));
            ASSERT_TRUE(writeAll(fd, piece));
            expected += piece;
            sync.Grown(expected.size());
        }
        sync.Complete(expected.size());
        EXPECT_TRUE(sync.Stop());
        EXPECT_FALSE(sync.Running());
        EXPECT_TRUE(sync.Stop()); // stopping twice is harmless
        ::close(fd);
        EXPECT_EQ(TempDir::read(path), expected);
    }
    EXPECT_FALSE(sync.Start(-1));
}

// A flush that fails is reported by Stop, so the file is not taken for durable when a later
// sync of the descriptor no longer sees the error; the next file starts clean.
TEST(CBackgroundSync, FailedFlushIsReported)
{
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0); // a pipe cannot be synced
    CBackgroundSync sync(4096);
    ASSERT_TRUE(sync.Start(channel[1]));
    sync.Grown(10000);
    sync.Complete(10000);
    EXPECT_FALSE(sync.Stop());
    ::close(channel[0]);
    ::close(channel[1]);

    TempDir dir;
    const int fd = ::open(QFile::encodeName(dir.file(QStringLiteral("next.bin"))).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sync.Start(fd));
    ASSERT_TRUE(writeAll(fd, QByteArray(9000, 'x')));
    sync.Complete(9000);
    EXPECT_TRUE(sync.Stop());
    ::close(fd);

    // Destroyed while following a file, with a flush asked for.
    ASSERT_EQ(::pipe(channel), 0);
    {
        CBackgroundSync other(4096);
        ASSERT_TRUE(other.Start(channel[1]));
        other.Grown(1 << 20);
    }
    ::close(channel[0]);
    ::close(channel[1]);
}
