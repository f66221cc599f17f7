// The book index reader: matching of definition files, the index lookups of a project's book
// strings, the user defaults of the current product, conversion rules, page areas and bad input.
#include "project/bookindex/CKROXmlBookIndex.h"
#include "project/bookindex/KRONewBookRecord.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "platform/UserDefaults.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeAppServices;

namespace {

QVariantList list(const char* text)
{
    // The split keeps empty parts and blanks: ",GL" gives an empty code and "GL", "SC, HC" gives "
    // HC" with its blank, and an empty text gives one empty code rather than an empty list. The
    // matching cases rely on this.
    QVariantList codes;
    for (const QString& code : QString::fromLatin1(text).split(','))
        codes.append(code);
    return codes;
}

// Gives each test a fresh XML root with the shipped index, two book definitions and a colour
// profile, so that tests may overwrite these files freely. The root folder and the user defaults
// are shared by the whole process, which is why both ends of a test clean up.
class BookIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeAppServices::shared().reset();
        root = KROUtilsPaths::xmlRootFolderPath();
        // Leftovers must go before the copying below, because QFile::copy does not overwrite an
        // existing file. It does not create folders either, hence the two mkpath calls.
        QDir(root).removeRecursively();
        QDir().mkpath(root + "/books");
        QDir().mkpath(root + "/profile");
        for (const char* name : {"bookindex.xml", "books/hc_a4.xml", "books/sc_sq21.xml", "profile/sRGB.icc"})
            QFile::copy(KROUtilsPaths::xmlOriginalRootFolderPath() + "/" + name, root + "/" + name);
        UserDefaults::standard().setObject("office", QVariantMap{{"bookindex", "bookindex.xml"}});
    }
    void TearDown() override
    {
        FakeAppServices::shared().reset();
        // These are the keys that the tests and the code under test write. A value left behind
        // would let a later test find a product or path that it never set.
        for (const char* key : {"office", "BookAttributes", "BookSpecFilePath", "OrderFormFilePath",
                                "XMLFormatFilePath", "UIFilePath"})
            UserDefaults::standard().remove(key);
        QDir(root).removeRecursively();
    }
    CKROXmlBookIndex readIndex(const QString& path)
    {
        CKROXmlBookIndex index;
        // A failed read is recorded but does not stop the test, since the fatal ASSERT macros
        // cannot be used in a function that returns a value. The caller then goes on with whatever
        // the index holds.
        EXPECT_TRUE(index.ReadXMLFile(path));
        return index;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        // The name is relative to the root and its folder must exist. Opening for writing
        // truncates, so the same name replaces the earlier content, and the file is closed when
        // the function returns, before the caller reads it.
        QFile file(root + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QString root;
};

// Runs one entry against one book per case, without any file. "ALL" in a list fits any code, even
// an empty one; other codes have to be equal to the letter, including case and blanks.
TEST(BookIndexMatching, DefinitionFileEntriesFitByTheirFiveLists)
{
    struct Case {
        const char* what;
        const char* types;
        const char* sizes;
        const char* pages;
        const char* finishes;
        CBookInfo book;
        bool fits;
    };
    // Empty values are not treated alike: an empty book type fits an empty code in the list,
    // whereas an empty page or finish does not and needs "ALL".
    const Case cases[] = {
        {"listed codes", "HC", "A4", "P8", "GL", {"HC", "A4", "P8", "GL", "sRGB"}, true},
        {"ALL beside a code fits every book type", "SC,ALL", "A4", "ALL", "ALL", {"XX", "A4", "P8", "GL", "sRGB"}, true},
        {"a blank after the comma is part of the code", "SC, HC", "A4", "ALL", "ALL", {"HC", "A4", "P8", "GL", "sRGB"}, false},
        {"case counts", "hc", "A4", "ALL", "ALL", {"HC", "A4", "P8", "GL", "sRGB"}, false},
        {"empty page fits ALL", "HC", "A4", "ALL", "ALL", {"HC", "A4", "", "GL", "sRGB"}, true},
        {"empty page does not fit an empty code", "HC", "A4", "", "ALL", {"HC", "A4", "", "GL", "sRGB"}, false},
        {"empty finish does not fit an empty code", "HC", "A4", "ALL", ",GL", {"HC", "A4", "P8", "", "sRGB"}, false},
        {"empty book type fits an empty code", ",HC", "A4", "ALL", "ALL", {"", "A4", "P8", "GL", "sRGB"}, true},
        {"empty size fits no listed size", "HC", "A4", "ALL", "ALL", {"HC", "", "P8", "GL", "sRGB"}, false},
        {"other finish", "HC", "A4", "ALL", "MT", {"HC", "A4", "P8", "GL", "sRGB"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The colour space list is "ALL" throughout, so the outcome of a case rests on the other
        // four lists.
        const QVariantMap entry{{"BookType_Code", list(c.types)}, {"BookSize_Code", list(c.sizes)},
                                {"Page_Code", list(c.pages)},     {"Finishing_Code", list(c.finishes)},
                                {"ColorSpace_Code", list("ALL")}, {"FilePath", "/x.xml"}};
        EXPECT_EQ(CKROXmlBookIndex::definitionFileFits(entry, c.book), c.fits);
    }
}

TEST(BookIndexMatching, NoConvertIsTrueWithoutRegardToCase)
{
    // The text is compared whole: " true" with a leading blank counts as false, as do "yes" and an
    // empty text.
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"TRUE", true}, {"True", true},
                                                  {"false", false}, {"yes", false}, {" true", false}, {"", false}};
    for (const auto& [text, off] : cases)
        EXPECT_EQ(CKROXmlBookIndex::isNoConvert({{"ConvRule_NoConvert", text}}), off) << text;
}

TEST_F(BookIndex, ShippedIndexReadsIntoTheDictionaryAndTheEarlierSpecWins)
{
    const CKROXmlBookIndex index = readIndex(KROUtilsPaths::bookIndexXmlFilePath());
    const QVariantMap& d = index.indexDictionary();
    EXPECT_EQ(d.value("BookIndex_ID").toString(), "IDX_LUMORA_SAMPLE");
    EXPECT_EQ(d.value("BookIndex_Checksum").toString().size(), 64);
    ASSERT_EQ(index.bookTypes().size(), 2);
    EXPECT_EQ(index.bookTypes()[1].toMap().value("BookType_Raw").toString(), "Soft cover");
    // The test sets no translated text for this item, and the name comes out the same as the raw
    // text. AFileChangedInPlaceIsReadAgain covers the case where they differ.
    EXPECT_EQ(index.bookTypes()[1].toMap().value("BookType_Name").toString(), "Soft cover");
    const QVariantMap colorItem = index.colorSpaceSets()[0].toMap().value("ColorSpace_Set").toList()[0].toMap();
    EXPECT_EQ(colorItem.value("ColorSpace_File").toString(), "profile/sRGB.icc");
    EXPECT_EQ(d.value("UI").toList().size(), 1);
    EXPECT_EQ(d.value("Product").toList().size(), 5);
    EXPECT_EQ(index.GetBookSpecFilePath({"SC", "SQ21", "P12", "MT", "sRGB"}), "/books/sc_sq21.xml");
    // No spec fits the unknown book type, and the result is an empty path instead of some default
    // book.
    EXPECT_EQ(index.GetBookSpecFilePath({"XX", "A4", "P8", "GL", "sRGB"}), "");

    // Both specs fit the book. The second names its type and size exactly, yet the first is taken
    // because file order decides, not how specific an entry is. Reordering specs in an index
    // therefore changes which book definition is used.
    const QString twoSpecs = write("two.xml", R"(<bookindex id="i" version="1" checksum="c">
      <spec booktype="ALL" size="ALL" page="ALL" finish="ALL" colorspace="ALL" filepath="/first.xml"/>
      <spec booktype="HC" size="A4" page="ALL" finish="ALL" colorspace="ALL" filepath="/second.xml"/></bookindex>)");
    EXPECT_EQ(readIndex(twoSpecs).GetBookSpecFilePath({"HC", "A4", "P8", "GL", "sRGB"}), "/first.xml");
}

// Lookups of a project's book strings in a small index that shows the "ALL" rules.
TEST_F(BookIndex, BookStringLookupsFollowTheirTables)
{
    // The sets are chosen by attributes and the items inside them by value. The page set has size
    // "a4" while the cases ask for "A4", so choosing a set must disregard case as well.
    const QString path = write("lookups.xml", R"(<bookindex id="i" version="1" checksum="c">
  <booktype><booktype-item val="HC">Hard</booktype-item><booktype-item val="SC">Soft</booktype-item></booktype>
  <size><size-set booktype="HC"><size-item val="ALL">Any</size-item><size-item val="A4">A4 text</size-item></size-set></size>
  <page><page-set booktype="ALL" size="a4"><page-item val="ALL">Any pages</page-item></page-set></page>
  <finish><finish-set booktype="HC" size="A4" page="P8"><finish-item val="GL">Gloss</finish-item></finish-set></finish>
  <colorspace><colorspace-set booktype="ALL" size="ALL" page="ALL" finish="ALL">
    <colorspace-item val="sRGB" filepath="p.icc">sRGB text</colorspace-item></colorspace-set></colorspace>
</bookindex>)");
    const CKROXmlBookIndex index = readIndex(path);
    struct Case {
        const char* what;
        int lookup; // 0 type, 1 size, 2 page, 3 finish, 4 colour space
        CBookInfo book;
        // True with an empty code means that no set was chosen for the book, which is accepted.
        // False means that a set was chosen but does not list the wanted item. SC has no size set
        // and gives true; HC has one without A5 and gives false.
        bool result;
        const char* code;
        const char* raw;
    };
    // "ALL" as an item differs by table: the page item takes P99 and returns the code "ALL", while
    // the size item "ALL" does not take A5. A match found in other case returns the spelling of
    // the index, so "a4" comes back as "A4".
    const Case cases[] = {
        {"book type in other case keeps the index's code", 0, {"hc", "", "", "", ""}, true, "HC", "Hard"},
        {"unknown book type", 0, {"XX", "", "", "", ""}, false, "", ""},
        {"ALL is no book type", 0, {"ALL", "", "", "", ""}, false, "", ""},
        {"size item ALL matches no size", 1, {"HC", "A5", "", "", ""}, false, "", ""},
        {"listed size in other case", 1, {"HC", "a4", "", "", ""}, true, "A4", "A4 text"},
        {"book type in no size set leaves the size empty", 1, {"SC", "SQ21", "", "", ""}, true, "", ""},
        {"page item ALL takes any page", 2, {"HC", "A4", "P99", "", ""}, true, "ALL", "Any pages"},
        {"finish set not chosen leaves the finish empty", 3, {"HC", "A4", "P12", "GL", ""}, true, "", ""},
        {"chosen finish set without the finish", 3, {"HC", "A4", "P8", "MT", ""}, false, "", ""},
        {"colour space in other case", 4, {"HC", "A4", "P8", "GL", "SRGB"}, true, "sRGB", "sRGB text"},
        {"unknown colour space", 4, {"HC", "A4", "P8", "GL", "CMYK"}, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKROXMLValue value;
        TKROColorSpace colorSpace;
        const CBookInfo& b = c.book;
        bool result = false;
        // Each lookup gets just the book strings that come before its own in the order type, size,
        // page, finish, colour space, because those choose the set.
        switch (c.lookup) {
        case 0: result = KRONewBookRecord::SetBookTypeData(b.bookType, value, index); break;
        case 1: result = KRONewBookRecord::SetBookSizeData(b.bookType, b.size, value, index); break;
        case 2: result = KRONewBookRecord::SetBookPageData(b.bookType, b.size, b.page, value, index); break;
        case 3: result = KRONewBookRecord::SetBookFinishData(b.bookType, b.size, b.page, b.finish, value, index); break;
        default:
            result = KRONewBookRecord::SetBookColorSpaceData(b.bookType, b.size, b.page, b.finish, b.colorSpace,
                                                             colorSpace, index);
            // The colour space has a type of its own with a file beside code and text. Copying the
            // two common parts lets the checks below serve all five lookups.
            value = {colorSpace.code, colorSpace.raw};
            // The file is expected only along with a found code; a failed lookup must leave it
            // empty.
            EXPECT_EQ(colorSpace.file, result && *c.code ? "p.icc" : "");
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(value.code, c.code);
        EXPECT_EQ(value.raw, c.raw);
    }
}

TEST_F(BookIndex, UserDefaultsGetTheProductAndItsFiles)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Both old values are there to be replaced. The attributes must be written as a whole, since
    // merging them would keep "Stale" from an earlier product.
    defaults.setObject("UIFilePath", "/old-ui.xml");
    defaults.setObject("BookAttributes", QVariantMap{{"Stale", "x"}});
    CKROXmlBookIndex index = readIndex(KROUtilsPaths::bookIndexXmlFilePath());
    // The colour space is given as code, file and text, unlike the pairs before it.
    index.setUserDefault({"HC", "Hard cover"}, {"A4", "A4 portrait"}, {"P8", "8 pages"}, {"GL", "Gloss"},
                         {"sRGB", "profile/sRGB.icc", "sRGB"});
    EXPECT_EQ(defaults.string("BookSpecFilePath"), "/books/hc_a4.xml");
    EXPECT_EQ(defaults.string("OrderFormFilePath"), "/order/orderform.xml");
    EXPECT_EQ(defaults.string("UIFilePath"), "/ui/ui.xml");
    const QVariantMap attributes = defaults.dictionary("BookAttributes");
    EXPECT_FALSE(attributes.contains("Stale"));
    EXPECT_EQ(attributes.value("PageKey").toString(), "P8");
    EXPECT_EQ(attributes.value("PageValue").toString(), "8 pages");
    EXPECT_EQ(attributes.value("ColorSpaceFile").toString(), "profile/sRGB.icc");
    const QVariantMap product = attributes.value("Product").toMap();
    EXPECT_EQ(product.value("ProductCode").toString(), "100108");
    const QVariantList prices = product.value("ProductPriceArray").toList();
    ASSERT_EQ(prices.size(), 3);
    // The price steps keep their order and stay texts: 2900 from a minimum of 10, then 2600 from
    // 50.
    EXPECT_EQ(prices[1].toMap(), (QVariantMap{{"Price", "2900"}, {"Min", "10"}}));
    EXPECT_EQ(prices[2].toMap(), (QVariantMap{{"Price", "2600"}, {"Min", "50"}}));

    // Empty colour space and no fitting UI entry: no colour keys, the old UI path stays.
    const QString noUi = write("noui.xml", R"(<bookindex id="i" version="1" checksum="c">
      <ui booktype="SC" size="ALL" page="ALL" finish="ALL" colorspace="ALL" filepath="/sc-ui.xml"/></bookindex>)");
    // The first call overwrote this path, so it is set again to show that the second call leaves
    // it alone.
    defaults.setObject("UIFilePath", "/old-ui.xml");
    // The one UI entry is for SC and does not fit HC. The empty size and colour space must leave
    // their keys out altogether rather than store empty texts, and the index lists no products, so
    // "Product" is absent too.
    readIndex(noUi).setUserDefault({"HC", "Hard"}, {"", ""}, {"P8", "8"}, {"GL", "G"}, {});
    const QVariantMap second = defaults.dictionary("BookAttributes");
    EXPECT_EQ(defaults.string("UIFilePath"), "/old-ui.xml");
    for (const char* key : {"ColorSpaceKey", "ColorSpaceValue", "ColorSpaceFile", "SizeKey", "SizeValue", "Product"})
        EXPECT_FALSE(second.contains(key)) << key;
    EXPECT_EQ(second.value("BookTypeKey").toString(), "HC");
}

// Follows the way from the index to the book definition and into its conversion rules. The spec
// leads to the file, the first group and the first conv that apply are picked there, and the rules
// of that one conv are returned.
TEST_F(BookIndex, ConversionRulesOfTheFirstApplyingConv)
{
    const QString index = write("conv-index.xml", R"(<bookindex id="i" version="1" checksum="c">
      <spec booktype="OLD" size="ALL" page="ALL" finish="ALL" colorspace="ALL" filepath="/conv-book.xml"/></bookindex>)");
    // The SC group and the P12 conv fit neither the product asked for nor the current one, so both
    // are passed over. The conv with two rules has no conditions and applies. The last conv would
    // apply as well, but must not add its rule.
    write("conv-book.xml", R"(<bookspec id="s" version="1" checksum="c">
  <converts booktype="SC"><conv><conv-rule from="x" to="y"/></conv></converts>
  <converts>
    <conv page="P12"><conv-rule from="never" to="never"/></conv>
    <conv><conv-rule from="a,b" to="c"/><conv-rule from="d" to="e" noconvert="TRUE"/></conv>
    <conv><conv-rule from="later" to="later"/></conv>
  </converts>
</bookspec>)");
    // The current product differs from the one asked for in its book type, HC against "OLD". The
    // spec is found through "OLD", which shows that the lookup of the file goes by the argument.
    UserDefaults::standard().setObject("BookAttributes", QVariantMap{{"BookTypeKey", "HC"}, {"SizeKey", "A4"},
                                                                     {"PageKey", "P8"}, {"FinishKey", "GL"},
                                                                     {"ColorSpaceKey", "sRGB"}});
    const CKROXmlBookIndex reader = readIndex(index);
    const std::optional<QVariantList> rules = reader.ReadConvRuleInfo({"OLD", "A4", "P8", "GL", "sRGB"});
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 2);
    const QVariantMap first = rules->at(0).toMap();
    // The attribute "a,b" is split at the comma into two codes, and a single code still comes as a
    // list of one.
    EXPECT_EQ(first.value("ConvRule_From").toList(), (QVariantList{"a", "b"}));
    EXPECT_EQ(first.value("ConvRule_To").toList(), (QVariantList{"c"}));
    // The rule has no noconvert attribute, and the reader fills in "false", so isNoConvert needs
    // no special case for it.
    EXPECT_EQ(first.value("ConvRule_NoConvert").toString(), "false");
    EXPECT_FALSE(CKROXmlBookIndex::isNoConvert(first));
    EXPECT_TRUE(CKROXmlBookIndex::isNoConvert(rules->at(1).toMap()));

    // The shipped book definition maps its own layouts; an unknown product reads the root folder.
    const CKROXmlBookIndex shipped = readIndex(KROUtilsPaths::bookIndexXmlFilePath());
    const auto own = shipped.ReadConvRuleInfo({"HC", "A4", "P8", "GL", "sRGB"});
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->isEmpty());
    // No value at all is different from an empty list: here no book definition could be read,
    // whereas an empty list would mean one without rules for the product.
    EXPECT_FALSE(shipped.ReadConvRuleInfo({"XX", "A4", "P8", "GL", "sRGB"}));
}

