/*
 * Pins down the behaviour of the zlib, AES and Base64 helpers, mostly through round trips backed
 * by an independent yardstick: zlib's own uncompress, fixed OpenSSL ciphertexts and Qt's Base64.
 * The zlib and AES byte functions return optionals, and decryptBase64String reports failure as a
 * null string, so the tests can keep a failed result apart from a valid empty one. The last test
 * also touches shared state, the standard UserDefaults, where the account key is kept.
 */
#include "foundation/codec/KROZlib.h"
#include "foundation/codec/encryptionAES.h"
#include "platform/UserDefaults.h"

#include <QRandomGenerator>

#include "support/MemoryBudget.h"
#include "support/RandomBytes.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace lumora {
namespace {

using lumora::testing::randomBytes;

TEST(KROZlib, RoundTripsAndIsAPlainZlibStream)
{
    const QByteArray zeros(100 * 1024, '\0');
    const QByteArray noise = randomBytes(300 * 1024, 2); // grows when compressed
    for (const QByteArray& data : {zeros, noise, QByteArray("x")}) {
        const auto packed = KROZlib::zlibDeflate(data);
        ASSERT_TRUE(packed.has_value());
        ASSERT_GE(packed->size(), 2);
        EXPECT_EQ(uchar(packed->at(0)), 0x78); // RFC 1950 header, not gzip
        const auto unpacked = KROZlib::zlibInflate(*packed, data.size());
        ASSERT_TRUE(unpacked.has_value());
        EXPECT_TRUE(*unpacked == data);
        // Any zlib decoder restores it.
        uLongf size = uLongf(data.size());
        QByteArray other(data.size(), Qt::Uninitialized);
        // size is the buffer capacity going in and the number of bytes written coming out, so it
        // must be set before the call.
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(other.data()), &size,
                             reinterpret_cast<const Bytef*>(packed->constData()), uLong(packed->size())),
                  Z_OK);
        EXPECT_TRUE(other == data);
    }
    EXPECT_LT(KROZlib::zlibDeflate(zeros)->size(), 1000);
    // Empty input maps to empty output in both directions, without a zlib header, and a limit of 0
    // is enough for it.
    EXPECT_EQ(KROZlib::zlibDeflate(QByteArray()), QByteArray());
    EXPECT_EQ(KROZlib::zlibInflate(QByteArray(), 0), QByteArray());
}

TEST(KROZlib, DamagedOrIncompleteStreamsGiveNothing)
{
    const QByteArray data = randomBytes(50000, 4) + QByteArray(50000, 'a');
    const QByteArray packed = *KROZlib::zlibDeflate(data);
    // A zlib stream ends with a 4-byte checksum. Cutting 4 bytes therefore leaves the compressed
    // data whole but the stream unfinished, and it must still be refused although all 100000 bytes
    // could be decoded.
    for (qsizetype cut : {qsizetype(1), qsizetype(2), packed.size() / 2, packed.size() - 4, packed.size() - 1})
        EXPECT_FALSE(KROZlib::zlibInflate(packed.left(cut), data.size()).has_value()) << "cut at " << cut;

    QByteArray corrupt = packed;
    corrupt[packed.size() - 2] = char(corrupt[packed.size() - 2] ^ 0xff); // the Adler-32
    EXPECT_FALSE(KROZlib::zlibInflate(corrupt, data.size()).has_value());
    EXPECT_FALSE(KROZlib::zlibInflate(QByteArray("not a zlib stream"), data.size()).has_value());
    QByteArray gzip = packed;
    gzip[0] = char(0x1f);
    gzip[1] = char(0x8b);
    EXPECT_FALSE(KROZlib::zlibInflate(gzip, data.size()).has_value());
}

TEST(KROZlib, InflateStopsAtTheLimitItIsGiven)
{
    const QByteArray data(64 * 1024 * 1024, '\0'); // 64 MB of zeros pack into about 64 KB
    const QByteArray packed = *KROZlib::zlibDeflate(data);
    ASSERT_LT(packed.size(), 100 * 1024);
    EXPECT_EQ(KROZlib::zlibInflate(packed, data.size())->size(), data.size());
    // The limit is inclusive: exactly 67108864 bytes pass, and one byte less gives nothing rather
    // than a shortened result.
    EXPECT_FALSE(KROZlib::zlibInflate(packed, data.size() - 1).has_value());
    // Refused without first taking the memory the stream would need.
    const auto run = testing::runWithinBudget(16 << 20, [&] { return !KROZlib::zlibInflate(packed, 1 << 20).has_value(); });
    EXPECT_EQ(run.outcome, testing::BudgetOutcome::True);
    // A largest request under 4 MiB shows that the buffer follows the 1 MiB limit and not the 64
    // MiB the stream unpacks to.
    EXPECT_LT(run.largestRequest, size_t(4) << 20);
    const QByteArray small = *KROZlib::zlibDeflate("abc");
    EXPECT_EQ(KROZlib::zlibInflate(small, 3), QByteArray("abc"));
    EXPECT_FALSE(KROZlib::zlibInflate(small, 2).has_value());
    // Zero is a real limit, not a sign for unlimited.
    EXPECT_FALSE(KROZlib::zlibInflate(small, 0).has_value());
}

