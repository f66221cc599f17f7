// The shell's book index: the whole key table for the shipped index, display names through the
// character-set table, and the file checks.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Builds the expected value for the code lists in the dictionary. Entries become QString values
// and keep their order, so a comparison also fails when the reader returns the right codes in
// another order.
QVariantList codes(std::initializer_list<const char*> list)
{
    QVariantList out;
    for (const char* c : list)
        out.append(QString::fromLatin1(c));
    return out;
}

// Fills the checksum attribute of the small indexes written by the tests. The attribute is present
// before the file is signed, and readSigned then has the real checksum written into the file.
const char* const kPlaceholder = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

// Gives each test a delegate, a root folder holding the shipped index and character-set table, and
// an office entry that names the index. Tests either read that shipped index or sign a small one
// of their own with readSigned.
class BookIndexDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Alerts are collected as texts, so a failed read can be checked by how many messages came
        // and what they name.
        delegate.setAlertHandler([this](const QString&, const QString& message, const QString&) {
            alerts.append(message);
        });
        root = KROUtilsPaths::xmlRootFolderPath();
        QDir().mkpath(root);
        for (const char* name : {"bookindex.xml", "charset_en.xml"}) {
            // QFile::copy refuses to overwrite, so a file left in the root folder would stay in
            // place, possibly with bytes changed by a test, unless it is removed first.
            QFile::remove(root + "/" + name);
            QFile::copy(KROUtilsPaths::xmlOriginalRootFolderPath() + "/" + name, root + "/" + name);
        }
        // readBookIndexFile takes no path; the file it reads follows from the "bookindex" entry
        // here. The checksum test replaces this entry to point elsewhere.
        UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM1"}, {"bookindex", "bookindex.xml"}});
    }
    void TearDown() override
    {
        // Both the office entry and the root folder would outlive the fixture and reach the next
        // test.
        UserDefaults::standard().remove("office");
        QDir(root).removeRecursively();
    }
    // A signed index of the caller's, read into the delegate.
    bool readSigned(const QByteArray& body)
    {
        // The body has to be on disk before signing, because the checksum is written into the file
        // itself. A failed signing is reported, but the read is still tried and its result
        // returned.
        const QString path = dir.write("index.xml", body);
        EXPECT_TRUE(KROSha256::writeXmlSHA256(path));
        return delegate.readBookIndexFileAtPath(path);
    }

    KROAppllicationDelegate delegate;
    QStringList alerts;
    QString root;
    TempDir dir;
};

