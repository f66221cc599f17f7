// The finish-choice dialog with its banner, the product pictures of the product-change window,
// and the older new-book dialog: dialogs nothing in the program opens, driven here.
#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "product/change/KRONewDocumentWindowController.h"
#include "product/change/KROProductPictureLoader.h"
#include "product/change/KROVerifiedPicture.h"
#include "product/change/ProductChangeHost.h"
#include "product/change/SelectFinishingWindowController.h"
#include "foundation/controls/MouseOverButton.h"
#include "support/SpinUntil.h"
#include "support/FakeAppServices.h"
#include "support/MarkerPicture.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TestHttpServer;

namespace {

QByteArray markerPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    lumora::testing::markerPicture({160, 100}).save(&buffer, "PNG");
    return bytes;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

using lumora::testing::spinUntil;

class FakeHost : public ProductChangeHost {
public:
    QStringList alerts;
    QVariantMap imageInfo;
    std::optional<QVariantMap> banners;
    QStringList bannerKeys;
    void runAlert(const QString&, const QString& message, const QString&) override { alerts << message; }
    int askQuestion(const QString&, const QString&, const QStringList&) override { return 0; }
    void openUrl(const QString&) override {}
    QVariantMap getImageInfoOfParam(const QString&) override { return imageInfo; }
    std::optional<QVariantMap> getBannerInfo(QStringList* vals) override
    {
        *vals = bannerKeys;
        return banners;
    }
};

class PictureDownloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = markerPng();
        server.server().Get("/pictures/book.png", [this](const httplib::Request&, httplib::Response& reply) {
            reply.set_content(std::string(served.constData(), size_t(served.size())), "image/png");
        });
        ASSERT_TRUE(server.start());
        served = picture;
        QDir(KROUtilsPaths::bannerImageRootFolderPath()).removeRecursively();
        QDir(KROUtilsPaths::productImageRootFolderPath()).removeRecursively();
    }
    TestHttpServer server;
    QByteArray picture;
    QByteArray served;
    FakeHost host;
};

TEST_F(PictureDownloads, UnsafeNamesAreRefusedBeforeAnyFileIsTouched)
{
    const QString folder = KROUtilsPaths::bannerImageRootFolderPath();
    const struct {
        const char* local;
        const char* temp;
    } cases[] = {{"../escape.png", "temp_x.png"}, {"x.png", "temp_../x.png"}, {"", "temp_"}, {"a/b.png", "temp_b.png"}};
    for (const auto& c : cases)
        EXPECT_EQ(KROVerifiedPicture::fetch(server.url("/pictures/book.png"), sha256(picture), folder, c.local, c.temp,
                                            nullptr, nullptr),
                  KROVerifiedPicture::Outcome::Refused)
            << c.local << " " << c.temp;
    EXPECT_EQ(server.hits("/pictures/book.png"), 0);
}

TEST_F(PictureDownloads, ACopyIsReplacedOnlyByAPictureOfTheServicesChecksum)
{
    const QString folder = KROUtilsPaths::productImageRootFolderPath();
    const QString url = server.url("/pictures/book.png");
    EXPECT_EQ(KROVerifiedPicture::fetch(url, sha256(picture), folder, "A_S.jpg", "temp_book.png", nullptr, nullptr),
              KROVerifiedPicture::Outcome::Replaced);
    EXPECT_EQ(KROSha256::getFileSha256(folder + "/A_S.jpg"), sha256(picture));
    EXPECT_FALSE(QFile::exists(folder + "/temp_book.png"));
    EXPECT_EQ(KROVerifiedPicture::fetch(url, sha256(picture), folder, "A_S.jpg", "temp_book.png", nullptr, nullptr),
              KROVerifiedPicture::Outcome::Current);
    EXPECT_EQ(server.hits("/pictures/book.png"), 1) << "a current copy is not fetched again";

    served = "not the picture";
    EXPECT_EQ(KROVerifiedPicture::fetch(url, sha256("another"), folder, "A_S.jpg", "temp_book.png", nullptr, nullptr),
              KROVerifiedPicture::Outcome::Mismatch);
    EXPECT_EQ(KROSha256::getFileSha256(folder + "/A_S.jpg"), sha256(picture)) << "the previous copy stays";
    EXPECT_FALSE(QFile::exists(folder + "/temp_book.png"));
}