TEST_F(BookIndex, PageAreasOfTheFirstDataFileWithTheId)
{
    const QVariantMap cover = CKROXmlBookIndex::GetSpecPageInfo(root + "/books/hc_a4.xml", "hc-cover");
    EXPECT_EQ(cover.value("Adsorb").toMap().value("Left").toString(), "118");
    EXPECT_EQ(cover.value("FillArea").toList().size(), 3);
    // Rectangles are texts of the form {{x, y}, {width, height}}. This strip starts at 2598 and is
    // 120 wide, so it ends at 2718, which is where the largest mount area below begins.
    EXPECT_EQ(cover.value("FillArea").toList()[1].toString(), "{{2598, 0}, {120, 3744}}");
    const QVariantMap mount = cover.value("BoxArea").toList()[0].toMap().value("BoxMountArea").toList()[0].toMap();
    EXPECT_EQ(mount.value("BoxMountAreaBox").toString(), "{{2918, 418}, {2080, 2908}}");
    EXPECT_EQ(mount.value("BoxMountAreaMax").toString(), "{{2718, 0}, {2598, 3744}}");
    // A part that the definition does not give is left out of the map, so a caller has to ask with
    // contains before relying on it.
    EXPECT_FALSE(cover.contains("OriginCoord"));

    // The two entries share an id but hold different parts. Had they been merged, or the later one
    // taken, "Adsorb" would show up in the result.
    const QString twice = write("twice.xml", R"(<bookspec><files>
      <datafile id="d"><whitebase width="10.5" height="20" dpi="300"/></datafile>
      <datafile id="d"><adsorb left="1"/></datafile></files></bookspec>)");
    const QVariantMap first = CKROXmlBookIndex::GetSpecPageInfo(twice, "d");
    // Width and height are joined into one text, 10.5 and 20 becoming "{10.5, 20}" without padding
    // zeros, while the resolution stays a text of its own.
    EXPECT_EQ(first.value("WhiteBase").toMap(), (QVariantMap{{"Size", "{10.5, 20}"}, {"DPI", "300"}}));
    EXPECT_FALSE(first.contains("Adsorb"));
    EXPECT_FALSE(first.contains("FinishArea"));
    EXPECT_EQ(first.value("FillArea").toList(), QVariantList());
    EXPECT_EQ(first.value("BoxArea").toList(), QVariantList());
    // Ids are compared with case, unlike the codes in the book string lookups.
    EXPECT_TRUE(CKROXmlBookIndex::GetSpecPageInfo(twice, "D").isEmpty());
}

