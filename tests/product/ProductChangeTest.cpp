// The product change: the offer read from the book index and the open book's definition, the
// results handed to the conversion, and the window's chain, price, checks and confirmation.
#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "product/change/ChangeBookSelectOffer.h"
#include "product/change/ChangeBookSelectResult.h"
#include "product/change/ChangeBookSelectWindowController.h"
#include "product/change/ProductChangeHost.h"
#include "support/FakeAppServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

const char* const kZeros = "0000000000000000000000000000000000000000000000000000000000000000";

// Types A, B and C; A has two sizes, C a size without page counts; every finish and colour space
// set applies to all.
QByteArray indexXml()
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<bookindex id="T" version="1" checksum=")") + kZeros + R"(">
  <booktype><booktype-item val="A">Type A</booktype-item><booktype-item val="B">Type B</booktype-item><booktype-item val="C">Type C</booktype-item></booktype>
  <size>
    <size-set booktype="A"><size-item val="S1">Size 1</size-item><size-item val="S2">Size 2</size-item></size-set>
    <size-set booktype="B"><size-item val="S1">Size 1</size-item></size-set>
    <size-set booktype="C"><size-item val="S3">Size 3</size-item></size-set>
  </size>
  <page>
    <page-set booktype="A" size="S1"><page-item val="P1">8</page-item><page-item val="P2">12</page-item></page-set>
    <page-set booktype="A" size="S2"><page-item val="P1">8</page-item></page-set>
    <page-set booktype="B" size="S1"><page-item val="P2">12</page-item></page-set>
  </page>
  <finish>
    <finish-set booktype="A" size="ALL" page="ALL"><finish-item val="F1">Gloss</finish-item><finish-item val="F2">Matte</finish-item></finish-set>
    <finish-set booktype="B,C" size="ALL" page="ALL"><finish-item val="F1">Gloss</finish-item></finish-set>
  </finish>
  <colorspace>
    <colorspace-set booktype="ALL" size="ALL" page="ALL" finish="ALL"><colorspace-item val="sRGB" filepath="profile/sRGB.icc">sRGB</colorspace-item><colorspace-item val="CMYK" filepath="profile/cmyk.icc">CMYK</colorspace-item></colorspace-set>
  </colorspace>
  <spec booktype="A" size="ALL" page="ALL" finish="ALL" colorspace="ALL" filepath="/books/a.xml"/>
  <spec booktype="B" size="S1" page="ALL" finish="ALL" colorspace="ALL" filepath="books/b.xml"/>
  <spec booktype="ALL" size="ALL" page="ALL" finish="ALL" colorspace="ALL" filepath="/books/other.xml"/>
  <orderform booktype="ALL" size="ALL" page="ALL" finish="ALL" colorspace="ALL" filepath="/order/form.xml"/>
  <product booktype="A" size="S1" page="P1" finish="F1" code="1" booktype_name="A" cover_name="c" finish_name="f"><price min="1">1000</price></product>
  <product booktype="A" size="S1" page="P2" finish="F2" code="2" booktype_name="A" cover_name="c" finish_name="f"><price min="10">900</price></product>
  <product booktype="B" size="S1" page="ALL" finish="F1" code="3" booktype_name="B" cover_name="c" finish_name="f"><price min="1">500</price></product>
</bookindex>
)";
}

QByteArray definitionXml(const QByteArray& converts, const char* pageSets = "")
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<bookspec id="S" version="1" checksum=")") + kZeros + R"(">)" + pageSets + converts + "</bookspec>\n";
}

const QVariantMap kBookA{{"BookTypeKey", "A"}, {"SizeKey", "S1"}, {"PageKey", "P1"}, {"FinishKey", "F1"},
                         {"ColorSpaceKey", "sRGB"}};

QStringList codesOf(const QVariantList& list, const char* key)
{
    QStringList out;
    for (const QVariant& e : list)
        out << e.toMap().value(QLatin1String(key)).toString();
    return out;
}