TEST_F(PictureDownloads, TheProductPictureThreadShowsTheVerifiedCopy)
{
    QObject owner;
    QStringList shown;
    std::mutex handOver;
    KROProductPictureLoader loader(&host, handOver, &owner, [&](const QString& path) { shown << QFileInfo(path).fileName(); });
    host.imageInfo = {{"url", server.url("/pictures/book.png")}, {"checksum", sha256(picture)}};
    loader.start("A_S_G");
    ASSERT_TRUE(spinUntil([&] { return !loader.isRunning() && !shown.isEmpty(); }));
    EXPECT_EQ(shown.last(), "A_S_G.jpg");
    EXPECT_FALSE(QFile::exists(KROUtilsPaths::productImageRootFolderPath() + "/temp_book.png"));
}

TEST_F(PictureDownloads, TheFinishDialogShowsTheBookFinishBannerAndEndsByItsButtons)
{
    host.bannerKeys = {"start", "book_finish"};
    host.banners = QVariantMap{{"start", QVariantMap{{"img", server.url("/other.png")}}},
                               {"book_finish", QVariantMap{{"img", server.url("/pictures/book.png")},
                                                           {"checksum", sha256(picture)}, {"link", ""}}}};
    {
        SelectFinishingWindowController dialog(&host);
        ASSERT_TRUE(spinUntil([&] { return dialog.isBannerShown(); }));
        EXPECT_EQ(dialog.glossButton()->text(), localizedString("STR_BOOK_FINISHING_BUTTON_TITLE"));
        EXPECT_EQ(server.hits("/other.png"), 0);
        QTimer::singleShot(0, &dialog, [&] { dialog.clickGloss(); });
        EXPECT_EQ(dialog.runModal(), 1);
    }
    EXPECT_EQ(server.hits("/pictures/book.png"), 1);
    {
        SelectFinishingWindowController dialog(&host);
        ASSERT_TRUE(spinUntil([&] { return dialog.isBannerShown(); }));
        EXPECT_EQ(server.hits("/pictures/book.png"), 1) << "the copy with the service's checksum is shown as it is";
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        EXPECT_EQ(dialog.runModal(), -1) << "the close box";
    }
    {
        SelectFinishingWindowController dialog(&host);
        QTimer::singleShot(0, &dialog, [&] { dialog.clickCancel(); });
        EXPECT_EQ(dialog.runModal(), -1);
        dialog.varnishButton()->setEnabled(false);
        dialog.matteButton()->setEnabled(false);
        dialog.setEnabledButton({QVariantMap{{"Finishing_Name", "matte"}}, QVariantMap{{"Finishing_Name", "satin"}}});
        EXPECT_TRUE(dialog.matteButton()->isEnabled());
        EXPECT_FALSE(dialog.varnishButton()->isEnabled());
    }
}

// --- the older new-book dialog ---

const char* const kZeros = "0000000000000000000000000000000000000000000000000000000000000000";

class NewDocumentDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppServices::setInstance(&services);
        UserDefaults::standard().removeAll();
        const QString root = KROUtilsPaths::xmlRootFolderPath();
        QDir().mkpath(root);
        path = root + "/oldindex.xml";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<bookindex id="T" version="1" checksum=")") + kZeros + R"(">
  <booktype><booktype-item val="A">Type A</booktype-item><booktype-item val="B">Type B</booktype-item><booktype-item val="N">No finish</booktype-item></booktype>
  <size><size-set booktype="A,B"><size-item val="S1">Size 1</size-item></size-set><size-set booktype="N"><size-item val="S9">Size 9</size-item></size-set></size>
  <page><page-set booktype="ALL" size="ALL"><page-item val="P1">8</page-item></page-set></page>
  <finish><finish-set booktype="A,B" size="ALL" page="ALL"><finish-item val="F1">Gloss</finish-item></finish-set></finish>
  <colorspace><colorspace-set booktype="A" size="ALL" page="ALL" finish="ALL"><colorspace-item val="sRGB" filepath="p.icc">sRGB</colorspace-item><colorspace-item val="X" filepath="x.icc">X</colorspace-item></colorspace-set></colorspace>
  <orderform booktype="ALL" size="ALL" page="ALL" finish="ALL" colorspace="ALL" filepath="/order/form.xml"/>
  <product booktype="A" size="S1" page="P1" finish="F1" code="1" booktype_name="A" cover_name="c" finish_name="f"><price min="5">700</price><price min="1">800</price></product>
