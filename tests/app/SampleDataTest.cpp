// The shipped sample data shows the program as it is: every thumbnail stored in the sample book
// and the sample templates is its page as the program draws it, and every picture the data
// names is there at the size its window draws it.
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/AppServices.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "support/AlertCloser.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;

namespace {

QImage flattened(const gfx::Image& image)
{
    QImage flat(image.width(), image.height(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image.toQImage());
    return flat;
}

// The mean of the channel differences and the share of pixels off by more than a JPEG's noise.
struct Difference {
    double mean = 0;
    double farShare = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    if (a.size() != b.size())
        return {255, 1};
    qint64 sum = 0, far = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = std::abs(qRed(ra[x]) - qRed(rb[x]));
            const int dg = std::abs(qGreen(ra[x]) - qGreen(rb[x]));
            const int db = std::abs(qBlue(ra[x]) - qBlue(rb[x]));
            sum += dr + dg + db;
            far += std::max({dr, dg, db}) > 40 ? 1 : 0;
        }
    }
    const double pixels = double(a.width()) * a.height();
    d.mean = double(sum) / (3 * pixels);
    d.farShare = double(far) / pixels;
    return d;
}

class SampleData : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([](const QString&, const QString&, const QStringList&) { return 0; });
        delegate.shellHooks().quitApplication = [] {};
        // The user folder as a start completes it (the sloppy borders' base picture is there).
        ASSERT_TRUE(delegate.checkUserDataFolder());
    }
    void TearDown() override
    {
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }

    // Opens a copy of a shipped book and compares each page's stored thumbnail with the page
    // drawn now.
    void expectStoredThumbnailsMatchTheirPages(const QString& shipped)
    {
        SCOPED_TRACE(shipped.toStdString());
        const QString copy = temp.path() + QLatin1Char('/') + QFileInfo(shipped).fileName();
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(shipped, copy));
        ASSERT_TRUE(delegate.loadAlbumObject(copy));
        KROAlbumObject* album = delegate.albumObject();
        ASSERT_TRUE(album);
        ASSERT_FALSE(album->pageObjects().empty());
        for (size_t i = 0; i < album->pageObjects().size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            KROPageObject* page = album->pageObjects()[i].get();
            const std::shared_ptr<const gfx::Image> stored = page->thumbnailData();
            ASSERT_TRUE(stored);
            const std::unique_ptr<gfx::Image> drawn =
                page->thumbnailImageInRect(gfx::Rect(0, 0, stored->width(), stored->height()));
            ASSERT_TRUE(drawn);
            const QImage storedFlat = flattened(*stored), drawnFlat = flattened(*drawn);
            const Difference d = difference(storedFlat, drawnFlat);
            if (d.mean > 3 || d.farShare > 0.02) {
                const QString name = QStringLiteral("%1-%2").arg(QFileInfo(shipped).baseName()).arg(i);
                storedFlat.save(lumora::testing::shotPath(name + QStringLiteral("-stored.png")));
                drawnFlat.save(lumora::testing::shotPath(name + QStringLiteral("-drawn.png")));
            }
            EXPECT_LE(d.mean, 3.0);
            EXPECT_LE(d.farShare, 0.02);
        }
        delegate.closeAlbumObj();
    }

    lumora::testing::AlertCloser alertCloser;
    KROAppllicationDelegate delegate;
    lumora::testing::TempDir temp;
};

TEST_F(SampleData, StoredThumbnailsAreThePagesAsTheProgramDrawsThem)
{
    expectStoredThumbnailsMatchTheirPages(KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd"));
    const QDir templates(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR) + QStringLiteral("/service/materials/Template/data"));
    const QStringList files = templates.entryList({QStringLiteral("*.lortemplate")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 2);
    for (const QString& file : files)
        expectStoredThumbnailsMatchTheirPages(templates.filePath(file));
}

// The product pictures the book properties (280 x 280) and the product change (300 x 300) ask
// for, by book type, size and finish; the default picture; and what the sample service's
// replies name: the pictures of its image list, the tip picture at the progress windows' strip
// size, the sample pages of every template group.
TEST(SampleDataPictures, EveryNamedPictureIsThereAtTheSizeItsWindowDrawsIt)
{
    const QString data = QString::fromUtf8(LUMORA_SOURCE_DATA_DIR);
    const auto expectAtLeast = [](const QString& path, int width, int height) {
        const QImage image(path);
        EXPECT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GE(image.width(), width) << path.toStdString();
        EXPECT_GE(image.height(), height) << path.toStdString();
    };
    QFile index(data + QStringLiteral("/root/bookindex.xml"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&index);
    QStringList products;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("product")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString name = a.value(QLatin1String("booktype")).toString() + QLatin1Char('_')
                                 + a.value(QLatin1String("size")).toString() + QLatin1Char('_')
                                 + a.value(QLatin1String("finish")).toString();
            if (!products.contains(name))
                products.append(name);
        }
    ASSERT_GE(products.size(), 3);
    QFile images(data + QStringLiteral("/service/getimage.xml"));
    ASSERT_TRUE(images.open(QIODevice::ReadOnly));
    const QByteArray imageList = images.readAll();
    for (const QString& product : products) {
        SCOPED_TRACE(product.toStdString());
        expectAtLeast(data + QStringLiteral("/ProductImage/") + product + QStringLiteral(".jpg"), 300, 300);
        EXPECT_TRUE(imageList.contains("val=\"" + product.toUtf8() + "\"")) << "the service offers the picture too";
        expectAtLeast(data + QStringLiteral("/service/files/images/") + product + QStringLiteral(".jpg"), 300, 300);
    }
    expectAtLeast(data + QStringLiteral("/ProductImage/default.jpg"), 300, 300);
    const QImage tip(data + QStringLiteral("/service/files/images/tips.png"));
    EXPECT_EQ(tip.size(), QSize(PIController::kTipsWidth, PIController::kTipsStripHeight));

    // Every file a shipped reply names below the service's own addresses is there.
    const QRegularExpression named(QStringLiteral("\\{\\{BASE\\}\\}/(files|materials)/([^\"<]+)"));
    QDirIterator replies(data + QStringLiteral("/service"), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    int names = 0;
    while (replies.hasNext()) {
        const QString reply = replies.next();
        QFile file(reply);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        for (auto it = named.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString path = data + QStringLiteral("/service/") + match.captured(1) + QLatin1Char('/') + match.captured(2);
            EXPECT_TRUE(QFileInfo(path).isFile()) << reply.toStdString() << " names " << path.toStdString();
            ++names;
        }
    }
    EXPECT_GE(names, 20);
}

} // namespace