TEST_F(BookIndex, MalformedInputFailsCleanly)
{
    CKROXmlBookIndex index;
    EXPECT_FALSE(index.ReadXMLFile(root + "/missing.xml"));
    // The byte e9 followed by a quote is not valid UTF-8, so the read fails instead of putting a
    // replacement character into the id.
    EXPECT_FALSE(index.ReadXMLFile(write("latin1.xml", "<bookindex id=\"\xe9\"/>")));
    // The path of a folder has to fail like a missing file. GetBookSpecFilePath can return an
    // empty path, and joined to the root that names the folder itself.
    EXPECT_FALSE(index.ReadXMLFile(root));

    // Another root, or text that is no XML, reads as empty and finds no book type.
    for (const char* text : {"<other/>", "not xml at all", ""}) {
        SCOPED_TRACE(text);
        CKROXmlBookIndex empty;
        // Success means just that the text could be read, not that it held an index. A caller
        // learns of an empty index from the failing lookup below.
        EXPECT_TRUE(empty.ReadXMLFile(write("odd.xml", text)));
        EXPECT_TRUE(empty.indexDictionary().isEmpty());
        TKROXMLValue value;
        EXPECT_FALSE(KRONewBookRecord::SetBookTypeData("HC", value, empty));
    }
    // Broken markup is repaired as far as it goes; missing attributes read as empty texts.
    CKROXmlBookIndex repaired;
    // None of the three elements is closed and the item has no val, yet one book type with an
    // empty code comes out.
    EXPECT_TRUE(repaired.ReadXMLFile(write("cut.xml", "<bookindex><booktype><booktype-item>Hard")));
    ASSERT_EQ(repaired.bookTypes().size(), 1);
    EXPECT_EQ(repaired.bookTypes()[0].toMap().value("BookType_Code").toString(), "");
    EXPECT_TRUE(repaired.indexDictionary().value("Product").toList().isEmpty());

    // A data file entry that is cut off before it has any content gives the same empty map as a
    // missing file.
    EXPECT_TRUE(CKROXmlBookIndex::GetSpecPageInfo(write("cut-book.xml", "<bookspec><files><datafile id=\"d\">"), "d").isEmpty());
    EXPECT_TRUE(CKROXmlBookIndex::GetSpecPageInfo(root + "/none.xml", "d").isEmpty());
}

