// The Base64 of pictures inside page documents: the pieces the writer makes and what the decoder
// makes of the text the parser hands over in runs, cut anywhere.
#include "foundation/codec/Sha256.h"
#include "project/engine/Base64FileDecoder.h"
#include "project/engine/Base64PieceWriter.h"
#include "project/engine/CDocumentSink.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Feeds the text in runs whose lengths cycle through `runs` (empty: one run).
bool decodeInRuns(const QString& text, const QString& path, const std::vector<qsizetype>& runs)
{
    // The target is opened before any text arrives, and finish gives the verdict on the whole
    // text. For an empty text the loop does not run, but finish still has to produce an empty
    // file.
    Base64FileDecoder decoder;
    if (!decoder.open(path))
        return false;
    qsizetype at = 0;
    for (size_t k = 0; at < text.size(); ++k) {
        // The last run is cut to what is left. The lengths must not all be zero, or the loop would
        // not advance.
        const qsizetype n = runs.empty() ? text.size() : std::min(runs[k % runs.size()], text.size() - at);
        decoder.feed(QStringView(text).mid(at, n));
        at += n;
    }
    return decoder.finish();
}

// The same with the text as a parser's UTF-8 bytes.
bool decodeBytesInRuns(const QString& text, const QString& path, const std::vector<qsizetype>& runs)
{
    const QByteArray bytes = text.toUtf8();
    Base64FileDecoder decoder;
    if (!decoder.open(path))
        return false;
    qsizetype at = 0;
    for (size_t k = 0; at < bytes.size(); ++k) {
        const qsizetype n = runs.empty() ? bytes.size() : std::min(runs[k % runs.size()], bytes.size() - at);
        decoder.feed(std::string_view(bytes.constData() + at, size_t(n)));
        at += n;
    }
    return decoder.finish();
}

// The empty list means one run. Runs of three cut inside the groups of four digits, and the mixed
// lengths move the cut from group to group, so the decoder has to carry an unfinished group over.
const std::vector<std::vector<qsizetype>>& runCuttings()
{
    static const std::vector<std::vector<qsizetype>> all = {{}, {1}, {3}, {4, 1}, {5, 2, 7}, {4096, 3}};
    return all;
}

TEST(PageDocumentBase64, DecoderOnTextCutIntoRuns)
{
    TempDir dir;
    const QString out = dir.file(QStringLiteral("picture.jpg"));
    const struct {
        // A group of two digits needs at least one padding sign to count: Zg= gives f just as Zg==
        // does, but a bare Zg is dropped and the result is empty. Dropping is not a failure,
        // whereas a character outside the alphabet or data after the padding is.
        QString text;
        bool ok;
        // Compared only where ok is true; for a refused text the old content is expected instead.
        QByteArray bytes;
    } cases[] = {
        {QString(), true, {}},
        {QStringLiteral("Zm9v"), true, "foo"},
        {QStringLiteral("Zm9vYmFy"), true, "foobar"},
        {QStringLiteral("Zm9v\nYmFy\r\n"), true, "foobar"},   // white space anywhere is skipped
        {QStringLiteral(" Z m\t9\nv "), true, "foo"},
        {QStringLiteral("Zg=="), true, "f"},
        {QStringLiteral("Zg="), true, "f"},
        {QStringLiteral("Zm8="), true, "fo"},
        {QStringLiteral("Zm9vYg==\n"), true, "foob"},
        {QStringLiteral("Zg"), true, {}},                     // an incomplete last group is dropped
        {QStringLiteral("Zm9vY"), true, "foo"},
        {QStringLiteral("===="), true, {}},
        {QStringLiteral("Zm9v===="), true, "foo"},
        {QStringLiteral("Zg==Zm9v"), false, {}},              // data after the padding
        {QStringLiteral("Zg==\nA"), false, {}},
        {QStringLiteral("Zm9v-"), false, {}},                 // outside the alphabet
        {QStringLiteral("Zm9v_mFy"), false, {}},
        {QStringLiteral("Zm9v\u00e9"), false, {}},
        {QStringLiteral("Zm9v\u00a0"), false, {}},            // only ASCII white space
        {QStringLiteral("Zm9v\v"), false, {}},
        {QString::fromUtf16(u"Zm\u0000v", 4), false, {}},
        {QStringLiteral("Zm9v\u0100mFy"), false, {}},         // a character whose low byte is a digit
    };
    for (const auto& c : cases) {
        for (const auto& runs : runCuttings()) {
            SCOPED_TRACE(::testing::Message() << c.text.toStdString() << " in runs " << ::testing::PrintToString(runs));
            for (const bool asBytes : {false, true}) {
                SCOPED_TRACE(asBytes ? "as bytes" : "as characters");
                // Written anew before each decoding: a success must replace this content
                // completely and a failure must leave it alone, so the target may not be touched
                // until the text is known to be good.
                dir.write(QStringLiteral("picture.jpg"), "previous");
                // Both functions have the same signature, so the condition chooses which one is
                // called.
                EXPECT_EQ((asBytes ? decodeBytesInRuns : decodeInRuns)(c.text, out, runs), c.ok);
                EXPECT_EQ(TempDir::read(out), c.ok ? c.bytes : QByteArray("previous"));
            }
        }
    }
}

