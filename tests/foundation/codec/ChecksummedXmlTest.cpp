/*
 * Checks the SHA-256 value that an XML document carries in its own checksum attribute. The digest
 * covers the whole document with the 64-character value replaced by a placeholder, so signing and
 * checking hash the same bytes. Most cases build a document, sign it in memory, alter it and pass
 * it to the file check and the memory check, which have to agree. The placeholder test changes a
 * user setting and removes it again, because the other tests count on the built-in value.
 */
#include "foundation/codec/KROSha256.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

const std::string kPlaceholder = KROSha256::kBuiltInChecksumPlaceholder;

// A definition file whose checksum value is the placeholder; `before` goes ahead of the root.
std::string document(const std::string& before = {}, const std::string& body = "  <item/>\n")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + before + "<bookindex id=\"BI\" checksum=\""
           + kPlaceholder + "\">\n" + body + "</bookindex>\n";
}

// Works on its own copy and returns it signed. The check is an EXPECT because gtest's fatal ASSERT
// cannot be used in a function that returns a value.
std::string signedDocument(std::string doc)
{
    EXPECT_TRUE(WriteChecksumIntoData(doc));
    return doc;
}

bool verifies(const std::string& doc)
{
    return KROSha256::checkXmlSHA256FromData(doc.data(), qint64(doc.size()));
}

// Both the file check and the memory check, which must agree.
bool verifiesAsFile(const testing::TempDir& dir, const std::string& doc)
{
    // Overwrites doc.xml on each call, so tests that need a file of their own afterwards write it
    // again.
    const QString path = dir.write(QStringLiteral("doc.xml"), QByteArray::fromStdString(doc));
    const bool file = KROSha256::checkXmlSHA256(path);
    EXPECT_EQ(file, verifies(doc));
    return file;
}

TEST(ChecksummedXml, SignedFileVerifiesAndEqualsDigestWithPlaceholder)
{
    testing::TempDir dir;
    const std::string doc = document();
    const QString path = dir.write(QStringLiteral("index.xml"), QByteArray::fromStdString(doc));
    ASSERT_TRUE(KROSha256::writeXmlSHA256(path));

    const QByteArray stored = testing::TempDir::read(path);
    // A digest in hex is 64 characters, as long as the placeholder, so signing must not change the
    // size.
    ASSERT_EQ(stored.size(), qsizetype(doc.size()));
    // The document already holds the placeholder as its value, so its plain digest is the value to
    // be stored.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(doc), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(stored.contains(("checksum=\"" + expected + "\"").toLatin1()));
    EXPECT_TRUE(KROSha256::checkXmlSHA256(path));
    EXPECT_TRUE(verifies(stored.toStdString()));
    EXPECT_EQ(KROSha256::getXmlSHA256(path), expected);

    // Signing again is stable: the old value is hashed as the placeholder.
    ASSERT_TRUE(KROSha256::writeXmlSHA256(path));
    EXPECT_EQ(testing::TempDir::read(path), stored);
}

TEST(ChecksummedXml, AnyChangedByteFails)
{
    testing::TempDir dir;
    const std::string good = signedDocument(document());
    ASSERT_TRUE(verifiesAsFile(dir, good));
    const size_t value = good.find("checksum=\"") + 10;
    // Covers the first byte, one inside the declaration, both ends of the value and the last two
    // bytes of the document.
    for (size_t pos : {size_t(0), size_t(20), value, value + 63, good.size() - 2, good.size() - 1}) {
        std::string bad = good;
        // Turns an "a" into "b" and anything else into "a", so the byte really changes.
        bad[pos] = bad[pos] == 'a' ? 'b' : 'a';
        EXPECT_FALSE(verifiesAsFile(dir, bad)) << "byte " << pos;
    }
    // Bytes added after the root element count as well.
    EXPECT_FALSE(verifiesAsFile(dir, good + " "));
}

TEST(ChecksummedXml, ValueMustBeExactly64Characters)
{
    testing::TempDir dir;
    const std::string good = signedDocument(document());
    const size_t value = good.find("checksum=\"") + 10;
    std::string shorter = good;
    shorter.erase(value + 63, 1);
    std::string longer = good;
    // Inserted just before the closing quote, which makes the value 65 characters long.
    longer.insert(value + 64, "0");
    const std::vector<std::string> wrongWidths = {shorter, longer};
    for (const std::string& doc : wrongWidths) {
        EXPECT_FALSE(verifiesAsFile(dir, doc));
        std::string copy = doc;
        // A refused signing must leave the text, and below the file, byte for byte as it was.
        EXPECT_FALSE(WriteChecksumIntoData(copy));
        EXPECT_EQ(copy, doc);
        const QString path = dir.write(QStringLiteral("bad.xml"), QByteArray::fromStdString(doc));
        EXPECT_TRUE(KROSha256::getXmlSHA256(path).isNull());
        EXPECT_FALSE(KROSha256::writeXmlSHA256(path));
        EXPECT_EQ(testing::TempDir::read(path).toStdString(), doc);
    }
}

