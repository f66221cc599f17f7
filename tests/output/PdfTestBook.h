#pragma once

// A small book written through CDirectPDF from the fixture pictures of tests/data/output, and
// readers for what the tests check in the written bytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace lumora {
class CDirectPDF;
}

namespace lumora::testing {

struct PdfQuad {
    double x, y, width, height;
    int hatch = 0;
    std::string dash;
    int strokeOpacity = 100, fillOpacity = 0;
};

struct PdfLine {
    double x1, y1, x2, y2;
    std::string dash;
    int opacity = 100;
};

struct PdfTestBookOptions {
    int pages = 1;
    bool orderForm = false;
    std::vector<std::string> labels;     // empty entries or none: default labels
    std::vector<std::vector<PdfQuad>> quads; // per page; missing pages get none
    std::vector<std::vector<PdfLine>> lines;
    bool text = true;                     // one text mask on the first page
    std::vector<double> textBookColor;    // the mask's colour in a grey or CMYK book's space
    bool fonts = true;                    // a simple and a composite font
    std::string compositeDescendant;      // replaces the composite font's descendant text
    QByteArray icc;                       // empty: the fixture sRGB profile
    int iccComponents = 3;
    std::string title = "Book title";
    std::string subject;
    std::time_t moment = 1700000000;      // 2023-11-14 22:13:20 UTC
    // Called between the steps, by name ("begun", "pages", ...); may change the writer.
    std::function<void(CDirectPDF&, const char* step)> hook;
};

struct PdfTestBookResult {
    bool begun = false, ended = false, checksummed = false, copied = false;
    QString temporaryPath; // while the document was being written
};

QString pdfFixture(const char* name);
// Writes the book to `outputPath`, each step in the writer's order.
PdfTestBookResult writePdfTestBook(const PdfTestBookOptions& options, const QString& outputPath);

// --- reading the written bytes ---

// What the structure checks found wrong; empty when the file is sound: "startxref" gives the
// "xref" keyword, every entry is 20 bytes and gives "<n> 0 obj", /Size fits, the checksum line
// holds the MD5 of the file with the 32 "X" put back (order-form mode) or 32 "0".
QString pdfStructureProblems(const QByteArray& pdf, bool orderForm);
// The body of object `number` (between "obj\r" and "\rendobj"), through the cross-reference table.
QByteArray pdfObject(const QByteArray& pdf, int number);
// The data of the stream in object `number`.
QByteArray pdfStreamData(const QByteArray& pdf, int number);
// The page labels in page order.
QStringList pdfPageLabels(const QByteArray& pdf);
// Runs a tool; its exit code, with everything it printed in `output`.
int runPdfTool(const QString& program, const QStringList& arguments, QString* output);

} // namespace lumora::testing
