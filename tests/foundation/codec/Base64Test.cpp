/*
 * Runs the Base64 coder on real files in temporary folders: whole texts, texts cut into lists of
 * pieces, file-to-file runs and the decoding of bare groups. An input usually goes through
 * writeFile and a codec call to an output that readFile brings back for comparison. Refusal cases
 * put known content into the output first, so that a failed call can be seen to leave it alone.
 * The closing tests cover path names and Format, whose numbers must not follow the process locale.
 * The write-error and locale tests change process-wide state and restore it before they end.
 */
#include "foundation/codec/Base64.h"
#include "foundation/codec/Format.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <clocale>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace lumora {
namespace {

// Only names a place in the folder and creates nothing, so it serves both for outputs and for
// inputs that have to be missing.
std::string path(const testing::TempDir& dir, const char* name) { return dir.file(QString::fromLatin1(name)).toStdString(); }

// The loops below write the same name again and again and depend on the new bytes replacing the
// old ones.
std::string writeFile(const testing::TempDir& dir, const char* name, const QByteArray& bytes)
{
    return dir.write(QString::fromLatin1(name), bytes).toStdString();
}

QByteArray readFile(const std::string& p) { return testing::TempDir::read(QString::fromStdString(p)); }

using lumora::testing::randomBytes;

// Lengths 0 to 6 cover the three endings: 3 and 6 bytes need no "=", 2 and 5 need one, 1 and 4
// need two.
TEST(Base64, Rfc4648VectorsEncodeAndDecode)
{
    testing::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const std::string in = writeFile(dir, "in", QByteArray::fromStdString(plain));
        // Fresh in each round because EncodeBase64 appends: a reused string would hold "Zg=="
        // ahead of "Zm8=".
        std::string text;
        ASSERT_TRUE(EncodeBase64(in, text));
        EXPECT_EQ(text, encoded);
        const std::string out = path(dir, "out");
        ASSERT_TRUE(DecodeBase64(encoded, out));
        EXPECT_EQ(readFile(out).toStdString(), plain);
    }
    // Appends to what the caller has.
    std::string text = "x";
    ASSERT_TRUE(EncodeBase64(writeFile(dir, "in", "foo"), text));
    EXPECT_EQ(text, "xZm9v");
}

// The limit counts units of 1024 characters. 1000 bytes make 334 groups, so 1336 characters, which
// limit 1 cuts into 1024 and 312. Limit 100 would allow 102400 characters, yet pieces stop at
// 65536: text arrives in chunks of 49152 bytes (65536 characters), and a second chunk would pass
// the limit.
TEST(Base64, PieceSizes)
{
    testing::TempDir dir;
    struct Case {
        qsizetype bytes;
        uint32_t limit;
        std::vector<size_t> pieces;
    };
    // In the last two rows 7864320 bytes fill 10240 * 1024 characters exactly, so one byte more
    // opens a new piece for its single group of 4.
    const std::vector<Case> cases = {
        {0, 1, {}},
        {1000, 1, {1024, 312}},
        {768, 1, {1024}},
        {769, 1, {1024, 4}},
        {49152 * 3, 100, {65536, 65536, 65536}},
        {49152 * 3 + 2, 100, {65536, 65536, 65540}}, // the final group joins the last piece
        {100, kBase64MaxPieceLimit, {136}},
        {7864320, 10240, {10485760}},
        {7864321, 10240, {10485760, 4}},
    };
    // As long as the largest case; the smaller cases take a prefix.
    const QByteArray data = randomBytes(7864321, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bytes << " bytes at limit " << c.limit);
        const std::string in = writeFile(dir, "in", data.left(c.bytes));
        // The entry already present must survive, so the new pieces start at index 1.
        std::vector<std::string> list = {"earlier"};
        ASSERT_TRUE(EncodeBase64ToList(in, list, c.limit));
        // Fatal on a mismatch, because the loop below indexes the list by the expected count.
        ASSERT_EQ(list.size(), c.pieces.size() + 1);
        EXPECT_EQ(list.front(), "earlier");
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(list[i + 1].size(), c.pieces[i]) << "piece " << i;
            joined += list[i + 1];
        }
        std::string whole;
        ASSERT_TRUE(EncodeBase64(in, whole));
        // Compared as a bool, so a mismatch does not print millions of characters.
        EXPECT_TRUE(joined == whole);
    }
}

TEST(Base64, PieceLimitsThatCannotWorkFail)
{
    testing::TempDir dir;
    const std::string in = writeFile(dir, "in", "some bytes");
    // Zero and anything above kBase64MaxPieceLimit are refused even though the input is readable,
    // and the list stays as it was.
    for (uint32_t limit : {0u, kBase64MaxPieceLimit + 1, 0xffffffffu}) {
        std::vector<std::string> list = {"kept"};
        EXPECT_FALSE(EncodeBase64ToList(in, list, limit)) << limit;
        EXPECT_EQ(list, std::vector<std::string>{"kept"});
    }
}