QStringList sizesOfFirst(const ChangeBookSelectOffer& offer, const QString& type)
{
    for (const QVariant& e : offer.bookDefinitionDict().value("Size").toList())
        if (e.toMap().value("BookType_Code").toList().contains(type))
            return codesOf(e.toMap().value("BookSize_Set").toList(), "BookSize_Code");
    return {};
}

// --- the offer ---

struct OfferCase {
    const char* name;
    const char* converts;
    QStringList types;       // after the placeholder
    QStringList sizesOfA;    // of the first size entry of type A
};

TEST(ProductChangeOffer, RulesOfTheConversionEntries)
{
    const OfferCase cases[] = {
        {"a converts element without attributes applies; a conv without booktype offers every type",
         "<converts><conv/></converts>", {"A", "B", "C"}, {"S1", "S2"}},
        {"a converts element for other sizes does not apply",
         R"(<converts size="S9"><conv/></converts>)", {}, {}},
        {"listed types in the entry's order, each only when the index has it",
         R"(<converts booktype="A"><conv booktype="C,Z,A"/></converts>)", {"C", "A"}, {"S1", "S2"}},
        {"a type offered twice is listed twice, the sizes of the first entry shown",
         R"(<converts><conv booktype="A" size="S2"/><conv booktype="A"/></converts>)", {"A", "A"}, {"S2"}},
        {"specific size codes give the entry's order",
         R"(<converts><conv booktype="A" size="S2,S1"/></converts>)", {"A"}, {"S2", "S1"}},
        {"every applying converts element is used",
         R"(<converts booktype="A"><conv booktype="B"/></converts><converts page="P1,P9"><conv booktype="A"/></converts>)",
         {"B", "A"}, {"S1", "S2"}},
    };
    for (const OfferCase& c : cases) {
        ChangeBookSelectOffer offer;
        EXPECT_EQ(offer.readFromData(indexXml(), kBookA, definitionXml(c.converts), {}), ChangeBookSelectOffer::Status::Read)
            << c.name;
        const QVariantList types = offer.bookDefinitionDict().value("BookType").toList();
        ASSERT_FALSE(types.isEmpty()) << c.name;
        EXPECT_EQ(types.first().toMap().value("BookType_Code").toString(), "") << c.name;
        EXPECT_EQ(codesOf(types.mid(1), "BookType_Code"), c.types) << c.name;
        EXPECT_EQ(sizesOfFirst(offer, "A"), c.sizesOfA) << c.name;
    }
}

TEST(ProductChangeOffer, ASizeWithoutPageCountsGetsColourSpacesByTypeAndSizeAlone)
{
    ChangeBookSelectOffer offer;
    offer.readFromData(indexXml(), kBookA, definitionXml(R"(<converts><conv booktype="C" colorspace="CMYK"/></converts>)"), {});
    const QVariantList pages = offer.bookDefinitionDict().value("Page").toList();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].toMap().value("Page_Set").toList().isEmpty());
    EXPECT_TRUE(offer.bookDefinitionDict().value("Finish").toList().isEmpty());
    const QVariantList colours = offer.bookDefinitionDict().value("ColorSpace").toList();
    ASSERT_EQ(colours.size(), 1);
    EXPECT_FALSE(colours[0].toMap().contains("Page_Code"));
    EXPECT_EQ(codesOf(colours[0].toMap().value("ColorSpace_Set").toList(), "ColorSpace_Code"), QStringList{"CMYK"});
}

TEST(ProductChangeOffer, ConversionRulesAreKeptWithTheirDefaults)
{
    ChangeBookSelectOffer offer;
    offer.readFromData(indexXml(), kBookA,
                       definitionXml(R"(<converts><conv booktype="B" size="S1"><conv-rule from="a,b" to="c"/><conv-rule from="x" to="y" noconvert="true"/></conv></converts>)"),
                       {});
    ASSERT_EQ(offer.convertsArray().size(), 1);
    const QVariantMap entry = offer.convertsArray()[0].toMap();
    EXPECT_EQ(entry.value("Page_Code").toList(), QVariantList{"ALL"});
    const QVariantList rules = entry.value("ConvRule").toList();
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].toMap().value("ConvRule_From").toList(), (QVariantList{"a", "b"}));
    EXPECT_EQ(rules[0].toMap().value("ConvRule_NoConvert").toString(), "false");
    EXPECT_EQ(rules[1].toMap().value("ConvRule_NoConvert").toString(), "true");
}

