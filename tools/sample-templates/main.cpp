// Writes the sample print service's templates into <data>/service/materials/Template: three
// template books made through the application's own save road (holiday books in hard-cover A4
// and soft-cover square, a family book in hard-cover A4; pictures with a red top-left corner so
// a turned picture shows at a glance), the sample pages of the two template groups drawn from
// those templates, their page tags, the groups' detail replies and the
// template replies; and the template step file of the product choice with its category buttons
// (<data>/root/step). Run with a private HOME and XDG folders (the CMake target does).
//   make-sample-templates <data folder>
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Image.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

using namespace lumora;

namespace {

// Absolute path of the data folder, set once in main; the output paths are built from it.
QString g_data;
// Points to main's local delegate and does not own it. It must be set before a template is written
// or a sample page drawn.
KROAppllicationDelegate* g_delegate = nullptr;

// True only if the file opened and took all the bytes. Parent folders are made here, which
// QImage::save does not do for the pictures.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// All measures follow the picture's size. At 600 by 400 the red corner is 120 by 80, the frame
// starts at (75, 100) and measures 450 by 200, the pen is 10 wide and the text 50 pixels high. The
// lower limits keep pen and text visible on small pictures.
QImage markedPicture(int w, int h, QColor colour, const QString& label)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, w / 5, h / 5), Qt::red);
    p.setPen(QPen(Qt::white, std::max(2, w / 60)));
    p.drawRect(QRect(w / 8, h / 4, w * 3 / 4, h / 2));
    QFont font = p.font();
    font.setPixelSize(std::max(10, h / 8));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, h / 4, w, h / 2), Qt::AlignCenter, label);
    return image;
}

// What tells one template book from another. page and pageValue give the same page count in two
// forms, such as P8 and 8, and have to agree.
struct TemplateBook {
    const char* fileName;
    const char* bookType;
    const char* size;
    const char* page;
    const char* pageValue;
    const char* finish; // one the product offers
    // Path below the definitions' root folder. It is stored in the defaults and also used to open
    // the book.
    const char* definition;
    QColor colour;
    const char* label; // the pictures' title, with the page number after it
};

