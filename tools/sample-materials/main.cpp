// Draws the sample print service's materials into <data>/service/materials: a few illustrations,
// die-cut masks, boards, box layouts and design boards, and the template-group list, each
// thumbnail with a red top-left corner so a turned or flipped thumbnail shows at a glance; then
// writes every kind's category list and item list. The lists name their files relative to
// "{{BASE}}" and give each material file's MD5 as "{{MD5:<path>}}", which the service fills in.
// Design boards are page data: an inner page of the sample product with the design as its board,
// written by the application's own page-data writer. Run with a private HOME and XDG folders (the
// CMake target does).
//   draw-sample-materials <data folder>
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumFileWorkers.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace lumora;

namespace {

// One material as writeKind puts it on disk. The content comes from the first source that is set:
// write, then draw, then text. Design boards set both write and draw: write makes the data file,
// while draw supplies the picture for their thumbnail.
struct Sample {
    QString name;      // the material name: the file name with its extension
    QString category;  // category id
    QString tips;
    std::function<QImage()> draw; // picture kinds; empty for text files
    QByteArray text;              // box layouts
    // The empty default lets picture and box samples leave this member out of their initialiser
    // lists.
    std::function<bool(const QString& file)> write = {}; // files written otherwise (page data)
};

// Absolute path of service/materials, without a trailing slash. main sets it before the first
// folder is removed or file written.
QString g_root;
// Set by writeKind when a sample's write function returns false. The run goes on with the other
// materials, and main turns the flag into exit status 1 at the end.
bool g_failed = false;

// Makes the parent folders first, because QFile does not. An existing file is replaced, and the
// result is true only if the file opened and took all the bytes.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A new QImage holds uninitialised pixels, so the fill has to come before any painting. The format
// has an alpha channel, which the star, heart and leaf need for their transparent surroundings.
QImage canvas(int w, int h, QColor fill)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// Ten corners, alternately 180 and 75 pixels from the centre (200, 200), give five points. Corner
// 0 is the top point at (200, 20); corner 1 is the notch to its right, at about (244, 139).
QImage star(QColor colour)
{
    QImage image = canvas(400, 400, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF polygon;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 75 : 180;
        // Steps of 36 degrees, starting at -90 because y grows downwards in an image and the first
        // point should be at the top.
        const double a = -M_PI / 2 + i * M_PI / 5;
        polygon << QPointF(200 + r * std::cos(a), 200 + r * std::sin(a));
    }
    p.setBrush(colour);
    p.setPen(QPen(colour.darker(160), 8));
    p.drawPolygon(polygon);
    return image;
}

QImage heart()
{
    QImage image = canvas(400, 400, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline runs from the bottom tip up the left side to the notch at (200, 120) and down
    // the right side to the tip again, so the path closes itself.
    path.moveTo(200, 360);
    path.cubicTo(20, 230, 40, 40, 200, 120);
    path.cubicTo(360, 40, 380, 230, 200, 360);
    p.fillPath(path, QColor(0xe0, 0x30, 0x5a));
    return image;
}

QImage leaf()
{
    QImage image = canvas(400, 400, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3c, 0x9a, 0x40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(110, 30, 180, 340));
    p.setPen(QPen(QColor(0x1d, 0x5a, 0x20), 6));
    p.drawLine(200, 40, 200, 370);
    return image;
}

// White marks the shape and opaque black the rest, with 30 pixels left free on each side: 400 by
// 300 gives a shape of 340 by 240. The ellipse is a circle only when w and h are equal.
QImage maskShape(int w, int h, bool round)
{
    QImage image = canvas(w, h, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    if (round)
        p.drawEllipse(QRectF(30, 30, w - 60, h - 60));
    else
        p.drawRoundedRect(QRectF(30, 30, w - 60, h - 60), 50, 50);
    return image;
}

QImage board(QColor top, QColor bottom)
{
    QImage image = canvas(1200, 900, Qt::white);
    QPainter p(&image);
    // The gradient ends at 900, the canvas height, so the bottom colour is reached exactly at the
    // lower edge. The two numbers have to change together.
    QLinearGradient gradient(0, 0, 0, 900);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(image.rect(), gradient);
    return image;
}

// The picture behind the thumbnail of a design board or a template group. The design inside the
// page data is drawn separately, by writeDesignBoard, at the page's own size.
QImage designBoard(QColor colour)
{
    QImage image = board(colour.lighter(150), Qt::white);
    QPainter p(&image);
    p.setPen(QPen(colour, 24));
    p.drawRect(QRect(60, 60, 1080, 780));
    return image;
}

// The inner page of the sample product (hard cover, A4) that design boards are made for.
std::unique_ptr<KROAlbumObject> sampleBook()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(QStringLiteral("BookAttributes"),
                       QVariantMap{{QStringLiteral("BookTypeKey"), QStringLiteral("HC")},
                                   {QStringLiteral("SizeKey"), QStringLiteral("A4")},
                                   {QStringLiteral("PageKey"), QStringLiteral("P8")},
                                   {QStringLiteral("FinishKey"), QStringLiteral("GL")},
                                   {QStringLiteral("ColorSpaceKey"), QStringLiteral("sRGB")},
                                   {QStringLiteral("PageValue"), QStringLiteral("8")}});
    // Relative form of the definition that is opened by its full path just below; both have to
    // name the same file.
    defaults.setObject(QStringLiteral("BookSpecFilePath"), QStringLiteral("books/hc_a4.xml"));
    std::unique_ptr<KROAlbumObject> album =
        KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlOriginalRootFolderPath() + QStringLiteral("/books/hc_a4.xml"));
    // writeDesignBoard takes the page at index 1, so a book with fewer than two pages is refused
    // like one that did not open.
    if (!album || album->pageObjects().size() < 2)
        return nullptr;
    album->setSaveMode(1);
    return album;
}

// A design board as page data: the design drawn at the page's own size as the page's board, a
// title text, written with its picture inside the file.
bool writeDesignBoard(const QString& file, QColor colour, const QString& title)
{
    std::unique_ptr<KROAlbumObject> album = sampleBook();
    if (!album)
        return false;
    // A reference into the album, so the album must stay alive for as long as the page is used
    // here.
    KROPageObject& page = *album->pageObjects()[1];
    page.setScaleRatio(1);
    page.calcScaleRatio(false, gfx::Rect(0, 0, 100, 100));
    const int w = int(page.getPageWidth()), h = int(page.getPageHeight());
    QImage design(w, h, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the design is saved.
        QPainter p(&design);
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, colour.lighter(170));
        gradient.setColorAt(1, Qt::white);
        p.fillRect(design.rect(), gradient);
        // Frame and inset follow the page width, so the design keeps its look at other sizes: a
        // width of 1400 gives an inset of 100, a frame 1200 wide and a pen of 23.
        const int inset = w / 14;
        p.setPen(QPen(colour, w / 60));
        p.drawRect(QRect(inset, inset, w - 2 * inset, h - 2 * inset));
        // Painted last, so the marker stays on top where the frame runs through the corner.
        p.fillRect(QRect(0, 0, w / 8, h / 12), Qt::red);
    }
    // Removed with its contents when the function returns. Both the picture and the page folder
    // live in it, so it has to outlast the save below.
    QTemporaryDir scratch;
    const QString picture = QDir(scratch.path()).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".jpg"));
    if (!design.save(picture, "JPEG", 90))
        return false;
    page.setBoard(picture);
    // The title's box is a share of the layer: it starts 15% in and is 70% wide, which leaves 15%
    // on the right as well, and it reaches from 80% to 86% of the height. For a layer of 1000 by
    // 2000 at the origin that is a start of (150, 1600) and a size of 700 by 120.
    const gfx::Rect layer = page.getLayerRect();
    page.createBackTextObjectAt(gfx::Rect(page.getViewPointFromLayerPoint({layer.minX() + layer.width() * 0.15,
                                                                           layer.minY() + layer.height() * 0.8}),
                                          {layer.width() * 0.7, layer.height() * 0.06}),
                                {{QStringLiteral("AppMenuFontFamily"), QStringLiteral("DejaVu Sans")},
                                 {QStringLiteral("AppMenuFontSize"), 28.0},
                                 {QStringLiteral("AppMenuVerticalText"), false},
                                 {QStringLiteral("AppMenuColorRGB"),
                                  QVariantMap{{QStringLiteral("red"), colour.red()},
                                              {QStringLiteral("green"), colour.green()},
                                              {QStringLiteral("blue"), colour.blue()}}}},
                                title);
    page.resetSelectedObjects();
    KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance();
    if (!workers)
        return false;
    QString error;
    // With any earlier file gone, the size check at the end can only be met by what this save
    // wrote.
    QFile::remove(file);
    const QString folder = QDir(scratch.path()).filePath(QStringLiteral("page"));
    if (!workers->savePageData(*album, file, folder, 1, 3, 1, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
        return false;
    }
    // QFileInfo gives size 0 for a file that does not exist, so this catches a missing file as
    // well as an empty one.
    return QFileInfo(file).size() > 0;
}