TEST(ProductChangeOffer, StopsWithoutListsWhenAFileFailsItsChecksumOrTheBookHasNoAttributes)
{
    const QString root = KROUtilsPaths::xmlRootFolderPath();
    QDir().mkpath(root + "/books");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(KROSha256::writeXmlSHA256(path));
    };
    write(root + "/index.xml", indexXml());
    write(root + "/books/a.xml", definitionXml("<converts><conv/></converts>"));
    ChangeBookSelectOffer offer;
    EXPECT_EQ(offer.read(root + "/index.xml", kBookA, root + "/books/a.xml", {}), ChangeBookSelectOffer::Status::Read);
    EXPECT_TRUE(offer.hasOffer());
    EXPECT_EQ(offer.read(root + "/index.xml", {}, root + "/books/a.xml", {}),
              ChangeBookSelectOffer::Status::NoBookAttributes);
    EXPECT_FALSE(offer.hasOffer());

    // One changed byte after signing.
    QFile f(root + "/books/a.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.replace("<conv/>", "<conv booktype=\"B\"/>");
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_EQ(offer.read(root + "/index.xml", kBookA, root + "/books/a.xml", {}), ChangeBookSelectOffer::Status::NoBookDefinition);
    EXPECT_FALSE(offer.hasOffer());
    EXPECT_TRUE(offer.convertsArray().isEmpty());
}

// --- the results ---

ChangeBookChoice choose(const char* type, const char* size, const char* page, const char* finish, const char* colour)
{
    ChangeBookChoice c;
    c.bookType = ChangeBookChoice::Value{type, QString("raw ") + type};
    c.size = ChangeBookChoice::Value{size, size};
    c.page = ChangeBookChoice::Value{page, page};
    c.finish = ChangeBookChoice::Value{finish, finish};
    c.colorSpace = ChangeBookChoice::Value{colour, colour};
    c.colorSpaceFile = "profile/x.icc";
    return c;
}

TEST(ProductChangeResult, UserDefaultsFromTheFirstFittingEntriesAndTheExactProduct)
{
    ChangeBookSelectOffer offer;
    offer.readFromData(indexXml(), kBookA, definitionXml("<converts><conv/></converts>"), {});
    const QVariantMap result = ChangeBookSelectResult::userDefaultDict(offer.bookIndexDict(), choose("B", "S1", "P2", "F1", "sRGB"));
    EXPECT_EQ(result.value("BookSpecFilePath").toString(), "books/b.xml");
    EXPECT_EQ(result.value("OrderFormFilePath").toString(), "/order/form.xml");
    EXPECT_FALSE(result.contains("XMLFormatFilePath"));
    const QVariantMap attributes = result.value("BookAttributes").toMap();
    EXPECT_EQ(attributes.value("BookTypeKey").toString(), "B");
    EXPECT_EQ(attributes.value("BookTypeValue").toString(), "raw B");
    EXPECT_EQ(attributes.value("ColorSpaceFile").toString(), "profile/x.icc");
    EXPECT_FALSE(attributes.contains("Product")) << "a product priced for ALL pages fits no book";

    const QVariantMap priced =
        ChangeBookSelectResult::userDefaultDict(offer.bookIndexDict(), choose("A", "S1", "P1", "F1", "sRGB"));
    EXPECT_EQ(priced.value("BookAttributes").toMap().value("Product").toMap().value("ProductCode").toString(), "1");
    EXPECT_EQ(priced.value("BookSpecFilePath").toString(), "/books/a.xml");
}

