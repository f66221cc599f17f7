// The album: building from a book definition for the current product, page geometry of the
// shipped book definition, the page-set choice, failure reports, the colour space and the queries
// over all pages.
#include "model/album/KROAlbumObject.h"

#include "model/ModelTestSupport.h"
#include "foundation/color/ColorRGB.h"
#include "model/bookspec/KROBookSpecReader.h"
#include "model/page/KROUndoManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Image.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

using namespace lumora;
using lumora::testing::product;
using lumora::testing::shippedSpec;

namespace {

class Album : public lumora::testing::ModelTest {};

// Two documents of one data file and two of another, for the products the page-sets list.
QString twoLayoutSpec()
{
    return R"(
  <files>
    <datafile id="a"><name>A</name><whitebase width="200" height="100" dpi="100"/>
      <preview-stamp filepath="/stamp.png" x="1" y="2" repeat="x"/></datafile>
    <datafile id="b"><whitebase width="300" height="50" dpi="100"/></datafile>
  </files>
  <page-set booktype="X" size="ALL" page="ALL" finish="ALL">
    <document file="a" iofilename="a1" pdftitle="A one">First</document>
    <document file="b" iofilename="b1" pdftitle="B one">Second</document>
    <document file="a" iofilename="a2" pdftitle="A two">Third</document>
    <document file="missing" iofilename="m" pdftitle="M">Fourth</document>
  </page-set>
  <page-set booktype="ALL" size="ALL" page="ALL" finish="ALL">
    <document file="b" iofilename="only" pdftitle="1">Only</document>
  </page-set>)";
}

} // namespace

TEST_F(Album, ShippedBookDefinitionBuildsPagesWithTheirGeometry)
{
    const std::unique_ptr<KROAlbumObject> album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    ASSERT_TRUE(album);
    ASSERT_EQ(album->getPageCount(), 9);
    ASSERT_EQ(album->pageObjects().size(), 9u);

    const KROPageObject& inner = *album->pageObjects()[1];
    EXPECT_EQ(inner.getPageNum(), 1);
    EXPECT_EQ(inner.getPageWidth(), 2480);
    EXPECT_EQ(inner.getPageHeight(), 3508);
    EXPECT_EQ(inner.getDpi(), 300);
    // Each step of pixels -> micrometres is rounded to single precision, so the page measures
    // 209973.328125 x 297010.6875 rather than 209973.33... x 297010.66...
    EXPECT_EQ(inner.getLayerRect(), gfx::Rect(0, 0, 209973.328125, 297010.6875));
    EXPECT_GT(std::abs(inner.getLayerRect().width() - 2480.0 / 300 * 25.4 * 1000), 0.001);
    EXPECT_EQ(inner.getThumbnailSize(), gfx::Size(141, 200));
    ASSERT_TRUE(inner.thumbnailData());
    EXPECT_EQ(inner.thumbnailData()->width(), 141);
    EXPECT_EQ(inner.getFinishAreaRect(), gfx::Rect(36, 36, 2408, 3436));
    EXPECT_EQ(inner.getPdfPageSize(), gfx::Size(2480, 3508));
    EXPECT_EQ(inner.leftAdsorb(), 36);
    EXPECT_EQ(inner.getHGuideLineStopArray(), std::vector<double>{148505.34375});
    EXPECT_EQ(inner.getVGuideLineStopArray(), std::vector<double>{104986.6640625});
    ASSERT_EQ(inner.getBackColorArray().size(), 1u);
    EXPECT_EQ(inner.getBackColorArray()[0]->hexString(), "FFFFFF");
    EXPECT_EQ(inner.getPageFileId(), "hc-inner");
    EXPECT_EQ(inner.getPageName(), "Page 1");
    EXPECT_EQ(inner.getIOFileName(), "page01");
    EXPECT_EQ(inner.getPdfTitle(), "1");
    EXPECT_EQ(inner.getBoxAreaArray().size(), 1);

    const KROPageObject& cover = *album->pageObjects()[0];
    EXPECT_EQ(cover.getPageWidth(), 5316);
    EXPECT_EQ(cover.originPoint(), gfx::Point(9990.6669921875, 9990.6669921875));
    EXPECT_EQ(cover.getFillAreaArray().size(), 3);
    EXPECT_EQ(cover.getFlipInfoArray().size(), 2);

    // Two documents of one layout: the same geometry under distinct page numbers.
    const KROPageObject& last = *album->pageObjects()[8];
    EXPECT_EQ(last.getPageNum(), 8);
    EXPECT_EQ(last.getLayerRect(), inner.getLayerRect());
    EXPECT_EQ(last.getIOFileName(), "page08");

    EXPECT_EQ(album->maxPageSize(), gfx::Size(5316, 3744));
    EXPECT_EQ(album->getPageObjectAtPage(3), album->pageObjects()[3].get());
    EXPECT_EQ(album->getPageObjectAtPage(9), nullptr);
    EXPECT_EQ(album->getPageArray().size(), 9u);
    EXPECT_EQ(album->getAlbumFilePath(), "Untitled");
    EXPECT_EQ(album->saveMode(), 1);
    EXPECT_EQ(album->bookItemCode(), -1);
}