TEST(PageDocumentBase64, DecoderRoundTripOfAPicture)
{
    TempDir dir;
    const QString out = dir.file(QStringLiteral("picture.jpg"));
    // One, two and three bytes end in two, one and no padding signs. The larger sizes both leave
    // one byte over after whole groups of three and run through many pieces of text.
    for (qsizetype n : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(65536 * 3 + 1), qsizetype(1 << 20)}) {
        const QByteArray picture = randomBytes(n, uint32_t(n));
        const QString plain = QString::fromLatin1(picture.toBase64());
        // As command-line encoders print it: lines of 76 characters.
        QString lines;
        for (qsizetype at = 0; at < plain.size(); at += 76)
            lines += plain.mid(at, 76) + QLatin1Char('\n');
        for (const QString& text : {plain, lines}) {
            // The uneven lengths shift the cuts against both the groups of four and the lines of
            // 76 characters with their line feeds.
            for (const std::vector<qsizetype>& runs : {std::vector<qsizetype>{}, {1, 77, 4093}, {65536}}) {
                ASSERT_TRUE(decodeInRuns(text, out, runs)) << n;
                // Comparing inside ASSERT_TRUE keeps a failure from printing up to a megabyte of
                // picture data.
                ASSERT_TRUE(TempDir::read(out) == picture) << n << " bytes in runs " << ::testing::PrintToString(runs);
            }
        }
    }
    // A bad character far into a long text fails the whole picture.
    QString text = QString::fromLatin1(randomBytes(300000, 4).toBase64());
    // 300000 bytes make 400000 characters, so the bad one is at 399950, in the seventh run of
    // 65536. Six runs have been accepted by then, and the previous file must still be there.
    text[text.size() - 50] = QLatin1Char('*');
    dir.write(QStringLiteral("picture.jpg"), "previous");
    EXPECT_FALSE(decodeInRuns(text, out, {65536}));
    EXPECT_EQ(TempDir::read(out), "previous");
}

// A picture is written as numbered value elements, each holding a share of its Base64 text. The
// expected text is built here from Qt's encoding and compared byte for byte.
TEST(PageDocumentBase64, WriterPiecesAndTheirDigest)
{
    TempDir dir;
    const QByteArray data = randomBytes(200000, 8);
    const struct {
        qsizetype bytes;
        // 65536 characters hold 49152 bytes. With 49151 or 49152 bytes one piece is enough, while
        // 49153 bytes give 65540 characters and a second piece of four. Ten bytes in pieces of 8
        // make two, with padding only in the last, and no bytes make no piece.
        uint64_t pieceCharacters;
    } cases[] = {{0, 1024}, {1, 1024}, {2, 4}, {3, 4}, {10, 8}, {49151, 65536}, {49152, 65536}, {49153, 65536},
                 {200000, 1024}, {200000, 10240 * 1024}, {200000, 131072}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bytes << " bytes in pieces of " << c.pieceCharacters);
        const QByteArray picture = data.left(c.bytes);
        const QString path = dir.write(QStringLiteral("picture.jpg"), picture);
        const QByteArray text = picture.toBase64();
        // Whole groups of three bytes per piece.
        const qsizetype pieceText = qsizetype(c.pieceCharacters / 4 * 4);
        QByteArray expected;
        // Numbering starts at 1, and padding can only fall into the last piece because the cuts
        // lie between whole groups.
        for (qsizetype at = 0, k = 1; at < text.size(); at += pieceText, ++k)
            expected += "  <value_" + QByteArray::number(k) + ">" + text.mid(at, pieceText) + "</value_" +
                        QByteArray::number(k) + ">\n";

        QByteArray written;
        QBuffer device(&written);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        SHA256 digest;
        CDocumentSink sink(&device, &digest);
        Base64PieceWriter pieces;
        ASSERT_TRUE(pieces.open(path));
        // The count is asked for before anything is written and must agree with the number of
        // elements that follow.
        EXPECT_EQ(pieces.pieceCount(c.pieceCharacters), uint64_t(expected.count("<value_")));
        ASSERT_TRUE(pieces.writePieces(sink, c.pieceCharacters, "  "));
        EXPECT_TRUE(written == expected);
        // The sink feeds the digest with exactly the bytes it passes to the device, tags and
        // indentation included, so the result equals a hash over the finished output.
        uint8_t hash[32];
        digest.Final(hash);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(hash), 32),
                  QCryptographicHash::hash(written, QCryptographicHash::Sha256));

        QByteArray whole;
        QBuffer wholeDevice(&whole);
        ASSERT_TRUE(wholeDevice.open(QIODevice::WriteOnly));
        // Without a digest the sink only writes. This time the text comes as one stretch without
        // tags, equal to the plain encoding.
        CDocumentSink wholeSink(&wholeDevice, nullptr);
        Base64PieceWriter again;
        ASSERT_TRUE(again.open(path));
        ASSERT_TRUE(again.writeText(wholeSink));
        EXPECT_TRUE(whole == text);
    }
}

} // namespace
