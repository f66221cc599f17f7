// Book-definition files: the shipped ones, the dictionary with its defaults and text forms, and
// the failures.
#include "model/bookspec/KROBookSpecReader.h"

#include "model/ModelTestSupport.h"

#include <QFile>

using namespace lumora;
using lumora::testing::shippedSpec;

namespace {

class BookSpecReader : public lumora::testing::ModelTest {};

QVariantMap firstMap(const QVariantMap& map, const char* key) { return map.value(key).toList().value(0).toMap(); }

} // namespace

TEST_F(BookSpecReader, ShippedDefinitionFilesCarryValidChecksums)
{
    for (const char* name : {"books/hc_a4.xml", "books/sc_sq21.xml", "bookindex.xml"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(KROSha256::checkXmlSHA256(KROUtilsPaths::xmlOriginalRootFolderPath() + "/" + name));
    }
}

TEST_F(BookSpecReader, ShippedHardCoverBookDefinitionReadsIntoTheDictionary)
{
    QString error;
    const std::optional<QVariantMap> definition = KROBookSpecReader::read(shippedSpec("hc_a4.xml"), &error);
    ASSERT_TRUE(definition) << error.toStdString();
    EXPECT_EQ(definition->value("BookSpec_ID").toString(), "BOOK_HC_A4");
    EXPECT_EQ(definition->value("BookSpec_Checksum").toString().size(), 64);

    const QVariantList dataFiles = definition->value("DataFile").toList();
    ASSERT_EQ(dataFiles.size(), 2);
    const QVariantMap cover = dataFiles.at(0).toMap();
    EXPECT_EQ(cover.value("DataFile_ID").toString(), "hc-cover");
    EXPECT_EQ(cover.value("DataFile_Name").toString(), "Hard cover");
    const QVariantMap whiteBase = cover.value("WhiteBase").toMap();
    EXPECT_EQ(whiteBase.value("Size").toString(), "{5316, 3744}");
    EXPECT_EQ(whiteBase.value("DPI").toString(), "300");
    EXPECT_EQ(whiteBase.value("OriginCoord").toString(), "{118, 118}");
    EXPECT_EQ(cover.value("FinishArea").toString(), "{{118, 118}, {5080, 3508}}");
    EXPECT_EQ(cover.value("FillArea").toList().size(), 3);
    EXPECT_EQ(cover.value("VGuideLineStop").toList(), (QVariantList{"2598", "2658", "2718"}));
    const QVariantMap mount = firstMap(firstMap(cover, "BoxArea"), "BoxMountArea");
    EXPECT_EQ(mount.value("BoxMountAreaBox").toString(), "{{2918, 418}, {2080, 2908}}");
    EXPECT_EQ(mount.value("BoxMountAreaMax").toString(), "{{2718, 0}, {2598, 3744}}");
    EXPECT_EQ(firstMap(cover, "Flip").value("Flip_Name").toString(), "Back cover");
    EXPECT_EQ(firstMap(cover, "WBQuadrangle").value("Type").toString(), "SLANT-LEFT");

    const QVariantList pageSets = definition->value("Page_Set").toList();
    ASSERT_EQ(pageSets.size(), 2);
    const QVariantMap p8 = pageSets.at(0).toMap();
    EXPECT_EQ(p8.value("Finish").toList(), (QVariantList{"GL", "MT"}));
    const QVariantList documents = p8.value("Document").toList();
    ASSERT_EQ(documents.size(), 9);
    const QVariantMap page1 = documents.at(1).toMap();
    EXPECT_EQ(page1.value("Document_File").toString(), "hc-inner");
    EXPECT_EQ(page1.value("Document_IOFileName").toString(), "page01");
    EXPECT_EQ(page1.value("Document_PDFTitle").toString(), "1");
    EXPECT_EQ(page1.value("Document_Name").toString(), "Page 1");

    const QVariantMap conv = firstMap(definition->value("Converts").toList().value(0).toMap(), "Conv");
    EXPECT_EQ(conv.value("Page").toList(), (QVariantList{"P8", "P12"}));
    const QVariantMap rule = conv.value("ConvRule").toList().value(1).toMap();
    EXPECT_EQ(rule.value("ConvRule_From").toString(), "hc-inner");
    EXPECT_EQ(rule.value("ConvRule_NoConvert").toString(), "false");
}

TEST_F(BookSpecReader, MissingAttributesAndElementsGetTheirDefaults)
{
    const QString path = signedFile("book.xml", bookspec(R"(
  <files>
    <datafile id="bare"/>
    <datafile id="marks">
      <wb-quadrangle x="1" y="2" width="3" height="4"/>
      <pdf-quadrangle x="1" y="2" width="3" height="4"/>
      <wb-line x1="5" y1="6" x2="7" y2="8"/>
      <preview-stamp/>
      <h-guideline-stop/>
      <whitebase width="10" height="20" dpi="72"/>
    </datafile>
  </files>
  <page-set booktype="A,B" size="S" page="P" finish="F">
    <document file="bare" iofilename="p" pdftitle="t">Name</document>
  </page-set>
  <converts>
    <conv><conv-rule from="x"/></conv>
  </converts>)"));
    const std::optional<QVariantMap> definition = KROBookSpecReader::read(path);
    ASSERT_TRUE(definition);
    const QVariantMap bare = definition->value("DataFile").toList().at(0).toMap();
    for (const char* key : {"DataFile_Name", "WhiteBase", "FinishArea", "Adsorb", "PDFPageSize"})
        EXPECT_FALSE(bare.contains(key)) << key;
    for (const char* key : {"Flip", "Proof", "HGuideLineStop", "VGuideLineStop", "FillArea", "BoxArea", "WBLine",
                            "WBQuadrangle", "PDFLine", "PDFQuadrangle", "PreviewStamp"}) {
        EXPECT_TRUE(bare.value(key).canConvert<QVariantList>()) << key;
        EXPECT_TRUE(bare.value(key).toList().isEmpty()) << key;
    }
    EXPECT_EQ(bare.value("DataFile_FilePath").toString(), "");
    EXPECT_EQ(bare.value("removable").toString(), "false");

    const QVariantMap marks = definition->value("DataFile").toList().at(1).toMap();
    const QVariantMap quad = firstMap(marks, "WBQuadrangle");
    EXPECT_EQ(quad, firstMap(marks, "PDFQuadrangle"));
    EXPECT_EQ(quad, (QVariantMap{{"Rect", "{{1, 2}, {3, 4}}"}, {"Type", "STANDERD"}, {"Dash", "0"},
                                 {"SColor", "000000"}, {"SOpacity", "0"}, {"FColor", "000000"}, {"FOpacity", "0"}}));
    EXPECT_EQ(firstMap(marks, "WBLine"), (QVariantMap{{"Position1", "{5, 6}"}, {"Position2", "{7, 8}"},
                                                      {"Dash", "0"}, {"Color", "000000"}, {"Opacity", "0"}}));
    EXPECT_EQ(firstMap(marks, "PreviewStamp"),
              (QVariantMap{{"filepath", ""}, {"x", ""}, {"y", ""}, {"repeat", "none"}}));
    // A guide stop without its coordinate snaps nowhere and is left out.
    EXPECT_TRUE(marks.value("HGuideLineStop").toList().isEmpty());
    EXPECT_EQ(marks.value("WhiteBase").toMap().value("OriginCoord").toString(), "{0, 0}");

    const QVariantMap set = definition->value("Page_Set").toList().at(0).toMap();
    EXPECT_EQ(set.value("BookType").toList(), (QVariantList{"A", "B"}));
    EXPECT_EQ(set.value("ColorSpace").toList(), QVariantList{"ALL"});

    const QVariantMap converts = definition->value("Converts").toList().at(0).toMap();
    EXPECT_EQ(converts.value("BookType").toList(), QVariantList{"ALL"});
    const QVariantMap conv = firstMap(converts, "Conv");
    EXPECT_EQ(conv.value("Finish").toList(), QVariantList{"ALL"});
    EXPECT_EQ(firstMap(conv, "ConvRule"),
              (QVariantMap{{"ConvRule_From", "x"}, {"ConvRule_To", ""}, {"ConvRule_NoConvert", "false"}}));
}

TEST_F(BookSpecReader, NumbersAreReadInSinglePrecisionAndWrittenShortest)
{
    struct Case {
        const char* attribute;
        const char* text;
    } cases[] = {
        {"0.1", "0.1"},           // the float nearest 0.1 prints as 0.1, not 0.100000001
        {"2480", "2480"},         {"1.5e2", "150"},       {" +7", "7"},   {"12px", "12"},
        {"abc", "0"},             {"", "0"},              {"-0.25", "-0.25"},
        {"16777217", "16777216"}, // beyond single precision
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        const QString path = signedFile("n.xml", bookspec(QString(R"(<files><datafile id="d">
            <finish-area x="%1" y="0" width="1" height="1"/></datafile></files>)")
                                                              .arg(c.attribute)));
        const std::optional<QVariantMap> definition = KROBookSpecReader::read(path);
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->value("DataFile").toList().at(0).toMap().value("FinishArea").toString(),
                  QString("{{%1, 0}, {1, 1}}").arg(c.text));
    }
}

TEST_F(BookSpecReader, FailuresNameTheirKey)
{
    const QString valid = bookspec("<files/>");
    struct Case {
        const char* name;
        std::function<QString()> make;
        const char* key;
    } cases[] = {
        {"missing file", [&] { return dir.file("none.xml"); }, KROBookSpecReader::kErrorFailed},
        {"a folder", [&] { QDir().mkpath(dir.file("folder.xml")); return dir.file("folder.xml"); },
         KROBookSpecReader::kErrorFailed},
        {"unsigned", [&] { return dir.write("unsigned.xml", valid.toUtf8()); }, KROBookSpecReader::kErrorFailed},
        {"altered checksum",
         [&] {
             const QString path = signedFile("altered.xml", valid);
             QByteArray bytes = lumora::testing::TempDir::read(path);
             const qsizetype at = bytes.indexOf("checksum=\"") + 10;
             bytes[at] = bytes[at] == 'a' ? 'b' : 'a';
             return dir.write("altered.xml", bytes);
         },
         KROBookSpecReader::kErrorFailed},
        {"other root",
         [&] { return signedFile("root.xml", "<bookindex checksum=\"" + placeholder() + "\"/>"); },
         KROBookSpecReader::kErrorReadFailed},
        {"not UTF-8",
         [&] {
             const QString path = dir.write("latin1.xml", valid.toUtf8().replace("<files/>", "<files>\xE9</files>"));
             EXPECT_TRUE(KROSha256::writeXmlSHA256(path));
             return path;
         },
         KROBookSpecReader::kErrorReadFailed},
        {"no element at all", [&] { return signedFile("text.xml", "checksum=\"" + placeholder() + "\""); },
         KROBookSpecReader::kErrorReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(KROBookSpecReader::read(c.make(), &error));
        EXPECT_EQ(error, c.key);
    }
}

TEST_F(BookSpecReader, AChangedByteOfTheShippedBookDefinitionFailsTheChecksum)
{
    QByteArray bytes = lumora::testing::TempDir::read(shippedSpec("hc_a4.xml"));
    const qsizetype at = bytes.indexOf("width=\"2480\"") + 7;
    ASSERT_GT(at, 7);
    bytes[at] = '3'; // 2480 -> 3480: still well-formed XML
    QString error;
    EXPECT_FALSE(KROBookSpecReader::read(dir.write("changed.xml", bytes), &error));
    EXPECT_EQ(error, KROBookSpecReader::kErrorFailed);
}

// A definition read before is not taken for a file rewritten at the same path, nor for one that
// no longer verifies there.
TEST_F(BookSpecReader, AFileChangedInPlaceIsReadAgain)
{
    const auto firstId = [](const QString& path, QString* error) {
        const std::optional<QVariantMap> definition = KROBookSpecReader::read(path, error);
        return definition ? firstMap(*definition, "DataFile").value("DataFile_ID").toString() : QString("none");
    };
    QString error;
    const QString path = signedFile("same.xml", bookspec(R"(<files><datafile id="first"/></files>)"));
    EXPECT_EQ(firstId(path, &error), "first");
    EXPECT_EQ(firstId(path, &error), "first");
    signedFile("same.xml", bookspec(R"(<files><datafile id="later"/></files>)"));
    EXPECT_EQ(firstId(path, &error), "later");

    QByteArray bytes = lumora::testing::TempDir::read(path);
    bytes.replace("later", "lated");
    dir.write("same.xml", bytes);
    EXPECT_EQ(firstId(path, &error), "none");
    EXPECT_EQ(error, KROBookSpecReader::kErrorFailed);

    // Signed with the placeholder in use; another placeholder configured does not verify it.
    signedFile("same.xml", bookspec(R"(<files><datafile id="first"/></files>)"));
    ASSERT_EQ(firstId(path, &error), "first");
    const QString key = QLatin1String(KROSha256::kChecksumPlaceholderKey);
    UserDefaults::standard().setObject(key, QString(64, QLatin1Char('p')));
    EXPECT_EQ(firstId(path, &error), "none");
    UserDefaults::standard().remove(key);
    EXPECT_EQ(firstId(path, &error), "first");
}

TEST_F(BookSpecReader, MalformedMarkupIsRepairedWhereItCanBe)
{
    // The closing tags of the data file and the list are missing.
    const QString path = signedFile("broken.xml", "<?xml version=\"1.0\"?><bookspec id=\"B\" checksum=\"" + placeholder()
                                                      + "\"><files><datafile id=\"d\"><name>N</name>");
    const std::optional<QVariantMap> definition = KROBookSpecReader::read(path);
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->value("BookSpec_ID").toString(), "B");
    EXPECT_EQ(definition->value("DataFile").toList().value(0).toMap().value("DataFile_Name").toString(), "N");
}
