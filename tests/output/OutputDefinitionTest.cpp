/*
 * Checks how order form and XML format definitions are verified and read, and how their text
 * becomes PDF and XML content. Definition files are written to a temporary folder and signed with
 * KROSha256 before KROOutputDefinitionReader opens them; a file changed after signing no longer
 * passes. The reader expands named parameters from FakeAppServices, resolves escapes and fills
 * lists of fonts, items or fragments. The InfoPageText tests cover the next step, in which
 * KROInfoPageText encodes an item in the right code page and puts its parameters in.
 */
#include "foundation/codec/KROSha256.h"
#include "output/OutputFakes.h"
#include "output/driver/KROInfoPageText.h"
#include "output/driver/KROOutputDefinitionReader.h"
#include "platform/StandardFolders.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;
using Reader = KROOutputDefinitionReader;

namespace {

// The file has to exist first, because the checksum is computed from it and stored in it. Any
// later edit makes the check fail, which the tampered cases rely on.
QString writeSigned(const TempDir& dir, const QString& name, const QByteArray& xml)
{
    const QString path = dir.write(name, xml);
    KROSha256::writeXmlSHA256(path);
    return path;
}

const QByteArray kPlaceholder = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

QByteArray orderFormXml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orderform id=\"t\" version=\"1\" checksum=\"" + kPlaceholder +
           "\">\n" + body + "</orderform>\n";
}

// Differs from orderFormXml in the root element alone, so a file built here and read as an order
// form tests the root check by itself.
QByteArray xmlFormatXml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmlformat id=\"t\" version=\"1\" checksum=\"" + kPlaceholder +
           "\">\n" + body + "</xmlformat>\n";
}

class OutputDefinitionTest : public ::testing::Test {
protected:
    // The parameters live in an object shared by all tests. Clearing them here works even when an
    // ASSERT ended the test early, so values cannot leak into the next one.
    void TearDown() override { FakeAppServices::shared().paramElements.clear(); }
    TempDir dir;
};

} // namespace