// Makes a book from its definition, puts a marked picture on each of its first two pages and saves
// it as a template. Each failure is printed and ends the function with false, and main then stops
// the run.
bool writeTemplateBook(const TemplateBook& book)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Built anew for each book, without the ColorSpaceFile entry that is added just before the
    // save.
    defaults.setObject(QStringLiteral("BookAttributes"),
                       QVariantMap{{QStringLiteral("BookTypeKey"), QString::fromLatin1(book.bookType)},
                                   {QStringLiteral("SizeKey"), QString::fromLatin1(book.size)},
                                   {QStringLiteral("PageKey"), QString::fromLatin1(book.page)},
                                   {QStringLiteral("FinishKey"), QString::fromLatin1(book.finish)},
                                   {QStringLiteral("ColorSpaceKey"), QStringLiteral("sRGB")},
                                   {QStringLiteral("PageValue"), QString::fromLatin1(book.pageValue)}});
    defaults.setObject(QStringLiteral("BookSpecFilePath"), QString::fromLatin1(book.definition));
    std::unique_ptr<KROAlbumObject> album = KROAlbumObject::albumWithSpecXml(
        KROUtilsPaths::xmlOriginalRootFolderPath() + QLatin1Char('/') + QString::fromLatin1(book.definition));
    // The loop below fills pages 0 and 1, so a book with fewer than two pages cannot be used.
    if (!album || album->pageObjects().size() < 2) {
        std::fprintf(stderr, "%s gave no book\n", book.definition);
        return false;
    }
    // The folder and its pictures are deleted when the function returns, so it is declared out
    // here, where it lasts through the template save, and not inside the loop.
    QTemporaryDir pictures;
    for (int i = 0; i < 2; ++i) {
        KROPageObject* page = album->pageObjects()[size_t(i)].get();
        page->setScaleRatio(1);
        page->calcScaleRatio(false, gfx::Rect(0, 0, 100, 100));
        const QString path = QDir(pictures.path()).filePath(QStringLiteral("template-%1.png").arg(i));
        // A factor of 100 leaves the colour as it is and 130 darkens it, so the two pages differ
        // in shade as well as in label, such as "Holiday 1" and "Holiday 2".
        markedPicture(600, 400, book.colour.darker(100 + 30 * i), QStringLiteral("%1 %2").arg(QLatin1String(book.label)).arg(i + 1))
            .save(path);
        // Starts as a failure value, so a call that never sets it is not taken for success.
        int status = -1;
        page->DropBoxImageForThumbnail({path}, page->getViewPointFromLayerPoint(gfx::Point{30000.0, 40000.0}), false,
                                       &status);
        if (status != 0) {
            std::fprintf(stderr, "picture %d was not placed (%d)\n", i, status);
            return false;
        }
    }
    album->setSaveMode(1);
    const QString output = g_data + QStringLiteral("/service/materials/Template/data/") + QString::fromLatin1(book.fileName);
    QDir().mkpath(QFileInfo(output).path());
    // Removing the earlier file first means a failed save cannot leave an old template behind that
    // looks like the new one.
    QFile::remove(output);
    // Through the template save: the file carries its template code and watermarked pictures
    // (their copies are made in the user folder's cache, in the open book's colour space, so the
    // book is the application's open one).
    QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    attributes.insert(QStringLiteral("ColorSpaceFile"), QStringLiteral("profile/sRGB.icc"));
    UserDefaults::standard().setObject(QStringLiteral("BookAttributes"), attributes);
    QDir().mkpath(KROUtilsPaths::appUserRootFolderPath() + QStringLiteral("/cache"));
    // Taken before the move, which leaves album empty. The pointer is used for the save only and
    // not after the delegate's album is cleared.
    KROAlbumObject* opened = album.get();
    g_delegate->setAlbumObject(std::move(album));
    const bool saved = opened->saveTemplateProject(output, QStringLiteral("SAMPLE"), true);
    // Cleared before the result is looked at, so a failed save does not leave the book open
    // either.
    g_delegate->setAlbumObject(nullptr);
    if (!saved) {
        std::fprintf(stderr, "%s could not be saved\n", qPrintable(output));
        return false;
    }
    return true;
}

// One book shape of a template group. key goes into the XML, folder into the file paths.
struct Shape {
    const char* key;
    const char* folder;
    // Drives both the drawing of the pages and their listing in the detail reply, so the reply
    // names just the pages that are drawn. The template must have at least this many.
    int pages;
    const char* templateFile; // the template whose first pages the shape's sample pages show
};

// The sample pages of a group's shape: the first pages of its template as the program draws
// them, opened as a downloaded template is, so the preview shows what the template holds.
bool drawSamplePages(const char* groupID, const Shape& shape)
{
    const QString materials = g_data + QStringLiteral("/service/materials/Template/");
    // Reads the file that writeTemplateBook saved, so the books have to be written first.
    if (!g_delegate->loadAlbumObject(materials + QStringLiteral("data/") + QString::fromLatin1(shape.templateFile))) {
        std::fprintf(stderr, "%s does not open\n", shape.templateFile);
        return false;
    }
    KROAlbumObject* album = g_delegate->albumObject();
    // With no album or too few pages ok is false, the loop is skipped and the album is still
    // closed below. A page that fails ends the loop in the same way.
    bool ok = album && album->pageObjects().size() >= size_t(shape.pages);
    for (int page = 1; ok && page <= shape.pages; ++page) {
        KROPageObject* drawn = album->pageObjects()[size_t(page - 1)].get();
        drawn->setThumbnailSize();
        const gfx::Size thumb = drawn->getThumbnailSize();
        // 600 points on the longer side, the page's own proportions.
        const double scale = 600.0 / std::max(thumb.width, thumb.height);
        std::unique_ptr<gfx::Image> image =
            drawn->thumbnailImageInRect(gfx::Rect(0, 0, std::round(thumb.width * scale), std::round(thumb.height * scale)));
        // Without an image this is a single pixel, just to have a valid picture; the test of image
        // further down then makes ok false before anything is saved.
        QImage flat(image ? image->width() : 1, image ? image->height() : 1, QImage::Format_RGB32);
        flat.fill(Qt::white);
        if (image) {
            QPainter p(&flat);
            p.drawImage(0, 0, image->toQImage());
        }
        // For group 101 and its vertical shape this is samples/101/vertical/page1.png, the name
        // detailReply lists. The folders are made in main, as QImage::save makes none.
        ok = image && flat.save(materials + QStringLiteral("samples/%1/%2/page%3.png")
                                                .arg(QLatin1String(groupID), QLatin1String(shape.folder))
                                                .arg(page));
    }
    g_delegate->closeAlbumObj();
    if (!ok)
        std::fprintf(stderr, "the sample pages of %s could not be drawn\n", shape.templateFile);
    return ok;
}