// The small thumbnail the service lists: on white, at most 160 pixels, red top-left corner.
QImage thumbnail(const QImage& picture)
{
    // The target has no alpha channel, so transparent pictures are laid over white first;
    // otherwise the star's surroundings would have no defined colour.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, picture);
    }
    // The proportions are kept: 400 by 400 becomes 160 by 160, and a board of 1200 by 900 becomes
    // 160 by 120. The conversion fixes the format whatever the smooth scaling returns.
    QImage small = flat.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    QPainter p(&small);
    // Marked after scaling, so the edge stays sharp and the mark is a fifth of the final size, 32
    // by 24 for a board.
    p.fillRect(QRect(0, 0, small.width() / 5, small.height() / 5), Qt::red);
    return small;
}

// Box coordinates run from 0 to 100 on both axes, whatever the page shape. On this 120 by 160
// picture x is multiplied by 1.2 and y by 1.6, so the box (5, 53, 90, 42) is drawn at (6, 84.8)
// with a size of 108 by 67.2.
QImage layoutThumbnail(const std::vector<QRectF>& boxes)
{
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::darkGray, 2));
    p.setBrush(QColor(0xc8, 0xd8, 0xe8));
    for (const QRectF& box : boxes)
        p.drawRect(QRectF(box.x() * 1.2, box.y() * 1.6, box.width() * 1.2, box.height() * 1.6));
    // Comes after the boxes because the first one starts at (6, 8), beneath the mark.
    p.fillRect(QRect(0, 0, 24, 32), Qt::red);
    return image;
}