TEST_F(BookIndexDictionary, ShippedIndexGivesTheWholeKeyTable)
{
    // The table is loaded before the index because display names are resolved while the index is
    // read: "#cover_gloss" ends up as "Gloss cover" only if the table is already there.
    ASSERT_TRUE(delegate.setCharsetDic(root + "/charset_en.xml"));
    // Before the first successful read there is no dictionary at all, which callers can tell apart
    // from an empty one.
    EXPECT_FALSE(delegate.getBookIndexDict().has_value());
    ASSERT_TRUE(delegate.readBookIndexFile());
    ASSERT_TRUE(delegate.getBookIndexDict().has_value());
    const QVariantMap d = *delegate.getBookIndexDict();

    // Compared as a set, so the order does not matter, but one missing or one additional key fails
    // the test.
    EXPECT_EQ(QSet<QString>(d.keyBegin(), d.keyEnd()),
              (QSet<QString>{"BookIndex_ID", "BookIndex_Version", "BookIndex_Checksum", "BookTypeFilePathKey",
                             "BookType", "SizeFilePathKey", "Size", "FinishFilePathKey", "Finish",
                             "PageFilePathKey", "Page", "CoverFinishing", "ColorSpace", "ProductFilePathKey",
                             "BookSpec", "OrderForm", "XMLFormat", "UI", "Product", "TemplateFilePathKey"}));
    EXPECT_EQ(d.value("BookIndex_ID").toString(), "IDX_LUMORA_SAMPLE");
    EXPECT_EQ(d.value("BookIndex_Version").toString(), "1.0");
    EXPECT_EQ(d.value("BookIndex_Checksum").toString(), KROSha256::getXmlSHA256(root + "/bookindex.xml"));

    EXPECT_EQ(d.value("BookTypeFilePathKey").toList(), codes({"/step/booktype.xml"}));
    EXPECT_EQ(d.value("TemplateFilePathKey").toList(), codes({"/step/template.xml"}));
    // Raw keeps the text of the index and Name is what is shown. Without a leading "#" the two are
    // equal; the cover finish further down has them different.
    EXPECT_EQ(d.value("BookType").toList().at(0).toMap(),
              (QVariantMap{{"BookType_Code", "HC"}, {"BookType_Raw", "Hard cover"}, {"BookType_Name", "Hard cover"}}));
    EXPECT_EQ(d.value("SizeFilePathKey").toList().at(1).toMap(),
              (QVariantMap{{"FilePath", "/step/size_sc.xml"}, {"BookType", "SC"}}));
    EXPECT_EQ(d.value("PageFilePathKey").toList().at(0).toMap(),
              (QVariantMap{{"FilePath", "/step/page_hc_a4.xml"}, {"BookType", "HC"}, {"Size", "A4"}}));
    EXPECT_EQ(d.value("FinishFilePathKey").toList().size(), 2);
    EXPECT_EQ(d.value("ProductFilePathKey").toList().at(0).toMap(),
              (QVariantMap{{"FilePath", "/step/product_hc.xml"}, {"BookType", "HC"}}));

    // Sections are nested: an entry first says which books it applies to, as code lists, and then
    // holds the set of choices. Here HC leads to a set whose first choice is A4.
    const QVariantMap size = d.value("Size").toList().at(0).toMap();
    EXPECT_EQ(size.value("BookType_Code").toList(), codes({"HC"}));
    EXPECT_EQ(size.value("BookSize_Set").toList().at(0).toMap().value("BookSize_Code").toString(), "A4");
    const QVariantMap finish = d.value("Finish").toList().at(0).toMap();
    // "ALL" is handed on as an ordinary code in a list of one; the reader does not expand it to
    // the page codes.
    EXPECT_EQ(finish.value("Page_Code").toList(), codes({"ALL"}));
    EXPECT_EQ(finish.value("Finishing_Set").toList().size(), 2);
    const QVariantMap page = d.value("Page").toList().at(0).toMap();
    EXPECT_EQ(page.value("BookSize_Code").toList(), codes({"A4"}));
    EXPECT_EQ(page.value("Page_Set").toList().at(1).toMap().value("Page_Name").toString(), "12 pages");

    // Cover finishes keep their lists under "Page" and "Size"; their names come from the table.
    const QVariantMap cover = d.value("CoverFinishing").toList().at(0).toMap();
    EXPECT_EQ(cover.value("Page").toList(), codes({"P8", "P12"}));
    EXPECT_EQ(cover.value("Size").toList(), codes({"A4"}));
    EXPECT_FALSE(cover.contains("Page_Code"));
    EXPECT_EQ(cover.value("CoverFinishing_Set").toList().at(0).toMap(),
              (QVariantMap{{"CoverFinishing_Code", "GLC"},
                           {"CoverFinishing_Raw", "#cover_gloss"},
                           {"CoverFinishing_Name", "Gloss cover"}}));

    const QVariantMap colorItem =
        d.value("ColorSpace").toList().at(0).toMap().value("ColorSpace_Set").toList().at(0).toMap();
    EXPECT_EQ(colorItem.value("ColorSpace_File").toString(), "profile/sRGB.icc");
    EXPECT_EQ(colorItem.value("ColorSpace_Code").toString(), "sRGB");

    EXPECT_EQ(d.value("BookSpec").toList().size(), 2);
    EXPECT_EQ(d.value("BookSpec").toList().at(1).toMap().value("FilePath").toString(), "/books/sc_sq21.xml");
    EXPECT_EQ(d.value("OrderForm").toList().at(0).toMap().value("ColorSpace_Code").toList(), codes({"ALL"}));
    // The shell reads three lists of a "ui" element.
    const QVariantMap ui = d.value("UI").toList().at(0).toMap();
    EXPECT_EQ(QSet<QString>(ui.keyBegin(), ui.keyEnd()),
              (QSet<QString>{"BookType_Code", "BookSize_Code", "Page_Code", "FilePath"}));

    const QVariantList products = d.value("Product").toList();
    // Has to stop the test on a wrong count, since the first product is taken by index right
    // after.
    ASSERT_EQ(products.size(), 5);
    const QVariantMap first = products.at(0).toMap();
    EXPECT_EQ(first.value("BookType_Code").toString(), "HC"); // single texts, not lists
    EXPECT_EQ(first.value("ProductCode").toString(), "100108");
    EXPECT_EQ(first.value("ProductCover_Name").toString(), "Gloss cover");
    // Price steps keep the order of the index and stay texts: 3200 from 1 copy, 2900 from 10 and
    // 2600 from 50.
    EXPECT_EQ(first.value("ProductPriceArray").toList(),
              (QVariantList{QVariantMap{{"Price", "3200"}, {"Min", "1"}}, QVariantMap{{"Price", "2900"}, {"Min", "10"}},
                            QVariantMap{{"Price", "2600"}, {"Min", "50"}}}));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(BookIndexDictionary, AChangedByteFailsTheChecksumAndKeepsTheEarlierDictionary)
{
    ASSERT_TRUE(delegate.readBookIndexFile());
    // A copy, not a reference, so it still holds the old content when it is compared after the
    // failed read.
    const QVariantMap earlier = *delegate.getBookIndexDict();

    const QString path = root + "/bookindex.xml";
    QByteArray bytes = TempDir::read(path);
    const qsizetype at = bytes.indexOf("3200");
    // indexOf gives -1 when the text is not found, and writing at that index would be out of
    // range.
    ASSERT_GT(at, 0);
    // "3200" becomes "4200": the length and the XML structure stay the same, so the checksum is
    // the only thing that can reject the file.
    bytes[at] = '4';
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Closing flushes the changed bytes to disk before the delegate reads the file again.
    file.close();

    EXPECT_FALSE(delegate.readBookIndexFile());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.at(0).contains(path));
    EXPECT_EQ(*delegate.getBookIndexDict(), earlier);

    // An office naming a file outside the root folder reads nothing.
    UserDefaults::standard().setObject("office", QVariantMap{{"bookindex", "../LORSystem.lor"}});
    // The refused name raises its own alert, which brings the count from 1 to 2.
    EXPECT_FALSE(delegate.readBookIndexFile());
    EXPECT_EQ(alerts.size(), 2);
}