TEST(ChecksummedXml, UpperCaseDigitsVerify)
{
    testing::TempDir dir;
    std::string doc = signedDocument(document());
    const size_t value = doc.find("checksum=\"") + 10;
    // Only the letter case of the value changes. The value is hashed as the placeholder, so the
    // digest is the same and the comparison has to ignore case.
    for (size_t i = value; i < value + 64; ++i)
        doc[i] = char(std::toupper(static_cast<unsigned char>(doc[i])));
    EXPECT_TRUE(verifiesAsFile(dir, doc));
}

TEST(ChecksummedXml, AttributeBeyondTheFirstBlockAndAcrossBlockBoundaries)
{
    // The prefix moves the value into the second 4096-byte block, and across the block
    // boundaries of both checks (4096 and 8192 bytes) for the word, the quotes and the value.
    testing::TempDir dir;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string tag = "<bookindex id=\"BI\" ";
    // At 4096 the opening quote is the last byte of a block, at 4097 the first of the next. At
    // 4096 - 65 the value ends at 4094 and its closing quote sits at 4095. At 8192 + 2 the word
    // "checksum" ends exactly at the boundary.
    for (size_t valueAt : {size_t(5000), size_t(4096 - 3), size_t(4096), size_t(4096 + 1),
                           size_t(4096 - 30), size_t(4096 - 65), size_t(8192 - 40), size_t(8192 + 2)}) {
        // valueAt: where the value's first character lands.
        const size_t fixed = head.size() + std::string("<!--").size() + std::string("-->\n").size()
                             + tag.size() + std::string("checksum=\"").size();
        ASSERT_GT(valueAt, fixed);
        // The fixed parts take 76 characters (39 + 4 + 4 + 19 + 10), so a value at 5000 needs 4924
        // characters of filler.
        const std::string comment = "<!--" + std::string(valueAt - fixed, 'c' + 1) + "-->\n";
        std::string doc = head + comment + tag + "checksum=\"" + kPlaceholder + "\">\n<a/>\n</bookindex>\n";
        ASSERT_EQ(doc.find(kPlaceholder), valueAt);
        doc = signedDocument(doc);
        EXPECT_TRUE(verifiesAsFile(dir, doc)) << valueAt;
        const QString path = dir.write(QStringLiteral("doc.xml"), QByteArray::fromStdString(doc));
        EXPECT_EQ(KROSha256::getXmlSHA256(path).toStdString(), doc.substr(valueAt, 64));
        doc[1] = '!';
        EXPECT_FALSE(verifiesAsFile(dir, doc)) << valueAt; // the first block is covered too
    }
}

TEST(ChecksummedXml, FirstOccurrenceCountsEvenInAComment)
{
    testing::TempDir dir;
    // The comment's value is the one that is checked and written; the root's is plain content.
    const std::string rootValue(64, '0');
    // There is no "=" between the word and the quote here: the word "checksum" followed by a
    // quoted text of 64 characters is enough.
    std::string doc = "<?xml version=\"1.0\"?>\n<!-- checksum \"" + kPlaceholder
                      + "\" -->\n<bookindex checksum=\"" + rootValue + "\">\n</bookindex>\n";
    doc = signedDocument(doc);
    // The root keeps its zeros, so signing wrote to the comment alone.
    EXPECT_NE(doc.find("checksum=\"" + rootValue + "\""), std::string::npos);
    EXPECT_TRUE(verifiesAsFile(dir, doc));

    // A comment naming "checksum" without a 64-character value spoils a root that is signed.
    std::string rootSigned = signedDocument(document());
    // The inserted comment now comes first, and its 4-character value is taken instead of the
    // valid one in the root.
    rootSigned.insert(rootSigned.find("<bookindex"), "<!-- checksum=\"none\" -->\n");
    EXPECT_FALSE(verifiesAsFile(dir, rootSigned));
}

