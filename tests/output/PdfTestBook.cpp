/*
 * Writes a small book through CDirectPDF and reads the resulting bytes back without a PDF library.
 * writePdfTestBook fills in the counts, sizes and fonts first, then runs the writer's steps in a
 * fixed order, from Begin through contents, pictures, text, fonts and forms to End, checksum and
 * copy. The counts announced before Begin have to match what the later steps append. On the
 * reading side, pdfObject follows the cross-reference table, and the stream and label readers
 * build on it, while pdfStructureProblems walks the table on its own.
 */
#include "output/PdfTestBook.h"

#include "foundation/codec/KROMd5.h"
#include "output/pdf/CDirectPDF.h"
#include "output/pdf/CImageInfo.h"
#include "output/pdf/CTextInfo.h"
#include "support/TestPaths.h"
#include "support/SpawnedTool.h"

#include <QFile>
#include <QRegularExpression>

namespace lumora::testing {

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readPdfFixtureFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Finds the first /Length followed by a space and digits; -1 means there is none, which keeps it
// apart from a real length of 0.
int pdfDictionaryLength(const QByteArray& dictionary)
{
    const QRegularExpression re(QStringLiteral("/Length (\\d+)"));
    const auto m = re.match(QString::fromLatin1(dictionary));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

QString pdfFixture(const char* name) { return QString::fromUtf8(LUMORA_TEST_DATA_DIR) + QStringLiteral("/output/") + QLatin1String(name); }

// A result flag stays false when its step failed or was not reached. The outcome of Begin is just
// recorded; it is End that decides whether checksum and copy run.
PdfTestBookResult writePdfTestBook(const PdfTestBookOptions& o, const QString& outputPath)
{
    PdfTestBookResult result;
    // Static, so the fixture profile is read once per test process, however many books are
    // written.
    static const QByteArray srgb = readPdfFixtureFile(pdfFixture("sRGB.icc"));
    const QByteArray icc = o.icc.isEmpty() ? srgb : o.icc;
    CDirectPDF pdf;
    pdf.SetMoment(o.moment);
    pdf.creator = "Lumora Editor";
    pdf.outputPath = outputPath.toStdString();
    pdf.title = o.title;
    pdf.subject = o.subject;
    pdf.orderForm = o.orderForm;
    // The writer gets a bare pointer into `icc`. That array is declared before `pdf` and so
    // outlives it; it must not be changed or replaced while the book is being written.
    pdf.iccData = reinterpret_cast<const uint8_t*>(icc.constData());
    pdf.iccSize = icc.size();
    pdf.iccComponents = o.iccComponents;
    const int n = o.pages;
    pdf.imagePageCount = n;
    // The order form is one page beyond the picture pages: three pictures with an order form make
    // imagePageCount 3 and pageCount 4.
    pdf.pageCount = n + (o.orderForm ? 1 : 0);
    pdf.infoPageWidth = 595;
    pdf.infoPageHeight = 842;
    pdf.flipY = true;

    std::vector<CImageInfo> images(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The three fixture pictures repeat in turn: pages 0, 1, 2 get page1, page2, page3, and
        // page 3 gets page1 again.
        const std::string path = pdfFixture(i % 3 == 0 ? "page1.jpg" : i % 3 == 1 ? "page2.jpg" : "page3.jpg").toStdString();
        images[size_t(i)].GetInfoByJpeg(path.c_str());
        // The per-page options may be shorter than the book; pages beyond their end get an empty
        // label and no shapes.
        pdf.pageLabels.push_back(size_t(i) < o.labels.size() ? o.labels[size_t(i)] : std::string());
        const size_t quads = size_t(i) < o.quads.size() ? o.quads[size_t(i)].size() : 0;
        const size_t lines = size_t(i) < o.lines.size() ? o.lines[size_t(i)].size() : 0;
        // One for a line, which has a single opacity, and two for a quad, which has one for its
        // stroke and one for its fill. Two quads and one line give 5. This has to agree with the
        // shapes drawn in the forms loop further down.
        pdf.gsCount.push_back(int(lines + 2 * quads));
        pdf.textCount.push_back(o.text && i == 0 ? 1 : 0);
        // 160 x 120 pixels at 72 dpi fill a 160 x 120 point page.
        pdf.imageX.push_back(0);
        pdf.imageY.push_back(0);
        pdf.imageWidth.push_back(images[size_t(i)].widthPoints);
        pdf.imageHeight.push_back(images[size_t(i)].heightPoints);
        pdf.pageWidth.push_back(160);
        pdf.pageHeight.push_back(120);
    }
    CTextInfo text;
    // The same condition guards AppendText below, so the text fields are filled exactly when a
    // mask is appended.
    if (o.text && n > 0) {
        // The mask is 48 x 16 and is drawn at 48 x 16 on the page, so it is not scaled.
        text.SetInfo(pdfFixture("text1.bin").toStdString().c_str(), 48, 16);
        pdf.textX = {20};
        pdf.textY = {10};
        pdf.textWidth = {48};
        pdf.textHeight = {16};
        pdf.textRed = {1};
        pdf.textGreen = {1};
        pdf.textBlue = {0};
        pdf.textBookColor = o.textBookColor;
    }
    if (o.fonts) {
        // The font lists run in parallel: index 0 is the simple font, index 1 the composite one.
        // The simple font has no descendant or descriptor, but its empty strings keep the
        // positions aligned.
        pdf.fontCount = 2;
        pdf.fontBaseName = {"Helvetica", "KozMinPro-Regular-Acro"};
        pdf.fontResourceName = {"F1", "F2"};
        pdf.fontSubtype = {"Type1", "Type0"};
        pdf.fontEncoding = {"WinAnsiEncoding", "UniJIS-UCS2-H"};
        // The default text has a %d where the number of the descriptor object belongs. Text from
        // the options takes its place as a whole, so it has to bring its own reference.
        pdf.fontDescendant = {"", o.compositeDescendant.empty()
                                      ? "/Type /Font\r/Subtype /CIDFontType0\r/BaseFont /KozMinPro-Regular-Acro\r"
                                        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >>\r"
                                        "/FontDescriptor %d 0 R"
                                      : o.compositeDescendant};
        pdf.fontDescriptor = {"", "/Type /FontDescriptor\r/FontName /KozMinPro-Regular-Acro\r/Flags 6\r"
                                  "/FontBBox [ -195 -272 1110 1075 ]\r/ItalicAngle 0\r/Ascent 880\r/Descent -120\r"
                                  "/CapHeight 740\r/StemV 86"};
    }
    // The check is needed because calling an empty std::function throws.
    auto hook = [&](const char* step) {
        if (o.hook)
            o.hook(pdf, step);
    };

    result.begun = pdf.Begin();
    result.temporaryPath = QString::fromStdString(pdf.temporaryPath());
    hook("begun");
    pdf.SetXmlData({"<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r",
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>\r<?xpacket end=\"w\"?>"});
    if (o.orderForm) {
        // These lines select font /F1, so they are used only when the fonts are defined. Without
        // fonts the order form still gets its call, with an empty list.
        if (o.fonts)
            pdf.SetTextData({"BT /F1 24 Tf 72 760 Td (Order information) Tj ET\r", "BT /F1 12 Tf 72 730 Td (Pages: 3) Tj ET\r"});
        else
            pdf.SetTextData({});
    }
    pdf.SetPageContens();
    hook("contents");
    // Appended in page order, matching the sizes pushed per page above.
    for (int i = 0; i < n; ++i)
        pdf.AppendJPEG(images[size_t(i)]);
    hook("images");
    if (o.text && n > 0)
        pdf.AppendText(text);
    pdf.SetFontInfo();
    for (int i = 0; i < n; ++i) {
        const std::vector<PdfQuad> none;
        const std::vector<PdfLine> noLines;
        const auto& quads = size_t(i) < o.quads.size() ? o.quads[size_t(i)] : none;
        const auto& lines = size_t(i) < o.lines.size() ? o.lines[size_t(i)] : noLines;
        // Start and end are called for a page without shapes too, with counts of 0.
        pdf.SetImprintableObjectStart(int(quads.size()), int(lines.size()), i);
        const uint8_t stroke[3] = {0, 160, 0};
        const uint8_t fill[3] = {255, 200, 0};
        for (const PdfQuad& q : quads)
            pdf.SetQuadrangleContents(q.x, q.y, q.width, q.height, q.hatch, q.dash.c_str(), stroke, q.strokeOpacity, fill,
                                      q.fillOpacity, i);
        const uint8_t color[3] = {255, 0, 255};
        for (const PdfLine& l : lines)
            pdf.SetLineContents(l.x1, l.y1, l.x2, l.y2, l.dash.c_str(), color, l.opacity, i);
        pdf.SetImprintableObjectEnd(int(quads.size()), int(lines.size()));
    }
    hook("forms");
    result.ended = pdf.End(true);
    if (result.ended)
        result.checksummed = pdf.CheckSum();
    hook("checksummed");
    // The copy comes after the last hook, so a test can still step in between the checksum and the
    // copy. It depends on End alone, not on whether the checksum succeeded.
    if (result.ended)
        result.copied = pdf.CreatePdfFromTemp();
    return result;
}

// Returns an empty array when the table or the object cannot be found. Following the table instead
// of searching for "<n> 0 obj" means that a wrong offset shows up as a missing object.
QByteArray pdfObject(const QByteArray& pdf, int number)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref\r");
    if (startxref < 0)
        return {};
    const qsizetype xref = pdf.mid(startxref + 10).split('\r').value(0).toLongLong();
    // "xref\r0 N\r" then 20-byte entries, the free entry first.
    const qsizetype tableStart = pdf.indexOf('\r', pdf.indexOf('\r', xref) + 1) + 1;
    // Entry 0 is the free one, so the object number is the index: object 3 starts 60 bytes into
    // the table.
    const qsizetype entry = tableStart + qsizetype(number) * 20;
    // A number that cannot be parsed comes back as 0, so this also catches a broken startxref.
    if (xref <= 0 || entry + 20 > pdf.size())
        return {};
    const qsizetype offset = pdf.mid(entry, 10).toLongLong();
    const QByteArray head = QByteArray::number(number) + " 0 obj\r";
    // Also covers a number past the table's end: the bytes read there are no valid offset, and the
    // object head does not match.
    if (pdf.mid(offset, head.size()) != head)
        return {};
    const qsizetype bodyStart = offset + head.size();
    const qsizetype end = pdf.indexOf("\rendobj\r", bodyStart);
    return end < 0 ? QByteArray() : pdf.mid(bodyStart, end - bodyStart);
}

// Gives the bytes as stored, with no filter undone.
QByteArray pdfStreamData(const QByteArray& pdf, int number)
{
    const QByteArray body = pdfObject(pdf, number);
    const qsizetype stream = body.indexOf("stream\r\n");
    if (stream < 0)
        return {};
    // Only the part before the "stream" keyword is searched, so data that happens to contain
    // "/Length" cannot mislead it. The 8 below is the length of "stream\r\n".
    const int length = pdfDictionaryLength(body.left(stream));
    return length < 0 ? QByteArray() : body.mid(stream + 8, length);
}

// Reads the catalog, object 1, as Latin-1 so that one byte stays one character. Labels come back
// as written between the parentheses, with no escapes decoded, and must not contain a ")".
QStringList pdfPageLabels(const QByteArray& pdf)
{
    const QByteArray catalog = pdfObject(pdf, 1);
    QStringList labels;
    const QRegularExpression re(QStringLiteral("(\\d+) << /P \\(([^)]*)\\) >>\r"));
    auto it = re.globalMatch(QString::fromLatin1(catalog));
    int expected = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        // The page indexes have to run 0, 1, 2 without a gap. Otherwise a single message replaces
        // the labels, and a comparison in a test fails with the reason in view.
        if (m.captured(1).toInt() != expected++)
            return {QStringLiteral("index %1 out of order").arg(m.captured(1))};
        labels << m.captured(2);
    }
    return labels;
}