// Returns the reply's text and, while building it, saves the page tag pictures it refers to. The
// page pictures are only named here and come from drawSamplePages. name, message and sizes go in
// unescaped, so they must already be valid XML; sizes is ready markup.
QByteArray detailReply(const char* groupID, const char* name, const char* message, const char* checksum,
                       const std::vector<Shape>& shapes, const QByteArray& sizes)
{
    const QString materials = g_data + QStringLiteral("/service/materials/Template/");
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n  <item>\n";
    // The picture named here is drawn by the sample-materials tool, which numbers its groups from
    // 101. The QByteArray around the literal is needed because two char pointers cannot be added.
    xml += QByteArray("    <thumbnail>{{BASE}}/materials/Template/groups/group") + groupID + ".png</thumbnail>\n";
    xml += QByteArray("    <group_id>") + groupID + "</group_id>\n    <group_name>" + name + "</group_name>\n";
    xml += QByteArray("    <message>") + message + "</message>\n    <checksum>" + checksum + "</checksum>\n";
    xml += "    <bookshape>";
    for (const Shape& shape : shapes)
        xml += QByteArray("<bp>") + shape.key + "</bp>";
    xml += "</bookshape>\n" + sizes;
    for (const Shape& shape : shapes) {
        xml += QByteArray("    <preview bookshape=\"") + shape.key + "\">\n";
        for (int page = 1; page <= shape.pages; ++page) {
            const QString base = QStringLiteral("samples/%1/%2/").arg(QLatin1String(groupID), QLatin1String(shape.folder));
            const QString pageFile = base + QStringLiteral("page%1.png").arg(page);
            const QString tagFile = base + QStringLiteral("tag%1.png").arg(page);
            QImage tag(200, 24, QImage::Format_RGB32);
            tag.fill(QColor(250, 240, 200));
            QPainter p(&tag);
            p.fillRect(QRect(0, 0, 12, 12), Qt::red);
            p.drawText(tag.rect(), Qt::AlignCenter, QStringLiteral("Page %1").arg(page));
            // Ends the painter before the tag is saved and before the image goes out of scope.
            p.end();
            tag.save(materials + tagFile);
            xml += "      <pagethumbnail no=\"" + QByteArray::number(page) + "\" url=\"{{BASE}}/materials/Template/"
                   + pageFile.toUtf8() + "\" pagetag=\"{{BASE}}/materials/Template/" + tagFile.toUtf8() + "\"/>\n";
        }
        xml += "    </preview>\n";
    }
    xml += "  </item>\n</list>\n";
    return xml;
}

// Reply for one template file. The MD5 mark takes its path from the data folder, beginning with
// "service/", while the address after {{BASE}} begins below it, with "materials/"; both lead to
// the same file.
QByteArray templateReply(const char* itemCode, const char* fileName, const char* page)
{
    const QByteArray file = QByteArray("service/materials/Template/data/") + fileName;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n  <item>\n    <itemcode>" + QByteArray(itemCode)
           + "</itemcode>\n    <name>" + fileName + "</name>\n    <datachecksum>{{MD5:" + file
           + "}}</datachecksum>\n    <data>{{BASE}}/materials/Template/data/" + fileName + "</data>\n    <page>" + page
           + "</page>\n  </item>\n</list>\n";
}

