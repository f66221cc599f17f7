// The digests and Base64 texts the codec gives for a fixed table of inputs, and what its decoder
// makes of text that is not clean Base64. The pinned values were taken from an independent
// implementation; the wider sweeps compare with Qt's own digests and Base64.
#include "foundation/codec/Base64.h"
#include "foundation/codec/KROMd5.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"
#include "support/TempDir.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lumora {
namespace {

// Bytes from a fixed linear congruential generator (top byte of each step), so the pinned
// values do not depend on any library's random numbers.
std::string knownBytes(size_t n, uint32_t seed)
{
    // The seed is the starting state and is not itself put out. Seed 1 steps to 0x41C67EA6, so the
    // first byte is 0x41. The unsigned arithmetic wraps at 32 bits, which the sequence depends on.
    std::string out(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 24);
    }
    return out;
}

// The explicit length keeps NUL bytes, which these inputs contain.
QByteArray qbytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

std::string hexOf(const uint8_t* bytes, int n) { return QByteArray(reinterpret_cast<const char*>(bytes), n).toHex().toStdString(); }

std::string qtDigest(const std::string& data, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(qbytes(data), algorithm).toHex().toStdString();
}

// Feeds `data` in pieces whose sizes cycle through `pieces` (empty: one call).
std::string sha256Split(const std::string& data, const std::vector<size_t>& pieces)
{
    SHA256 sha;
    size_t at = 0;
    // With empty `pieces` the body runs once even for empty data, giving one push of length 0;
    // with pieces given, empty data gets no push at all. Both must lead to the same digest. `k`
    // moves on even when a piece is 0 long, so a list needs at least one non-zero size for the
    // loop to end.
    for (size_t k = 0; at < data.size() || (pieces.empty() && k == 0); ++k) {
        const size_t want = pieces.empty() ? data.size() : pieces[k % pieces.size()];
        // The last piece is cut to what is left: 65 bytes in pieces of {3, 61} go in as 3, 61 and
        // 1.
        const size_t n = std::min(want, data.size() - at);
        sha.Push(data.data() + at, uint32_t(n));
        at += n;
    }
    uint8_t digest[32];
    sha.Final(digest);
    return hexOf(digest, 32);
}

// Same cutting as sha256Split, but the running state lives in the context that the caller passes
// to each step, and MD5Final leaves the result in ctx.digest.
std::string md5Split(const std::string& data, const std::vector<size_t>& pieces)
{
    CMD5 md5;
    MD5_CTX ctx;
    md5.MD5Init(&ctx);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t at = 0;
    for (size_t k = 0; at < data.size() || (pieces.empty() && k == 0); ++k) {
        const size_t want = pieces.empty() ? data.size() : pieces[k % pieces.size()];
        const size_t n = std::min(want, data.size() - at);
        md5.MD5Update(&ctx, p + at, uint32_t(n));
        at += n;
    }
    md5.MD5Final(&ctx);
    return hexOf(ctx.digest, 16);
}

// Odd cuttings: byte-wise, across block edges, small pieces around large ones, zero-length pushes.
const std::vector<std::vector<size_t>>& cuttings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::vector<size_t>> all = {
        {},          {1},          {3, 61},           {63, 1, 64, 65},       {7, 0, 13},
        {1023, 1, 1025}, {4095, 4097}, {1, 300000, 2}, {55, 9, 56, 8, 127}, {65536 + 3, 5},
    };
    return all;
}

// The expected results for one length, in lower-case hex as hexOf gives them. The lengths around
// 64 matter because both digests work on 64-byte blocks and append one marker byte and an 8-byte
// length: 55 bytes still fit one block, 56 need a second.
struct Known {
    size_t length;
    const char* sha256;
    const char* md5;
    // Digest of the encoded text rather than of the bytes. For length 0 it equals `sha256`,
    // because the Base64 of nothing is nothing.
    const char* sha256OfBase64;
};