// An index read before is not taken for a file rewritten at the same path.
TEST_F(BookIndex, AFileChangedInPlaceIsReadAgain)
{
    // Rewrites the same path each time and returns it, so the content is the only thing that
    // differs between reads.
    const auto bookType = [&](const char* code) {
        return write("same.xml", QByteArray("<bookindex><booktype><booktype-item val=\"") + code
                                     + "\">Name</booktype-item></booktype></bookindex>");
    };
    const auto firstCode = [&](const QString& path) {
        // Asking for element 0 with value gives an empty entry when the list is empty, so a failed
        // read shows as an empty code and not as a crash.
        return readIndex(path).bookTypes().value(0).toMap().value("BookType_Code").toString();
    };
    const QString path = bookType("HC");
    EXPECT_EQ(firstCode(path), "HC");
    // The second read of unchanged bytes goes through a new index object and must give the same
    // answer as the first.
    EXPECT_EQ(firstCode(path), "HC");
    // The names shown follow the running language, also for the same bytes read again.
    for (const char* shown : {"Hard", "Hart"}) {
        // The bytes stay the same and just the text shown for "Name" changes. A result kept from
        // an earlier read must therefore not carry its finished names along.
        FakeAppServices::shared().charsetTexts["Name"] = shown;
        const CKROXmlBookIndex index = readIndex(path);
        EXPECT_EQ(index.bookTypes().value(0).toMap().value("BookType_Name").toString(), shown);
        // The list from bookTypes and the one in the dictionary are checked apart, because both
        // have to follow the language.
        EXPECT_EQ(index.indexDictionary().value("BookType").toList().value(0).toMap().value("BookType_Name").toString(),
                  shown);
    }
    // "SC" is as long as "HC", so the file keeps its size and comparing sizes would miss the
    // change.
    bookType("SC");
    EXPECT_EQ(firstCode(path), "SC");
    // After good reads of this path, content that cannot be read must fail and leave the index
    // empty, not bring back the earlier book types.
    write("same.xml", "<bookindex id=\"\xe9\"/>");
    CKROXmlBookIndex index;
    EXPECT_FALSE(index.ReadXMLFile(path));
    EXPECT_TRUE(index.bookTypes().isEmpty());
}