TEST_F(Album, TheProductChoosesThePageSet)
{
    struct Case {
        const char* name;
        const char* definition;
        QVariantMap product;
        qint64 pages;
    } cases[] = {
        {"hard cover 8 pages", "hc_a4.xml", product("HC", "A4", "P8", "MT"), 9},
        {"hard cover 12 pages", "hc_a4.xml", product("HC", "A4", "P12"), 13},
        {"colour space not listed", "hc_a4.xml", product("HC", "A4", "P8", "GL", "AdobeRGB"), 0},
        {"codes compare with case", "hc_a4.xml", product("hc", "A4", "P8"), 0},
        {"other book type", "hc_a4.xml", product("SC", "SQ21", "P12"), 0},
        {"square soft cover", "sc_sq21.xml", product("SC", "SQ21", "P12", "MT"), 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setProduct(c.product);
        const std::unique_ptr<KROAlbumObject> album = KROAlbumObject::albumWithSpecXml(shippedSpec(c.definition));
        ASSERT_TRUE(album);
        EXPECT_EQ(album->getPageCount(), c.pages);
        EXPECT_EQ(qint64(album->pageObjects().size()), c.pages);
        if (c.pages == 0) {
            EXPECT_EQ(album->maxPageSize(), gfx::Size());
        }
    }
}

TEST_F(Album, FirstMatchingPageSetWins)
{
    auto set = [](const char* bookType, const char* colorSpace = nullptr) {
        QVariantMap s{{"BookType", KROBookSpecReader::codeList(bookType)},
                      {"Size", QVariantList{"ALL"}},
                      {"Page", QVariantList{"ALL"}},
                      {"Finish", QVariantList{"ALL"}}};
        s.insert("ColorSpace", colorSpace ? KROBookSpecReader::codeList(colorSpace) : QVariantList());
        return QVariant(s);
    };
    struct Case {
        const char* name;
        QVariantList sets;
        qsizetype chosen;
    } cases[] = {
        {"all ALL matches", {set("ALL", "ALL")}, 0},
        {"earlier wins over a later match", {set("Z"), set("HC"), set("ALL")}, 1},
        {"ALL among codes matches every book type", {set("A,ALL")}, 0},
        {"empty colour-space list matches", {set("HC")}, 0},
        {"listed colour space must match", {set("HC", "CMYK"), set("HC", "sRGB")}, 1},
        {"no match", {set("A"), set("B")}, -1},
        {"no page-sets", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KROAlbumObject::pageSetIndexForProduct(c.sets, product("HC", "A4", "P8")), c.chosen);
    }
}

TEST_F(Album, PageDescriptionsMergeEachDocumentWithItsDataFile)
{
    setProduct(product("X", "S", "P"));
    const std::unique_ptr<KROAlbumObject> album =
        KROAlbumObject::albumWithSpecXml(signedFile("book.xml", bookspec(twoLayoutSpec())));
    ASSERT_TRUE(album);
    ASSERT_EQ(album->getPageCount(), 4);
    const QVariantMap first = album->curDocumentArray().at(0).toMap();
    EXPECT_EQ(first.value("Document_Name").toString(), "First");
    EXPECT_EQ(first.value("DataFile_ID").toString(), "a");
    EXPECT_EQ(first.value("DataFile_Name").toString(), "A");
    // A document whose data file is missing keeps only its own entries.
    const QVariantMap fourth = album->curDocumentArray().at(3).toMap();
    EXPECT_EQ(fourth.size(), 4);
    EXPECT_EQ(album->pageObjects()[3]->getPageWidth(), 0);
    EXPECT_FALSE(album->pageObjects()[3]->thumbnailData());

    EXPECT_EQ(album->pageObjects()[0]->dataFileName(), "A");
    EXPECT_EQ(album->pageObjects()[0]->prevStmpDicArray().size(), 1);
    EXPECT_TRUE(album->pageObjects()[1]->prevStmpDicArray().isEmpty());
    EXPECT_EQ(album->pageObjects()[2]->getPdfTitle(), "A two");
    // The widest and the tallest page, each on its own.
    EXPECT_EQ(album->maxPageSize(), gfx::Size(300, 100));

    // A definition changed on disk describes its pages anew; the same one again alike.
    QString changed = twoLayoutSpec();
    changed.replace("<name>A</name>", "<name>Changed</name>");
    const auto again = KROAlbumObject::albumWithSpecXml(signedFile("book.xml", bookspec(changed)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pageObjects()[0]->dataFileName(), "Changed");
    EXPECT_EQ(again->curDocumentArray().at(2).toMap().value("DataFile_Name").toString(), "Changed");
    const auto same = KROAlbumObject::albumWithSpecXml(signedFile("book.xml", bookspec(changed)));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->curDocumentArray(), again->curDocumentArray());
    EXPECT_EQ(same->pageObjects()[2]->getPdfTitle(), "A two");
}

TEST_F(Album, ReadFailureFillsAllThreeTextsAndShowsNothing)
{
    QString title, message, button;
    const QString path = dir.file("missing.xml");
    EXPECT_FALSE(KROAlbumObject::albumWithSpecXml(path, &title, &message, &button));
    EXPECT_EQ(title, "Definition file error");
    EXPECT_EQ(message, "The definition file \"" + path + "\" is missing or has been changed.");
    EXPECT_EQ(button, "OK");

    QByteArray bytes = lumora::testing::TempDir::read(shippedSpec("hc_a4.xml"));
    bytes.replace("BOOK_HC_A4", "BOOK_HC_A5");
    EXPECT_FALSE(KROAlbumObject::albumWithSpecXml(dir.write("changed.xml", bytes), &title, &message, &button));
    EXPECT_TRUE(message.contains("changed.xml"));

    const QString unreadable = signedFile("root.xml", "<other checksum=\"" + placeholder() + "\"/>");
    EXPECT_FALSE(KROAlbumObject::albumWithSpecXml(unreadable, &title, &message, &button));
    EXPECT_EQ(message, "The definition file \"" + unreadable + "\" could not be read.");
}

TEST_F(Album, ReadFailureWithoutOutParametersShowsAnAlert)
{
    QString shownText;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->objectName() == "BookSpecReadFailure" && box->isVisible()) {
                shownText = box->informativeText();
                box->accept();
            }
        }
    });
    closer.start();
    QString title;
    // Only one of the three out-parameters: the alert is shown and nothing is filled.
    EXPECT_FALSE(KROAlbumObject::albumWithSpecXml(dir.file("none.xml"), &title, nullptr, nullptr));
    EXPECT_TRUE(shownText.contains("none.xml"));
    EXPECT_TRUE(title.isEmpty());
}