TEST(ProductChangeResult, DocumentsOfTheFirstFittingPageSetAndRulesOfTheFirstFittingEntry)
{
    const char* sets = R"(<page-set booktype="B" size="S1" page="P2" finish="F1" colorspace="CMYK"><document file="x">X</document></page-set>
<page-set booktype="B" size="S1" page="P2" finish="F1"><document file="cover">Cover</document><document file="inner">Page 1</document></page-set>
<page-set booktype="B" size="S1" page="P2" finish="ALL"><document file="late">Late</document></page-set>)";
    const QByteArray definition = definitionXml("", sets);
    const QVariantMap attributes{{"BookTypeKey", "B"}, {"SizeKey", "S1"}, {"PageKey", "P2"}, {"FinishKey", "F1"},
                                 {"ColorSpaceKey", "sRGB"}};
    const QVariantList documents = ChangeBookSelectResult::documentsOfDefinition(definition, attributes);
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].toMap().value("Document_File").toString(), "cover");
    EXPECT_EQ(documents[1].toMap().value("Document_Name").toString(), "Page 1");

    QVariantMap defaults{{"BookSpecFilePath", "books/b.xml"}, {"BookAttributes", attributes}};
    QString asked;
    const auto docs = ChangeBookSelectResult::documentArray(defaults, [&](const QString& stored) {
        asked = stored;
        return definition;
    });
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->size(), 2);
    EXPECT_EQ(asked, "books/b.xml");
    EXPECT_FALSE(ChangeBookSelectResult::documentArray(defaults, [](const QString&) { return QByteArray(); }));
    defaults.remove("BookSpecFilePath");
    EXPECT_FALSE(ChangeBookSelectResult::documentArray(defaults, [&](const QString&) { return definition; }));

    ChangeBookSelectOffer offer;
    offer.readFromData(indexXml(), kBookA,
                       definitionXml(R"(<converts><conv booktype="A"><conv-rule from="a" to="a"/></conv><conv booktype="B" page="P2"><conv-rule from="a" to="b"/></conv><conv><conv-rule from="z" to="z"/></conv></converts>)"),
                       {});
    const auto rules = ChangeBookSelectResult::convRuleArray(offer.convertsArray(), attributes);
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->value(0).toMap().value("ConvRule_To").toList(), QVariantList{"b"});
    ChangeBookSelectOffer none;
    none.readFromData(indexXml(), kBookA, definitionXml(R"(<converts><conv booktype="A"/></converts>)"), {});
    EXPECT_FALSE(ChangeBookSelectResult::convRuleArray(none.convertsArray(), attributes));
}

// --- the window ---

class FakeChangeHost : public ProductChangeHost {
public:
    QStringList alerts;
    QStringList questions;
    QList<int> answers;
    QStringList urls;
    QVariantMap imageInfo;
    void runAlert(const QString&, const QString& message, const QString&) override { alerts << message; }
    int askQuestion(const QString&, const QString& message, const QStringList&) override
    {
        questions << message;
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    void openUrl(const QString& url) override { urls << url; }
    QVariantMap getImageInfoOfParam(const QString&) override { return imageInfo; }
    std::optional<QVariantMap> getBannerInfo(QStringList*) override { return std::nullopt; }
};

class ProductChangeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousServices = AppServices::instance();
        AppServices::setInstance(&services);
        UserDefaults::standard().removeAll();
        root = KROUtilsPaths::xmlRootFolderPath();
        QDir().mkpath(root + "/books");
        write("index.xml", indexXml());
        UserDefaults::standard().setObject("office", QVariantMap{{"id", "T"}, {"bookindex", "index.xml"}});
    }
    // The suite's shared services come back: a later fixture may rely on them being installed.
    void TearDown() override { AppServices::setInstance(previousServices); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(KROSha256::writeXmlSHA256(root + "/" + name));
    }
    void openBook(const QVariantMap& attributes, const QByteArray& converts)
    {
        write("books/a.xml", definitionXml(converts));
        UserDefaults::standard().setObject("BookAttributes", attributes);
        UserDefaults::standard().setObject("BookSpecFilePath", "/books/a.xml");
    }
    static QString shown(QComboBox* box) { return box->currentText(); }

    lumora::testing::FakeAppServices services;
    AppServices* previousServices = nullptr;
    FakeChangeHost host;
    QString root;
};

