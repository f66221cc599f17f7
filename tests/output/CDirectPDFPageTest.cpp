/*
 * Checks what the writer puts on a book's pages: dash operators, graphics states, hatch lines,
 * page contents and finally the picture a renderer makes of them. Apart from the dash test, each
 * test fills in PdfTestBookOptions, has the book written into a temporary folder and reads the
 * bytes back. The helpers then find a page's form through the Pages object and cut hatch lines out
 * of its content; they rely on a book without fonts, which writeBook sees to. Options measure y
 * from the top edge, the PDF from the bottom. Two tests also run outside PDF tools.
 */
#include "output/PdfTestBook.h"
#include "output/pdf/CDirectPDF.h"
#include "support/ImageCompare.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Holds the process in UTC for as long as the object lives. TZ belongs to the whole process, so
// two of these must not overlap: the first one destroyed takes the zone away from the other.
class PageZone {
public:
    PageZone()
    {
        setenv("TZ", "UTC0", 1);
        // Has the C library read the new value at once; localtime_r need not do so by itself.
        tzset();
    }
    ~PageZone()
    {
        unsetenv("TZ");
        tzset();
    }
};

// Object numbers of a book without fonts, order form or text masks: F = 0, P = n.
int formNumber(const QByteArray& pdf, int page)
{
    // Looks the form up in the Pages object, which is number 3 when there are no fonts. page
    // counts from 0, the names count from 1. The space after the name keeps /Imprintable1 from
    // matching /Imprintable10. Without a match the result is -1.
    const QRegularExpression re(QStringLiteral(" /Imprintable%1 (\\d+) 0 R").arg(page + 1));
    const auto m = re.match(QString::fromLatin1(pdfObject(pdf, 3)));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QByteArray formContent(const QByteArray& pdf, int page) { return pdfStreamData(pdf, formNumber(pdf, page)); }

// Turns the fonts off whatever the caller asked for, because formNumber needs the Pages object to
// be number 3. A book that did not reach path gives empty bytes, which a caller can test for.
QByteArray writeBook(const PdfTestBookOptions& options, const QString& path)
{
    PdfTestBookOptions o = options;
    o.fonts = false;
    if (!writePdfTestBook(o, path).copied)
        return {};
    return TempDir::read(path);
}

// The hatch lines of a content: every "l S" that is not a rectangle's own.
QList<QList<double>> hatchLines(const QByteArray& content)
{
    QList<QList<double>> lines;
    // A hatch line is one move, one line and a stroke followed directly by a carriage return. A
    // filled rectangle does not match because several "l" follow its "m", nor does a line object,
    // which ends in "l S Q". Each entry holds x and y of the start, then x and y of the end.
    const QRegularExpression re(QStringLiteral("(-?[\\d.]+) (-?[\\d.]+) m[ \r](-?[\\d.]+) (-?[\\d.]+) l S\r"));
    auto it = re.globalMatch(QString::fromLatin1(content));
    while (it.hasNext()) {
        const auto m = it.next();
        lines.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return lines;
}

} // namespace

// The last of two or three numbers is the phase and those before it are the dash array: "4, 2, 1"
// gives [ 4 2 ] with phase 1. A single number is a dash with phase 0. Four numbers, text that does
// not start with a number, a null pointer and an array of nothing but zeros give a solid line; PDF
// does not allow an array of zeros. Digits are read up to the first other character, and a huge
// value is held at 100000000.
TEST(CDirectPDFPage, DashOperator)
{
    const struct {
        const char* dash;
        const char* op;
    } cases[] = {
        {"", "[ ] 0 d\r"},          {"0", "[ ] 0 d\r"},
        {"5", "[ 5 ] 0 d\r"},        {"  7", "[ 7 ] 0 d\r"},
        {"3,1", "[ 3 ] 1 d\r"},      {"3, 1", "[ 3 ] 1 d\r"},
        {"4, 2, 1", "[ 4 2 ] 1 d\r"}, {"4,2,1,9", "[ ] 0 d\r"},
        {"x", "[ ] 0 d\r"},          {"6abc, 2", "[ 6 ] 2 d\r"},
        {"0,5", "[ ] 0 d\r"},        {"0, 0, 3", "[ ] 0 d\r"},
        {"0, 4, 1", "[ 0 4 ] 1 d\r"}, {"99999999999", "[ 100000000 ] 0 d\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dash);
        EXPECT_EQ(CDirectPDF::DashOperator(c.dash), c.op);
    }
    EXPECT_EQ(CDirectPDF::DashOperator(nullptr), "[ ] 0 d\r");
}

TEST(CDirectPDFPage, GraphicsStatesOfAForm)
{
    PageZone zone;
    TempDir dir;
    PdfTestBookOptions o;
    o.pages = 2;
    o.text = false;
    // A quad is x, y, width, height, hatch type, dash, then stroke and fill opacity in percent. A
    // line is its two end points, dash and stroke opacity.
    o.quads = {{{10, 10, 50, 20, 0, "", 100, 40}, {70, 10, 20, 20, 0, "2", 55, 0}}, {{0, 0, 10, 10, 0, "", 30, 70}}};
    o.lines = {{{0, 60, 160, 60, "3,1", 25}}, {}};
    const QString path = dir.file(QStringLiteral("gs.pdf"));
    const QByteArray pdf = writeBook(o, path);
    ASSERT_FALSE(pdf.isEmpty());
    const int form = formNumber(pdf, 0);
    // Five states: the quads take two each, the line one; the objects follow the form.
    EXPECT_TRUE(pdfObject(pdf, form).contains(QStringLiteral("/ExtGState << /GS1 %1 0 R /GS2 %2 0 R /GS3 %3 0 R /GS4 %4 0 R "
                                                             "/GS5 %5 0 R >>\r>>\r/BBox [ 0.00 0.00 160.00 120.00 ]\r")
                                                  .arg(form + 1)
                                                  .arg(form + 2)
                                                  .arg(form + 3)
                                                  .arg(form + 4)
                                                  .arg(form + 5)
                                                  .toLatin1()));
    // Percent becomes a fraction with one decimal: 40 gives 0.4, 55 gives 0.6 and 25 gives 0.2. CA
    // is the stroke opacity and ca the fill opacity, so a quad takes one state of each kind, in
    // that order, and the line a single CA.
    const char* states[] = {"<< /CA 1.0 >>", "<< /ca 0.4 >>", "<< /CA 0.6 >>", "<< /ca 0.0 >>", "<< /CA 0.2 >>"};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(pdfObject(pdf, form + 1 + j), QByteArray(states[j])) << j;

    const QByteArray content = formContent(pdf, 0);
    // y turned from the top edge: 120 - (10 + 20) = 90.
    EXPECT_TRUE(content.startsWith("q /GS1 gs\r0 w 0.00 0.63 0.00 RG 1.00 0.78 0.00 rg\r[ ] 0 d\r 0.00 0.63 0.00 RG 1.00 "
                                   "0.78 0.00 rg\r10.00 90.00 50.00 20.00 re S\r/GS2 gs\r10.00 90.00 m 10.00 110.00 l 60.00 "
                                   "110.00 l 60.00 90.00 l f Q\r"))
        << content.toStdString();
    // Fill opacity 0: stroked only, yet /GS4 is spent on it.
    EXPECT_TRUE(content.contains("q /GS3 gs\r0 w 0.00 0.63 0.00 RG 1.00 0.78 0.00 rg\r[ 2 ] 0 d\r70.00 90.00 20.00 20.00 re S Q\r"));
    EXPECT_FALSE(content.contains("/GS4 gs"));
    // The line lies at y 60 on a page 120 high, so turning y gives 60 again.
    EXPECT_TRUE(content.endsWith("q /GS5 gs\r0 w 1.00 0.00 1.00 RG [ 3 ] 1 d\r0.00 60.00 m 160.00 60.00 l S Q\r"));
    // The names go on across pages.
    EXPECT_TRUE(formContent(pdf, 1).startsWith("q /GS6 gs\r"));
    // Only the names run on from page 1; the state objects are numbered from this page's own form.
    EXPECT_TRUE(pdfObject(pdf, formNumber(pdf, 1)).contains(
        QStringLiteral("/ExtGState << /GS6 %1 0 R /GS7 %2 0 R >>").arg(formNumber(pdf, 1) + 1).arg(formNumber(pdf, 1) + 2).toLatin1()));
    EXPECT_EQ(pdfStructureProblems(pdf, false), QString());
    QString output;
    EXPECT_EQ(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &output), 0) << output.toStdString();
}

TEST(CDirectPDFPage, HatchLines)
{
    PageZone zone;
    TempDir dir;
    const struct {
        const char* name;
        double x, y, w, h;
        int hatch;
        int count;
    } cases[] = {
        {"wide, left", 40, 30, 90, 30, 1, 3},
        {"wide, right", 40, 30, 90, 30, 2, 3},
        {"tall, left", 60, 10, 30, 90, 1, 3},
        {"tall, right", 60, 10, 30, 90, 2, 3},
        {"square", 60, 40, 30, 30, 1, 1},
        {"wide, many", 5, 50, 150, 20, 2, 5},
        {"no hatching", 40, 30, 90, 30, 0, 0},
        {"unknown type", 40, 30, 90, 30, 7, 0},
    };
    const QString path = dir.file(QStringLiteral("h.pdf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfTestBookOptions o;
        o.text = false;
        // Fill opacity 0 leaves the rectangle's outline and its hatching as the only drawing.
        o.quads = {{{c.x, c.y, c.w, c.h, c.hatch, "", 100, 0}}};
        const QByteArray pdf = writeBook(o, path);
        ASSERT_FALSE(pdf.isEmpty());
        const QList<QList<double>> lines = hatchLines(formContent(pdf, 0));
        ASSERT_EQ(lines.size(), c.count) << formContent(pdf, 0).toStdString();
        // The rectangle in page coordinates, y turned.
        const double x0 = c.x, x1 = c.x + c.w, y0 = 120 - (c.y + c.h), y1 = 120 - c.y;
        for (const auto& l : lines) {
            // Every line lies inside the rectangle across; only a 30-degree line's upper end may pass it.
            EXPECT_GE(std::min(l[0], l[2]), x0 - 0.01);
            EXPECT_LE(std::max(l[0], l[2]), x1 + 0.01);
            EXPECT_GE(std::min(l[1], l[3]), y0 - 0.01);
            // In a wide rectangle the upper ends lie on the top edge itself. Tall and square ones
            // have only the lower bound tested.
            if (c.w > c.h) {
                EXPECT_NEAR(std::max(l[1], l[3]), y1, 0.01);
            }
            // Left-slanting lines fall to the left as they rise, right-slanting ones to the right.
            const double dx = l[2] - l[0], dy = l[3] - l[1];
            // Lines are written from the lower end to the upper one, so the sign of dx alone tells
            // the slant.
            EXPECT_GT(dy, 0);
            if (c.hatch == 1) {
                EXPECT_LT(dx, 0);
            } else {
                EXPECT_GT(dx, 0);
            }
        }
        if (c.count > 0 && c.w > c.h) {
            // 60 degrees from the horizontal.
            EXPECT_NEAR(std::abs((lines[0][3] - lines[0][1]) / (lines[0][2] - lines[0][0])), 1.7320508, 0.01);
        }
    }
    // Right-slanting hatching mirrors the left-slanting one inside the rectangle.
    PdfTestBookOptions left, right;
    left.text = right.text = false;
    left.quads = {{{40, 30, 90, 30, 1, "", 100, 0}}};
    right.quads = {{{40, 30, 90, 30, 2, "", 100, 0}}};
    // Both books go to the same path. That works because writeBook has read the first into memory
    // before the second overwrites it.
    const QList<QList<double>> l = hatchLines(formContent(writeBook(left, path), 0));
    const QList<QList<double>> r = hatchLines(formContent(writeBook(right, path), 0));
    ASSERT_EQ(l.size(), r.size());
    for (qsizetype i = 0; i < l.size(); ++i) {
        // The rectangle spans 40 to 130, so a point 10 in from the left at 50 must pair with one
        // 10 in from the right at 120. Both values are rounded to two decimals and may each be off
        // by 0.005, hence a tolerance just over 0.01. The lines must also come in the same order.
        EXPECT_NEAR(l[i][0] - 40, 130 - r[i][0], 0.011);
        EXPECT_NEAR(l[i][2] - 40, 130 - r[i][2], 0.011);
    }
}

TEST(CDirectPDFPage, ContentStreamPlacesImageTextAndForm)
{
    PageZone zone;
    TempDir dir;
    PdfTestBookOptions o;
    o.pages = 2;
    const QString path = dir.file(QStringLiteral("c.pdf"));
    const PdfTestBookResult result = writePdfTestBook(o, path);
    ASSERT_TRUE(result.copied);
    const QByteArray pdf = TempDir::read(path);
    // F = 2, P = 2: the profile is object 8, contents 10 and 11, pictures 12 and 13, the text mask 14.
    EXPECT_EQ(pdfStreamData(pdf, 10), QByteArray("q 160.00 0 0 120.00 0.00 0.00 cm /Im1 Do Q\r"
                                                 "q 1.00 1.00 0.00 rg 48.00 0 0 16.00 20.00 94.00 cm /Text1 Do Q\r"
                                                 "q 1 0 0 1 0 0 cm /Imprintable1 Do Q"));
    // Page 2 has no text mask, so the form follows the picture directly.
    EXPECT_EQ(pdfStreamData(pdf, 11), QByteArray("q 160.00 0 0 120.00 0.00 0.00 cm /Im2 Do Q\rq 1 0 0 1 0 0 cm /Imprintable2 Do Q"));
    EXPECT_TRUE(pdfObject(pdf, 12).startsWith("<<\r/Type /XObject\r/Subtype /Image\r/Width 160 /Height 120\r/BitsPerComponent 8\r"
                                              "/ColorSpace [ /ICCBased 8 0 R ]\r/Filter /DCTDecode\r/Length 1441\r>>\rstream\r\n"));
    // The JPEG file goes into the stream byte for byte, without being decoded or compressed again;
    // DCTDecode takes it as it is.
    EXPECT_EQ(pdfStreamData(pdf, 12), TempDir::read(pdfFixture("page1.jpg")));
    EXPECT_EQ(pdfStreamData(pdf, 13), TempDir::read(pdfFixture("page2.jpg")));
    EXPECT_TRUE(pdfObject(pdf, 14).startsWith("<<\r/Type /XObject\r/Subtype /Image\r/Width 48 /Height 16\r/Filter /FlateDecode\r"
                                              "/ImageMask true\r/Interpolate true\r/Length 23\r>>\rstream\r\n"));
    EXPECT_EQ(pdfStreamData(pdf, 14), TempDir::read(pdfFixture("text1.bin")));
}

TEST(CDirectPDFPage, RenderedPageShowsItsPicture)
{
    PageZone zone;
    TempDir dir;
    PdfTestBookOptions o;
    o.pages = 3;
    o.orderForm = true;
    o.quads = {{{10, 60, 90, 30, 1, "3,1", 100, 50}}, {}, {}};
    o.lines = {{{0, 0, 160, 120, "4, 2, 1", 100}}, {}, {}};
    const QString path = dir.file(QStringLiteral("render.pdf"));
    ASSERT_TRUE(writePdfTestBook(o, path).copied);
    QString output;
    ASSERT_EQ(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &output), 0) << output.toStdString();
    ASSERT_EQ(runPdfTool(QStringLiteral("pdfinfo"), {path}, &output), 0) << output.toStdString();
    // Three book pages and the order form's page make four.
    EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("Pages:\\s+4"))));
    ASSERT_EQ(runPdfTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, &output), 0);
    EXPECT_EQ(output.count(QStringLiteral(" jpeg ")), 3) << output.toStdString();
    // The mask may be listed under either type, so the two counts are added.
    EXPECT_EQ(output.count(QStringLiteral(" smask ")) + output.count(QStringLiteral(" stencil ")), 1) << output.toStdString();

    // PDF page 2 and 3 are book pages 1 and 2; page 3 carries nothing but its picture. Rendered
    // at four times the page's resolution and brought back: the renderer grows pictures by a
    // pixel at their edges, which would read as a shift at 72 dpi.
    const QString prefix = dir.file(QStringLiteral("page"));
    ASSERT_EQ(runPdfTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("288"), QStringLiteral("-png"), path, prefix}, &output),
              0)
        << output.toStdString();
    auto rendered = [&](int page) {
        // pdftoppm pads page numbers to the width of the page count, so this name fits documents
        // of fewer than ten pages. At 288 dpi a point is 4 pixels; a quarter of the size gives one
        // pixel per point, and the pixel positions below read as points from the top-left corner.
        const QImage big(prefix + QStringLiteral("-%1.png").arg(page));
        return big.scaled(big.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage info = rendered(1);
    const QImage first = rendered(2);
    const QImage plain = rendered(3);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(info.size(), QSize(595, 842));
    // Saved for a person to look at; no check below reads these files.
    first.save(shotPath(QStringLiteral("pdf-book-page-1.png")));
    plain.save(shotPath(QStringLiteral("pdf-book-page-2.png")));

    const QImage jpeg(pdfFixture("page2.jpg"));
    ASSERT_EQ(plain.size(), jpeg.size());
    EXPECT_TRUE(readMarker(plain).upright) << readMarker(plain).describe().toStdString();
    // Only the colour edges may differ (two decoders upsample chroma each their own way).
    const ImageComparison same = compareImages(plain, jpeg, qRgb(255, 255, 255), 16);
    EXPECT_TRUE(same.within(0.06, 72)) << same.describe().toStdString();

    // The text mask paints its ink in yellow at 20, 10 (48 x 16 points): the frame's top-left
    // corner is ink, the inside between frame and bar is not.
    const QRgb ink = first.pixel(21, 11);
    EXPECT_GT(qRed(ink), 200);
    EXPECT_GT(qGreen(ink), 200);
    EXPECT_LT(qBlue(ink), 80);
    const QRgb hole = first.pixel(30, 18); // red quarter shows through
    EXPECT_GT(qRed(hole), 180);
    EXPECT_LT(qGreen(hole), 90);
    // The half-opaque orange fill over the blue lower-left area.
    const QRgb filled = first.pixel(50, 75);
    // The spot lies in the quad, which covers 10 to 100 across and 60 to 90 down. Full red at half
    // opacity adds about 128 whatever lies beneath, so 100 is passed even over pure blue. The
    // fill's green of 0.78 must lift the spot above page 2, which serves as the unfilled
    // reference.
    EXPECT_GT(qRed(filled), 100);
    EXPECT_GT(qGreen(filled), qGreen(plain.pixel(50, 75)));
}