// Input n is knownBytes(n, n + 1).
const Known kKnown[] = {
    {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {1, "5ee0dd4d4840229fab4a86438efbcaf1b9571af94f5ace5acc94de19e98ea9ab", "05d85804dd3e689e1f1a0aaa1975fb4c",
     "c7bb22d6f59590fb07ec2d3aa9445e1b5b898b20ceacbecbb150a35702e3bdff"},
    {55, "911e811888603517562fceb5d8e1318492d674a97dd9c3472531d607b2fee823", "ed2d846518c3ecefd3b16d9a5cf6bbaa",
     "0121e8f46a0f6c2e31e3d86df40e40cacfe545e2f4dec41f07c9245d507d576a"},
    {56, "da01c178654c55bff6abbb061ec3c4ded20817f1123e7ee5eec9de80fb04394b", "266e3d22e96ba5b83d582cc68f5dbe77",
     "42abcc0d98c2c256bf312e5cd2701fff51ea5ccfb0ab4857e4219d8814cf17d2"},
    {63, "89164a36ad8a6e3365266e9f726fa966e1e49a70a1fc742587ea3ed06248d845", "097ba60a3a22329ca8a46078af73b1e9",
     "bec65469bc3de8c6f15be9eae86cb3eec7990e7c5f7d7cff6a046fe1aecb0788"},
    {64, "760bbaa4bccd48ad2295e08cdb73dc28b82da518469d8f387616bacf73b3f1d1", "2eb162b59c913e1bbc0de4b90409669e",
     "e1186435242b4c6582760d08843d50350b966906eb4ea35dca0a3574d7679d1a"},
    {65, "582b5f348bc421eb2d3d31b9fbf6e9098df5e984bebff6870cf92d4b91c53d89", "ec46c1f13accaecaf2af7fbd82cb2dbe",
     "686abf7ed36ece889076c56515a749b2674cb3df31d0850f213bbfc7fc28e726"},
    {1 << 20, "68bc074fc192f1c80bcc2396d69a7e394af395f454f0f48d7a44e2a48b0aa8aa", "11754cd69804bd5143e123b9109f1a73",
     "2b5d14312e76a85b62c4b24b85c5852c818c53b4ee5b203e75353295c576a049"},
};

TEST(CodecKnownOutputs, TableOfInputsInEveryCuttingAndAsFiles)
{
    testing::TempDir dir;
    for (const Known& k : kKnown) {
        SCOPED_TRACE(::testing::Message() << k.length << " bytes");
        // The seed follows the length, so the inputs are not prefixes of one another.
        const std::string data = knownBytes(k.length, uint32_t(k.length + 1));
        for (const auto& cutting : cuttings()) {
            // Names the cutting in the message, since one length is tried with ten of them.
            EXPECT_EQ(sha256Split(data, cutting), k.sha256) << "cutting " << ::testing::PrintToString(cutting);
            EXPECT_EQ(md5Split(data, cutting), k.md5) << "cutting " << ::testing::PrintToString(cutting);
        }
        // The file is written once per length and then read by the digest and by both encoders.
        const QString file = dir.write(QStringLiteral("in"), qbytes(data));
        EXPECT_EQ(KROSha256::getFileSha256(file).toStdString(), k.sha256);

        std::string text;
        ASSERT_TRUE(EncodeBase64(file.toStdString(), text));
        EXPECT_EQ(qtDigest(text, QCryptographicHash::Sha256), k.sha256OfBase64);
        std::vector<std::string> pieces;
        // Limit 1 gives pieces of at most 1024 characters; the pieces in order must make up the
        // whole text.
        ASSERT_TRUE(EncodeBase64ToList(file.toStdString(), pieces, 1));
        std::string joined;
        for (const std::string& piece : pieces)
            joined += piece;
        EXPECT_TRUE(joined == text);

        const std::string out = dir.file(QStringLiteral("out")).toStdString();
        // Closes the circle: the encoded text has to give back the original bytes.
        ASSERT_TRUE(DecodeBase64(text, out));
        EXPECT_TRUE(testing::TempDir::read(QString::fromStdString(out)) == qbytes(data));
    }
}

TEST(CodecKnownOutputs, DigestsOfManyLengthsAndFilesAgreeWithQt)
{
    testing::TempDir dir;
    const std::string data = knownBytes((3 << 20) + 5, 99);
    std::vector<size_t> lengths;
    // 0 to 300 passes through every remainder of a 64-byte block several times, and so through
    // every padding case.
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    // Each power of two is tried one below, at and one above, where an error in handling full
    // buffers would show.
    for (size_t edge : {1024u, 4096u, 8192u, 65536u, 262144u, 1048576u})
        for (size_t n : {edge - 1, edge, edge + 1})
            lengths.push_back(n);
    lengths.push_back(data.size());
    for (size_t n : lengths) {
        const std::string m = data.substr(0, n);
        const std::string sha = qtDigest(m, QCryptographicHash::Sha256);
        const std::string md5 = qtDigest(m, QCryptographicHash::Md5);
        ASSERT_EQ(sha256Split(m, {}), sha) << n;
        ASSERT_EQ(md5Split(m, {}), md5) << n;
        // The same bytes again in small uneven pieces, so most pushes start in the middle of a
        // block.
        ASSERT_EQ(sha256Split(m, {17, 1, 100}), sha) << n;
        ASSERT_EQ(md5Split(m, {17, 1, 100}), md5) << n;
        // Leaves the file digest to the 19 larger lengths, from 1023 upwards, which saves writing
        // 301 small files.
        if (n > 1000) {
            EXPECT_EQ(KROSha256::getFileSha256(dir.write(QStringLiteral("f"), qbytes(m))).toStdString(), sha) << n;
        }
    }
}

TEST(CodecKnownOutputs, ADigestCopiedMidwayContinuesOnItsOwn)
{
    const std::string data = knownBytes(1000, 5);
    SHA256 first;
    first.Push(data.data(), 100);
    // At 100 bytes one block is done and 36 bytes wait in the open one. The copy needs its own
    // waiting bytes as well as its own state; sharing them would mix the "x" with the 900 bytes
    // pushed into `first`.
    SHA256 second(first);
    first.Push(data.data() + 100, 900);
    second.Push("x", 1);
    uint8_t a[32], b[32];
    first.Final(a);
    second.Final(b);
    EXPECT_EQ(hexOf(a, 32), qtDigest(data, QCryptographicHash::Sha256));
    EXPECT_EQ(hexOf(b, 32), qtDigest(data.substr(0, 100) + "x", QCryptographicHash::Sha256));
}

TEST(CodecKnownOutputs, Md5ContextFieldsKeepTheirMeaning)
{
    const std::string data = knownBytes(100, 3);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    CMD5 md5;
    MD5_CTX ctx;
    md5.MD5Init(&ctx);
    // The starting values that the MD5 standard sets, checked before any data goes in.
    EXPECT_EQ(ctx.state[0], 0x67452301u);
    EXPECT_EQ(ctx.state[3], 0x10325476u);
    // 30 and 70 bytes make 100: the second call completes the first block with 34 bytes and leaves
    // 36 open.
    md5.MD5Update(&ctx, p, 30);
    md5.MD5Update(&ctx, p + 30, 70);
    // 100 bytes are 800 bits.
    EXPECT_EQ(ctx.count[0], 800u); // bits, low word first
    EXPECT_EQ(ctx.count[1], 0u);
    EXPECT_EQ(std::memcmp(ctx.buffer, p + 64, 36), 0); // the open block, in message order

    // The chaining values after the first block are Transform's over the block's words.
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // MD5 reads its words with the low byte first. Shifting the bytes together gives that order
    // whatever the byte order of the machine.
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
                   uint32_t(p[4 * i + 3]) << 24;
    // Starts from the initial values and takes in bytes 0 to 63 only. It must reach the state that
    // MD5Update left, because the 36 open bytes have not been processed yet.
    md5.Transform(state, words);
    EXPECT_EQ(std::memcmp(state, ctx.state, sizeof state), 0);
}

TEST(CodecKnownOutputs, Base64OfLengthsAcrossCoderBlocksAgreesWithQt)
{
    testing::TempDir dir;
    const std::string data = knownBytes(200000, 17);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 80; ++n)
        lengths.push_back(n);
    // 49152 bytes encode to 65536 characters, one full chunk of the coder. The lengths lie around
    // one and two chunks, where padding in the wrong place or a lost remainder would show.
    for (size_t n : {49150u, 49151u, 49152u, 49153u, 49154u, 98304u, 98305u, 98306u, 200000u})
        lengths.push_back(n);
    const std::string in = dir.file(QStringLiteral("in")).toStdString();
    const std::string out = dir.file(QStringLiteral("out")).toStdString();
    for (size_t n : lengths) {
        const QByteArray plain = qbytes(data.substr(0, n));
        dir.write(QStringLiteral("in"), plain);
        std::string text;
        ASSERT_TRUE(EncodeBase64(in, text)) << n;
        // Fatal, so the first wrong length ends the test instead of repeating the failure for all
        // the others.
        ASSERT_EQ(text, plain.toBase64().toStdString()) << n;
        ASSERT_TRUE(DecodeBase64(text, out)) << n;
        ASSERT_TRUE(testing::TempDir::read(QString::fromStdString(out)) == plain) << n;
    }
}