</bookindex>
)");
        f.close();
        ASSERT_TRUE(KROSha256::writeXmlSHA256(path));
        UserDefaults::standard().setObject("office", QVariantMap{{"id", "T"}, {"bookindex", "oldindex.xml"}});
    }
    void TearDown() override { AppServices::setInstance(nullptr); }

    lumora::testing::FakeAppServices services;
    FakeHost host;
    QString path;
};

TEST_F(NewDocumentDialog, TheChainPricesAndStoresTheChoice)
{
    std::unique_ptr<KRONewDocumentWindowController> dialog = KRONewDocumentWindowController::create(&host);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->bookSizeButton()->isEnabled());
    EXPECT_EQ(dialog->pictureName(), "default");
    dialog->bookTypeChanged(1);
    dialog->bookSizeChanged(1);
    dialog->finishingChanged(1);
    EXPECT_FALSE(dialog->isPageChosen());
    dialog->pageNumberChanged(1);
    EXPECT_TRUE(dialog->isColorSpaceChosen());
    EXPECT_EQ(dialog->colorSpaceCode(), "sRGB") << "the first colour space after the placeholder";
    EXPECT_EQ(dialog->priceText(), localizedString("STR_CREATE_MONEY_LBL") + KROUtilsUnits::priceString(800, true));
    EXPECT_EQ(dialog->pictureName(), "A_S1_F1");

    dialog->bookTypeChanged(2); // B offers the same size code: it stays
    EXPECT_EQ(dialog->bookSizeButton()->currentText(), "Size 1");
    EXPECT_EQ(dialog->finishingButton()->currentText(), "Gloss");
    EXPECT_EQ(dialog->pageNumberButton()->currentText(), "8");
    EXPECT_FALSE(dialog->isColorSpaceChosen()) << "no colour space is listed for B";
    dialog->okButtonClicked();
    EXPECT_EQ(host.alerts, QStringList{localizedString("STR_CREATE_ERRSELECT_COLOR")});

    dialog->bookTypeChanged(1);
    dialog->okButtonClicked();
    EXPECT_EQ(dialog->retCode(), 1);
    EXPECT_FALSE(UserDefaults::standard().object("BookSpecFilePath").isValid()) << "no book definition fits";
    EXPECT_EQ(UserDefaults::standard().string("OrderFormFilePath"), "/order/form.xml");
    EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes").value("PageKey").toString(), "P1");
}

TEST_F(NewDocumentDialog, ASizeWithOnlyThePlaceholderFinishListsNoPagesInThatPass)
{
    std::unique_ptr<KRONewDocumentWindowController> dialog = KRONewDocumentWindowController::create(&host);
    ASSERT_TRUE(dialog);
    dialog->bookTypeChanged(3);
    dialog->bookSizeChanged(1);
    EXPECT_TRUE(dialog->isFinishingChosen()) << "an empty finish list counts as chosen";
    EXPECT_FALSE(dialog->finishingButton()->isEnabled());
    EXPECT_EQ(dialog->pageNumberButton()->count(), 1);
}

TEST_F(NewDocumentDialog, AnIndexThatFailsItsChecksumGivesNoDialog)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.replace("Type B", "Type Z");
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_FALSE(KRONewDocumentWindowController::create(&host));
    ASSERT_EQ(host.alerts.size(), 1);
    EXPECT_TRUE(host.alerts[0].contains(path));
}

} // namespace