TEST(OutputDefinitionText, EscapeProcessingA)
{
    // A backslash followed by n, r or t gives the control character; before anything else it is
    // dropped and the next character kept, and at the very end it vanishes. The C++ literals
    // double each backslash: the last row reads two backslashes and a parenthesis, and one
    // backslash stays.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb", "a\nb"},   {"\\r\\t", "\r\t"}, {"\\'\\?", "'?"}, {"x\\\\y", "x\\y"},
        {"\\q", "q"},        {"end\\", "end"},   {"", ""},         {"\\\\(", "\\("},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reader::pdfStrFromXmlDefinedStr(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(OutputDefinitionText, PdfEscapesSurviveProcessingA)
{
    // The PDF text must still hold its escapes after processing A has removed one layer, so
    // escapePdfString has to add more than PDF itself needs. For the value with one backslash,
    // four of them shrink to the two expected here.
    const struct {
        const char* value;
        const char* item;
    } cases[] = {{"a(b)", "a\\(b\\)"}, {"c:\\d", "c:\\\\d"}, {"plain", "plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(Reader::pdfStrFromXmlDefinedStr(Reader::escapePdfString(QString::fromUtf8(c.value))),
                  QString::fromUtf8(c.item))
            << c.value;
}

TEST(OutputDefinitionText, EscapeProcessingB)
{
    // Unlike processing A, an unknown escape and a lone backslash at the end stay as they are. The
    // third row shows the left to right order: two backslashes become one, and the n after them
    // remains a letter.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a\\nb\\r\\t", "a\nb\r\t"}, {"\\'\\?\\\\", "'?\\"}, {"\\\\n", "\\n"},
                 {"\\x", "\\x"},              {"tail\\", "tail\\"}};
    for (const auto& c : cases)
        EXPECT_EQ(Reader::xmlStrFromXmlDefinedStr(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(OutputDefinitionText, XmlPlaceholdersFilledInOnePass)
{
    // "%s", "%d" and a bare "%" all count as marks, so "%d%" takes two values. Inserted text is
    // not scanned again: "50%" and "%s%s" come out unchanged. Surplus marks stay or disappear
    // depending on the flag, and surplus values are ignored.
    const struct {
        const char* item;
        QStringList params;
        bool removeSurplus;
        const char* out;
    } cases[] = {
        {"%s-%s-%s", {"a", "b"}, false, "a-b-%s"},
        {"%s-%s-%s", {"a", "b"}, true, "a-b-"},
        {"<x v=\"%s\" w=\"%s\"/>", {"50%", "b"}, false, "<x v=\"50%\" w=\"b\"/>"},
        {"<x v=\"%s\"/>", {"%s%s"}, true, "<x v=\"%s%s\"/>"},
        {"%d%", {"1", "2"}, false, "12"},
        {"no marks", {"a"}, true, "no marks"},
        {"%s %s", {}, true, " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reader::fillXmlPlaceholders(QString::fromUtf8(c.item), c.params, c.removeSurplus),
                  QString::fromUtf8(c.out))
            << c.item;
}

TEST_F(OutputDefinitionTest, OrderFormFontsAndItems)
{
    // Keys carry their percent sign, as they do in the XML. "%empty" expands to nothing, which
    // must not shift the parameters after it.
    FakeAppServices::shared().paramElements = {{"%userid", "hana@example.com"},
                                               {"%username", "Hana (Tokyo) \\ 1"},
                                               {"%empty", QString()},
                                               {"%font", "ExpandedFont"}};
    // The definition covers an expanded font name, optional font attributes, parameters with a
    // valid, an absent and a non-numeric encoding, and an unknown element that has to be passed
    // over.
    const QString path = writeSigned(dir, "of.xml", orderFormXml(
        "<font id=\"F1\" name=\"%font\" subtype=\"Type1\" encoding=\"WinAnsiEncoding\"/>\n"
        "<font id=\"F2\" name=\"G\" subtype=\"Type0\" encoding=\"90ms-RKSJ-H\" descendantfonts=\"/D %d 0 R\" "
        "fontdescriptor=\"/FD\"/>\n"
        "<stream><item>BT (%s) Tj ET\\n</item><param>%userid</param></stream>\n"
        "<stream><item>(%s %s)\\</item><param encoding=\"932\">%username</param><param>%empty</param>"
        "<param encoding=\"x\">plain</param></stream>\n"
        "<other/>\n"));
    QVariantList fonts, items;
    for (int pass = 0; pass < 2; ++pass) // a second read replaces the first
        ASSERT_EQ(Reader::readOrderForm(path, &fonts, &items), Reader::Status::Read);
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(fonts[0].toMap()["name"].toString(), "ExpandedFont");
    // An attribute missing from the XML reads as an empty string.
    EXPECT_EQ(fonts[0].toMap()["descendantfonts"].toString(), "");
    EXPECT_EQ(fonts[1].toMap()["descendantfonts"].toString(), "/D %d 0 R");
    EXPECT_EQ(fonts[1].toMap()["fontdescriptor"].toString(), "/FD");
    ASSERT_EQ(items.size(), 2);
    const QVariantMap first = items[0].toMap();
    EXPECT_EQ(first["item"].toString(), "BT (%s) Tj ET\n");
    ASSERT_EQ(first["param"].toList().size(), 1);
    EXPECT_EQ(first["param"].toList()[0].toMap()["param"].toString(), "hana"); // cut at the at sign
    // -1 means that no code page was given; the non-numeric encoding "x" further down ends up the
    // same way.
    EXPECT_EQ(first["param"].toList()[0].toMap()["encoding"].toInt(), -1);
    const QVariantMap second = items[1].toMap();
    EXPECT_EQ(second["item"].toString(), "(%s %s)"); // the trailing backslash is dropped
    const QVariantList params = second["param"].toList();
    ASSERT_EQ(params.size(), 3); // the empty one keeps its place
    // The expanded value is escaped for a PDF string: both parentheses and the backslash gain one
    // in front. Left bare, an unbalanced parenthesis in a value could end the string early.
    EXPECT_EQ(params[0].toMap()["param"].toString(), "Hana \\(Tokyo\\) \\\\ 1");
    EXPECT_EQ(params[0].toMap()["encoding"].toInt(), 932);
    EXPECT_EQ(params[1].toMap()["param"].toString(), "");
    EXPECT_EQ(params[2].toMap()["param"].toString(), "plain");
    EXPECT_EQ(params[2].toMap()["encoding"].toInt(), -1);
}

TEST_F(OutputDefinitionTest, XmlFormatFragments)
{
    // The ampersand tests XML escaping of values, and the percent sign tests that a filled-in
    // value is not taken for another mark.
    FakeAppServices::shared().paramElements = {{"%userid", "a&b"}, {"%username", "50%"}, {"%none", QString()}};
    const QString path = writeSigned(dir, "xf.xml", xmlFormatXml(
        "<stream><item><![CDATA[<u id=\"%s\" n=\"%s\" x=\"%s\"/>\\n]]></item>"
        "<param>%userid</param><param>%none</param><param>%username</param></stream>\n"
        "<stream><item>c:\\\\dir</item></stream>\n"));
    QStringList kept, removed;
    ASSERT_EQ(Reader::readXmlFormat(path, false, &kept), Reader::Status::Read);
    ASSERT_EQ(Reader::readXmlFormat(path, true, &removed), Reader::Status::Read);
    ASSERT_EQ(kept.size(), 2);
    // The value that expands to nothing fills its own place: the later one stays in its own.
    EXPECT_EQ(kept[0], "<u id=\"a&amp;b\" n=\"\" x=\"50%\"/>\n");
    // Three marks meet three parameters, the empty one included, so nothing is surplus and the
    // flag makes no difference.
    EXPECT_EQ(removed[0], kept[0]);
    EXPECT_EQ(kept[1], "c:\\dir");
}

TEST_F(OutputDefinitionTest, UnreadableDefinitionsLeaveListsEmpty)
{
    const QString good = writeSigned(dir, "good.xml", orderFormXml("<stream><item>x</item></stream>\n"));
    // The content changes after signing while the stored checksum stays. Such a file is reported
    // as Missing, the same status as an absent one.
    QByteArray tampered = TempDir::read(good);
    tampered.replace("<item>x</item>", "<item>y</item>");
    const QString changed = dir.write("changed.xml", tampered);
    // This file passes the checksum, so only the root element can be the reason for its refusal.
    const QString wrongRoot = writeSigned(dir, "root.xml", xmlFormatXml("<stream><item>x</item></stream>\n"));
    // The bytes 0xE9 0xFF are not valid UTF-8. The checksum is made over them as they are, so the
    // file fails at decoding and not at the signature.
    const QString notText = writeSigned(dir, "latin.xml", orderFormXml("<stream><item>\xE9\xFF</item></stream>\n"));
    // Past the size limit a signed file is refused as unreadable, a tampered one as missing.
    const QByteArray padding = "<!--" + QByteArray(9 * 1024 * 1024, 'p') + "-->\n";
    const QString huge = writeSigned(dir, "huge.xml", orderFormXml(padding + "<stream><item>x</item></stream>\n"));
    // Same size as the signed file but with a wrong checksum: the expected Missing shows that the
    // checksum decides before the size limit does.
    QByteArray hugeTampered = TempDir::read(huge);
    hugeTampered.replace("<item>x</item>", "<item>y</item>");
    const QString hugeChanged = dir.write("huge-changed.xml", hugeTampered);
    const struct {
        QString path;
        Reader::Status status;
    } cases[] = {{dir.file("absent.xml"), Reader::Status::Missing}, {changed, Reader::Status::Missing},
                 {wrongRoot, Reader::Status::WrongRoot},            {notText, Reader::Status::Unreadable},
                 {QString(), Reader::Status::Missing},           {huge, Reader::Status::Unreadable},
                 {hugeChanged, Reader::Status::Missing}};
    for (const auto& c : cases) {
        // Both lists start with an entry, so the check proves that a failed read clears them and
        // does not merely leave them alone.
        QVariantList fonts{1}, items{2};
        EXPECT_EQ(Reader::readOrderForm(c.path, &fonts, &items), c.status) << c.path.toStdString();
        EXPECT_TRUE(fonts.isEmpty() && items.isEmpty());
    }
}

TEST_F(OutputDefinitionTest, ShippedDefinitionsVerifyAndRead)
{
    const QString root = StandardFolders::sharedDataFolder() + QStringLiteral("/root/order/");
    QVariantList fonts, items;
    QStringList fragments;
    // The checksums are tested on their own first: the reader reports a bad one as Missing, which
    // would look like a wrong path.
    ASSERT_TRUE(KROSha256::checkXmlSHA256(root + "orderform.xml"));
    ASSERT_TRUE(KROSha256::checkXmlSHA256(root + "xmlformat.xml"));
    EXPECT_EQ(Reader::readOrderForm(root + "orderform.xml", &fonts, &items), Reader::Status::Read);
    EXPECT_EQ(Reader::readXmlFormat(root + "xmlformat.xml", false, &fragments), Reader::Status::Read);
    EXPECT_EQ(fonts.size(), 2);
    EXPECT_GE(items.size(), 3);
    EXPECT_TRUE(fragments.join(QString()).startsWith("<?xpacket"));
}

TEST(InfoPageText, ShiftJisTrailBackslashDoubled)
{
    // In Shift_JIS the second byte of a character may be 0x5C, the code of a backslash. A PDF
    // string would read it as an escape, so it is doubled: 95 5C becomes 95 5C 5C. In 82 A0 5C the
    // character is complete after A0, so the backslash stands alone and stays single. Finding this
    // out needs a walk from the start that tells lead bytes from single ones; 0xA0 is no lead
    // byte.
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {QByteArray("\x95\x5C", 2), QByteArray("\x95\x5C\x5C", 3)},     // a kanji whose trail byte is "\"
        {QByteArray("a\\b"), QByteArray("a\\b")},                        // a plain backslash stays single
        {QByteArray("\x82\xA0\x5C", 3), QByteArray("\x82\xA0\x5C", 3)}, // a backslash after a whole character
        {QByteArray("x\x81", 2), QByteArray("x\x81", 2)},                // a lead byte at the very end
        {QByteArray("\xE0\x5C\xEF\x5C", 4), QByteArray("\xE0\x5C\x5C\xEF\x5C\x5C", 6)},
        {QByteArray("\xA0\x5C", 2), QByteArray("\xA0\x5C", 2)},          // half-width kana: no lead byte
        {QByteArray("\xFA\x5C)", 3), QByteArray("\xFA\x5C\x5C)", 4)},  // a vendor-row character
    };
    for (const auto& c : cases)
        EXPECT_EQ(KROInfoPageText::escapeShiftJisString(c.in), c.out) << c.in.toHex().toStdString();
}

TEST(InfoPageText, ItemMarksFilledInOnePass)
{
    // Only "%s" is a mark here; "%d" and a bare "%" are kept, unlike in fillXmlPlaceholders. Marks
    // without a value become empty, so "(%s %s %s)" with two values ends in a space before the
    // parenthesis.
    const struct {
        QByteArray item;
        std::vector<QByteArray> params;
        QByteArray out;
    } cases[] = {
        {"(%s %s %s)", {"a", "b"}, "(a b )"},
        {"(%s)(%s)", {"%s", "x"}, "(%s)(x)"},
        {"(%d %s)", {"50%"}, "(%d 50%)"},
        {"100%", {"a"}, "100%"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KROInfoPageText::orderformItemStr(c.item, c.params), c.out) << c.item.toStdString();
}

TEST(InfoPageText, ItemBytesUseEachParametersCodePage)
{
    // U+8868 is 0x95 0x5C in Shift_JIS; "é" is 0xE9 in code page 1252 and has no Shift_JIS bytes.
    const QString kanji = QString(QChar(0x8868));
    const QString accent = QString(QChar(0xE9));
    // Builds the same map that readOrderForm produces: the text under "item" and a list of
    // parameter maps under "param".
    const auto item = [](const QString& text, QVariantList params) {
        return QVariantMap{{"item", text}, {"param", params}};
    };
    const auto param = [](const QString& text, int encoding) { return QVariantMap{{"param", text}, {"encoding", encoding}}; };
    // A parameter's own code page comes first. With -1 or an unknown number the language code page
    // applies, and if that is 0, Shift_JIS. A parameter that cannot be encoded becomes empty while
    // the item survives; an item text that cannot be encoded empties the whole result. In the
    // first row the trail byte is doubled in the parameter and in the item's own text alike. UTF-8
    // (65001) needs no doubling, since bytes of its multi-byte characters are all 0x80 or above.
    const struct {
        QVariantMap item;
        int languageCodePage;
        QByteArray out;
    } cases[] = {
        {item("(%s)" + kanji, {param(kanji, 932)}), 0, QByteArray("(\x95\x5C\x5C)\x95\x5C\x5C")},
        {item("(%s)", {param(accent, 1252)}), 0, QByteArray("(\xE9)")},
        {item("(%s)", {param(accent, -1)}), 1252, QByteArray("(\xE9)")},
        {item("(%s)", {param(accent, -1)}), 0, QByteArray("()")},          // not in Shift_JIS: empty
        {item("(%s)", {param(accent, 99999)}), 1252, QByteArray("(\xE9)")}, // unknown code page
        {item("(%s)" + accent, {param("a", -1)}), 0, QByteArray()},       // the item itself cannot be encoded
        // U+529F is 0xA5 0x5C in Big5: its trail byte must not escape the closing parenthesis.
        {item("(%s)", {param(QString(QChar(0x529F)), 950)}), 0, QByteArray("(\xA5\x5C\x5C)")},
        {item("(%s)", {param(QString(QChar(0x529F)), 65001)}), 0, QByteArray("(\xE5\x8A\x9F)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KROInfoPageText::itemBytes(c.item, c.languageCodePage), c.out)
            << c.item.value("item").toString().toStdString();
}
