// Print PDFs of real book pages read back by poppler: texts lie where the page JPEG export puts
// them at every bleed and offset, pictures keep their colours in grey and CMYK books, and page
// labels read back as written.
#include "foundation/IccTestProfiles.h"
#include "output/OutputFakes.h"
#include "output/PdfTestBook.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROPdfBookWriter.h"
#include "foundation/color/ColorRGB.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROTextObject.h"
#include "support/ImageCompare.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>


using namespace lumora;
using namespace lumora::testing;

namespace {

// The page description and the pdftoppm call both use this resolution, so one page pixel becomes
// one pixel of the rendered shot and the tests compare coordinates without scaling.
constexpr int kDpi = 300;

// A print page of its own size around the page, with the page at `offset`.
class PrintPage : public KROOutputModelPage {
public:
    // Size and offset are in page pixels at kDpi: a print page given as 671 x 521 must come back
    // from the renderer as 671 x 521 pixels.
    PrintPage(KROPageObject& page, gfx::Size pdfSize, gfx::Point offset, QString title = {})
        : KROOutputModelPage(page), pdfSize_(pdfSize), offset_(offset), title_(std::move(title))
    {
    }
    gfx::Size getPdfPageSize() const override { return pdfSize_; }
    // The offset counts right and down from the print page's top-left corner. With {35, 35}, page
    // pixel (0, 0) is expected at (35, 35) in the shot.
    gfx::Point getPdfPageOffset() const override { return offset_; }
    QString getPdfTitle() const override { return title_; }

private:
    gfx::Size pdfSize_;
    gfx::Point offset_;
    QString title_;
};

// Width and height are pixels, unlike the object rects below, which are micrometres. At 300 dpi,
// 600 pixels are 2 inches, or 50800 micrometres.
QVariantMap pageDescription(int width, int height)
{
    return {{"WhiteBase", QVariantMap{{"Size", QStringLiteral("{%1, %2}").arg(width).arg(height)},
                                      {"DPI", QString::number(kDpi)}, {"OriginCoord", "{0, 0}"}}},
            {"FillArea", QVariantList{}},
            {"DataFile_ID", "layout"},
            {"Document_Name", "Page"}};
}

// Micrometres.
void addText(KROPageObject& page, const QString& text, gfx::Rect rect)
{
    auto object = std::make_shared<KROTextObject>();
    object->setText(text);
    // Black on white paper gives the ink search at threshold 128 a clear edge to find.
    object->setAttributes({{"AppMenuFontSize", 28.0}, {"AppMenuColorRGB", ColorRGB(0, 0, 0).archiveValues()}});
    object->setRect(rect);
    page.addObjectNotUpdate(object);
}

// Returns void because a gtest ASSERT needs it. A failed ASSERT ends just this function: the
// calling test goes on, with a page that has no picture.
void addMarker(KROPageObject& page, const TempDir& dir, gfx::Rect rect)
{
    const QString path = dir.file(QStringLiteral("marker.png"));
    // The picture is written once per folder; further markers in the same TempDir reuse the file.
    if (!QFile::exists(path))
        markerPicture(QSize(300, 200)).save(path, "PNG");
    std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(path, false).release());
    ASSERT_TRUE(box);
    box->setRect(rect);
    // The rect has to be set first, since the picture is fitted to the box as it stands at this
    // call.
    box->fitImageToBox();
    page.addObjectNotUpdate(box);
}

// Checks the file with qpdf, then draws one page, counted from 1. With -singlefile the picture is
// named after the stem alone, without a page number. The function returns a value, so it can use
// EXPECT but not ASSERT: after a failed run it still returns, with a null image if no picture
// could be loaded, and the caller's own checks have to stop the test.
QImage renderPdf(const QString& pdf, const TempDir& dir, const QString& stem, int page = 1)
{
    QString output;
    EXPECT_EQ(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &output), 0) << output.toStdString();
    const int code = runPdfTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                                 QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                 QString::number(page), QStringLiteral("-singlefile"), pdf, dir.file(stem)},
                                &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    return QImage(dir.file(stem + QStringLiteral(".png"))).convertToFormat(QImage::Format_RGB32);
}