// Stops at the first problem, since the later checks use positions that the earlier ones have
// confirmed.
QString pdfStructureProblems(const QByteArray& pdf, bool orderForm)
{
    if (!pdf.startsWith("%PDF-1.4\n%CHECKSUM="))
        return QStringLiteral("header");
    // "%PDF-1.4\n" is 9 bytes and "%CHECKSUM=" 10, so the checksum starts at 19; its 32 characters
    // end at 51, where the next comment line has to begin.
    if (pdf.mid(19, 32).size() != 32 || pdf.mid(51, 11) != "\n%Zudidodi\n")
        return QStringLiteral("checksum line");
    // Rebuilds the expected tail from the number found after startxref, so nothing may stand
    // between that number and the end marker, or after it.
    if (!pdf.endsWith("startxref\r" + pdf.mid(pdf.lastIndexOf("startxref\r") + 10).split('\r').value(0) + "\r%%EOF\r"))
        return QStringLiteral("end marker");
    const qsizetype startxref = pdf.lastIndexOf("startxref\r");
    const qsizetype xref = pdf.mid(startxref + 10).split('\r').value(0).toLongLong();
    if (pdf.mid(xref, 5) != "xref\r")
        return QStringLiteral("startxref %1 does not give \"xref\"").arg(xref);
    const QList<QByteArray> head = pdf.mid(xref + 5, 32).split('\r');
    const QList<QByteArray> range = head.value(0).split(' ');
    if (range.size() != 2 || range[0] != "0")
        return QStringLiteral("xref range");
    const int count = range[1].toInt();
    // Skips "xref\r", the range line and its line end: for "0 12" the entries start 5 + 4 + 1 = 10
    // bytes after xref.
    const qsizetype table = xref + 5 + head.value(0).size() + 1;
    if (pdf.mid(table, 20) != "0000000000 65535 f \r")
        return QStringLiteral("free entry");
    for (int i = 1; i < count; ++i) {
        const QByteArray e = pdf.mid(table + qsizetype(i) * 20, 20);
        if (e.size() != 20 || !e.endsWith(" 00000 n \r") || e[10] != ' ')
            return QStringLiteral("entry %1 is not 20 bytes of \"%010ld 00000 n \\r\"").arg(i);
        const qsizetype offset = e.left(10).toLongLong();
        // The 7 is the length of " 0 obj\r"; for object 12 that makes 9 bytes to compare.
        if (pdf.mid(offset, QByteArray::number(i).size() + 7) != QByteArray::number(i) + " 0 obj\r")
            return QStringLiteral("entry %1 does not give its object").arg(i);
    }
    // The trailer must follow the last entry directly. /Size counts the free entry too, so it
    // equals the range's count.
    const QByteArray trailer = pdf.mid(table + qsizetype(count) * 20);
    if (!trailer.startsWith("trailer\r<<\r/Size " + QByteArray::number(count) + "\r/Root 1 0 R\r/Info 2 0 R\r>>\r"))
        return QStringLiteral("trailer");
    // The checksum: the MD5 of the file with the placeholder back in place.
    QByteArray withPlaceholder = pdf;
    // The placeholder is as long as the checksum, so the other bytes keep their places.
    withPlaceholder.replace(19, 32, QByteArray(32, 'X'));
    CMD5 md5;
    MD5_CTX context;
    md5.MD5Init(&context);
    md5.MD5Update(&context, reinterpret_cast<const uint8_t*>(withPlaceholder.constData()), uint32_t(withPlaceholder.size()));
    md5.MD5Final(&context);
    const QByteArray digest = QByteArray(reinterpret_cast<const char*>(context.digest), 16).toHex();
    const QByteArray line = pdf.mid(19, 32);
    // The MD5's 16 bytes make 32 lowercase hex digits. Without an order form the line must hold 32
    // zeros instead.
    if (orderForm ? line != digest : line != QByteArray(32, '0'))
        return QStringLiteral("checksum %1, expected %2").arg(QString::fromLatin1(line),
                                                               orderForm ? QString::fromLatin1(digest) : QStringLiteral("zeros"));
    return {};
}

// `output` may be null when the exit code is enough.
int runPdfTool(const QString& program, const QStringList& arguments, QString* output)
{
    const SpawnedToolResult run = runSpawnedTool(program, arguments, 60000);
    if (output)
        *output = run.output;
    return run.exitCode;
}

} // namespace lumora::testing