TEST(ChecksummedXml, MalformedAndBoundedInput)
{
    testing::TempDir dir;
    const std::vector<std::string> docs = {
        "",
        "<a/>",
        "<a checksum/>",                          // no quote
        "<a checksum=\"" + std::string(64, 'a'), // no closing quote
        "<a check sum=\"" + std::string(64, 'a') + "\"/>",
    };
    for (const std::string& doc : docs)
        EXPECT_FALSE(verifiesAsFile(dir, doc)) << doc;
    EXPECT_FALSE(KROSha256::checkXmlSHA256(dir.file("missing.xml")));
    EXPECT_FALSE(KROSha256::checkXmlSHA256FromData(nullptr, 10));

    // The memory check never looks past the given length: the value lies just beyond it.
    const std::string good = signedDocument(document());
    // `checksum="` is 10 characters long, so 9 past the match is the opening quote itself.
    const size_t quote = good.find("checksum=\"") + 9;
    EXPECT_FALSE(KROSha256::checkXmlSHA256FromData(good.data(), qint64(quote)));
    // This length takes in the opening quote and all 64 digits but not the closing quote, which is
    // still too short.
    EXPECT_FALSE(KROSha256::checkXmlSHA256FromData(good.data(), qint64(quote + 65)));
    EXPECT_TRUE(KROSha256::checkXmlSHA256FromData(good.data(), qint64(good.size())));
}

TEST(ChecksummedXml, PlaceholderComesFromTheSettings)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QLatin1String(KROSha256::kChecksumPlaceholderKey);
    // Holds only while no setting is stored, so a test that sets the key has to remove it.
    EXPECT_EQ(KROSha256::checksumPlaceholder(), kPlaceholder);

    const std::string configured(64, '-');
    defaults.setObject(key, QString::fromStdString(configured));
    EXPECT_EQ(KROSha256::checksumPlaceholder(), configured);
    std::string doc = signedDocument(document());
    std::string withPlaceholder = doc;
    // Puts the configured dashes where the digest stands, which rebuilds the bytes that signing
    // hashed.
    withPlaceholder.replace(doc.find("checksum=\"") + 10, 64, configured);
    EXPECT_EQ(doc.substr(doc.find("checksum=\"") + 10, 64),
              QCryptographicHash::hash(QByteArray::fromStdString(withPlaceholder),
                                       QCryptographicHash::Sha256)
                  .toHex()
                  .toStdString());
    EXPECT_TRUE(verifies(doc));

    // Unusable settings fall back to the built-in placeholder.
    const std::string dashes(63, '-');
    // 63 characters, 65 characters, and twice the right length but with a quote or a line end in
    // it.
    const std::string unusable[] = {dashes, dashes + "--", dashes + "\"", dashes + "\n"};
    for (const std::string& bad : unusable) {
        defaults.setObject(key, QString::fromStdString(bad));
        EXPECT_EQ(KROSha256::checksumPlaceholder(), kPlaceholder);
    }
    defaults.remove(key);
    // With the setting gone the check hashes the built-in placeholder, so a value made with the
    // dashes no longer matches.
    EXPECT_FALSE(verifies(doc)); // signed with another placeholder
}

TEST(ChecksummedXml, HexPairsAndOwnedStringHelpers)
{
    // A character that is not a hex digit counts as 0: "g1" gives 0 * 16 + 1, while "a0" gives 10
    // * 16 + 0.
    struct {
        const char* pair;
        int value;
    } pairs[] = {{"00", 0}, {"ff", 255}, {"FF", 255}, {"a0", 160}, {"0A", 10}, {"zz", 0}, {"g1", 1}};
    for (const auto& p : pairs)
        EXPECT_EQ(TwoByteHexToDex(p.pair), p.value) << p.pair;

    std::string shifted = "abcdef";
    // The text moves 2 places to the right and the first 2 places keep their old characters.
    StrShift(shifted, 2);
    EXPECT_EQ(shifted, "ababcdef");
    std::string shortText = "ab";
    // The shift is longer than the text, so the places between the old end and the moved copy are
    // filled with spaces.
    StrShift(shortText, 4);
    EXPECT_EQ(shortText, "ab  ab");

    // Inserted text is not searched again, otherwise replacing "a" by "aa" would not end. An empty
    // `from` changes nothing, and an empty `to` deletes the match.
    struct {
        std::string text, from, to, expected;
    } replaces[] = {
        {"a-b-c", "-", "--", "a--b--c"}, // no rescanning of inserted text
        {"aaa", "a", "aa", "aaaaaa"},
        {"checksum=\"" + std::string(64, 'X') + "\"", std::string(64, 'X'), std::string(64, 'f'),
         "checksum=\"" + std::string(64, 'f') + "\""},
        {"abc", "", "x", "abc"},
        {"abc", "abc", "", ""},
    };
    for (auto r : replaces)
        EXPECT_EQ(StrReplace(r.text, r.from, r.to), r.expected);
}

} // namespace
} // namespace lumora
