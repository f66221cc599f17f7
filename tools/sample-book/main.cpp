// Writes the sample book data/samples/sample-book.kvd: a book of the sample product (hard cover,
// A4, 8 pages) showing what the editor does: pictures in boxes (one cropped and zoomed inside
// its frame, one with a drop shadow, one cut by a die-cut mask, one with a sloppy border), a
// Latin and a vertical Japanese text, a rectangle, an ellipse, a line and a board. The pictures
// are drawn here (the sloppy border is one of the shipped ones, data/SloppyBorders), photo-like, each with a red top-left corner so that a turned or flipped picture
// shows at a glance. Run with a private HOME and XDG folders (the CMake target does): it builds
// through the application's own save road.
//   make-sample-book <output.kvd>
#include "app/delegate/KROAppllicationDelegate.h"
#include "effects/ImageEffect.h"
#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROTextObject.h"
#include "platform/UserDefaults.h"
#include "project/bookindex/CKROXmlBookIndex.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace lumora;

namespace {

// A landscape: sky, sun, hills and a lake, with the red marker in the top-left corner.
QString drawPhoto(const QString& folder, const QString& name, QColor sky, QColor hills, int sunX)
{
    QImage image(900, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient skyGradient(0, 0, 0, 380);
    skyGradient.setColorAt(0, sky.darker(140));
    skyGradient.setColorAt(1, sky.lighter(150));
    p.fillRect(image.rect(), skyGradient);
    QRadialGradient sun(sunX, 150, 90);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(0.5, QColor(255, 220, 120));
    sun.setColorAt(1, QColor(255, 220, 120, 0));
    p.fillRect(image.rect(), sun);
    QPainterPath far;
    far.moveTo(0, 380);
    for (int x = 0; x <= 900; x += 30)
        far.lineTo(x, 330 - 60 * std::sin(x / 140.0) - 25 * std::sin(x / 37.0));
    far.lineTo(900, 600);
    far.lineTo(0, 600);
    p.fillPath(far, hills.lighter(130));
    QPainterPath near;
    near.moveTo(0, 450);
    for (int x = 0; x <= 900; x += 20)
        near.lineTo(x, 420 - 40 * std::cos(x / 110.0));
    near.lineTo(900, 600);
    near.lineTo(0, 600);
    p.fillPath(near, hills);
    QLinearGradient lake(0, 500, 0, 600);
    lake.setColorAt(0, sky.lighter(120));
    lake.setColorAt(1, sky.darker(160));
    p.fillRect(QRect(120, 500, 660, 100), lake);
    p.fillRect(QRect(0, 0, 150, 100), Qt::red);
    p.end();
    const QString path = QDir(folder).filePath(name);
    image.save(path, "PNG");
    return path;
}

// Die-cut mask: white is kept, black is cut (a heart).
QString drawMask(const QString& folder)
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath heart;
    heart.moveTo(200, 360);
    heart.cubicTo(20, 240, 20, 60, 200, 120);
    heart.cubicTo(380, 60, 380, 240, 200, 360);
    p.fillPath(heart, Qt::white);
    p.end();
    const QString path = QDir(folder).filePath(QStringLiteral("heart-mask.png"));
    image.save(path, "PNG");
    return path;
}

// Board: soft paper with dots.
QString drawBoard(const QString& folder)
{
    QImage image(600, 848, QImage::Format_RGB32);
    image.fill(QColor(250, 244, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int y = 20; y < 848; y += 48)
        for (int x = 20 + (y / 48 % 2) * 24; x < 600; x += 48) {
            p.setBrush(QColor(236, 214, 190));
            p.drawEllipse(QPoint(x, y), 5, 5);
        }
    p.fillRect(QRect(0, 0, 90, 60), Qt::red);
    p.end();
    const QString path = QDir(folder).filePath(QStringLiteral("paper-board.png"));
    image.save(path, "PNG");
    return path;
}

QVariantMap colour(int r, int g, int b)
{
    return {{QStringLiteral("red"), r}, {QStringLiteral("green"), g}, {QStringLiteral("blue"), b}};
}

// A picture box from the path, placed on the page at a rectangle in page units.
KROBoxObject* placePicture(KROPageObject& page, const QString& path, const gfx::Rect& rect)
{
    int status = -1;
    page.DropBoxImageForThumbnail({path}, page.getViewPointFromLayerPoint({rect.midX(), rect.midY()}), false, &status);
    if (status != 0)
        return nullptr;
    auto* box = dynamic_cast<KROBoxObject*>(page.getObjectArray().back());
    if (box) {
        box->setRect(rect);
        box->fitImageToBox();
    }
    return box;
}

KROObject* placeShape(KROPageObject& page, long kind, const gfx::Rect& rect, const QVariantMap& fill, double lineWidth)
{
    KROObject* shape = page.createBackShapeObject(page.getViewPointFromLayerPoint(rect.origin),
                                                  {{QStringLiteral("AppMenuObjType"), qint64(kind)},
                                                   {QStringLiteral("AppMenuColorRGB"), fill},
                                                   {QStringLiteral("AppMenuLineWidth"), lineWidth}});
    if (auto* line = dynamic_cast<KROLineObject*>(shape))
        line->setStartPointEndPoint(rect.origin, {rect.maxX(), rect.maxY()});
    else if (shape)
        shape->setRect(rect);
    return shape;
}

KROObject* placeText(KROPageObject& page, const QString& text, const gfx::Rect& rect, const QString& family, double size,
                     bool vertical, const QVariantMap& fill)
{
    return page.createBackTextObjectAt(gfx::Rect(page.getViewPointFromLayerPoint(rect.origin), rect.size),
                                       {{QStringLiteral("AppMenuFontFamily"), family},
                                        {QStringLiteral("AppMenuFontSize"), size},
                                        {QStringLiteral("AppMenuVerticalText"), vertical},
                                        {QStringLiteral("AppMenuColorRGB"), fill}},
                                       text);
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
    // The system settings and the user data folder as a start completes them: the display values
    // size the pictures' previews that thumbnails are drawn from, and the sloppy borders' base
    // picture, which every border is drawn through, lives in the user data folder.
    if (!delegate.loadSystemSettingKROFromPath(KROUtilsPaths::systemSettingKROOriginalFilePath())) {
        std::fprintf(stderr, "the shipped system settings do not read\n");
        return 1;
    }
    if (!delegate.checkUserDataFolder()) {
        std::fprintf(stderr, "the user data folder could not be made\n");
        return 1;
    }

    UserDefaults& defaults = UserDefaults::standard();
    QVariantMap attributes{{QStringLiteral("BookTypeKey"), QStringLiteral("HC")},
                           {QStringLiteral("SizeKey"), QStringLiteral("A4")},
                           {QStringLiteral("PageKey"), QStringLiteral("P8")},
                           {QStringLiteral("FinishKey"), QStringLiteral("GL")},
                           {QStringLiteral("ColorSpaceKey"), QStringLiteral("sRGB")},
                           {QStringLiteral("PageValue"), QStringLiteral("8")}};
    // The product with its price tiers, as the product choice records it for a new book.
    QFile index(KROUtilsPaths::xmlOriginalRootFolderPath() + QStringLiteral("/bookindex.xml"));
    const std::optional<QVariantMap> indexDict =
        index.open(QIODevice::ReadOnly)
            ? CKROXmlBookIndex::readBookIndexDictionary(index.readAll(), [](const QString& raw) { return raw; })
            : std::nullopt;
    const std::optional<QVariantMap> product =
        indexDict ? KROUtilsFiles::bookProductDict(*indexDict, QStringLiteral("HC"), QStringLiteral("A4"),
                                                   QStringLiteral("P8"), QStringLiteral("GL"))
                  : std::nullopt;
    if (!product || product->isEmpty()) {
        std::fprintf(stderr, "the sample product is not in the book index\n");
        return 1;
    }
    attributes.insert(QStringLiteral("Product"), *product);
    defaults.setObject(QStringLiteral("BookAttributes"), attributes);
    defaults.setObject(QStringLiteral("BookSpecFilePath"), QStringLiteral("books/hc_a4.xml"));
    std::unique_ptr<KROAlbumObject> album =
        KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlOriginalRootFolderPath() + QStringLiteral("/books/hc_a4.xml"));
    if (!album || album->pageObjects().size() < 3) {
        std::fprintf(stderr, "the sample book definition gave no book\n");
        return 1;
    }
    QTemporaryDir pictures;
    const QString folder = pictures.path();
    for (const auto& page : album->pageObjects()) {
        page->setScaleRatio(1);
        page->calcScaleRatio(false, gfx::Rect(0, 0, 100, 100));
    }
    const auto fraction = [](const KROPageObject& page, double x, double y, double w, double h) {
        const gfx::Rect layer = page.getLayerRect();
        return gfx::Rect(layer.minX() + layer.width() * x, layer.minY() + layer.height() * y, layer.width() * w,
                         layer.height() * h);
    };
    bool ok = true;

    // The cover: a whole picture, the title and a board behind them.
    KROPageObject& cover = *album->pageObjects()[0];
    cover.setBoard(drawBoard(folder));
    ok = placePicture(cover, drawPhoto(folder, QStringLiteral("lake.png"), QColor(70, 130, 210), QColor(50, 120, 60), 640),
                      fraction(cover, 0.1, 0.12, 0.8, 0.4)) && ok;
    ok = placeText(cover, QStringLiteral("Summer by the Lake"), fraction(cover, 0.1, 0.6, 0.8, 0.08),
                   QStringLiteral("DejaVu Sans"), 36, false, colour(40, 50, 90)) && ok;

    // Page 1: a picture cropped and zoomed inside its frame, one with a drop shadow, a vertical
    // Japanese text and the three shapes.
    KROPageObject& first = *album->pageObjects()[1];
    KROBoxObject* zoomed = placePicture(first, drawPhoto(folder, QStringLiteral("hills.png"), QColor(230, 140, 80),
                                                         QColor(90, 110, 50), 200),
                                        fraction(first, 0.08, 0.06, 0.5, 0.3));
    if (zoomed) {
        zoomed->setImageZoomingInBox(zoomed->imageZoomingInBox() * 1.8);
        zoomed->setImageOffsetInBox({-zoomed->getRect().width() * 0.3, -zoomed->getRect().height() * 0.2});
    }
    KROBoxObject* shadowed = placePicture(first, drawPhoto(folder, QStringLiteral("dusk.png"), QColor(120, 90, 170),
                                                           QColor(40, 60, 90), 450),
                                          fraction(first, 0.12, 0.45, 0.45, 0.28));
    if (shadowed) {
        ImageEffect effect(*shadowed->imageEffect());
        effect.isEnableDropShadow = 1;
        effect.dropShadowSize = 100;
        effect.dropShadowRange = 28;
        effect.dropShadowAngles = -45;
        effect.dropShadowAlpha = 80;
        effect.dropShadowSpread = 7;
        shadowed->setImageEffect(effect);
    }
    ok = zoomed && shadowed && ok;
    ok = placeText(first, QStringLiteral("夏の思い出"), fraction(first, 0.72, 0.08, 0.1, 0.4), QStringLiteral("IPAGothic"),
                   32, true, colour(150, 30, 40)) && ok;
    ok = placeShape(first, 3, fraction(first, 0.64, 0.55, 0.26, 0.12), colour(240, 200, 60), 1) && ok;
    ok = placeShape(first, 4, fraction(first, 0.64, 0.72, 0.26, 0.14), colour(80, 170, 200), 1) && ok;
    ok = placeShape(first, 2, fraction(first, 0.1, 0.85, 0.8, 0.04), colour(60, 60, 60), 3) && ok;

    // Page 2: a picture cut by a die-cut mask and one inside a sloppy border.
    KROPageObject& second = *album->pageObjects()[2];
    KROBoxObject* masked = placePicture(second, drawPhoto(folder, QStringLiteral("meadow.png"), QColor(110, 180, 230),
                                                          QColor(70, 160, 60), 700),
                                        fraction(second, 0.15, 0.08, 0.6, 0.4));
    KROBoxObject* framed = placePicture(second, drawPhoto(folder, QStringLiteral("shore.png"), QColor(60, 160, 190),
                                                          QColor(190, 170, 110), 300),
                                        fraction(second, 0.15, 0.55, 0.6, 0.35));
    if (masked)
        second.setStencil({masked}, {drawMask(folder)});
    if (framed) {
        const ColorRGB brown(120, 80, 50);
        // One of the shipped borders: its pattern matches the shipped base picture's size.
        framed->setSloppyBorder(KROUtilsPaths::sloppyBorderBaseImagePath(),
                                KROUtilsPaths::sloppyBorderOriginalRootFolderPath() + QStringLiteral("/brush.png"), &brown);
    }
    ok = masked && framed && ok;
    if (!ok) {
        std::fprintf(stderr, "the sample objects could not all be placed\n");
        return 1;
    }
    // The stored thumbnails are drawn from the finished pages, not from the pages as the
    // pictures were dropped (before their zoom, effects, masks and borders).
    for (const auto& page : album->pageObjects()) {
        page->resetSelectedObjects();
        page->setThumbnailSize();
        page->setThumbnailData();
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