// toHtmlEscaped covers the angle brackets, the ampersand and the double quote but not the
// apostrophe, so attribute values built with it must stand in double quotes.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// Writes one kind's category list, its data files and its item list. Thumbnails are only named
// here; writeThumb saves them, and both derive the name the same way, star.png giving star_t.png,
// so a change to one must be made in the other.
void writeKind(const QString& kind, const QList<QPair<QString, QString>>& categories, const std::vector<Sample>& samples)
{
    const QString folder = g_root + QLatin1Char('/') + kind;
    QByteArray category = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
    category += "  <category id=\"000\" parentid=\"\">All</category>\n";
    for (const auto& c : categories)
        category += "  <category id=\"" + escaped(c.first) + "\" parentid=\"000\">" + escaped(c.second) + "</category>\n";
    category += "  <order id=\"1\">Newest first</order>\n  <order id=\"2\">By name</order>\n</list>\n";
    writeFile(folder + QStringLiteral("/category.xml"), category);

    QByteArray items = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
    // Counts the items from 1. It decides which one is marked new, the first, and is raised only
    // where the item code is written, after that test.
    int code = 1;
    for (const Sample& s : samples) {
        const QString base = QFileInfo(s.name).completeBaseName();
        // Relative to the service folder, as the address after {{BASE}} needs it. The MD5 mark
        // puts "service/" in front, which makes it relative to the data folder.
        const QString dataPath = QStringLiteral("materials/%1/data/%2").arg(kind, s.name);
        const QString thumbPath = QStringLiteral("materials/%1/thumb/%2_t.png").arg(kind, base);
        const QString dataFile = folder + QStringLiteral("/data/") + s.name;
        QDir().mkpath(QFileInfo(dataFile).absolutePath());
        // write has to be tested before draw: design boards have both, and the other order would
        // treat them as plain pictures and leave their page data unwritten.
        if (s.write) {
            if (!s.write(dataFile))
                g_failed = true;
        } else if (s.draw) {
            // QImage picks the file format from the name's extension, here png or jpg.
            s.draw().save(dataFile);
        } else {
            writeFile(dataFile, s.text);
        }
        items += "  <item isactualdata=\"true\" categoryid=\"" + escaped(s.category) + "\" newly=\""
                 + (code == 1 ? "true" : "false") + "\">\n";
        items += "    <name>" + escaped(s.name) + "</name>\n";
        items += "    <thumbnail>{{BASE}}/" + escaped(thumbPath) + "</thumbnail>\n";
        items += "    <data uptime=\"2026-12-01 10:00\">{{BASE}}/" + escaped(dataPath) + "</data>\n";
        items += "    <datachecksum>{{MD5:service/" + escaped(dataPath) + "}}</datachecksum>\n";
        items += "    <tips>" + escaped(s.tips) + "</tips>\n";
        // The code is the kind's first two letters and a number padded to four digits: the first
        // illustration gets IL-0001.
        items += "    <itemcode>" + escaped(kind.left(2).toUpper()) + "-" + QByteArray::number(code++).rightJustified(4, '0')
                 + "</itemcode>\n  </item>\n";
    }
    items += "</list>\n";
    writeFile(folder + QStringLiteral("/items.xml"), items);
}

