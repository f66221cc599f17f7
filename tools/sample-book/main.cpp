// Writes the sample book data/samples/sample-book.kvd: a book of the sample product (hard cover,
// A4, 8 pages) with a few pictures we draw, each with a red top-left corner so a turned or
// flipped picture shows at a glance. Run with a private HOME and XDG folders (the CMake target
// does): it builds through the application's own save road.
//   make-sample-book <output.kvd>
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace lumora;

namespace {

QString drawSamplePicture(const QString& folder, int index, QColor colour)
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 120, 80), Qt::red);
    painter.setPen(QPen(Qt::white, 12));
    painter.drawEllipse(QRect(220 + index * 20, 120, 200, 160));
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("sample-%1.png").arg(index));
    image.save(path);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumora Editor"));
    app.setOrganizationName(QStringLiteral("Zudidodi"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-book <output.kvd>\n");
        return 2;
    }
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    KROAppllicationDelegate delegate;
    AppServices::setInstance(&delegate);
    delegate.setQuestionHandler([](const QString&, const QString& message, const QStringList&) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 0;
    });

    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(QStringLiteral("BookAttributes"),
                       QVariantMap{{QStringLiteral("BookTypeKey"), QStringLiteral("HC")},
                                   {QStringLiteral("SizeKey"), QStringLiteral("A4")},
                                   {QStringLiteral("PageKey"), QStringLiteral("P8")},
                                   {QStringLiteral("FinishKey"), QStringLiteral("GL")},
                                   {QStringLiteral("ColorSpaceKey"), QStringLiteral("sRGB")},
                                   {QStringLiteral("PageValue"), QStringLiteral("8")}});
    defaults.setObject(QStringLiteral("BookSpecFilePath"), QStringLiteral("books/hc_a4.xml"));
    std::unique_ptr<KROAlbumObject> album =
        KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlOriginalRootFolderPath() + QStringLiteral("/books/hc_a4.xml"));
    if (!album || album->pageObjects().size() < 3) {
        std::fprintf(stderr, "the sample book definition gave no book\n");
        return 1;
    }
    QTemporaryDir pictures;
    const QColor colours[] = {QColor(40, 110, 200), QColor(60, 170, 90), QColor(230, 170, 40)};
    for (int i = 0; i < 3; ++i) {
        KROPageObject* page = album->pageObjects()[size_t(i)].get();
        page->setScaleRatio(1);
        page->calcScaleRatio(false, gfx::Rect(0, 0, 100, 100));
        const gfx::Point at{30000.0, 40000.0};
        int status = -1;
        page->DropBoxImageForThumbnail({drawSamplePicture(pictures.path(), i, colours[i])},
                                       page->getViewPointFromLayerPoint(at), false, &status);
        if (status != 0) {
            std::fprintf(stderr, "picture %d was not placed (%d)\n", i, status);
            return 1;
        }
    }
    album->setSaveMode(1);
    QDir().mkpath(QFileInfo(output).path());
    const bool saved = album->saveProject(output, 1);
    AppServices::setInstance(nullptr);
    if (!saved) {
        std::fprintf(stderr, "the sample book could not be saved\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