TEST_F(ProductChangeWindow, PreselectsTheOpenBookAndTheFirstColourSpace)
{
    QVariantMap book = kBookA;
    book["ColorSpaceKey"] = "CMYK";
    openBook(book, R"(<converts><conv booktype="A,B"/></converts>)");
    ChangeBookSelectWindowController window(&host);
    EXPECT_EQ(shown(window.bookTypeButton()), "Type A");
    EXPECT_EQ(shown(window.bookSizeButton()), "Size 1");
    EXPECT_EQ(shown(window.finishingButton()), "Gloss");
    EXPECT_EQ(shown(window.pageNumberButton()), "8");
    ASSERT_TRUE(window.choice().colorSpace);
    EXPECT_EQ(window.choice().colorSpace->code, "sRGB") << "the first offered, not the book's own";
    EXPECT_EQ(window.priceText(), localizedString("STR_CONV_MONEY_LBL") + KROUtilsUnits::priceStringAtTaxIncluded(1000, true));
    EXPECT_EQ(window.beforeChangeBookDic().value("Size").toMap().value("BookSize_Code").toString(), "S1");
}

TEST_F(ProductChangeWindow, ATypeNotOfferedShowsPlaceholdersAndKeepsNoEarlierChoice)
{
    openBook(kBookA, R"(<converts><conv booktype="B"/></converts>)");
    ChangeBookSelectWindowController window(&host);
    EXPECT_EQ(window.bookTypeButton()->currentIndex(), 0);
    EXPECT_FALSE(window.isBookTypeSelected());
    EXPECT_TRUE(window.beforeChangeBookDic().isEmpty());
    EXPECT_FALSE(window.bookSizeButton()->isEnabled());
    EXPECT_EQ(window.priceText(), "--円");
    window.okButtonClicked();
    EXPECT_EQ(host.alerts, QStringList{localizedString("STR_CREATE_ERRSELECT_BOOK")});
}

TEST_F(ProductChangeWindow, TypeChangesKeepOrFallBackToTheSizeAndAPickedPlaceholderStaysUnchosen)
{
    QVariantMap book = kBookA;
    book["SizeKey"] = "S2";
    openBook(book, R"(<converts><conv booktype="A,B"/></converts>)");
    ChangeBookSelectWindowController window(&host);
    ASSERT_EQ(shown(window.bookSizeButton()), "Size 2");
    window.bookTypeChanged(2); // B has only S1: neither the same size nor the earlier one
    EXPECT_EQ(window.bookSizeButton()->currentIndex(), 0);
    EXPECT_FALSE(window.isBookSizeSelected());
    EXPECT_FALSE(window.finishingButton()->isEnabled());
    EXPECT_EQ(window.priceText(), "--円");
    window.bookTypeChanged(1); // back to A: the size it had before the change comes back
    EXPECT_EQ(shown(window.bookSizeButton()), "Size 2");
    EXPECT_TRUE(window.isBookSizeSelected());
    window.bookSizeChanged(0); // the user picks the placeholder: no fall-back
    EXPECT_FALSE(window.isBookSizeSelected());
    EXPECT_FALSE(window.finishingButton()->isEnabled()) << "the levels below follow it down";
    EXPECT_EQ(window.priceText(), "--円");
    window.okButtonClicked();
    EXPECT_EQ(host.alerts.value(0), localizedString("STR_CREATE_ERRSELECT_SIZE"));
}