TEST(CodecKnownOutputs, PiecesFollowTheCoderChunks)
{
    // The pieces are cut where the coder's chunks end, so their sizes depend on the chunking.
    testing::TempDir dir;
    const std::string in = dir.write(QStringLiteral("in"), qbytes(knownBytes(200000, 1))).toStdString();
    // At limit 65 a chunk of 65536 characters fits into 66560 but a second does not; the last 3392
    // bytes give 4524 characters. Limit 48 is smaller than a full chunk, so pieces hold exactly
    // 49152. Limit 200 takes three chunks, 196608 characters, and the remaining 52544 bytes give
    // 70060.
    const struct {
        uint32_t limit;
        std::vector<size_t> pieces;
    } cases[] = {
        {65, {65536, 65536, 65536, 65536, 4524}},
        {48, {49152, 49152, 49152, 49152, 49152, 20908}},
        {200, {196608, 70060}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> list;
        ASSERT_TRUE(EncodeBase64ToList(in, list, c.limit));
        std::vector<size_t> sizes;
        for (const std::string& piece : list)
            sizes.push_back(piece.size());
        EXPECT_EQ(sizes, c.pieces) << "limit " << c.limit;
    }
}

TEST(CodecKnownOutputs, DecodingOfTextThatIsNotCleanBase64)
{
    using namespace std::string_literals;
    testing::TempDir dir;
    const std::string out = dir.file(QStringLiteral("out")).toStdString();
    const std::string textFile = dir.file(QStringLiteral("text.b64")).toStdString();
    // ok false: refused, the earlier output stays.
    const struct {
        // A std::string rather than a pointer, because some rows contain NUL bytes.
        std::string text;
        bool ok;
        // Counts only when `ok` is true. "Z=g=" gives 25, 0, 32, 0, so the bytes 0x64 0x08 0x00;
        // two "=" take two off and leave "d".
        std::string bytes;
    } cases[] = {
        {"", true, ""},
        {"Zg", true, ""},                   // only an incomplete group
        {"Zg==", true, "f"},
        {"Zh==", true, "f"},                // the unused bits are ignored
        {"Zg=A", true, "f\0"s},             // each "=" in a group takes a byte off, counting 0 bits
        {"Z=g=", true, "d"},
        {"=Zm9", true, "\x01\x99"s},
        {"A===", true, ""},
        {"====", true, ""},
        {"Zg==Zm9v", true, "ffoo"},         // groups after the padding go on
        {"Zm=vYg==", true, "f`b"},
        {"Zm9vYmFy====", true, "foobar"},
        {"Zm9v=", true, "foo"},             // the last incomplete group may hold "="
        {"Zm9vA\n", true, "foo"},
        {"Zm9v\r\n", true, "foo"},
        {"Zm9v \t ", true, "foo"},
        {"Zm9v-", false, ""},               // but nothing outside the alphabet and white space
        {"Zm9v\x80"s, false, ""},
        {"Zm9v\n\n\n\n", false, ""},         // white space in a whole group
        {"Zm9\xffv"s, false, ""},
        {"Zm9v\nYmFy\n", false, ""},         // line-broken text
        {"Zm9v YmFy", false, ""},
        {"Zm9v_mFy", false, ""},            // the URL alphabet is not this one
        {"Zm9v\0mFy"s, false, ""},
        {"Zm9vYmFy\v"s, false, ""},         // only space, tab, CR and LF count as white space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // Put back for each row, so a refusal can be told from a success that wrote nothing.
        dir.write(QStringLiteral("out"), "previous");
        EXPECT_EQ(DecodeBase64(c.text, out), c.ok);
        EXPECT_EQ(testing::TempDir::read(QString::fromStdString(out)).toStdString(), c.ok ? c.bytes : "previous");

        // The same row again with the text read from a file, which must give the same result as
        // the text in memory.
        dir.write(QStringLiteral("out"), "previous");
        dir.write(QStringLiteral("text.b64"), qbytes(c.text));
        EXPECT_EQ(DecodeBase64FromFile(textFile, out), c.ok);
        EXPECT_EQ(testing::TempDir::read(QString::fromStdString(out)).toStdString(), c.ok ? c.bytes : "previous");
    }
    // A bad character far into a long text is found too, and nothing of the text is written.
    std::string longText = QByteArray(300000, 'a').toBase64().toStdString();
    // This is position 399900, so 99975 sound groups, or 299925 bytes, come before the bad
    // character. Even so, the output must keep its earlier content.
    longText[longText.size() - 100] = '*';
    dir.write(QStringLiteral("out"), "previous");
    EXPECT_FALSE(DecodeBase64(longText, out));
    EXPECT_EQ(testing::TempDir::read(QString::fromStdString(out)), "previous");
    // An output that cannot be created fails.
    EXPECT_FALSE(DecodeBase64("Zm9v", dir.file(QStringLiteral("missing/out")).toStdString()));
}

TEST(CodecKnownOutputs, AlphabetIndexOfEveryCharacter)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int c = 0; c < 256; ++c) {
        const size_t at = alphabet.find(char(c));
        // "=" is asked for ahead of the search result because the alphabet string lacks it and the
        // search would give -1. For the rest the position is the value: "a" is 26, "0" is 52 and
        // "+" is 62.
        const int expected = c == 0 ? -1 : c == '=' ? 64 : at == std::string::npos ? -1 : int(at);
        EXPECT_EQ(FindIndexInB64(char(c)), expected) << c;
    }
}

} // namespace
} // namespace lumora