TEST_F(Album, UnusableBookColourSpaceFallsBackToSRGBAndSaysSo)
{
    const QString root = KROUtilsPaths::xmlRootFolderPath();
    QDir().mkpath(root + "/profile");
    QFile::copy(KROUtilsPaths::xmlOriginalRootFolderPath() + "/profile/sRGB.icc", root + "/profile/book.icc");
    QFile garbage(root + "/profile/garbage.icc");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(600, 'x'));
    garbage.close();

    struct Case {
        const char* name;
        const char* colorSpaceFile; // nullptr: no entry
        bool fellBack;
    } cases[] = {
        {"no profile named", nullptr, true},
        {"profile missing", "profile/none.icc", true},
        {"profile unreadable", "profile/garbage.icc", true},
        {"profile outside the root", "../book.icc", true},
        {"book profile", "profile/book.icc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap attributes = product("HC", "A4", "P8");
        if (c.colorSpaceFile)
            attributes.insert("ColorSpaceFile", c.colorSpaceFile);
        setProduct(attributes);
        const std::unique_ptr<KROAlbumObject> album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
        ASSERT_TRUE(album);
        EXPECT_EQ(album->isBookColorSpaceFallback(), c.fellBack);
        const KROPageObject& page = *album->pageObjects()[1];
        ASSERT_TRUE(page.bookColorSpace());
        EXPECT_EQ(page.bookColorSpace()->model(), gfx::ColorSpace::Model::RGB);
        if (c.fellBack) {
            EXPECT_TRUE(page.bookColorSpace()->isSRGB());
        } else {
            EXPECT_EQ(page.bookColorSpace()->description(), "sRGB");
        }
        // The page is drawn either way.
        ASSERT_TRUE(page.thumbnailData());
        EXPECT_TRUE(page.thumbnailData()->colorSpace()->sameProfileAs(*page.bookColorSpace()));
    }
    EXPECT_FALSE(lumora::localizedString(KROAlbumObject::kColorSpaceFallbackWarningKey).isEmpty());
}

