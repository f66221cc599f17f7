#include "order/wizard/OrderWizardFixture.h"

#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "order/wizard/OrderAddressFields.h"
#include "order/wizard/OrderStep3Controller.h"
#include "order/wizard/OrderStep3OtherController.h"
#include "order/wizard/OrderWindowController.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace lumora::testing {

namespace {

const char* const kBookDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<bookspec id="BOOK_TEST" version="1.0" checksum="0000000000000000000000000000000000000000000000000000000000000000">
  <files>
    <datafile id="t-page" filepath="" removable="false">
      <name>Page</name>
      <whitebase width="400" height="560" dpi="100"/>
      <finish-area x="10" y="10" width="380" height="540"/>
      <pdf-pagesize width="400" height="560" offset-x="0" offset-y="0"/>
      <fill-area x="0" y="0" width="400" height="560"/>
      <pdf-line x1="0" y1="10" x2="20" y2="10" dash="0" color="000000" opacity="100"/>
      <pdf-quadrangle x="0" y="0" width="400" height="10" f-color="FFFFFF" f-opacity="0"/>
    </datafile>
  </files>
  <page-set booktype="TB" size="S1" page="P2" finish="GL" colorspace="sRGB">
    <document file="t-page" iofilename="page01" pdftitle="1">Page 1</document>
    <document file="t-page" iofilename="page02" pdftitle="2">Page 2</document>
  </page-set>
</bookspec>
)";

QVariantMap bookAttributes()
{
    return {{QStringLiteral("BookTypeKey"), QStringLiteral("TB")},
            {QStringLiteral("SizeKey"), QStringLiteral("S1")},
            {QStringLiteral("PageKey"), QStringLiteral("P2")},
            {QStringLiteral("FinishKey"), QStringLiteral("GL")},
            {QStringLiteral("ColorSpaceKey"), QStringLiteral("sRGB")},
            {QStringLiteral("ColorSpaceFile"), QStringLiteral("profile/sRGB.icc")},
            {QStringLiteral("Product"),
             QVariantMap{{QStringLiteral("ProductCode"), QStringLiteral("4711")},
                         {QStringLiteral("ProductType_Name"), QStringLiteral("Test book")},
                         {QStringLiteral("ProductCover_Name"), QStringLiteral("Soft")},
                         {QStringLiteral("ProductFinish_Name"), QStringLiteral("Gloss")},
                         {QStringLiteral("ProductPriceArray"),
                          QVariantList{QVariantMap{{"Min", 1}, {"Price", 3000}}, QVariantMap{{"Min", 10}, {"Price", 2500}},
                                       QVariantMap{{"Min", 50}, {"Price", 2000}}}}}}};
}

QVariantMap userDefinitions()
{
    return {{QStringLiteral("BookAttributes"), bookAttributes()},
            {QStringLiteral("BookSpecFilePath"), QStringLiteral("books/test.xml")},
            {QStringLiteral("OrderFormFilePath"), QStringLiteral("order/orderform.xml")},
            {QStringLiteral("XMLFormatFilePath"), QStringLiteral("order/xmlformat.xml")}};
}

void copyInto(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    QFile::copy(from, to);
}

} // namespace

std::optional<QString> WizardOrderServices::getStrFromOrderParamElement(const QString& param, qint64 index) const
{
    static const QMap<QString, QString> attributeKeys = {{"%booktype", "BookTypeKey"},   {"%size", "SizeKey"},
                                                         {"%page", "PageKey"},           {"%finish", "FinishKey"},
                                                         {"%colorspace", "ColorSpaceKey"}, {"%cover_finish", "CoverFinishKey"}};
    if (attributeKeys.contains(param)) {
        const KROAlbumObject* album = orderAlubum(index);
        const QVariant value =
            album ? album->userDefDict().value(QStringLiteral("BookAttributes")).toMap().value(attributeKeys.value(param))
                  : QVariant();
        if (!value.isValid())
            return std::nullopt;
        return value.toString();
    }
    const AppServices* services = AppServices::instance();
    return services ? services->getStrFromParamElement(param) : std::optional<QString>(param);
}