// True means two things at once: the writer reported success, and it left nothing behind in its
// run folder. Folder and PDF are both named after `name`, so books with different names can share
// one TempDir.
bool writeBook(const std::vector<std::shared_ptr<KROOutputPage>>& pages, const TempDir& dir, const QString& name,
               const QString& iccPath)
{
    KROPdfBookWriter::Options options;
    options.pages = pages;
    options.tempFolder = dir.file(name + QStringLiteral("-run"));
    QDir().mkpath(options.tempFolder);
    options.outputPath = dir.file(name + QStringLiteral(".pdf"));
    options.iccPath = iccPath;
    return KROPdfBookWriter::write(options, {}) && QDir(options.tempFolder).isEmpty();
}

struct PlacementCase {
    // Used both as the gtest suffix and in the shot's file name, so it has to be unique and made
    // of letters and digits.
    const char* name;
    int pageWidth, pageHeight; // pixels at 300 dpi
    int pdfWidth, pdfHeight;
    int offsetX, offsetY;
};

class PdfTextPlacement : public ::testing::TestWithParam<PlacementCase> {};

} // namespace

// 3 mm at 300 dpi is 35.43 pixels; the spread is two 600-pixel pages side by side.
TEST_P(PdfTextPlacement, TextsLieWhereThePageExportPutsThem)
{
    const PlacementCase& c = GetParam();
    TempDir dir;
    KROPageObject page(0, pageDescription(c.pageWidth, c.pageHeight), nullptr, false);
    // Texts near the top and the bottom edge, and on a spread one on each side.
    const double umPerPixel = 25400.0 / kDpi;
    // Page pixels turned into micrometres for the object rects: 600 pixels times 84.67 give 50800,
    // 450 pixels give 38100.
    const double w = c.pageWidth * umPerPixel, h = c.pageHeight * umPerPixel;
    // The first box spans 6 to 26 % of the height and the second 72 to 92 %, so each half of the
    // page holds exactly one text; the loop over the halves below depends on that. Across, they
    // span 8 to 48 % and 55 to 95 %. On the 1200-pixel spread that is 96 to 576 and 660 to 1140,
    // one on either side of the fold at 600.
    addText(page, QStringLiteral("Summer"), {w * 0.08, h * 0.06, w * 0.4, h * 0.2});
    addText(page, QStringLiteral("Lake 1987"), {w * 0.55, h * 0.72, w * 0.4, h * 0.2});

    PrintPage print(page, {double(c.pdfWidth), double(c.pdfHeight)}, {double(c.offsetX), double(c.offsetY)});
    // The JPEG export is the reference. It shows the page alone, without the print page's margin,
    // which is why its size is checked against the page size and not the PDF size.
    ASSERT_TRUE(print.exportJpeg(dir.file("export.jpg"), false, false, nullptr, 0));
    const QImage exported = QImage(dir.file("export.jpg")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(exported.size(), QSize(c.pageWidth, c.pageHeight));

    // A second PrintPage over the same page object, so that both outputs are drawn from the same
    // texts.
    ASSERT_TRUE(writeBook({std::make_shared<PrintPage>(page, gfx::Size{double(c.pdfWidth), double(c.pdfHeight)},
                                                       gfx::Point{double(c.offsetX), double(c.offsetY)})},
                          dir, QStringLiteral("book"), pdfFixture("sRGB.icc")));
    const QImage shot = renderPdf(dir.file("book.pdf"), dir, QStringLiteral("shot"));
    // A shot of another size would make the pixel offsets below meaningless, so the test stops
    // here.
    ASSERT_EQ(shot.size(), QSize(c.pdfWidth, c.pdfHeight));
    shot.save(shotPath(QStringLiteral("print-pdf-text-%1.png").arg(QLatin1String(c.name))));

    // The lower half takes the rest of the height, so an odd height loses no row: 451 would split
    // into 225 and 226.
    const QRect halves[2] = {QRect(0, 0, c.pageWidth, c.pageHeight / 2),
                             QRect(0, c.pageHeight / 2, c.pageWidth, c.pageHeight - c.pageHeight / 2)};
    for (const QRect& half : halves) {
        // Measured in page pixels, then moved by the offset into print-page pixels: ink starting
        // at x = 100 is expected at 135 with an offset of 35.
        const QRect expected = inkBox(exported, half, 128).translated(c.offsetX, c.offsetY);
        ASSERT_FALSE(expected.isEmpty());
        // The search area reaches 40 pixels beyond the half, so a misplaced text shows up as a
        // shift and is not cut off at the border. It stays clear of the other text: on a 450-pixel
        // page the halves meet at 225, the area reaches 185 or 265, and the boxes end at 117 and
        // begin at 324.
        const QRect found = inkBox(shot, half.translated(c.offsetX, c.offsetY).adjusted(-40, -40, 40, 40), 128);
        SCOPED_TRACE(QStringLiteral("expected %1,%2 %3x%4, found %5,%6 %7x%8")
                         .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())
                         .arg(found.x()).arg(found.y()).arg(found.width()).arg(found.height())
                         .toStdString());
        // One pixel is about 0.085 mm at 300 dpi, which leaves room for rounding and antialiasing
        // but not for a wrong offset.
        EXPECT_LE(std::abs(found.left() - expected.left()), 1);
        EXPECT_LE(std::abs(found.top() - expected.top()), 1);
        EXPECT_LE(std::abs(found.bottom() - expected.bottom()), 1);
        // The mask is drawn at 800 dpi: its glyph advances are not hinted to this resolution, so
        // a line's length may differ by a hair.
        EXPECT_LE(std::abs(found.right() - expected.right()), 1 + expected.width() / 100);
    }
}