// A category button: four stacked states (normal, pressed, under the pointer, disabled).
QImage categoryButton(const QString& label, QColor colour)
{
    const int w = 150, h = 36;
    QImage image(w, h * 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The order of the faces is the order of the stacked states. The disabled face is a fixed
    // grey, whatever the button's colour.
    const QColor faces[4] = {colour, colour.darker(140), colour.lighter(120), QColor(200, 200, 200)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(faces[i]);
        p.setPen(Qt::NoPen);
        // State i starts at i * 36. The face keeps one pixel free on each side, so smoothed edges
        // do not run into the next state: the third covers 73 to 107 of its 72 to 108.
        p.drawRoundedRect(QRectF(1, i * h + 1, w - 2, h - 2), 8, 8);
        p.setPen(i == 3 ? QColor(120, 120, 120) : Qt::white);
        QFont font = p.font();
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, i * h, w, h), Qt::AlignCenter, label);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which chooses its platform while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumora Editor"));
    app.setOrganizationName(QStringLiteral("Zudidodi"));
    // QApplication has already taken Qt's own options out of argc, so only the tool's arguments
    // are counted.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-templates <data folder>\n");
        return 2;
    }
    // Made absolute here, so the paths built from it do not depend on the current folder later on.
    g_data = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    KROAppllicationDelegate delegate;
    AppServices::setInstance(&delegate);
    g_delegate = &delegate;
    // An alert of a save or an open is printed and closed, so the run never waits for an answer.
    QTimer alerts;
    // main runs no event loop of its own; the timer fires inside the loop that a modal message box
    // runs while it waits, and done() ends that loop. Other modal widgets fail the cast and are
    // left alone.
    QObject::connect(&alerts, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "%s %s\n", qPrintable(box->text()), qPrintable(box->informativeText()));
            box->done(0);
        }
    });
    alerts.start(50);
    // Each question is answered with 0 after its text is printed.
    delegate.setQuestionHandler([](const QString&, const QString& message, const QStringList&) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 0;
    });
    // The shipped system settings with the display values, as a start completes them: the
    // watermark's settings ("TEMPLATE_SAVE") are there, and the display size sizes the pictures'
    // previews the stored thumbnails are drawn from.
    if (!delegate.loadSystemSettingKROFromPath(KROUtilsPaths::systemSettingKROOriginalFilePath())) {
        std::fprintf(stderr, "the shipped system settings do not read\n");
        return 1;
    }
    // The user data folder, with the definitions and the profile the pictures are converted into.
    if (!delegate.checkUserDataFolder()) {
        std::fprintf(stderr, "the user data folder could not be made\n");
        return 1;
    }

    // The office a start chooses from the shipped list: its book index is the one a template
    // opens against.
    UserDefaults::standard().setObject(QStringLiteral("office"),
                                       QVariantMap{{QStringLiteral("id"), QStringLiteral("LUM1")},
                                                   {QStringLiteral("bookindex"), QStringLiteral("bookindex.xml")}});
    // A book's type and size come back in the names of the template replies and in the groups'
    // book sizes, and its file name in the shapes below, so a change here has to be carried
    // through.
    const TemplateBook books[] = {
        {"holiday_hc_a4.lortemplate", "HC", "A4", "P8", "8", "GL", "books/hc_a4.xml", QColor(230, 140, 40), "Holiday"},
        {"holiday_sc_sq21.lortemplate", "SC", "SQ21", "P12", "12", "MT", "books/sc_sq21.xml", QColor(70, 160, 120), "Holiday"},
        {"family_hc_a4.lortemplate", "HC", "A4", "P8", "8", "GL", "books/hc_a4.xml", QColor(80, 130, 210), "Family"},
    };
    // Everything below opens or describes these files, so the run stops at the first book that
    // fails, before a reply is written.
    for (const TemplateBook& book : books)
        if (!writeTemplateBook(book))
            return 1;

    // Ends in a slash, so names are appended to it directly.
    const QString materials = g_data + QStringLiteral("/service/materials/Template/");
    // These must exist before the sample pages and tags are saved, because QImage::save does not
    // create folders.
    for (const char* folder : {"samples/101/vertical", "samples/101/square", "samples/102/vertical", "detail", "template"})
        QDir().mkpath(materials + QLatin1String(folder));
    // Keys, types and sizes match what the sample-materials tool lists for this group:
    // HC/VERTICAL/A4 and SC/SQUARE/SQ21.
    const std::vector<Shape> holiday = {{"VERTICAL", "vertical", 3, "holiday_hc_a4.lortemplate"},
                                        {"SQUARE", "square", 2, "holiday_sc_sq21.lortemplate"}};
    const std::vector<Shape> family = {{"VERTICAL", "vertical", 1, "family_hc_a4.lortemplate"}};
    // Joined with && from here on: after the first failure the later steps are not run, and one
    // message at the end covers them.
    bool ok = true;
    for (const Shape& shape : holiday)
        ok = ok && drawSamplePages("101", shape);
    for (const Shape& shape : family)
        ok = ok && drawSamplePages("102", shape);
    // The last template has been closed by now, and the steps below only write text and paint
    // plain images, so the delegate is no longer needed.
    AppServices::setInstance(nullptr);
    // The reply is built before writeFile is entered, so the tags it names are saved before the
    // reply itself.
    ok = ok && writeFile(materials + QStringLiteral("detail/101.xml"),
                         detailReply("101", "Holiday", "Templates for every page\\nof a holiday book", "d101-1", holiday,
                                     "    <booksize booktype=\"HC\"><bs bookshape=\"VERTICAL\">A4</bs></booksize>\n"
                                     "    <booksize booktype=\"SC\"><bs bookshape=\"SQUARE\">SQ21</bs></booksize>\n"));
    ok = ok && writeFile(materials + QStringLiteral("detail/102.xml"),
                         detailReply("102", "Family", "A family album", "d102-1", family,
                                     "    <booksize booktype=\"HC\"><bs bookshape=\"VERTICAL\">A4</bs></booksize>\n"));
    // The file name joins the group id, book type and size, and the page code passed on has to be
    // the one the template was made with.
    ok = ok && writeFile(materials + QStringLiteral("template/101_HC_A4.xml"),
                         templateReply("5101", "holiday_hc_a4.lortemplate", "P8"));
    ok = ok && writeFile(materials + QStringLiteral("template/101_SC_SQ21.xml"),
                         templateReply("5102", "holiday_sc_sq21.lortemplate", "P12"));
    ok = ok && writeFile(materials + QStringLiteral("template/102_HC_A4.xml"),
                         templateReply("5201", "family_hc_a4.lortemplate", "P8"));

    // Below the root folder and not the service: the file paths in template.xml begin with "step/"
    // and are relative to that root.
    const QString step = g_data + QStringLiteral("/root/step/");
    ok = ok && categoryButton(QStringLiteral("All"), QColor(40, 110, 200)).save(step + QStringLiteral("images/tplcat_all.png"));
    ok = ok && categoryButton(QStringLiteral("Travel"), QColor(230, 140, 40)).save(step + QStringLiteral("images/tplcat_travel.png"));
    // The keys tie in with the other lists: 001 is the category the Holiday group carries in the
    // group list, HC and SC are the books' types, and VERTICAL and SQUARE the shapes' keys.
    ok = ok && writeFile(step + QStringLiteral("template.xml"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<templates>\n"
                         "  <item id=\"category\" key=\"000\" filepath=\"step/images/tplcat_all.png\"/>\n"
                         "  <item id=\"category\" key=\"001\" filepath=\"step/images/tplcat_travel.png\"/>\n"
                         "  <item id=\"booktype\" key=\"000\">All book types</item>\n"
                         "  <item id=\"booktype\" key=\"HC\">Hard cover</item>\n"
                         "  <item id=\"booktype\" key=\"SC\">Soft cover</item>\n"
                         "  <item id=\"bookshape\" key=\"000\">All shapes</item>\n"
                         "  <item id=\"bookshape\" key=\"VERTICAL\">Vertical</item>\n"
                         "  <item id=\"bookshape\" key=\"SQUARE\">Square</item>\n"
                         "</templates>\n");
    if (!ok) {
        std::fprintf(stderr, "the sample template files could not be written\n");
        return 1;
    }
    // The folder goes to standard output, apart from the messages, which go to standard error, so
    // a caller can read it by itself.
    std::printf("%s\n", qPrintable(materials));
    return 0;
}