void writeThumb(const QString& kind, const QString& name, const QImage& image)
{
    const QString path = g_root + QStringLiteral("/%1/thumb/%2_t.png").arg(kind, QFileInfo(name).completeBaseName());
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
}

// One numbered section per box, counted from 1, holding opposite corners instead of a size: the
// box (5, 53, 90, 42) becomes x1=5.0, y1=53.0, x2=95.0, y2=95.0. angles is read by the same index,
// so it needs an entry for each box.
QByteArray boxLayout(const std::vector<QRectF>& boxes, const std::vector<double>& angles)
{
    QByteArray text = "[information]\nboxid=1\n";
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QRectF& b = boxes[i];
        text += "[num" + QByteArray::number(qulonglong(i + 1)) + "]\noffset=0\n";
        text += "x1=" + QByteArray::number(b.left(), 'f', 1) + "\ny1=" + QByteArray::number(b.top(), 'f', 1) + "\n";
        text += "x2=" + QByteArray::number(b.right(), 'f', 1) + "\ny2=" + QByteArray::number(b.bottom(), 'f', 1) + "\n";
        text += "rotate=" + QByteArray::number(angles[i], 'f', 1) + "\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this while QApplication is constructed, so it must be set before; the offscreen
    // platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumora Editor"));
    app.setOrganizationName(QStringLiteral("Zudidodi"));
    // Checked after QApplication is made, which takes Qt's own options out of argc, so those do
    // not count here.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-sample-materials <data folder>\n");
        return 2;
    }
    KROAppllicationDelegate delegate;
    AppServices::setInstance(&delegate);
    // Must come before the removal below, which builds its paths from it.
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("service/materials"));
    // The template books and replies beside them are the template tool's: only what this tool
    // writes is drawn again.
    for (const char* folder : {"Illust", "Mask", "Board", "DesignBoard", "Box", "Template/groups"})
        QDir(g_root + QLatin1Char('/') + QLatin1String(folder)).removeRecursively();

    const std::vector<Sample> illust = {
        {QStringLiteral("star.png"), QStringLiteral("3"), QStringLiteral("A golden star"), [] { return star(QColor(0xf5, 0xb8, 0x00)); }, {}},
        {QStringLiteral("heart.png"), QStringLiteral("3"), QStringLiteral("A red heart"), heart, {}},
        {QStringLiteral("leaf.png"), QStringLiteral("10"), QStringLiteral("A green leaf"), leaf, {}},
    };
    const std::vector<Sample> masks = {
        {QStringLiteral("circle.png"), QStringLiteral("3"), QStringLiteral("Round"), [] { return maskShape(400, 400, true); }, {}},
        {QStringLiteral("rounded.png"), QStringLiteral("10"), QStringLiteral("Rounded corners"), [] { return maskShape(400, 300, false); }, {}},
    };
    const std::vector<Sample> boards = {
        {QStringLiteral("sky.jpg"), QStringLiteral("3"), QStringLiteral("Sky"), [] { return board(QColor(0x9f, 0xd4, 0xff), Qt::white); }, {}},
        {QStringLiteral("paper.jpg"), QStringLiteral("10"), QStringLiteral("Paper"), [] { return board(QColor(0xf4, 0xe6, 0xc8), QColor(0xe2, 0xcf, 0xa5)); }, {}},
    };
    // The colour is given twice, for the thumbnail picture and for the page data; keep the two
    // alike, or the list shows another design than the file holds.
    const std::vector<Sample> designs = {
        {QStringLiteral("frame-blue.kvp"), QStringLiteral("3"), QStringLiteral("Blue frame"), [] { return designBoard(QColor(0x30, 0x60, 0xc0)); }, {},
         [](const QString& file) { return writeDesignBoard(file, QColor(0x30, 0x60, 0xc0), QStringLiteral("Our holiday")); }},
        {QStringLiteral("frame-green.kvp"), QStringLiteral("10"), QStringLiteral("Green frame"), [] { return designBoard(QColor(0x30, 0x90, 0x50)); }, {},
         [](const QString& file) { return writeDesignBoard(file, QColor(0x30, 0x90, 0x50), QStringLiteral("In the garden")); }},
    };
    // A margin of 5 and a gap of 6: the rows cover 5 to 47 and 53 to 95.
    const std::vector<QRectF> two = {QRectF(5, 5, 90, 42), QRectF(5, 53, 90, 42)};
    const std::vector<QRectF> three = {QRectF(5, 5, 90, 55), QRectF(5, 65, 42, 30), QRectF(53, 65, 42, 30)};
    const std::vector<Sample> boxes = {
        {QStringLiteral("two-rows.txt"), QStringLiteral("3"), QStringLiteral("Two pictures"), {}, boxLayout(two, {0, 0})},
        {QStringLiteral("three-tiles.txt"), QStringLiteral("10"), QStringLiteral("Three pictures"), {}, boxLayout(three, {0, 0, 0})},
    };
    const QList<QPair<QString, QString>> categories = {{QStringLiteral("3"), QStringLiteral("Spring")},
                                                       {QStringLiteral("10"), QStringLiteral("Classic")}};
    writeKind(QStringLiteral("Illust"), categories, illust);
    writeKind(QStringLiteral("Mask"), categories, masks);
    writeKind(QStringLiteral("Board"), categories, boards);
    writeKind(QStringLiteral("DesignBoard"), categories, designs);
    writeKind(QStringLiteral("Box"), categories, boxes);
    // Boxes are not in this loop because their draw is empty, and calling an empty std::function
    // throws. Their thumbnails are made from the rectangles further down.
    for (const auto* list : {&illust, &masks, &boards, &designs})
        for (const Sample& s : *list) {
            // The kind is found by comparing addresses, and the last branch takes whatever is
            // left, so a further list needs its own branch or it would land in DesignBoard.
            const QString kind = list == &illust ? QStringLiteral("Illust") : list == &masks ? QStringLiteral("Mask")
                                 : list == &boards ? QStringLiteral("Board") : QStringLiteral("DesignBoard");
            writeThumb(kind, s.name, thumbnail(s.draw()));
        }
    writeThumb(QStringLiteral("Box"), boxes[0].name, layoutThumbnail(two));
    writeThumb(QStringLiteral("Box"), boxes[1].name, layoutThumbnail(three));

    // Template groups of the new-book wizard's template step.
    QByteArray groups = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
    // Each group names the template categories it is listed under and the books (type, shape and
    // size) it has templates for, so the sample service answers a query by its filters; the
    // service's reply leaves the two attributes out.
    struct Group {
        QString name;
        QColor colour;
        const char* categories;
        const char* books;
    };
    const QList<Group> groupList = {
        {QStringLiteral("Holiday"), QColor(0xf0, 0x90, 0x30), "001", "HC/VERTICAL/A4 SC/SQUARE/SQ21"},
        {QStringLiteral("Family"), QColor(0x50, 0x80, 0xd0), "", "HC/VERTICAL/A4"}};
    // Ids follow the list order, so Holiday is 101 and Family 102. The sample-templates tool uses
    // these numbers in its folders, replies and thumbnail addresses, so reordering the groups
    // breaks the match.
    int id = 101;
    for (const Group& g : groupList) {
        const QString file = QStringLiteral("group%1.png").arg(id);
        const QString path = g_root + QStringLiteral("/Template/groups/") + file;
        QDir().mkpath(QFileInfo(path).absolutePath());
        thumbnail(designBoard(g.colour)).save(path);
        // categories and books go in unescaped and so must stay free of markup characters; the
        // names below are escaped.
        groups += "  <item newly=\"" + QByteArray(id == 101 ? "true" : "false") + "\" categoryid=\"" + g.categories
                  + "\" books=\"" + g.books + "\">\n";
        groups += "    <thumbnail>{{BASE}}/materials/Template/groups/" + file.toUtf8() + "</thumbnail>\n";
        groups += "    <group_id>" + QByteArray::number(id) + "</group_id>\n";
        groups += "    <group_name>" + escaped(g.name) + "</group_name>\n";
        // Made from the id alone and therefore the same on each run: 101 gives 799819.
        groups += "    <checksum>" + QByteArray::number(id * 7919) + "</checksum>\n";
        // The doubled backslash puts a backslash and an n into the file, not a line break.
        groups += "    <tips>" + escaped(g.name) + "\\nTemplates for every page</tips>\n  </item>\n";
        ++id;
    }
    groups += "</list>\n";
    writeFile(g_root + QStringLiteral("/Template/grouplist.xml"), groups);
    writeFile(g_root + QStringLiteral("/Template/category.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n  <category id=\"000\" parentid=\"\">All</category>\n"
              "  <order id=\"1\">Newest first</order>\n  <booksize id=\"21\">A4</booksize>\n</list>\n");
    writeFile(g_root + QStringLiteral("/Template/items.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n</list>\n");
    // The delegate is a local of main, so the shared pointer to it is cleared before it goes out
    // of scope.
    AppServices::setInstance(nullptr);
    if (g_failed) {
        std::fprintf(stderr, "the sample design boards could not be written\n");
        return 1;
    }
    return 0;
}
