// The wizard's order run of two books of 40 pages (LUMORA_WIZARD_BENCH_PAGES): order numbers,
// each book's definitions, both print PDFs made one after the other with all cores each on the
// run's worker, both handed to the upload (kept in a folder; the order server's commands are
// answered in-process), the book data registered; beside the two books' PDFs written alone by
// the PDF writer in the same run, one after the other, as the contender. Each reports its peak resident memory (peak_MB, reset before it runs).
//
// The bench works in a folder of its own: the user data and preferences folders point there
// for the whole run.
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderServices.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderStep6Controller.h"
#include "order/wizard/OrderWizardCommands.h"
#include "output/driver/KROOutputDefinitionReader.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROPdfBookWriter.h"
#include "platform/BuildPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <cstdlib>
#include <memory>
#include <vector>

using namespace lumora;

namespace {

int wizardBenchPages()
{
    const char* text = std::getenv("LUMORA_WIZARD_BENCH_PAGES");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 40;
}

class BenchOrderServices : public LOROrderServices {
public:
    std::vector<std::unique_ptr<KROAlbumObject>> albums;
    int runUserInfoPreferences() override { return 0; }
    const KROAlbumObject* orderAlubum(qint64 n) const override
    {
        return n >= 0 && n < qint64(albums.size()) ? albums[size_t(n)].get() : nullptr;
    }
    qint64 orderAlubumCnt() const override { return qint64(albums.size()); }
    void addOderAlbumObj(qint64) override {}
    void cancelOderAlbumObj(qint64) override {}
    bool loadOrderAlbumObject(const QString&, qint64) override { return false; }
    std::optional<QString> getStrFromOrderParamElement(const QString& param, qint64) const override { return param; }
    void observeOrderAlbumRequests(bool) override {}
    void setSystemValueTmp(const QVariantMap&) override {}
    void releaseSystemValueTmp() override {}
    std::optional<QVariantMap> getBannerInfo(QStringList*) override { return std::nullopt; }
    void setBannerPurpose(qint64) override {}
    void setBannerWeb(qint64) override {}
};

QVariantMap benchDefinitions()
{
    return {{QStringLiteral("BookAttributes"),
             QVariantMap{{QStringLiteral("BookTypeKey"), QStringLiteral("TB")},
                         {QStringLiteral("SizeKey"), QStringLiteral("A4")},
                         {QStringLiteral("PageKey"), QStringLiteral("P40")},
                         {QStringLiteral("FinishKey"), QStringLiteral("GL")},
                         {QStringLiteral("ColorSpaceKey"), QStringLiteral("sRGB")},
                         {QStringLiteral("ColorSpaceFile"), QStringLiteral("profile/sRGB.icc")}}},
            {QStringLiteral("BookSpecFilePath"), QStringLiteral("books/bench.xml")},
            {QStringLiteral("OrderFormFilePath"), QStringLiteral("order/orderform.xml")},
            {QStringLiteral("XMLFormatFilePath"), QStringLiteral("order/xmlformat.xml")}};
}

// The bench's world: its own folders, a 40-page book definition, two books, the commands.
struct WizardBench {
    QTemporaryDir home;
    QTemporaryDir uploads;
    BenchOrderServices shell;
    bool ready = false;

    WizardBench()
    {
        setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
        const QString root = KROUtilsPaths::xmlRootFolderPath();
        const QString shared = QString::fromUtf8(LUMORA_SOURCE_DATA_DIR) + QStringLiteral("/root/");
        for (const char* name : {"order/orderform.xml", "order/xmlformat.xml", "profile/sRGB.icc"}) {
            QDir().mkpath(QFileInfo(root + QLatin1Char('/') + QLatin1String(name)).absolutePath());
            QFile::copy(shared + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name));
        }
        QByteArray definition = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bookspec id=\"BENCH\" version=\"1.0\" checksum=\""
                          + QByteArray(64, '0') + "\">\n<files><datafile id=\"p\" filepath=\"\" removable=\"false\">"
                          "<name>Page</name><whitebase width=\"2480\" height=\"3508\" dpi=\"300\"/>"
                          "<pdf-pagesize width=\"2480\" height=\"3508\"/><fill-area x=\"0\" y=\"0\" width=\"2480\" height=\"3508\"/>"
                          "</datafile></files>\n<page-set booktype=\"TB\" size=\"A4\" page=\"P40\" finish=\"GL\" colorspace=\"sRGB\">\n";
        for (int i = 0; i < wizardBenchPages(); ++i)
            definition += "<document file=\"p\" iofilename=\"page" + QByteArray::number(i) + "\" pdftitle=\""
                    + QByteArray::number(i + 1) + "\">Page</document>\n";
        definition += "</page-set>\n</bookspec>\n";
        QDir().mkpath(root + QStringLiteral("/books"));
        QFile file(root + QStringLiteral("/books/bench.xml"));
        if (!file.open(QIODevice::WriteOnly) || file.write(definition) != definition.size())
            return;
        file.close();
        if (!KROSha256::writeXmlSHA256(file.fileName()))
            return;
        const QVariantMap definitions = benchDefinitions();
        for (auto it = definitions.constBegin(); it != definitions.constEnd(); ++it)
            UserDefaults::standard().setObject(it.key(), it.value());
        for (int b = 0; b < 2; ++b) {
            std::unique_ptr<KROAlbumObject> album = KROAlbumObject::albumWithSpecXml(file.fileName());
            if (!album)
                return;
            album->setUserDefDict(definitions);
            shell.albums.push_back(std::move(album));
        }
        LOROrderServices::setInstance(&shell);
        LOROrderAPI::setAlertPresenter([](const LOROrderAPI::Alert&) { return 1; });
        ready = uploads.isValid();
    }