TEST(encryptionAES, MatchesOpenSslCommandLineVectors)
{
    // Made with: printf '<text>' | openssl enc -aes-128-cbc -K <hex key> -iv 0...0 | base64
    struct {
        QString plain, key, cipher;
    } vectors[] = {
        {QStringLiteral("secret password"), QStringLiteral("0123456789abcdef"),
         QStringLiteral("FrGB8iN3IB5kRY088aKwpA==")},
        // "key" acts as those 3 bytes and 13 zero bytes.
        {QString(), QStringLiteral("key"), QStringLiteral("xxdTD0HzIHV7SqG/rxHELg==")},
        {QStringLiteral("0123456789ABCDEF"), QStringLiteral("key"),
         QStringLiteral("H0QHkqFSEnQ5pSG20zKDkFwKMP+/Zkn0NeEGjWslL+8=")},
    };
    for (const auto& v : vectors) {
        // Padding adds 1 to 16 bytes, so the 16-byte text of the third vector becomes 32 bytes, or
        // 44 Base64 characters.
        EXPECT_EQ(encryptionAES::encryptBase64String(v.plain, v.key), v.cipher);
        const QString back = encryptionAES::decryptBase64String(v.cipher, v.key);
        // A null string compares equal to an empty one in Qt, so the second vector, whose plain
        // text is empty, needs this check to tell success from failure.
        EXPECT_FALSE(back.isNull());
        EXPECT_EQ(back, v.plain);
    }
}

TEST(encryptionAES, RoundTripKeysAndFailures)
{
    const QString key32 = QStringLiteral("0123456789abcdefGHIJKLMNOPQRSTUV");
    const QString text = QStringLiteral("パスワード with ümlauts");
    const QString cipher = encryptionAES::encryptBase64String(text, key32);
    EXPECT_EQ(encryptionAES::decryptBase64String(cipher, key32), text);
    // Only the first 16 bytes of the key count.
    EXPECT_EQ(cipher, encryptionAES::encryptBase64String(text, QStringLiteral("0123456789abcdef")));
    EXPECT_EQ(encryptionAES::decryptBase64String(cipher, QStringLiteral("0123456789abcdefxyz")), text);

    // Empty text still yields one padding block: 16 bytes, which Base64 turns into 24 characters.
    EXPECT_EQ(encryptionAES::encryptBase64String(QString(), key32).size(), 24);
    EXPECT_EQ(encryptionAES::AES128EncryptWithKey(QByteArray(16, 'a'), "k")->size(), 32);

    EXPECT_TRUE(encryptionAES::decryptBase64String(cipher, QStringLiteral("another key")).isNull());
    // AAAA decodes to 3 bytes, which is not a whole number of 16-byte AES blocks.
    EXPECT_TRUE(encryptionAES::decryptBase64String(QStringLiteral("AAAA"), key32).isNull());
    EXPECT_TRUE(encryptionAES::decryptBase64String(QString(), key32).isNull());
    EXPECT_TRUE(encryptionAES::decryptBase64String(QStringLiteral("é") + cipher, key32).isNull());

    // Bytes that decrypt but are not UTF-8.
    const auto notUtf8 = encryptionAES::AES128EncryptWithKey(QByteArray("\xff\xfe", 2), key32.toUtf8());
    ASSERT_TRUE(notUtf8.has_value());
    EXPECT_TRUE(encryptionAES::decryptBase64String(stringInBase64FromData(*notUtf8), key32).isNull());
}

TEST(encryptionAES, InMemoryBase64)
{
    const QByteArray data = randomBytes(1000, 8);
    const QString text = stringInBase64FromData(data);
    EXPECT_EQ(text, QString::fromLatin1(data.toBase64()));
    QString broken;
    // The 1336 characters are split into 18 lines with CRLF endings, and the decoder has to skip
    // the line breaks.
    for (qsizetype i = 0; i < text.size(); i += 76)
        broken += text.mid(i, 76) + QStringLiteral("\r\n");
    EXPECT_TRUE(dataFromBase64String(broken) == data);
    EXPECT_TRUE(dataFromBase64String(QStringLiteral("Zm9vYmFy\u00e9")).isEmpty());
    EXPECT_EQ(base64Decode("Zm9vY"), QByteArray("foo")); // a single trailing value is ignored
    // Without the = padding, two trailing characters carry one byte and three carry two.
    EXPECT_EQ(base64Decode("Zm9vYg"), QByteArray("foob"));
    EXPECT_EQ(base64Decode("Zm9vYmE"), QByteArray("fooba"));
    EXPECT_EQ(base64Encode("foobar", 6), "Zm9vYmFy");
}

TEST(encryptionAES, OrderAccountKeyStringIsASetting)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QLatin1String(encryptionAES::kOrderAccountKeyStringKey);
    defaults.setObject(key, QStringLiteral("installation key string of 32 ch"));
    EXPECT_EQ(encryptionAES::orderAccountKeyString(), QStringLiteral("installation key string of 32 ch"));

    // With no stored setting the function makes a key. The second call must return the same one,
    // and the read after reload() shows it was stored under this name.
    defaults.remove(key);
    const QString made = encryptionAES::orderAccountKeyString();
    EXPECT_EQ(made.size(), 32);
    EXPECT_EQ(encryptionAES::orderAccountKeyString(), made); // kept, so stored passwords stay readable
    defaults.reload();
    EXPECT_EQ(defaults.string(key), made);
    defaults.remove(key);
}

} // namespace
} // namespace lumora