// Two bleeds of 35.43 pixels add up to 70.87, so the bleed sizes grow by 71 while the offset is
// 35; the right and bottom margins are then 36. The "offset" case is lopsided on purpose of the
// check: 20 pixels at the left and top, 80 at the right and bottom. A page that was centred, or
// measured from the bottom edge, would miss its place there by 30 or 60 pixels.
INSTANTIATE_TEST_SUITE_P(Books, PdfTextPlacement,
                         ::testing::Values(PlacementCase{"nobleed", 600, 450, 600, 450, 0, 0},
                                           PlacementCase{"bleed3mm", 600, 450, 671, 521, 35, 35},
                                           PlacementCase{"offset", 600, 450, 700, 550, 20, 20},
                                           PlacementCase{"spread", 1200, 450, 1271, 521, 35, 35}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PdfOutputColourSpace, GreyAndCmykBooksDrawTheMarkerUpright)
{
    struct Case {
        const char* name;
        QByteArray icc;
        int components;
        const char* alternate;
    } cases[] = {{"cmyk", cmykProfileBytes(), 4, "/DeviceCMYK"}, {"grey", grayProfileBytes(), 1, "/DeviceGray"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.icc.isEmpty());
        // A fresh folder per colour space, because both rounds use the same names for profile,
        // marker and PDF.
        TempDir dir;
        const QString iccPath = dir.write(QStringLiteral("book.icc"), c.icc);
        KROPageObject page(0, pageDescription(600, 600), nullptr, false);
        // The box is 3:2 like the 300 x 200 marker, so the fitted picture fills it to the edges.
        // In pixels it is about 472 x 315.
        addMarker(page, dir, {5000, 5000, 40000, 26667});
        ASSERT_TRUE(writeBook({std::make_shared<PrintPage>(page, gfx::Size{671, 671}, gfx::Point{35, 35})}, dir,
                              QStringLiteral("book"), iccPath));
        // The dictionary is searched for in the raw bytes. It has no /Filter entry, so the profile
        // must be stored uncompressed and /Length must equal its size in bytes.
        const QByteArray pdf = TempDir::read(dir.file("book.pdf"));
        // The image's samples are in the profile's space, and the profile says so.
        EXPECT_TRUE(pdf.contains(QStringLiteral("<< /N %1 /Length %2 /Alternate %3 >>")
                                     .arg(c.components).arg(c.icc.size()).arg(QLatin1String(c.alternate))
                                     .toLatin1()));
        const QImage shot = renderPdf(dir.file("book.pdf"), dir, QStringLiteral("shot"));
        shot.save(shotPath(QStringLiteral("print-pdf-%1-marker.png").arg(QLatin1String(c.name))));
        // The box lies 5 mm in from the page (59 px) plus the bleed; its top-left quarter is the red one.
        const QRect box(35 + 59, 35 + 59, 472, 315);
        // The samples lie an eighth of the box in from its corners, well away from the outer edges
        // and from the borders between the quarters. Top left is pixel (153, 133), top right (506,
        // 133).
        const QColor topLeft = shot.pixelColor(box.left() + box.width() / 8, box.top() + box.height() / 8);
        const QColor topRight = shot.pixelColor(box.right() - box.width() / 8, box.top() + box.height() / 8);
        const QColor bottomLeft = shot.pixelColor(box.left() + box.width() / 8, box.bottom() - box.height() / 8);
        // The colours have gone through the CMYK profile and back to RGB, so the checks use ranges
        // and not exact values.
        if (c.components == 4) {
            EXPECT_GT(topLeft.red(), 200) << topLeft.name().toStdString();
            EXPECT_LT(topLeft.green(), 70) << topLeft.name().toStdString();
            EXPECT_LT(topLeft.blue(), 70) << topLeft.name().toStdString();
            EXPECT_GT(topRight.blue(), 150) << topRight.name().toStdString();
            EXPECT_LT(topRight.red(), 90) << topRight.name().toStdString();
        } else {
            // Red and blue are two different greys, and the picture is there at all.
            EXPECT_EQ(topLeft.red(), topLeft.blue());
            EXPECT_GT(std::abs(qGray(topLeft.rgb()) - qGray(topRight.rgb())), 15);
            // Clearly darker than the paper, which has to be above 245: an empty page would fail
            // here.
            EXPECT_LT(qGray(topRight.rgb()), 200);
        }
        // Dividing by 8 compares in steps of eight grey levels, so small differences can pass: 41
        // and 46 both give 5.
        EXPECT_EQ(qGray(topRight.rgb()) / 8, qGray(bottomLeft.rgb()) / 8); // upright: only the top-left differs
        // Outside the box the paper stays white.
        EXPECT_GT(qGray(shot.pixel(20, 20)), 245);
    }
}

TEST(PdfOutputLabels, NonAsciiLabelsReadBackAsWritten)
{
    TempDir dir;
    KROPageObject first(0, pageDescription(300, 300), nullptr, false);
    KROPageObject second(1, pageDescription(300, 300), nullptr, false);
    // The kanji are outside PDFDocEncoding, so this label can only survive as UTF-16BE. The other
    // label has parentheses, which also delimit strings in PDF syntax.
    const QString label = QStringLiteral("R\u00fcckseite \u8868\u7d19");
    ASSERT_TRUE(writeBook({std::make_shared<PrintPage>(first, gfx::Size{300, 300}, gfx::Point{}, label),
                           std::make_shared<PrintPage>(second, gfx::Size{300, 300}, gfx::Point{},
                                                       QStringLiteral("(back) cover"))},
                          dir, QStringLiteral("book"), pdfFixture("sRGB.icc")));
    QString output;
    // In this JSON form "qpdf" is an array of two: a header, then a map of the file's objects. The
    // map is therefore taken from index 1.
    ASSERT_EQ(runPdfTool(QStringLiteral("qpdf"),
                         {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), dir.file("book.pdf")},
                         &output),
              0);
    // qpdf decodes text strings (UTF-16BE with its mark, or PDFDocEncoding) and gives them as "u:" text.
    const QJsonObject objects = QJsonDocument::fromJson(output.toUtf8()).object().value("qpdf").toArray().at(1)
                                    .toObject();
    QStringList labels;
    // The catalog is found by its /PageLabels key, not by an object number. Stream objects have no
    // "value" entry; they turn into an empty object and are skipped.
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject value = it.value().toObject().value("value").toObject();
        if (!value.contains("/PageLabels"))
            continue;
        const QJsonArray nums = value.value("/PageLabels").toObject().value("/Nums").toArray();
        // /Nums alternates page index and label dictionary, as in [0, {...}, 1, {...}], so the
        // dictionaries sit at the odd positions.
        for (qsizetype i = 1; i < nums.size(); i += 2)
            labels << nums.at(i).toObject().value("/P").toString();
    }
    // Comparing whole lists also catches a missing, extra or swapped label.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("u:") + label, QStringLiteral("u:(back) cover")}));
}
