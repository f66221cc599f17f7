#include "output/pdf/CBackgroundDigest.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace lumora;

namespace {

QByteArray patternBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = char(x >> 23);
    }
    return bytes;
}

std::string md5Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString(); }

std::string finishHex(CBackgroundDigest& digest)
{
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!digest.Finish(out, &length))
        return "failed";
    return QByteArray(reinterpret_cast<const char*>(out), int(length)).toHex().toStdString();
}

// Feeds data in turn by copy (Add), read into the buffers (Room and Commit) and read into the
// buffers and shared at once (Room and Share, the bytes checked before Release), in pieces whose
// sizes cycle through `pieces`.
void feed(CBackgroundDigest& digest, const QByteArray& data, const std::vector<size_t>& pieces, size_t atLeast)
{
    size_t at = 0;
    for (size_t k = 0; at < size_t(data.size()); ++k) {
        size_t n = std::min(pieces[k % pieces.size()], size_t(data.size()) - at);
        if (k % 3 == 0) {
            digest.Add(data.constData() + at, n);
        } else {
            size_t room = 0;
            uint8_t* into = digest.Room(atLeast, &room);
            ASSERT_GE(room, std::min(atLeast, size_t(4096)));
            n = std::min(n, room);
            std::memcpy(into, data.constData() + at, n);
            if (k % 3 == 1) {
                digest.Commit(n);
            } else {
                const uint8_t* shared = digest.Share(n);
                ASSERT_EQ(shared, into);
                ASSERT_EQ(std::memcmp(shared, data.constData() + at, n), 0);
                if (k % 2 == 0)
                    digest.Release(); // else the next Share or Finish releases it
            }
        }
        at += n;
    }
}

TEST(CBackgroundDigest, SameDigestWhateverTheFeedingAndThePool)
{
    const QByteArray data = patternBytes(300000);
    const struct {
        size_t bufferSize;
        int buffers;
        std::vector<size_t> pieces;
        size_t atLeast;
    } cases[] = {
        {4096, 2, {1}, 1},                    // byte by byte through the smallest pool
        {4096, 2, {4095, 4097, 3}, 4096},      // pieces across buffer edges; every read gets a fresh buffer
        {4096, 3, {100000}, 10},               // pieces far larger than a buffer
        {65536, 4, {7, 65536, 13, 20000}, 30000},
        {size_t(1) << 19, 4, {419304}, 65536}, // the page copies of the order PDF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bufferSize << " x " << c.buffers);
        CBackgroundDigest digest(c.bufferSize, c.buffers);
        for (qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(4096), qsizetype(65537), data.size()}) {
            ASSERT_TRUE(digest.Start(EVP_md5()));
            feed(digest, data.left(n), c.pieces, c.atLeast);
            EXPECT_EQ(finishHex(digest), md5Hex(data.left(n))) << n << " bytes";
        }
    }
}

TEST(CBackgroundDigest, MessagesStartFinishAndCancel)
{
    const QByteArray data = patternBytes(50000);
    CBackgroundDigest digest(4096, 2);
    EXPECT_EQ(finishHex(digest), "failed"); // nothing started
    EXPECT_FALSE(digest.Running());

    // A cancelled message leaves nothing behind for the next one.
    ASSERT_TRUE(digest.Start(EVP_md5()));
    digest.Add(data.constData(), size_t(data.size()));
    digest.Cancel();
    EXPECT_FALSE(digest.Running());
    EXPECT_EQ(finishHex(digest), "failed");
    ASSERT_TRUE(digest.Start(EVP_md5()));
    digest.Add("abc", 3);
    EXPECT_EQ(finishHex(digest), "900150983cd24fb0d6963f7d28e17f72");

    // Starting again drops the message under way; another digest works on the same thread.
    ASSERT_TRUE(digest.Start(EVP_md5()));
    digest.Add(data.constData(), size_t(data.size()));
    ASSERT_TRUE(digest.Start(EVP_sha256()));
    digest.Add("abc", 3);
    EXPECT_EQ(finishHex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(finishHex(digest), "failed"); // finished once

    EXPECT_FALSE(digest.Start(nullptr));
}

// The bytes of a Share stay as they were until Release, however far the producer goes on
// through the rest of the pool meanwhile; after Release the buffer serves again.
TEST(CBackgroundDigest, SharedBytesStayUntilReleased)
{
    const QByteArray data = patternBytes(4096 * 12);
    CBackgroundDigest digest(4096, 2);
    ASSERT_TRUE(digest.Start(EVP_md5()));
    QByteArray fed;
    for (int round = 0; round < 3; ++round) {
        size_t room = 0;
        uint8_t* into = digest.Room(4096, &room);
        ASSERT_EQ(room, size_t(4096));
        const QByteArray block = data.mid(fed.size(), 4096);
        std::memcpy(into, block.constData(), 4096);
        const uint8_t* shared = digest.Share(4096);
        fed += block;
        // Three buffers' worth through the other buffer of the pool while the share is held.
        for (int i = 0; i < 3; ++i) {
            const QByteArray more = data.mid(fed.size(), 4096);
            digest.Add(more.constData(), size_t(more.size()));
            fed += more;
        }
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(shared), 4096), block) << "round " << round;
        digest.Release();
    }
    EXPECT_EQ(finishHex(digest), md5Hex(fed));

    // Held shares are let go by Cancel and by the end of the digest.
    ASSERT_TRUE(digest.Start(EVP_md5()));
    size_t room = 0;
    std::memcpy(digest.Room(10, &room), "abc", 3);
    digest.Share(3);
    digest.Cancel();
    ASSERT_TRUE(digest.Start(EVP_md5()));
    std::memcpy(digest.Room(10, &room), "abc", 3);
    digest.Share(3);
    EXPECT_EQ(finishHex(digest), "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_TRUE(digest.Start(EVP_md5()));
    for (int i = 0; i < 4; ++i) { // every buffer of the pool is free again
        digest.Room(4096, &room);
        digest.Commit(4096);
    }
    std::memcpy(digest.Room(10, &room), "abc", 3);
    digest.Share(3); // held when the digest is destroyed
}

TEST(CBackgroundDigest, DestroyedWithBuffersQueued)
{
    const QByteArray data = patternBytes(1 << 20);
    for (int i = 0; i < 20; ++i) {
        CBackgroundDigest digest(4096, 3);
        ASSERT_TRUE(digest.Start(EVP_md5()));
        digest.Add(data.constData(), size_t(data.size()) / size_t(i + 1));
    }
}

} // namespace