    void installCommands()
    {
        OrderWizardCommands::reset();
        OrderWizardCommands& commands = OrderWizardCommands::current();
        commands.getOrderNo = [](const QVariantMap&, QVariantMap* reply) {
            QVariantList items;
            for (int b = 0; b < 2; ++b)
                items.append(QVariantMap{{QStringLiteral("orderInfo"),
                                          QVariantList{QVariantMap{{QStringLiteral("orderNo"), QStringLiteral("700000%1").arg(b)}}}}});
            reply->insert(QStringLiteral("itemInfo"), items);
            return 0;
        };
        commands.pdfUpload = [this](const QString& path, const QVariantMap& order) {
            const QString target = uploads.path() + QLatin1Char('/') + order.value(QStringLiteral("orderNo")).toString() + QStringLiteral(".pdf");
            QFile::remove(target);
            return QFile::copy(path, target) ? 0 : 3;
        };
        commands.regBookData = [](const QVariantMap&) { return 0; };
    }
};

WizardBench& wizardBench()
{
    static WizardBench bench;
    return bench;
}

std::vector<std::shared_ptr<KROOutputPage>> pagesOf(const KROAlbumObject& album)
{
    std::vector<std::shared_ptr<KROOutputPage>> pages;
    for (KROPageServices* page : album.getPageArray())
        if (auto* modelPage = dynamic_cast<KROPageObject*>(page))
            pages.push_back(std::make_shared<KROOutputModelPage>(*modelPage));
    return pages;
}

void BM_WizardOrderTwoBooks(benchmark::State& state)
{
    WizardBench& bench = wizardBench();
    if (!bench.ready) {
        state.SkipWithError("bench set-up failed");
        return;
    }
    bench.installCommands();
    lumora::bench::resetPeakMemory();
    for (auto _ : state) {
        OrderInfoManager order;
        for (int b = 0; b < 2; ++b)
            order.addBookData(std::make_unique<OrderBookData>());
        order.setCreditDate({{QStringLiteral("clientID"), 10001}, {QStringLiteral("cartID"), QStringLiteral("C1")},
                             {QStringLiteral("PAYMENT"), 1}});
        OrderStep6Controller step;
        bool done = false;
        bool success = false;
        // The main thread sleeps until the run reports: a polling loop would take a core from
        // the page rendering.
        QEventLoop loop;
        NotificationCenter& center = NotificationCenter::defaultCenter();
        ObserverHandle result(center, center.addObserver(QStringLiteral("orderResult"), [&](const Notification& n) {
            done = true;
            success = n.userInfo.value(QStringLiteral("orderValue")).toBool();
            loop.quit();
        }, &step));
        ObserverHandle error(center, center.addObserver(QStringLiteral("orderAPIError"), [&](const Notification&) {
            done = true;
            loop.quit();
        }, &step));
        step.setInputData(&order);
        step.executeOrder(false);
        if (!done)
            loop.exec();
        if (!success) {
            state.SkipWithError("the order run failed");
            OrderWizardCommands::reset();
            return;
        }
    }
    OrderWizardCommands::reset();
    state.counters["peak_MB"] = double(lumora::bench::processStatusKiB("VmHWM:")) / 1024.0;
}

void BM_WizardOrderExportsAlone(benchmark::State& state)
{
    WizardBench& bench = wizardBench();
    if (!bench.ready) {
        state.SkipWithError("bench set-up failed");
        return;
    }
    QVariantList fonts;
    QVariantList items;
    QStringList fragments;
    const QString root = KROUtilsPaths::xmlRootFolderPath();
    KROOutputDefinitionReader::readOrderForm(root + QStringLiteral("/order/orderform.xml"), &fonts, &items);
    KROOutputDefinitionReader::readXmlFormat(root + QStringLiteral("/order/xmlformat.xml"), true, &fragments);
    lumora::bench::resetPeakMemory();
    for (auto _ : state) {
        QTemporaryDir folder;
        for (int b = 0; b < 2; ++b) {
            KROPdfBookWriter::Options options;
            options.pages = pagesOf(*bench.shell.albums[size_t(b)]);
            options.fonts = fonts;
            options.items = items;
            options.xmlFragments = fragments;
            options.orderForm = true;
            options.outputPath = folder.path() + QStringLiteral("/book%1.pdf").arg(b);
            options.tempFolder = folder.path() + QStringLiteral("/pages");
            options.iccPath = root + QStringLiteral("/profile/sRGB.icc");
            QDir().mkpath(options.tempFolder);
            if (!KROPdfBookWriter::write(options, {})) {
                state.SkipWithError("a PDF could not be written");
                return;
            }
        }
    }
    state.counters["peak_MB"] = double(lumora::bench::processStatusKiB("VmHWM:")) / 1024.0;
}

} // namespace

BENCHMARK(BM_WizardOrderExportsAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WizardOrderTwoBooks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