TEST(Base64, UnreadableInputs)
{
    testing::TempDir dir;
    std::string text = "kept";
    std::vector<std::string> list = {"kept"};
    // An input that cannot be opened leaves the text alone, while the folder below opens, fails on
    // reading and leaves the text empty.
    EXPECT_FALSE(EncodeBase64(path(dir, "missing"), text));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(EncodeBase64ToList(path(dir, "missing"), list, 1));
    EXPECT_EQ(list.size(), 1u);
    // A folder opens but cannot be read.
    EXPECT_FALSE(EncodeBase64(dir.path().toStdString(), text));
    EXPECT_TRUE(text.empty());
    // The list form keeps its earlier entries on a read error, unlike the string form above.
    EXPECT_FALSE(EncodeBase64ToList(dir.path().toStdString(), list, 1));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(DecodeBase64FromFile(path(dir, "missing"), path(dir, "out")));
    EXPECT_FALSE(DecodeBase64FromFile(dir.path().toStdString(), path(dir, "out")));
    EXPECT_FALSE(EncodeBase64ToFile(path(dir, "missing"), path(dir, "out")));
    // None of the three failed file calls may leave an output behind.
    EXPECT_FALSE(QFileInfo::exists(dir.file("out")));
}

TEST(Base64, TenMegabyteFileRoundTrip)
{
    testing::TempDir dir;
    // 10485761 is 3 * 3495253 + 2, so the last group carries one "=".
    const QByteArray data = randomBytes(10 * 1024 * 1024 + 1, 5);
    const QString in = dir.write(QStringLiteral("picture.jpg"), data);
    const QString encoded = dir.file(QStringLiteral("picture.jpg.b64"));
    ASSERT_TRUE(KROBase64::EncodeBase64(in, encoded));
    // Integer division after adding 2 rounds up to whole groups: 3495254 groups, 13981016
    // characters.
    EXPECT_EQ(QFileInfo(encoded).size(), (data.size() + 2) / 3 * 4);
    struct stat info {};
    ASSERT_EQ(stat(encoded.toUtf8().constData(), &info), 0);
    // Group write is part of the expected mode, a bit that the common umask 022 takes from newly
    // created files.
    EXPECT_EQ(info.st_mode & 0777, 0664u);
    const QString decoded = KROBase64::getDecodingPath(encoded);
    EXPECT_EQ(decoded, in);
    // Decoding goes back to the source path, so the source is removed first; otherwise the
    // comparison could pass on the original file.
    QFile::remove(in);
    ASSERT_TRUE(KROBase64::DecodeBase64(encoded, decoded));
    EXPECT_TRUE(testing::TempDir::read(decoded) == data);
}

// Whole groups decode to the bytes they code, whatever their count (the wide steps and the
// group-by-group rest alike), and the decoding stops at the group that holds a character
// outside the alphabet, with every group before it written.
TEST(Base64, WholeGroupsDecodeUpToTheFirstGroupThatIsNotDigits)
{
    // 600 is a multiple of 3, so the text is 800 characters without any "=".
    QByteArray bytes(600, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    const QByteArray text = bytes.toBase64();
    for (const size_t groups : {size_t(0), size_t(1), size_t(9), size_t(10), size_t(11), size_t(17), size_t(150)}) {
        SCOPED_TRACE(groups);
        // One byte more than the groups need: it must still be 0xEE afterwards, which shows that
        // nothing is written past groups * 3.
        std::vector<uint8_t> out(groups * 3 + 1, 0xEE);
        EXPECT_EQ(DecodeBase64Groups(text.constData(), groups, out.data()), groups);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(groups * 3)), bytes.left(qsizetype(groups * 3)));
        EXPECT_EQ(out.back(), 0xEE);
    }
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The positions include first and last characters of groups. Position 77 lies in group 19, so
    // 19 groups are reported and 57 bytes must be right.
    for (int value = 0; value < 256; ++value)
        for (const int at : {0, 3, 31, 32, 77, 120, 199}) {
            const char bad = char(value);
            // "=" is not in this list, so it stops the group decoder like any other foreign
            // character.
            if (alphabet.contains(bad))
                continue;
            SCOPED_TRACE(std::to_string(int(uint8_t(bad))) + " at " + std::to_string(at));
            QByteArray broken = text.left(200 * 4);
            broken[at] = bad;
            std::vector<uint8_t> out(200 * 3);
            const size_t decoded = DecodeBase64Groups(broken.constData(), 200, out.data());
            EXPECT_EQ(decoded, size_t(at / 4));
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(decoded * 3)), bytes.left(qsizetype(decoded * 3)));
        }
}

TEST(Base64, DecodingEdges)
{
    testing::TempDir dir;
    const std::string out = path(dir, "out");
    // An empty text is a success and still creates the output, with no bytes in it.
    ASSERT_TRUE(DecodeBase64("", out));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out)));
    EXPECT_EQ(readFile(out).size(), 0);
    for (const char* text : {"Zm9vYg", "Zm9vY", "Zm9vYmF"}) {
        ASSERT_TRUE(DecodeBase64(text, out));
        EXPECT_EQ(readFile(out), "foo") << text; // the incomplete last group is dropped
    }
}