TEST_F(Album, BuildingAsksForACacheFileOfEveryPageUnlessRecovering)
{
    std::vector<qint64> asked;
    ObserverHandle handle(NotificationCenter::defaultCenter(),
                          NotificationCenter::defaultCenter().addObserver(
                              "CreatePageCashNotification",
                              [&](const Notification& n) { asked.push_back(n.object.toLongLong()); }));
    const auto album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    EXPECT_EQ(asked, (std::vector<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    asked.clear();
    KROAlbumObject::setRecoveringFromPageCache(true);
    const auto recovered = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    KROAlbumObject::setRecoveringFromPageCache(false);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Album, DeleteAlbumLeavesNoPagesAndNoPath)
{
    const auto album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    ASSERT_TRUE(album);
    album->setAlbumFilePath("/books/a.kvd");
    album->deleteAlbum();
    EXPECT_TRUE(album->pageObjects().empty());
    EXPECT_EQ(album->getPageCount(), 0);
    EXPECT_TRUE(album->getAlbumFilePath().isEmpty());
    EXPECT_TRUE(album->origDocumentDict().isEmpty());
}

TEST_F(Album, QueriesOverAllPages)
{
    KROAlbumObject empty;
    EXPECT_TRUE(empty.isUserChanged());
    EXPECT_TRUE(empty.isAllFixedBox());
    EXPECT_FALSE(empty.isEdited());
    EXPECT_FALSE(empty.isGuideLine());
    QString missing;
    EXPECT_TRUE(empty.existAllImageFilePath(&missing));

    const auto album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    ASSERT_TRUE(album);
    EXPECT_FALSE(album->isUserChanged());
    EXPECT_TRUE(album->isAllFixedBox());

    // A coloured fill area is the user's content; every page must have some.
    std::vector<std::unique_ptr<ColorRGB>> red;
    red.push_back(ColorRGB::colorRGBWithRed(255, 0, 0));
    for (size_t i = 0; i + 1 < album->pageObjects().size(); ++i)
        album->pageObjects()[i]->setBackColorArray(red);
    EXPECT_FALSE(album->isUserChanged());
    album->pageObjects().back()->setBackColorArray(red);
    EXPECT_TRUE(album->isUserChanged());

    album->pageObjects()[4]->addGuideLineH(1000);
    EXPECT_TRUE(album->isGuideLine());
    album->removeAllGuideLine();
    EXPECT_FALSE(album->isGuideLine());
    EXPECT_EQ(shell().documentViewRedraws, 1);

    EXPECT_FALSE(album->isProofBookPageSort());
    album->pageObjects()[2]->setPageNum(5);
    EXPECT_TRUE(album->isProofBookPageSort());
}

TEST_F(Album, EditFlagsOverAllPages)
{
    setProduct(product("SC", "SQ21", "P12"));
    const auto book = KROAlbumObject::albumWithSpecXml(shippedSpec("sc_sq21.xml"));
    ASSERT_TRUE(book);
    ASSERT_FALSE(book->pageObjects().empty());
    EXPECT_FALSE(book->isEdited());
    EXPECT_FALSE(book->isProofBookEditedFlagForAllPage());

    book->pageObjects()[3]->setEditFlag();
    EXPECT_TRUE(book->isEdited());
    book->setEditedFlag();
    for (const auto& page : book->pageObjects()) {
        EXPECT_TRUE(page->isEdited());
        EXPECT_TRUE(page->isProofBookEditFlag());
    }
    // Saving clears the edited flag only.
    book->cancelEditedFlag();
    EXPECT_FALSE(book->isEdited());
    EXPECT_TRUE(book->isProofBookEditedFlagForAllPage());
    for (const auto& page : book->pageObjects())
        EXPECT_TRUE(page->isProofBookEditFlag());
}

TEST_F(Album, ItemCodeFromNumberOrText)
{
    struct Case {
        QVariant code;
        qint64 stored;
    } cases[] = {
        {QVariant(qint64(100108)), 100108}, {QVariant("200112"), 200112}, {QVariant(" 42abc"), 42},
        {QVariant("-7"), -7},               {QVariant("abc"), 0},         {QVariant(12.9), 12},
    };
    KROAlbumObject album;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toString().toStdString());
        album.setItemCode(c.code);
        EXPECT_EQ(album.bookItemCode(), c.stored);
    }
}

TEST_F(Album, ThumbnailImagesAreSharedByPath)
{
    KROAlbumObject album;
    std::shared_ptr<gfx::Image> image = gfx::Image::create(2, 2);
    album.addThumbImage(image, "/p/a.jpg");
    EXPECT_EQ(album.thumbImage("/p/a.jpg"), image);
    EXPECT_EQ(album.thumbImage("/p/b.jpg"), nullptr);
    album.addThumbImage(gfx::Image::create(3, 3), "/p/a.jpg");
    EXPECT_EQ(album.thumbImage("/p/a.jpg")->width(), 3);
}