void OrderWizardTest::SetUp()
{
    OrderTest::SetUp();
    service.sellProducts({QStringLiteral("4711")});
    ASSERT_TRUE(service.start());
    setUrls({{QStringLiteral("ORDER"), service.url(QStringLiteral("/order"))},
             {QStringLiteral("EXTENDORDER"), service.url(QStringLiteral("/extendorder"))},
             {QStringLiteral("LINK"), service.interfaceUrl()}});
    FakeAppServices::shared().systemSettings.insert(
        QStringLiteral("ORDER"),
        QVariantMap{{QStringLiteral("PURPOSECNT"), QStringLiteral("3")},
                    {QStringLiteral("PURPOSE_CMB0"), QStringLiteral("0,STR_ORDER_INPUT_PURPOSE_CMB0")},
                    {QStringLiteral("PURPOSE_CMB1"), QStringLiteral("1,STR_ORDER_INPUT_PURPOSE_CMB1")},
                    {QStringLiteral("PURPOSE_CMB2"), QStringLiteral("2,STR_ORDER_INPUT_PURPOSE_CMB2")},
                    {QStringLiteral("CSCNT"), QStringLiteral("7")},
                    {QStringLiteral("CS_CMB0"), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_1")},
                    {QStringLiteral("CS_CMB1"), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_2")},
                    {QStringLiteral("CS_CMB2"), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_3")},
                    {QStringLiteral("CS_CMB3"), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_4")},
                    {QStringLiteral("CS_CMB4"), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_5")},
                    {QStringLiteral("CS_CMB5"), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_6")},
                    {QStringLiteral("CS_CMB6"), QStringLiteral("STR_ORDER_INPUT_CS_SHOP_CMB_7")}});

    const QString root = KROUtilsPaths::xmlRootFolderPath();
    const QString shared = QString::fromLocal8Bit(qgetenv("LUMORA_SHARED_DATA")) + QStringLiteral("/root/");
    for (const char* name : {"order/orderform.xml", "order/xmlformat.xml", "profile/sRGB.icc"})
        copyInto(shared + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name));
    const QString definition = root + QStringLiteral("/books/test.xml");
    QDir().mkpath(root + QStringLiteral("/books"));
    QFile file(definition);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kBookDefinition);
    file.close();
    ASSERT_TRUE(KROSha256::writeXmlSHA256(definition));

    UserDefaults& defaults = UserDefaults::standard();
    const QVariantMap definitions = userDefinitions();
    for (auto it = definitions.constBegin(); it != definitions.constEnd(); ++it)
        defaults.setObject(it.key(), it.value());

    albums.albums.push_back(makeAlbum(QStringLiteral("/home/someone/Books/Summer.kvd")));
    FakeAppServices::shared().album = albums.albums.front().get();
    LOROrderServices::setInstance(&albums);

    OrderWizardCommands::reset();
    OrderWizardCommands& commands = OrderWizardCommands::current();
    commands.regOrderInfo = [this](const QVariantMap&, const OrderInfoManager&, QVariantMap* reply) {
        ++registrations;
        if (registrationResult == 0)
            *reply = {{QStringLiteral("cartID"), QStringLiteral("C1")},
                      {QStringLiteral("chargePrice_with_tax"), QStringLiteral("6600")}};
        return registrationResult;
    };
    commands.reqSettling2 = [this](const QVariantMap& payment, QVariantMap* reply) {
        lastSettlementPayment = payment;
        const int result = size_t(settlements) < settlementResults.size() ? settlementResults[size_t(settlements)] : 0;
        ++settlements;
        if (result == 0)
            *reply = {{QStringLiteral("checkNo"), QStringLiteral("K-1")}};
        return result;
    };
    commands.updSettling = [this](const QVariantMap& payment, QVariantMap* reply) {
        const size_t turn = updatedPayments.size();
        updatedPayments.push_back(payment);
        const int result = turn < updateResults.size() ? updateResults[turn] : 0;
        if (result == 0)
            *reply = {{QStringLiteral("fee"), QStringLiteral("500")}, {QStringLiteral("chargePrice"), QStringLiteral("7100")}};
        return result;
    };
    commands.deliveryDateForZip = [this](const QString&) { return std::optional<QVariantList>(deliveryDates); };
    commands.addressOfZip = [](const QString& zip) -> std::optional<QVariantMap> {
        if (zip != QLatin1String("1000001"))
            return std::nullopt;
        return QVariantMap{{QStringLiteral("prefecture"), QStringLiteral("Tokyo")},
                           {QStringLiteral("city"), QStringLiteral("Chiyoda")},
                           {QStringLiteral("place"), QStringLiteral("Chiyoda 1")}};
    };
    commands.getOptions = [](QVariantMap*) { return 3; };
    OrderWizardLinks::setOpener([this](const QUrl& url) { opened.append(url.toString()); });
}

void OrderWizardTest::TearDown()
{
    observers_.clear();
    OrderWizardLinks::setOpener({});
    OrderWizardCommands::reset();
    FakeAppServices::shared().album = nullptr;
    LOROrderServices::setInstance(nullptr);
    albums.albums.clear();
    QFile::remove(KROUtilsPaths::orderInfoPlistPath());
    OrderTest::TearDown();
}

std::unique_ptr<KROAlbumObject> OrderWizardTest::makeAlbum(const QString& projectPath)
{
    std::unique_ptr<KROAlbumObject> album =
        KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/books/test.xml"));
    EXPECT_TRUE(album);
    if (!album)
        return album;
    album->setAlbumFilePath(projectPath);
    album->setUserDefDict(userDefinitions());
    return album;
}

void OrderWizardTest::answerAddsWith(std::function<std::unique_ptr<KROAlbumObject>()> make)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    observers_.emplace_back(center, center.addObserver(QStringLiteral("orderAdd"), [this, make](const Notification&) {
        albums.albums.push_back(make());
        NotificationCenter::defaultCenter().post(QStringLiteral("orderAddComplet"), {},
                                                 {{QStringLiteral("orderAddCompletValue"), true}}, &albums);
    }));
    observers_.emplace_back(center, center.addObserver(QStringLiteral("orderDelete"), [this](const Notification& n) {
        const qint64 i = n.userInfo.value(QStringLiteral("orderDeleteValue")).toLongLong();
        if (i >= 1 && i < qint64(albums.albums.size()))
            albums.albums.erase(albums.albums.begin() + i);
    }));
}

void OrderWizardTest::fillOrderer(OrderWindowController& window, bool otherAddress)
{
    OrderStep3Controller* step = window.step3();
    OrderAddressFields* f = step->fields();
    f->lastName->setText(QStringLiteral("Yamada"));
    f->firstName->setText(QStringLiteral("Hana"));
    f->lastNameKana->setText(QStringLiteral("YAMADA"));
    f->firstNameKana->setText(QStringLiteral("HANA"));
    f->postCode1->setText(QStringLiteral("100"));
    f->postCode2->setText(QStringLiteral("0001"));
    f->address[0]->setText(QStringLiteral("Tokyo"));
    f->address[1]->setText(QStringLiteral("Chiyoda 1-1"));
    f->address[2]->setText(QStringLiteral("Sun Tower 5F"));
    f->tel[0]->setText(QStringLiteral("03"));
    f->tel[1]->setText(QStringLiteral("1234"));
    f->tel[2]->setText(QStringLiteral("5678"));
    step->_mailTxt->setText(QStringLiteral("hana@example.com"));
    step->_sexFemale->setChecked(true);
    step->_postOtherAddressChk->setChecked(otherAddress);
}

void OrderWizardTest::fillOtherAddress(OrderWindowController& window)
{
    OrderAddressFields* f = window.step3Other()->fields();
    f->lastName->setText(QStringLiteral("Suzuki"));
    f->firstName->setText(QStringLiteral("Ken"));
    f->lastNameKana->setText(QStringLiteral("SUZUKI"));
    f->firstNameKana->setText(QStringLiteral("KEN"));
    f->postCode1->setText(QStringLiteral("530"));
    f->postCode2->setText(QStringLiteral("0001"));
    f->address[0]->setText(QStringLiteral("Osaka"));
    f->address[1]->setText(QStringLiteral("Kita 2"));
    f->tel[0]->setText(QStringLiteral("06"));
    f->tel[1]->setText(QStringLiteral("1111"));
    f->tel[2]->setText(QStringLiteral("2222"));
}

bool OrderWizardTest::waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(120000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace lumora::testing