TEST(Base64, CharactersOutsideTheAlphabetAreRefused)
{
    testing::TempDir dir;
    const std::string out = writeFile(dir, "out", "previous");
    // The explicit length keeps the NUL and the "v" after it; without it the string would end at
    // "Zm".
    const std::vector<std::string> texts = {"Zm9v\nYmFy", "Zm9v YmFy", "Zm9-", std::string("Zm\0v", 4),
                                            "Zm9v\xc3\xa9="};
    for (const std::string& text : texts) {
        EXPECT_FALSE(DecodeBase64(text, out));
        EXPECT_EQ(readFile(out), "previous");
    }
    EXPECT_EQ(FindIndexInB64('A'), 0);
    EXPECT_EQ(FindIndexInB64('/'), 63);
    // Digits give 0 to 63, so 64 sets padding apart from both the digits and the -1 of foreign
    // characters.
    EXPECT_EQ(FindIndexInB64('='), 64);
    EXPECT_EQ(FindIndexInB64('-'), -1);
}

TEST(Base64, TrailingLineEndIsDroppedButANulIsAnError)
{
    testing::TempDir dir;
    const std::string out = writeFile(dir, "out", "previous");
    // What command-line encoders print: the text, then a line end, an incomplete last group.
    const std::vector<std::pair<std::string, std::string>> decoded = {
        {"Zm9vYmFy\n", "foobar"}, {"Zm9vYg==\n", "foob"}, {"Zm9vYmE=\r\n", "fooba"}, {"Zg==\n", "f"}, {"\n", ""}};
    for (const auto& [text, plain] : decoded) {
        ASSERT_TRUE(DecodeBase64(text, out)) << text;
        EXPECT_EQ(readFile(out), QByteArray::fromStdString(plain)) << text;
    }
    // A NUL never ends the text early: whatever stands around it, the text is refused.
    writeFile(dir, "out", "previous");
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs, which a conversion from a plain literal would cut off.
    for (const std::string& text : {"Zm9v\0"s, "Zm9v\0\0\0\0"s, "Zm9v\0YmFy"s, "Zm9vYmFy\0\n"s, "\0"s}) {
        EXPECT_FALSE(DecodeBase64(text, out)) << text.size();
        EXPECT_EQ(readFile(out), "previous");
    }
}

TEST(Base64, WriteErrorsAreFailures)
{
    // A file-size limit makes the writes fail as a full disk would.
    testing::TempDir dir;
    const std::string out = writeFile(dir, "out", "previous");
    std::string text;
    ASSERT_TRUE(EncodeBase64(writeFile(dir, "in", randomBytes(1 << 20, 9)), text));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ ends the process by default; once ignored, a write past the limit returns an error
    // that the decoder can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so it can be raised again later. 100000 bytes is far below the
    // 1048576 that the decoding has to write.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool decoded = DecodeBase64(text, out);
    // Restored before the expectations, since the limit holds for every file the process writes,
    // including a log of the test run.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(decoded);
    EXPECT_EQ(readFile(out), "previous");
    // The two files are "in" and "out".
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left
}

TEST(Base64, PathsAndFormat)
{
    // Only the last suffix of the last path component goes: a dot in a folder name or at the start
    // of a file name does not count.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"/a/b/photo.jpg.b64", "/a/b/photo.jpg"}, {"/a/b/photo", "/a/b/photo"},
                 {"/a.d/photo", "/a.d/photo"},            {"/a/.hidden", "/a/.hidden"},
                 {"photo.tar.gz", "photo.tar"}};
    for (const auto& c : cases)
        EXPECT_EQ(KROBase64::getDecodingPath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));

    EXPECT_EQ(getEncodingPath("/tmp/page 1.xml"), "/tmp/page 1.xml.tmp");
    // Formatting is not bounded by a shared buffer.
    const std::string longPath(20000, 'p');
    EXPECT_EQ(getEncodingPath(longPath.c_str()), longPath + ".tmp");
    // 2.25 is exact in binary, so one decimal is a tie, which rounds to the even digit: 2.2.
    EXPECT_EQ(Format("%d-%s-%.1f", 7, "x", 2.25), "7-x-2.2");
    EXPECT_EQ(Format("%s", ""), "");
}

// The numbers of files and drawings keep their decimal point under a decimal-comma locale, on
// this thread and on others.
TEST(Format, NumbersIgnoreTheUsersLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    EXPECT_EQ(Format("%d-%s-%.1f", 7, "x", 2.25), "7-x-2.2");
    std::string other;
    // The locale belongs to the whole process, so the new thread sees it too; join comes before
    // `other` is read.
    std::thread([&other] { other = Format("%g %.3f", 1.5, -0.125); }).join();
    EXPECT_EQ(other, "1.5 -0.125");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
} // namespace lumora