TEST_F(BookIndexDictionary, EdgeCasesOfTheReader)
{
    // The opening tag only; each body adds its sections and the closing tag. The checksum
    // attribute has to be there for signing.
    const QByteArray head = QByteArray("<bookindex id=\"i\" version=\"2\" checksum=\"") + kPlaceholder + "\">";
    // One text covers several cases: a repeated section, a name missing from the character-set
    // table, an attribute with two codes, a set without a page attribute and an item without a
    // code.
    ASSERT_TRUE(readSigned(head + R"(
      <size><size-set booktype="HC"><size-item val="A4">#unknown</size-item></size-set></size>
      <size><size-set booktype="SC"><size-item val="B5">B5</size-item></size-set></size>
      <finish><finish-set booktype="HC,SC" size="A4"><finish-item val="GL">Gloss</finish-item><finish-item>no code</finish-item></finish-set></finish>
      </bookindex>)"));
    QVariantMap d = *delegate.getBookIndexDict();
    const QVariantList sizes = d.value("Size").toList();
    ASSERT_EQ(sizes.size(), 1); // only the first "size" element
    // A "#" name that the table cannot resolve is shown as it stands instead of becoming empty. No
    // table was loaded in this test.
    EXPECT_EQ(sizes.at(0).toMap().value("BookSize_Set").toList().at(0).toMap().value("BookSize_Name").toString(),
              "#unknown");
    const QVariantMap finish = d.value("Finish").toList().at(0).toMap();
    // The attribute "HC,SC" is split at the comma into two codes, while the single "A4" still
    // becomes a list of one. The absent page attribute gives no key rather than an empty list.
    EXPECT_EQ(finish.value("BookType_Code").toList(), codes({"HC", "SC"}));
    EXPECT_EQ(finish.value("BookSize_Code").toList(), codes({"A4"}));
    EXPECT_FALSE(finish.contains("Page_Code"));
    EXPECT_FALSE(finish.value("Finishing_Set").toList().at(1).toMap().contains("Finishing_Code"));
    EXPECT_EQ(d.value("BookSpec").toList(), QVariantList());
    // Not every absent section is treated alike: BookType is a key even though the index has no
    // such element, while Page and BookTypeFilePathKey are left out. Code that reads the
    // dictionary must allow for missing keys.
    EXPECT_TRUE(d.contains("BookType"));
    EXPECT_FALSE(d.contains("Page"));
    EXPECT_FALSE(d.contains("BookTypeFilePathKey"));

    // A correctly signed file with another root element is not an error. The read succeeds and
    // replaces the earlier dictionary with an empty one.
    ASSERT_TRUE(readSigned(QByteArray("<catalogue checksum=\"") + kPlaceholder + "\"/>"));
    EXPECT_TRUE(delegate.getBookIndexDict()->isEmpty());

    // Verified but not UTF-8: the read failure, the dictionary kept.
    EXPECT_FALSE(readSigned(QByteArray("<bookindex checksum=\"") + kPlaceholder + "\"><booktype>\xff\xfe</booktype></bookindex>"));
    EXPECT_TRUE(delegate.getBookIndexDict().has_value());
}

} // namespace
