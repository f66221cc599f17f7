/*
 * Checks SHA256, CMD5 and the file and string digest functions against published vectors and
 * against QCryptographicHash as an independent reference. sha256Of and md5Of wrap the push and
 * final calls in one function, whose step argument decides how the message is cut, so one expected
 * digest can be compared for different splits. Uneven splits exercise the bytes a hash has to hold
 * back between calls until a 64-byte block is full. The file tests add real files of chosen sizes,
 * and paths that cannot be read.
 */
#include "foundation/codec/KROMd5.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"
#include "platform/crypto/Digest.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

std::string hex(const uint8_t* bytes, int n)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), n).toHex().toStdString();
}

// Digests the message pushed in pieces of `step` bytes (0: one call).
std::string sha256Of(const std::string& message, size_t step = 0)
{
    SHA256 sha;
    if (step == 0) {
        sha.Push(message.data(), uint32_t(message.size()));
    } else {
        // An empty message with a non-zero step makes no Push call at all, so this path also
        // covers finishing a digest that was never fed. The last piece is cut to what remains: 56
        // bytes in steps of 3 give 18 pieces and one of 2.
        for (size_t i = 0; i < message.size(); i += step)
            sha.Push(message.data() + i, uint32_t(std::min(step, message.size() - i)));
    }
    uint8_t digest[32];
    sha.Final(digest);
    return hex(digest, 32);
}

std::string md5Of(const std::string& message, size_t step = 0)
{
    CMD5 md5;
    MD5_CTX ctx;
    md5.MD5Init(&ctx);
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    if (step == 0) {
        md5.MD5Update(&ctx, p, uint32_t(message.size()));
    } else {
        for (size_t i = 0; i < message.size(); i += step)
            md5.MD5Update(&ctx, p + i, uint32_t(std::min(step, message.size() - i)));
    }
    md5.MD5Final(&ctx);
    return hex(ctx.digest, 16);
}

using lumora::testing::randomBytes;

struct Vector {
    std::string message;
    const char* digest;
};

TEST(SHA256, StandardVectorsInOneCallAndInPieces)
{
    const std::vector<Vector> vectors = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.message.substr(0, 20));
        EXPECT_EQ(sha256Of(v.message), v.digest);
        // SHA-256 works on 64-byte blocks, so 63, 64 and 65 end just before, on and just after a
        // block edge. With 63, the second piece completes the block with its first byte and leaves
        // 62 over.
        for (size_t step : {1u, 3u, 63u, 64u, 65u, 1000u})
            EXPECT_EQ(sha256Of(v.message, step), v.digest) << "step " << step;
    }
}

TEST(SHA256, PaddingBoundariesMatchAReference)
{
    // Lengths around the 55/56-byte point where the length no longer fits the last block.
    const QByteArray data = randomBytes(200, 7);
    // A 55-byte message just fits one block: 55 + 1 marker byte + 8 length bytes = 64. At 56 the
    // padding needs a second block.
    for (qsizetype n = 0; n <= 200; ++n) {
        const std::string m(data.constData(), size_t(n));
        EXPECT_EQ(sha256Of(m, 7),
                  QCryptographicHash::hash(data.left(n), QCryptographicHash::Sha256).toHex().toStdString())
            << n;
    }
}

TEST(KROSha256, FileAndStringDigests)
{
    testing::TempDir dir;
    EXPECT_EQ(KROSha256::getFileSha256(dir.write("empty", {})),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A null string means the file could not be read, which keeps failure apart from the empty
    // file above, whose digest is a real 64-character string.
    EXPECT_TRUE(KROSha256::getFileSha256(dir.file("missing")).isNull());
    EXPECT_TRUE(KROSha256::getFileSha256(dir.path()).isNull()); // a folder cannot be read

    // Several 8192-byte blocks and a short last one.
    const QByteArray big = randomBytes(8192 * 5 + 123, 1);
    EXPECT_EQ(KROSha256::getFileSha256(dir.write("big", big)),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex()));

    EXPECT_EQ(KROSha256::getStringSha256(QStringLiteral("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const QString japanese = QStringLiteral("写真集");
    // The string is hashed as its UTF-8 bytes, 9 for these three characters, not as Qt's UTF-16
    // units.
    EXPECT_EQ(KROSha256::getStringSha256(japanese),
              QString::fromLatin1(
                  QCryptographicHash::hash(japanese.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

TEST(CMD5, Rfc1321SuiteInOneCallAndInPieces)
{
    const std::vector<Vector> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.message);
        EXPECT_EQ(md5Of(v.message), v.digest);
        for (size_t step : {1u, 5u, 64u})
            EXPECT_EQ(md5Of(v.message, step), v.digest) << "step " << step;
    }
}

TEST(CMD5, AgreesWithTheFileDigestAcrossBlockSizes)
{
    // 55 and 56 bytes take one and two final blocks; the files span several read buffers.
    testing::TempDir dir;
    const QByteArray data = randomBytes(300000, 3);
    // 119 and 120 repeat the 55/56 edge one block later, since 119 = 64 + 55. CMD5 is fed in
    // 1024-byte pieces, so 1024 is exactly one piece and 65536 exactly 64.
    for (qsizetype n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 1024, 65536, 300000}) {
        const QByteArray part = data.left(n);
        const auto fileDigest = crypto::md5OfFile(dir.write(QStringLiteral("f%1").arg(n), part));
        ASSERT_TRUE(fileDigest.has_value());
        EXPECT_EQ(md5Of(part.toStdString(), 1024), fileDigest->toHex().toStdString()) << n;
        // The independent check matters because CMD5 and md5OfFile could agree with each other and
        // both be wrong.
        EXPECT_EQ(fileDigest->toHex(), QCryptographicHash::hash(part, QCryptographicHash::Md5).toHex());
    }
    EXPECT_FALSE(crypto::md5OfFile(dir.file("missing")).has_value());
    EXPECT_FALSE(crypto::md5OfFile(dir.path()).has_value());
}

} // namespace
} // namespace lumora
