// What the product selection reads and stores: the step files and the chosen product's
// attributes and definition paths.
#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/UserDefaults.h"
#include "product/NewSelectProductBook.h"
#include "product/NewSelectStepFiles.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeAppServices;
using lumora::testing::TempDir;

namespace {

QVariantList codes(std::initializer_list<const char*> list)
{
    QVariantList out;
    for (const char* c : list)
        out << QString::fromLatin1(c);
    return out;
}

// Size, page and finishing accept ALL, and the colour-space list names AdobeRGB and sRGB outright,
// so with sRGB chosen the book type alone decides whether such an entry fits.
QVariantMap definition(std::initializer_list<const char*> type, const char* path)
{
    return {{"BookType_Code", codes(type)}, {"BookSize_Code", codes({"ALL"})}, {"Page_Code", codes({"ALL"})},
            {"Finishing_Code", codes({"ALL"})}, {"ColorSpace_Code", codes({"AdobeRGB", "sRGB"})}, {"FilePath", path}};
}

// A book index with the traps of the matching rules: a colour-space entry that does not fit
// before one that does, two size entries for one size, two book-type entries for one type, a
// "UI" entry with only the lists the shell's index reader gives it.
QVariantMap fixtureIndex()
{
    QVariantMap index;
    // For HC with GL the first entry drops out because it takes SC only, and the second fits
    // through ALL and its finishing list. Its set offers sRGB before "other", so sRGB is the
    // expected answer. A finishing such as XX fits neither entry.
    index["ColorSpace"] = QVariantList{
        QVariantMap{{"BookType_Code", codes({"SC"})}, {"BookSize_Code", codes({"ALL"})}, {"Page_Code", codes({"ALL"})},
                    {"Finishing_Code", codes({"ALL"})},
                    {"ColorSpace_Set", QVariantList{QVariantMap{{"ColorSpace_Code", "AdobeRGB"}}}}},
        QVariantMap{{"BookType_Code", codes({"ALL"})}, {"BookSize_Code", codes({"ALL"})}, {"Page_Code", codes({"ALL"})},
                    {"Finishing_Code", codes({"GL", "MT"})},
                    {"ColorSpace_Set", QVariantList{QVariantMap{{"ColorSpace_Code", "sRGB"}, {"ColorSpace_Raw", "sRGB IEC"},
                                                                {"ColorSpace_File", "profile/sRGB.icc"}},
                                                    QVariantMap{{"ColorSpace_Code", "other"}}}}}};
    // HC fits both the second and the third entry, so the expected /books/hc.xml also shows that
    // the earlier match is taken over the later ALL entry.
    index["BookSpec"] = QVariantList{definition({"SC"}, "/books/sc.xml"), definition({"HC"}, "/books/hc.xml"),
                                     definition({"ALL"}, "/books/any.xml")};
    index["OrderForm"] = QVariantList{definition({"ALL"}, "/order/orderform.xml")};
    index["XMLFormat"] = QVariantList{};
    // Finishing_Code and ColorSpace_Code are absent here and the entry must still match, so a
    // missing list may not count as a refusal. Only A4 is accepted, which leaves B5 without a UI
    // path.
    index["UI"] = QVariantList{QVariantMap{{"BookType_Code", codes({"ALL"})}, {"BookSize_Code", codes({"A4"})},
                                           {"Page_Code", codes({"ALL"})}, {"FilePath", "/ui/ui.xml"}}};
    index["BookType"] = QVariantList{QVariantMap{{"BookType_Code", "HC"}, {"BookType_Raw", "Hard cover"}},
                                     QVariantMap{{"BookType_Code", "HC"}, {"BookType_Raw", "Second"}}};
    // A4 stands in both entries, and in the second it comes after B5, so the search has to run on
    // through later entries and their sets to reach "A4 later".
    index["Size"] = QVariantList{
        QVariantMap{{"BookSize_Set", QVariantList{QVariantMap{{"BookSize_Code", "A4"}, {"BookSize_Raw", "A4 first"}}}}},
        QVariantMap{{"BookSize_Set", QVariantList{QVariantMap{{"BookSize_Code", "B5"}, {"BookSize_Raw", "B5"}},
                                                  QVariantMap{{"BookSize_Code", "A4"}, {"BookSize_Raw", "A4 later"}}}}}};
    index["Page"] = QVariantList{
        QVariantMap{{"Page_Set", QVariantList{QVariantMap{{"Page_Code", "P8"}, {"Page_Raw", "8 pages"}}}}}};
    index["Finish"] = QVariantList{
        QVariantMap{{"Finishing_Set", QVariantList{QVariantMap{{"Finishing_Code", "GL"}, {"Finishing_Raw", "Gloss"}}}}}};
    // The wildcard product comes first and agrees on type, size and page. A matcher that took ALL
    // for GL would stop there and return it instead of 100108.
    index["Product"] = QVariantList{
        QVariantMap{{"BookType_Code", "HC"}, {"BookSize_Code", "A4"}, {"Page_Code", "P8"}, {"Finishing_Code", "ALL"},
                    {"ProductCode", "wildcard"}, {"ProductType_Name", "x"}, {"ProductCover_Name", "x"},
                    {"ProductFinish_Name", "x"}, {"ProductPriceArray", QVariantList{}}},
        QVariantMap{{"BookType_Code", "HC"}, {"BookSize_Code", "A4"}, {"Page_Code", "P8"}, {"Finishing_Code", "GL"},
                    {"ProductCode", "100108"}, {"ProductType_Name", "Hard cover"}, {"ProductCover_Name", "Gloss cover"},
                    {"ProductFinish_Name", "Gloss"}, {"ProductPriceArray", QVariantList{QVariantMap{{"Price", "3200"}}}}}};
    return index;
}

TEST(ProductBook, AttributesAndPathsFromTheIndex)
{
    const auto result = NewSelectProductBook::compute(fixtureIndex(), {"HC", "A4", "P8", "GL"});
    ASSERT_TRUE(result.hasColorSpace);
    const QVariantMap a = result.bookAttributes;
    EXPECT_EQ(a.value("BookTypeKey"), "HC");
    EXPECT_EQ(a.value("BookTypeValue"), "Hard cover") << "the first book-type entry wins";
    EXPECT_EQ(a.value("SizeValue"), "A4 later") << "a later size entry replaces an earlier one";
    EXPECT_EQ(a.value("PageValue"), "8 pages");
    EXPECT_EQ(a.value("FinishValue"), "Gloss");
    EXPECT_EQ(a.value("ColorSpaceKey"), "sRGB") << "the first fitting entry, the first of its set";
    EXPECT_EQ(a.value("ColorSpaceValue"), "sRGB IEC");
    EXPECT_EQ(a.value("ColorSpaceFile"), "profile/sRGB.icc");
    EXPECT_EQ(a.value("Product").toMap().value("ProductCode"), "100108") << "products match exactly, no ALL";
    EXPECT_EQ(result.definitionPaths,
              (QVariantMap{{"BookSpecFilePath", "/books/hc.xml"}, {"OrderFormFilePath", "/order/orderform.xml"},
                           {"UIFilePath", "/ui/ui.xml"}}));
}

TEST(ProductBook, MissingValuesStayOut)
{
    const auto result = NewSelectProductBook::compute(fixtureIndex(), {"HC", "B5", "P12", "MT"});
    const QVariantMap a = result.bookAttributes;
    EXPECT_EQ(a.value("SizeValue"), "B5");
    // The chosen code is recorded even when the index has no description for it. Only the value
    // key is left out, so readers must test for it.
    EXPECT_EQ(a.value("PageKey"), "P12");
    EXPECT_FALSE(a.contains("PageValue"));
    EXPECT_FALSE(a.contains("FinishValue"));
    EXPECT_FALSE(a.contains("Product"));
    EXPECT_FALSE(result.definitionPaths.contains("UIFilePath")) << "the UI entry lists A4 only";

    const auto none = NewSelectProductBook::compute(fixtureIndex(), {"HC", "A4", "P8", "XX"});
    EXPECT_FALSE(none.hasColorSpace);
    EXPECT_FALSE(none.bookAttributes.contains("ColorSpaceKey"));
}

TEST(ProductBook, StoreReplacesTheRecordAndKeepsUnmatchedPaths)
{
    // The fake lives on this test's stack, so the shared instance has to be put back before the
    // function returns; otherwise AppServices would refer to a dead object. The checks are EXPECT,
    // which does not return early and so lets the cleanup at the end run.
    FakeAppServices services;
    AppServices::setInstance(&services);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject("XMLFormatFilePath", "/order/kept.xml");
    // The old record shares no key with the new one. Were the two merged, Stale would remain; its
    // absence shows that the dictionary is replaced whole.
    defaults.setObject("BookAttributes", QVariantMap{{"Stale", 1}});
    NewSelectProductBook::store(NewSelectProductBook::compute(fixtureIndex(), {"HC", "A4", "P8", "GL"}));
    EXPECT_EQ(defaults.string("XMLFormatFilePath"), "/order/kept.xml");
    EXPECT_EQ(defaults.string("BookSpecFilePath"), "/books/hc.xml");
    EXPECT_FALSE(defaults.dictionary("BookAttributes").contains("Stale"));
    EXPECT_EQ(services.configurationData(9, 0).toLongLong(), -1);
    EXPECT_EQ(services.configurationData(9, 2).toBool(), false);
    // An unset QVariant also converts to false, so the check above would pass with nothing stored.
    // Validity tells a stored false from a missing value.
    EXPECT_TRUE(services.configurationData(9, 2).isValid());
    AppServices::setInstance(&FakeAppServices::shared());
    defaults.removeAll();
}

// Runs against real files in the definitions folder, which is deleted before and after each test
// so that no step file in it carries over. A test writes its files, builds an index that points at
// them and passes alert() to the reader to collect its messages.
class StepFiles : public ::testing::Test {
protected:
    void SetUp() override { QDir(root()).removeRecursively(); }
    void TearDown() override { QDir(root()).removeRecursively(); }
    static QString root() { return KROUtilsPaths::xmlRootFolderPath(); }
    // ASSERT needs a function returning void, and a failure here leaves only this helper, not the
    // calling test.
    static void write(const QString& relative, const QByteArray& text)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The callback keeps a pointer to the fixture, so it must not outlive the test. A message is
    // stored as key, space and path, which lets tests count messages and match the key by prefix.
    NewSelectStepFiles::Alert alert()
    {
        return [this](const char* key, const QString& path) { alerts << QString::fromLatin1(key) + ' ' + path; };
    }
    QStringList alerts;
};

TEST_F(StepFiles, SizeShapesPagesAndPictures)
{
    // SQUARE has its only selectable item between two backgrounds, which checks both that the last
    // background is kept and that backgrounds do not enter keyArray.
    write("step/size.xml", "<s><shape key=\"ALL\"><item id=\"booksize\" key=\"X\" filepath=\"x.png\"/></shape>"
                           "<shape key=\"SQUARE\"><item id=\"booksize_bg\" filepath=\"bg1.png\"/>"
                           "<item id=\"s\" key=\"S1\" filepath=\"s1.png\"/><item id=\"booksize_bg\" filepath=\"bg2.png\"/>"
                           "</shape><shape key=\"VERTICAL\"><item id=\"s\" key=\"V1\" filepath=\"v1.png\"/></shape></s>");
    write("step/page.xml", "<p><item id=\"a\" key=\"P8\" filepath=\"8.png\"/><item key=\"P12\" filepath=\"12.png\"/></p>");
    write("step/product.xml", "<p><item id=\"bookpage_bg\" size=\"A4\" finish=\"MT\" filepath=\"no.png\"/>"
                              "<item id=\"bookpage_bg\" size=\"A4\" finish=\"GL\" filepath=\"yes.png\"/></p>");
    // Paths appear with and without a leading slash, and both forms must lead to the same folder.
    // The B5 entry names a file that is not there, so picking it by book type alone would give no
    // pages for A4.
    const QVariantMap index{
        {"SizeFilePathKey", QVariantList{QVariantMap{{"BookType", "HC"}, {"FilePath", "/step/size.xml"}}}},
        {"PageFilePathKey", QVariantList{QVariantMap{{"BookType", "HC"}, {"Size", "B5"}, {"FilePath", "/nothing.xml"}},
                                         QVariantMap{{"BookType", "HC"}, {"Size", "A4"}, {"FilePath", "step/page.xml"}}}},
        {"ProductFilePathKey", QVariantList{QVariantMap{{"BookType", "HC"}, {"FilePath", "/step/product.xml"}}}}};

    const auto all = NewSelectStepFiles::readSizeFile(index, "HC", QString(), alert());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->value("key").toStringList(), (QStringList{"ALL", "SQUARE", "VERTICAL"}));
    const QVariantMap square = all->value("booksize").toList().value(1).toMap();
    EXPECT_EQ(square.value("filepath"), "bg2.png") << "the later background counts";
    EXPECT_EQ(square.value("keyArray").toStringList(), QStringList{"S1"});
    const auto vertical = NewSelectStepFiles::readSizeFile(index, "HC", "VERTICAL", alert());
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->value("key").toStringList(), (QStringList{"ALL", "VERTICAL"})) << "ALL fits every shape";

    const auto pages = NewSelectStepFiles::readPageFile(index, "HC", "A4", alert());
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->value("keyArray").toStringList(), (QStringList{"P8", "P12"})) << "whatever their id";
    EXPECT_EQ(NewSelectStepFiles::readProductPicture(index, "HC", "A4", "GL", "bookpage_bg", alert()), "yes.png");
    // The id is compared whole: bookpage_bgt is one letter longer than an existing id, yet it
    // finds nothing, and that raises no message.
    EXPECT_FALSE(NewSelectStepFiles::readProductPicture(index, "HC", "A4", "GL", "bookpage_bgt", alert()));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(NewSelectStepFiles::readPageFile(index, "SC", "A4", alert())) << "not in the index: no message";
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(StepFiles, FailuresAlertAndPathsStayInTheFolder)
{
    // XML without an encoding declaration is read as UTF-8, where the bytes 0xFF and 0xFE cannot
    // occur. The file opens but fails to parse, which has its own alert key.
    write("step/bad.xml", QByteArray("<r><item id=\"booktype\" key=\"\xff\xfe\"/></r>"));
    write("step/empty.xml", "<r/>");
    // This file really exists and holds a usable item, so the refusal further down comes from its
    // place outside the folder and not from its absence. It is reported like a missing file.
    write("../outside.xml", "<r><item id=\"booktype\" key=\"HC\" filepath=\"a.png\"/></r>");
    struct Case {
        const char* path;
        const char* alert; // nullptr: no alert
        bool read;
    } cases[] = {{"/step/missing.xml", "STR_LANG_ERR_XML_FAILED", false},
                 {"/step/bad.xml", "STR_LANG_ERR_XML_READ_FAILED", false},
                 {"/step/empty.xml", nullptr, false},
                 {"/../outside.xml", "STR_LANG_ERR_XML_FAILED", false}};
    for (const Case& c : cases) {
        alerts.clear();
        const QVariantMap index{{"BookTypeFilePathKey", QVariantList{QString::fromLatin1(c.path)}}};
        EXPECT_EQ(bool(NewSelectStepFiles::readBookTypeFile(index, alert())), c.read) << c.path;
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1) << c.path;
            // STR_LANG_ERR_XML_FAILED is no prefix of STR_LANG_ERR_XML_READ_FAILED, so comparing
            // only the start still tells the two failures apart.
            EXPECT_TRUE(alerts[0].startsWith(QString::fromLatin1(c.alert))) << alerts[0].toStdString();
        } else {
            EXPECT_TRUE(alerts.isEmpty()) << c.path;
        }
    }
    EXPECT_TRUE(KRODefinitionPath::definitionFilePath("/../outside.xml").isEmpty());
    // No booktype.xml is written in this test, so the path is built without requiring that the
    // file exists.
    EXPECT_EQ(KRODefinitionPath::definitionFilePath("/step/booktype.xml"), root() + "/step/booktype.xml");
    EXPECT_EQ(KRODefinitionPath::definitionFilePath("step/booktype.xml"), root() + "/step/booktype.xml");
}

} // namespace