TEST_F(ProductChangeWindow, OkChecksInOrderAsksAndComputesTheResults)
{
    openBook(kBookA, R"(<converts><conv booktype="A,B"><conv-rule from="p" to="q"/></conv></converts>)");
    write("books/b.xml", definitionXml("", R"(<page-set booktype="B" size="S1" page="P2" finish="F1"><document file="c">C</document></page-set>)"));
    ChangeBookSelectWindowController window(&host);
    window.bookTypeChanged(2);
    window.bookSizeChanged(1);
    window.okButtonClicked();
    window.finishingChanged(1);
    window.okButtonClicked();
    EXPECT_EQ(host.alerts, (QStringList{localizedString("STR_CREATE_ERRSELECT_PAGE"), localizedString("STR_CREATE_ERRSELECT_PAGE")}))
        << "B's page count is not chosen yet";
    window.pageNumberChanged(1);
    EXPECT_EQ(window.priceText(), "--円") << "B's only product is priced for ALL pages";
    host.answers = {1};
    window.okButtonClicked();
    EXPECT_EQ(host.questions, QStringList{localizedString("STR_CONV_WORNING_3")});
    EXPECT_EQ(window.retCode(), 0) << "No keeps the window open";
    host.answers = {0};
    window.okButtonClicked();
    EXPECT_EQ(window.retCode(), 1);
    EXPECT_EQ(window.userDefaultDict().value("BookSpecFilePath").toString(), "books/b.xml");
    ASSERT_TRUE(window.documentArray());
    EXPECT_EQ(window.documentArray()->size(), 1);
    ASSERT_TRUE(window.convRuleArray());
    EXPECT_EQ(window.convRuleArray()->value(0).toMap().value("ConvRule_To").toList(), QVariantList{"q"});
    const QVariantList before = *window.documentArray();
    window.setProcessing();
    EXPECT_EQ(*window.documentArray(), before) << "a second computation replaces, never appends";
}

TEST_F(ProductChangeWindow, AFinishNoEntryAllowsLeavesNoColourSpace)
{
    openBook(kBookA, R"(<converts><conv booktype="A" finish="F1"/></converts>)");
    ChangeBookSelectWindowController window(&host);
    window.finishingChanged(2); // Matte: in the book index, not in the conversion entry
    EXPECT_TRUE(window.isBookPageSelected());
    EXPECT_FALSE(window.isBookColorSpaceSelected());
    EXPECT_EQ(window.selectedColorArray().size(), 1);
    window.okButtonClicked();
    EXPECT_EQ(host.alerts.value(0), localizedString("STR_CREATE_ERRSELECT_COLOR"));
}

TEST_F(ProductChangeWindow, FinishByPositionChangesOnlyTheFinish)
{
    openBook(kBookA, R"(<converts><conv booktype="A"><conv-rule from="x" to="x"/></conv></converts>)");
    ChangeBookSelectWindowController window(&host);
    window.setSelectFinishingInfo(1);
    window.setProcessing();
    const QVariantMap attributes = window.userDefaultDict().value("BookAttributes").toMap();
    EXPECT_EQ(attributes.value("FinishKey").toString(), "F2");
    EXPECT_EQ(attributes.value("SizeKey").toString(), "S1");
    EXPECT_EQ(attributes.value("PageKey").toString(), "P1");
    EXPECT_EQ(window.finishingButton()->currentIndex(), 1) << "the pop-up keeps its selection";
    window.setSelectFinishingInfo(7);
    window.setProcessing();
    EXPECT_EQ(window.userDefaultDict().value("BookAttributes").toMap().value("FinishKey").toString(), "F2");
}

TEST_F(ProductChangeWindow, PictureNamesAndThePriceLink)
{
    openBook(kBookA, R"(<converts><conv booktype="A"/></converts>)");
    ChangeBookSelectWindowController window(&host);
    EXPECT_EQ(window.pictureName(), "A_S1_F1");
    window.openPriceLink();
    ASSERT_EQ(host.urls.size(), 1);
    EXPECT_TRUE(host.urls[0].contains("CMD=LINK")) << host.urls[0].toStdString();
    EXPECT_TRUE(host.urls[0].contains("PARAM=4105"));
    window.bookTypeChanged(0);
    window.bookSizeChanged(0);
    EXPECT_EQ(window.pictureName(), "default");
    EXPECT_EQ(window.choice().bookType->code, "default");
}

} // namespace