TEST_F(BookIndex, CreateBookMakesTheFilesProductCurrent)
{
    // The strings are file id, book type, size, page, finish and colour space. "hc" and "p12" are
    // in lower case on purpose: the attributes checked below must hold "HC" and "P12".
    const std::unique_ptr<KROAlbumObject> album = KRONewBookRecord::CreateBook({"F-1", "hc", "A4", "p12", "MT", "sRGB"});
    ASSERT_TRUE(album);
    EXPECT_EQ(album->getFileId(), "F-1");
    EXPECT_GT(album->getPageCount(), 0);
    const QVariantMap attributes = UserDefaults::standard().dictionary("BookAttributes");
    EXPECT_EQ(attributes.value("BookTypeKey").toString(), "HC");
    EXPECT_EQ(attributes.value("PageKey").toString(), "P12");
    // The product is looked up for the whole combination; HC with P12 and MT gives 100212, where
    // HC with P8 and GL gave 100108.
    EXPECT_EQ(attributes.value("Product").toMap().value("ProductCode").toString(), "100212");
    EXPECT_EQ(UserDefaults::standard().string("BookSpecFilePath"), "/books/hc_a4.xml");
}

// A failed open must not leave the file's product current: the open book would save it.
TEST_F(BookIndex, FailedOpenKeepsTheCurrentProduct)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QVariantMap current{{"BookTypeKey", "SC"}, {"SizeKey", "SQ21"}, {"PageKey", "P12"}};
    struct Case {
        const char* what;
        QStringList book;
        bool changeSpecByte;
    };
    const Case cases[] = {
        {"changed byte in the book definition", {"F", "HC", "A4", "P8", "GL", "sRGB"}, true},
        {"unknown book type", {"F", "XX", "A4", "P8", "GL", "sRGB"}, false},
        {"page not in the chosen set", {"F", "HC", "A4", "P99", "GL", "sRGB"}, false},
        {"too few book strings", {"F", "HC"}, false},
    };
    QByteArray definition;
    {
        QFile file(root + "/books/hc_a4.xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        definition = file.readAll();
    }
    // The untouched file has to pass its checksum first, or the case with the changed byte would
    // prove nothing.
    ASSERT_TRUE(KROSha256::checkXmlSHA256(root + "/books/hc_a4.xml"));
    // The book-definition reader reports its failure in an alert; dismiss it.
    int alerts = 0;
    // The alert keeps CreateBook from returning until it is closed. The timer still fires while
    // the box waits, so it has to be running before the first call, or the test would hang.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++alerts;
                box->accept();
            }
    });
    closer.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew in each round, so that a value changed by one case cannot make the next one
        // pass or fail.
        defaults.setObject("BookAttributes", current);
        defaults.setObject("BookSpecFilePath", "/books/sc_sq21.xml");
        defaults.remove("OrderFormFilePath");
        QByteArray changed = definition;
        if (c.changeSpecByte)
            changed[changed.indexOf("hc-inner") + 3] = 'X';
        // Written in each round, also without a change, so the damaged file of the first case does
        // not reach the others. The change turns "hc-inner" into "hc-Xnner" and keeps the length.
        write("books/hc_a4.xml", changed);
        EXPECT_EQ(KROSha256::checkXmlSHA256(root + "/books/hc_a4.xml"), !c.changeSpecByte);
        FakeAppServices::shared().reset();

        EXPECT_FALSE(KRONewBookRecord::CreateBook(c.book));
        EXPECT_EQ(defaults.dictionary("BookAttributes"), current);
        EXPECT_EQ(defaults.string("BookSpecFilePath"), "/books/sc_sq21.xml");
        // The key was removed before the call, so the failed open must not create it either.
        EXPECT_FALSE(defaults.object("OrderFormFilePath").isValid());
    }
    // One alert over all four rounds: the damaged definition raises it, and wrong or missing book
    // strings are turned down without one.
    EXPECT_EQ(alerts, 1);
}

TEST(NewBookCode, SixStringsWithTheColourSpaceUnchanged)
{
    const QStringList codes = KRONewBookRecord::GetNewBookCode({"id", "hard", "a4", "NEW", "F", "c"});
    ASSERT_EQ(codes.size(), 6);
    EXPECT_EQ(codes[0], "id");
    EXPECT_EQ(codes[1], "HARD");
    EXPECT_EQ(codes[2], "A4");
    // The page goes through a conversion of its own, and the test compares with that function
    // instead of fixing a result here.
    EXPECT_EQ(codes[3], KROUtilsFiles::GetNewBookPage("NEW"));
    EXPECT_EQ(codes[5], "c");
    // A single string still gives six entries, so callers can read up to index 5 without checking
    // the length.
    EXPECT_EQ(KRONewBookRecord::GetNewBookCode({"id"}).size(), 6);
    EXPECT_EQ(KRONewBookRecord::GetBookVersion(), 17);
}

} // namespace
