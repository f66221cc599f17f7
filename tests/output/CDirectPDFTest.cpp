/*
 * Checks the PDF writer as a whole: the bytes of complete documents, the numbering of their
 * objects, strings and colour spaces, and how a file reaches its destination or fails to. Most
 * tests fill in PdfTestBookOptions, let writePdfTestBook run the writer and read the result back;
 * the flags it returns tell how far the run came, from begun through ended and checksummed to
 * copied. The memory test drives CDirectPDF by hand and so shows the order of calls. Documents
 * carry local dates and grow in a temporary folder first, so tests fix the zone and look into that
 * folder.
 */
#include "output/ImageHeaderFixtures.h"
#include "output/PdfTestBook.h"
#include "output/pdf/CDirectPDF.h"
#include "output/pdf/CImageInfo.h"
#include "output/pdf/CTextInfo.h"
#include "output/pdf/WinAPI.h"
#include "support/MemoryBudget.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include <sys/stat.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Reproducible dates: every test here writes in one fixed zone.
class PdfZone {
public:
    // POSIX zone strings count west of Greenwich as positive, so "JST-9" lies nine hours ahead of
    // UTC. Such a string carries its own offset and needs no installed zone files.
    explicit PdfZone(const char* zone = "JST-9")
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    // Removes TZ altogether, so zones must follow one another and not nest: an inner one would
    // leave the outer without its zone.
    ~PdfZone()
    {
        unsetenv("TZ");
        tzset();
    }
};

QString runTemporaryFolder()
{
    char buffer[kMaxPathBuffer];
    GetTempPath(sizeof buffer, buffer);
    return QString::fromUtf8(buffer);
}

QStringList temporaryPdfs()
{
    // Finds the writer's temporary files by the start of their names. Files of another process
    // using the same folder would be counted too, so tests that expect an exact number need the
    // folder to themselves.
    return QDir(runTemporaryFolder()).entryList({QStringLiteral("temporaryFCfile*")}, QDir::Files);
}

// Every written PDF also passes the outside checker.
void expectQpdfAccepts(const QString& path)
{
    QString output;
    const int code = runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &output);
    // A rejected file does not stop the caller, and the checker's own words go into the message.
    EXPECT_EQ(code, 0) << output.toStdString();
}

} // namespace

// Compares whole files byte by byte, so a change in spacing, order or object numbers shows up even
// where a reader would display the same pages. The dates inside are part of the comparison, which
// is why the zone is fixed.
TEST(CDirectPDF, GoldenFiles)
{
    PdfZone zone;
    struct Case {
        const char* name;
        int pages;
        bool orderForm;
    } cases[] = {{"book-1-page", 1, false}, {"book-1-page-order", 1, true}, {"book-3-pages", 3, false},
                 {"book-3-pages-order", 3, true}};
    TempDir dir;
    // Only the variable's presence counts: an empty value turns rewriting on as well.
    const bool update = std::getenv("LUMORA_UPDATE_GOLDEN") != nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfTestBookOptions o;
        o.pages = c.pages;
        o.orderForm = c.orderForm;
        o.labels = {"", "", ""};
        // Between them the pages cover both slants, dashed and solid lines and a middle page
        // without drawings. The one-page books get the same lists, longer than the book.
        o.quads = {{{10, 60, 90, 30, 1, "3,1", 100, 50}}, {}, {{20, 20, 30, 90, 2, "", 80, 0}}};
        o.lines = {{{0, 0, 160, 120, "4, 2, 1", 60}}, {}, {{5, 5, 150, 5, "0", 100}}};
        const QString out = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        const PdfTestBookResult r = writePdfTestBook(o, out);
        ASSERT_TRUE(r.begun && r.ended && r.checksummed && r.copied);
        const QByteArray bytes = TempDir::read(out);
        EXPECT_EQ(pdfStructureProblems(bytes, c.orderForm), QString());
        const QString golden = pdfFixture("golden/") + QString::fromLatin1(c.name) + QStringLiteral(".pdf");
        // An update run rewrites the golden file before comparing with it, so only the structure
        // check and qpdf judge the new bytes then. f closes at the end of this block, which puts
        // its bytes on disk before they are read back.
        if (update) {
            QDir().mkpath(QFileInfo(golden).absolutePath());
            QFile f(golden);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // EXPECT_TRUE on the comparison keeps a mismatch from printing two binary files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(bytes == TempDir::read(golden)) << "differs from " << golden.toStdString()
                                                    << " (LUMORA_UPDATE_GOLDEN=1 rewrites it)";
        expectQpdfAccepts(out);
    }
}

// A counted label names a left and a right number, with blanks for an empty side. With an order
// form the first labels are info and case, and counting starts on the right with 01; five pages
// then use 01, 02-03, 04-05 and 06, the last one on the left alone. Without an order form the
// first page takes 01-02, the case follows, and counting resumes on the right with 03. A book of
// one page has just 01 on the left.
TEST(CDirectPDF, PageLabels)
{
    PdfZone zone;
    struct Case {
        const char* name;
        int pages;
        bool orderForm;
        std::vector<std::string> labels;
        QStringList expected;
    } cases[] = {
        {"order form, 3 pages", 3, true, {}, {"info", "case", "  -01", "02-  "}},
        {"order form, 5 pages", 5, true, {}, {"info", "case", "  -01", "02-03", "04-05", "06-  "}},
        {"order form, 2 pages", 2, true, {}, {"info", "case", "  -01"}},
        {"1 page", 1, false, {}, {"01-  "}},
        {"3 pages", 3, false, {}, {"01-02", "case", "  -03"}},
        {"4 pages", 4, false, {}, {"01-02", "case", "  -03", "04-  "}},
        {"labels keep the counter", 5, true, {"", "", "inside", "", ""}, {"info", "case", "  -01", "inside", "02-03", "04-  "}},
        {"a label that needs escaping", 1, false, {"a(b"}, {"a\\(b"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfTestBookOptions o;
        o.pages = c.pages;
        o.orderForm = c.orderForm;
        // A label from the caller is used in place of a counted one and takes no number: with
        // "inside" on the third page, the fourth still gets 02-03. An empty string or an empty
        // list asks for counted labels.
        o.labels = c.labels;
        o.text = false;
        // The cases share one path, so after the loop the file is that of the last case, the
        // escaped label. A case added behind it would take that file away from the qpdf check.
        const QString out = dir.file(QStringLiteral("labels.pdf"));
        ASSERT_TRUE(writePdfTestBook(o, out).copied);
        const QByteArray bytes = TempDir::read(out);
        EXPECT_EQ(pdfPageLabels(bytes), c.expected);
    }
    // The checker reads the escaped label as a whole string.
    expectQpdfAccepts(dir.file(QStringLiteral("labels.pdf")));
}

// Objects name others that come later in the file, so the numbers must follow from the counts
// alone. 1 is the catalog and 2 the info dictionary; then come F fonts, Pages as 3 + F, P pages,
// the profile, the metadata, P contents, n pictures, T text masks, the composite fonts' pairs, and
// the forms, each followed by its graphics states.
TEST(CDirectPDF, ObjectNumbering)
{
    PdfZone zone;
    TempDir dir;
    // No fonts: the Pages object is number 3 and the font list is empty.
    PdfTestBookOptions o;
    o.pages = 2;
    o.fonts = false;
    o.text = false;
    const QString out = dir.file(QStringLiteral("n.pdf"));
    ASSERT_TRUE(writePdfTestBook(o, out).copied);
    QByteArray bytes = TempDir::read(out);
    // The 100 x 100 box is only a default on Pages; the page objects checked further down bring
    // their own MediaBox.
    EXPECT_TRUE(pdfObject(bytes, 3).startsWith("<<\r/Type /Pages\r/MediaBox [ 0 0 100.00 100.00 ]\r/Kids [ 4 0 R 5 0 R ]\r/Count 2\r"));
    EXPECT_TRUE(pdfObject(bytes, 3).contains("/Font << >>\r"));
    // The first page object follows Pages directly, so the document opens on object 4 here.
    EXPECT_TRUE(pdfObject(bytes, 1).contains("/OpenAction << /S /GoTo /D [ 4 0 R /Fit ] >>\r"));

    // Fonts, order form, text: F = 2 (one composite), P = 3, n = 2, T = 1, forms with 1 and 0 states.
    o.fonts = true;
    o.orderForm = true;
    o.text = true;
    // One line on the first page gives its form one state; the second page has no entry and so no
    // state.
    o.lines = {{{0, 0, 10, 10, "", 100}}};
    ASSERT_TRUE(writePdfTestBook(o, out).copied);
    bytes = TempDir::read(out);
    EXPECT_EQ(pdfStructureProblems(bytes, true), QString());
    EXPECT_TRUE(pdfObject(bytes, 3).contains("/BaseFont /Helvetica\r"));
    // The layout traced for this book: fonts 3 and 4, Pages 5, pages 6 to 8, profile 9, metadata
    // 10, contents 11 to 13, pictures 14 and 15, text mask 16, the font pair 17 and 18, form 19
    // with its state 20, and form 21 with none.
    EXPECT_TRUE(pdfObject(bytes, 5).contains(
        "/Kids [ 6 0 R 7 0 R 8 0 R ]\r/Count 3\r/Resources << /ProcSet [ /PDF /Text /ImageB /ImageC ]\r"
        "/ColorSpace << /DefaultRGB [ /ICCBased 9 0 R ] >>\r/Font << /F1 3 0 R /F2 4 0 R >>\r"
        "/XObject << /Im1 14 0 R /Im2 15 0 R /Text1 16 0 R /Imprintable1 19 0 R /Imprintable2 21 0 R >>\r>>\r>>"));
    // Text1 is 16 and the composite font's pair 17 and 18: the descendant names 18.
    EXPECT_TRUE(pdfObject(bytes, 4).contains("/DescendantFonts [ 17 0 R ]\r"));
    EXPECT_TRUE(pdfObject(bytes, 17).contains("/FontDescriptor 18 0 R"));
    EXPECT_TRUE(pdfObject(bytes, 18).startsWith("<<\r/Type /FontDescriptor"));
    // The order form's page comes first and is A4; the book page after it has the size of its
    // picture.
    EXPECT_TRUE(pdfObject(bytes, 6).contains("/Contents 11 0 R\r/MediaBox [ 0.00 0.00 595.00 842.00 ]"));
    EXPECT_TRUE(pdfObject(bytes, 7).contains("/Contents 12 0 R\r/MediaBox [ 0.00 0.00 160.00 120.00 ]"));
    EXPECT_TRUE(pdfObject(bytes, 10).startsWith("<< /Length "));
    EXPECT_TRUE(pdfObject(bytes, 10).contains("/Type /Metadata /Subtype /XML /SubType /XML >>"));
    // Readers look for the file format's key: pdfinfo warns when it is missing.
    QString info;
    EXPECT_EQ(runPdfTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), out}, &info), 0) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("Unknown Metadata"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("<?xpacket"))) << info.toStdString();
    EXPECT_EQ(pdfObject(bytes, 20), QByteArray("<< /CA 1.0 >>"));
    // /Size is the highest object number plus one, because the cross-reference table also counts
    // entry 0: 21 + 1 = 22.
    EXPECT_TRUE(bytes.contains("trailer\r<<\r/Size 22\r"));
    expectQpdfAccepts(out);
}

TEST(CDirectPDF, InfoDictionary)
{
    TempDir dir;
    const QString out = dir.file(QStringLiteral("i.pdf"));
    // One moment, 22:13:20 UTC, in four zones. Nine hours ahead it is 07:13:20 on the next day,
    // five hours behind 17:13:20 on the same day. POSIX and PDF use opposite signs, so EST5
    // becomes -05'00'. The half hour of IST-5:30 shows that the offset's minutes are written as
    // well.
    struct Case {
        const char* zone;
        const char* date;
    } zones[] = {{"JST-9", "D:20231115071320+09'00'"}, {"EST5", "D:20231114171320-05'00'"},
                 {"IST-5:30", "D:20231115034320+05'30'"}, {"UTC0", "D:20231114221320+00'00'"}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        // Lives for one pass of the loop, so it is gone before the next zone is set, or the one
        // after the loop.
        PdfZone zone(z.zone);
        PdfTestBookOptions o;
        o.title = "";
        ASSERT_TRUE(writePdfTestBook(o, out).copied);
        const QByteArray info = pdfObject(TempDir::read(out), 2);
        // An empty title has no byte-order mark, and no subject means no "/Subject".
        EXPECT_EQ(info, QByteArray("<<\r/Title ()\r/Creator (Lumora Editor)\r/Producer (LumoraEditor PDF Library)\r/ModDate (") +
                            z.date + ")\r/CreationDate (" + z.date + ")\r>>");
    }
    PdfZone zone;
    PdfTestBookOptions o;
    o.title = "A(1)";
    o.subject = "\xC4\x89"; // U+0109: its low byte is a tab
    ASSERT_TRUE(writePdfTestBook(o, out).copied);
    const QByteArray info = pdfObject(TempDir::read(out), 2);
    // UTF-16 text holds zero bytes, so the expected bytes need an explicit length; without one
    // they would end at the first zero. The literals are split after \x00 because A and 1 are hex
    // digits and would join the escape.
    EXPECT_TRUE(info.startsWith(QByteArray("<<\r/Title (\xFE\xFF\x00" "A\x00\\(\x00" "1\x00\\))\r/Subject (\xFE\xFF\x01\\t)\r", 39)))
        << info.left(60).toHex().toStdString();
    expectQpdfAccepts(out);
}

// Text becomes UTF-16 with the high byte first, behind the mark FE FF, and bytes that mean
// something inside a PDF string are escaped. The zero high byte stays in front of the backslash: a
// tab is 00, then \t. Empty text and text that is not UTF-8 both give an empty result without the
// mark. U+1F4F7 lies above FFFF and is split into D83D and DCF7.
TEST(CDirectPDF, TextStrings)
{
    const struct {
        const char* name;
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"empty", "", ""},
        {"ascii", "Ab", std::string("\xFE\xFF\x00" "A\x00" "b", 6)},
        {"escapes", "\b\t\n\f\r()\\",
         std::string("\xFE\xFF\x00\\b\x00\\t\x00\\n\x00\\f\x00\\r\x00\\(\x00\\)\x00\\\\", 26)},
        {"Japanese", "\xE6\x97\xA5", "\xFE\xFF\x65\xE5"},
        {"surrogate pair", "\xF0\x9F\x93\xB7", "\xFE\xFF\xD8\x3D\xDC\xF7"},
        {"not UTF-8", "\xFF\xFE", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDirectPDF::TextString(c.utf8), c.bytes);
    }
    // At most 1,023 characters, never half a pair.
    EXPECT_EQ(CDirectPDF::TextString(std::string(2000, 'a')).size(), 2u + 2 * 1023);
    // 1,022 letters and a pair make 1,024 units, one too many. Cutting at 1,023 would keep only
    // the pair's first half, so the whole pair goes and 1,022 units remain behind the two bytes of
    // the mark.
    std::string pairAtTheEnd(1022, 'a');
    pairAtTheEnd.append("\xF0\x9F\x93\xB7");
    EXPECT_EQ(CDirectPDF::TextString(pairAtTheEnd).size(), 2u + 2 * 1022);
}

// Only two conversions are known: %d, at most once and only where a number is allowed, and %%,
// which becomes a single percent sign. Anything else after a percent sign, even a harmless %5d or
// a percent sign at the end, refuses the text and leaves out empty.
TEST(CDirectPDF, FontTemplatesAreDataNotFormats)
{
    const struct {
        const char* text;
        bool allowNumber;
        bool accepted;
        const char* out;
    } cases[] = {
        {"/FontDescriptor %d 0 R", true, true, "/FontDescriptor 42 0 R"},
        {"/W [ 1 2 ] %% 100%%", true, true, "/W [ 1 2 ] % 100%"},
        {"no conversion", true, true, "no conversion"},
        {"%d and %d", true, false, ""},
        {"%s", true, false, ""},
        {"%n", true, false, ""},
        {"%ld", true, false, ""},
        {"%5d", true, false, ""},
        {"trailing %", true, false, ""},
        {"%d", false, false, ""},
        {"100%%", false, true, "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        EXPECT_EQ(CDirectPDF::SubstituteFontTemplate(c.text, c.allowNumber, 42, &out), c.accepted);
        EXPECT_EQ(out, c.out);
    }
    // A definition text with a stray conversion fails the document rather than reaching printf.
    PdfZone zone;
    TempDir dir;
    PdfTestBookOptions o;
    o.compositeDescendant = "/FontDescriptor %d 0 R /Name (%s%s%n)";
    const QString out = dir.file(QStringLiteral("f.pdf"));
    const PdfTestBookResult r = writePdfTestBook(o, out);
    // Begin succeeds all the same; the bad template comes to light later, so the failure shows in
    // ended and nothing reaches the destination.
    EXPECT_TRUE(r.begun);
    EXPECT_FALSE(r.ended);
    EXPECT_FALSE(QFile::exists(out));
}

// The space named in the profile's header picks the component count, the default colour space and
// the alternate. The caller's count matters only when the header names a space other than grey,
// RGB or CMYK.
TEST(CDirectPDF, ProfileSpaceDecidesTheColourSpaces)
{
    PdfZone zone;
    TempDir dir;
    const struct {
        const char* space;
        int components;
        const char* defaultSpace;
        const char* stream;
    } cases[] = {
        {"GRAY", 1, "/DefaultGray", "<< /N 1 /Length 600 /Alternate /DeviceGray >>"},
        {"RGB ", 3, "/DefaultRGB", "<< /N 3 /Length 600 /Alternate /DeviceRGB >>"},
        {"CMYK", 4, "/DefaultCMYK", "<< /N 4 /Length 600 /Alternate /DeviceCMYK >>"},
        // A caller's count that disagrees with the profile loses to the profile.
        {"CMYK", 3, "/DefaultCMYK", "<< /N 4 /Length 600 /Alternate /DeviceCMYK >>"},
        // A profile header of another space: the caller's count decides.
        {"Lab ", 1, "/DefaultGray", "<< /N 1 /Length 600 /Alternate /DeviceGray >>"},
    };
    const QString out = dir.file(QStringLiteral("c.pdf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        PdfTestBookOptions o;
        o.icc = iccProfileBytes(c.space, 600);
        o.iccComponents = c.components;
        ASSERT_TRUE(writePdfTestBook(o, out).copied);
        const QByteArray bytes = TempDir::read(out);
        // With two fonts and one page, Pages is object 5, the page 6 and the profile 7. The
        // profile is stored as it came, so /Length equals its 600 bytes.
        EXPECT_TRUE(pdfObject(bytes, 5).contains(QByteArray(c.defaultSpace) + " [ /ICCBased 7 0 R ]"));
        EXPECT_TRUE(pdfObject(bytes, 7).startsWith(c.stream)) << pdfObject(bytes, 7).left(60).toStdString();
        EXPECT_EQ(pdfStreamData(bytes, 7), o.icc);
    }
    // Without a profile, or with an unknown space and count, nothing is begun.
    for (const int components : {0, 2}) {
        // "Lab " settles nothing and neither 0 nor 2 is a count of grey (1), RGB (3) or CMYK (4).
        // The empty temporary path shows that the refusal comes before a temporary file is named.
        PdfTestBookOptions o;
        o.icc = iccProfileBytes("Lab ", 600);
        o.iccComponents = components;
        const PdfTestBookResult r = writePdfTestBook(o, out + QStringLiteral(".x"));
        EXPECT_FALSE(r.begun);
        EXPECT_TRUE(r.temporaryPath.isEmpty());
    }
}

// A grey or CMYK book paints its text masks with its own space's operator; values that do not
// fit the profile's space are refused before anything is written.
TEST(CDirectPDF, TextMaskColourInTheBookSpace)
{
    PdfZone zone;
    TempDir dir;
    // The number of values must match the space: one for grey with "g", four for CMYK with "k". An
    // empty list is no mismatch for RGB but asks for the default yellow, which is written with two
    // decimals where a given colour has three.
    const struct {
        const char* space;
        std::vector<double> colour;
        const char* operatorText; // nothing: refused
    } cases[] = {
        {"GRAY", {0.4}, "q 0.400 g 48.00 0 0 16.00 20.00 94.00 cm /Text1 Do Q"},
        {"CMYK", {0.1, 0.25, 0.5, 0.75}, "q 0.100 0.250 0.500 0.750 k 48.00 0 0 16.00 20.00 94.00 cm /Text1 Do Q"},
        {"RGB ", {}, "q 1.00 1.00 0.00 rg 48.00 0 0 16.00 20.00 94.00 cm /Text1 Do Q"},
        {"GRAY", {0.1, 0.2, 0.3, 0.4}, nullptr},
        {"CMYK", {0.5}, nullptr},
        {"RGB ", {0.5}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        // Space and value count together give each case its own file name. With a shared name, a
        // refused case would find the file of an accepted one and the check that nothing was
        // written would fail.
        const QString out = dir.file(QStringLiteral("t%1.pdf").arg(c.colour.size()) + QLatin1String(c.space).trimmed());
        PdfTestBookOptions o;
        o.icc = iccProfileBytes(c.space, 600);
        o.textBookColor = c.colour;
        const PdfTestBookResult r = writePdfTestBook(o, out);
        if (!c.operatorText) {
            EXPECT_FALSE(r.begun);
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        ASSERT_TRUE(r.copied);
        EXPECT_TRUE(TempDir::read(out).contains(c.operatorText)) << c.operatorText;
    }
}

TEST(CDirectPDF, TemporaryFileIsPrivateAndRemoved)
{
    PdfZone zone;
    TempDir dir;
    const QString out = dir.file(QStringLiteral("t.pdf"));
    PdfTestBookOptions o;
    QString seen;
    mode_t mode = 0;
    // The temporary file is gone once writePdfTestBook returns, so its name and mode are taken
    // from the hook right after Begin.
    o.hook = [&](CDirectPDF& pdf, const char* step) {
        if (std::string(step) == "begun") {
            seen = QString::fromStdString(pdf.temporaryPath());
            struct stat st{};
            // If stat fails, mode stays 0 and the comparison with 0600 below fails. The mask drops
            // the file type bits.
            if (::stat(pdf.temporaryPath().c_str(), &st) == 0)
                mode = st.st_mode & 0777;
        }
    };
    ASSERT_TRUE(writePdfTestBook(o, out).copied);
    EXPECT_EQ(QFileInfo(seen).absolutePath(), QFileInfo(runTemporaryFolder()).absoluteFilePath());
    // The name holds the moment in local time, 07:13:20 in this zone. The rest of the name is left
    // open.
    EXPECT_TRUE(QFileInfo(seen).fileName().startsWith(QStringLiteral("temporaryFCfile231115071320")));
    EXPECT_EQ(mode, 0600u);
    EXPECT_FALSE(QFile::exists(seen));
    EXPECT_TRUE(temporaryPdfs().isEmpty());

    // Two documents begun in the same second get their own files.
    CDirectPDF a, b;
    const QByteArray icc = iccProfileBytes("RGB ", 600);
    for (CDirectPDF* pdf : {&a, &b}) {
        // Both get the same moment, so the time in the name cannot tell the files apart; the
        // second Begin runs while the first file still exists.
        pdf->SetMoment(1700000000);
        pdf->iccData = reinterpret_cast<const uint8_t*>(icc.constData());
        pdf->iccSize = icc.size();
        ASSERT_TRUE(pdf->Begin());
    }
    const QString first = QString::fromStdString(a.temporaryPath());
    EXPECT_NE(a.temporaryPath(), b.temporaryPath());
    EXPECT_TRUE(QFile::exists(first));
    // End(false) gives the document up: it returns false and removes the temporary file.
    EXPECT_FALSE(a.End(false));
    EXPECT_FALSE(QFile::exists(first));
    // b is still open, so its file is the one that remains.
    EXPECT_EQ(temporaryPdfs().size(), 1);
    // The destructor discards what was never ended.
}

TEST(CDirectPDF, FailuresKeepTheEarlierFile)
{
    PdfZone zone;
    TempDir dir;
    const QString out = dir.write(QStringLiteral("earlier.pdf"), "the user's earlier file");
    // Each hook makes one wrong call in the middle of an otherwise normal run. Hooks return
    // nothing, so the failure must reach ended through the document itself.
    struct Case {
        const char* name;
        std::function<void(CDirectPDF&, const char*)> hook;
    } cases[] = {
        {"a page picture that cannot be opened",
         [](CDirectPDF& pdf, const char* step) {
             if (std::string(step) == "contents") {
                 CImageInfo missing;
                 std::strcpy(missing.path, "/nonexistent/page.jpg");
                 pdf.AppendJPEG(missing);
             }
         }},
        {"a text mask before the pictures",
         [](CDirectPDF& pdf, const char* step) {
             // At this step the pictures are still to come. Their object numbers lie before those
             // of the text masks, so a mask may not be written yet.
             if (std::string(step) == "contents") {
                 CTextInfo text;
                 text.SetInfo(pdfFixture("text1.bin").toStdString().c_str(), 48, 16);
                 pdf.AppendText(text);
             }
         }},
        {"a form with more lines than announced",
         [](CDirectPDF& pdf, const char* step) {
             // The room for graphics states is fixed by the announced counts before the forms are
             // written. One state more would shift the numbers of the objects behind it, which the
             // Pages object already names.
             if (std::string(step) == "images") {
                 const uint8_t c[3] = {0, 0, 0};
                 pdf.SetLineContents(0, 0, 1, 1, "", c, 100, 0);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfTestBookOptions o;
        o.hook = c.hook;
        const PdfTestBookResult r = writePdfTestBook(o, out);
        EXPECT_TRUE(r.begun);
        EXPECT_FALSE(r.ended);
        EXPECT_FALSE(r.copied);
        EXPECT_EQ(TempDir::read(out), QByteArray("the user's earlier file"));
        EXPECT_FALSE(QFile::exists(r.temporaryPath));
    }
    // A destination that cannot be written: the document is complete but nothing is replaced.
    PdfTestBookOptions o;
    // The folder does not exist and is not created. The document ends normally in the temporary
    // folder, and only the last step fails.
    const PdfTestBookResult r = writePdfTestBook(o, dir.file(QStringLiteral("no-such-folder/out.pdf")));
    EXPECT_TRUE(r.ended);
    EXPECT_FALSE(r.copied);
    EXPECT_FALSE(QFile::exists(r.temporaryPath));
    // A finished run replaces the earlier file in one step.
    ASSERT_TRUE(writePdfTestBook(PdfTestBookOptions{}, out).copied);
    EXPECT_TRUE(TempDir::read(out).startsWith("%PDF-1.4\n"));
    EXPECT_TRUE(temporaryPdfs().isEmpty());
}

TEST(CDirectPDF, StreamsPagesWithinAFixedMemoryBudget)
{
    PdfZone zone;
    TempDir dir;
    // Thirty pages of 1 MB each: a writer that held its pictures would need 30 MB.
    QByteArray jpeg = jpegFile({jfifSegment(1, 350, 350), frameSegment(3500, 2450, 3)});
    // Pads the picture to exactly 1 MB. The filling goes before the last two bytes, the JPEG end
    // marker, and contains no FF, so it cannot be taken for a marker.
    jpeg.insert(jpeg.size() - 2, QByteArray((1 << 20) - jpeg.size(), '\x5A'));
    const QString page = dir.write(QStringLiteral("big.jpg"), jpeg);
    const QByteArray icc = TempDir::read(pdfFixture("sRGB.icc"));
    const std::string out = dir.file(QStringLiteral("big.pdf")).toStdString();
    constexpr int kPages = 30;
    // The budget of 6 MB has room for a few pictures of 1 MB but not for thirty. The function
    // returns true only if the whole document was written.
    const BudgetResult result = runWithinBudget(size_t(6) << 20, [&] {
        CDirectPDF pdf;
        pdf.outputPath = out;
        pdf.orderForm = true;
        pdf.iccData = reinterpret_cast<const uint8_t*>(icc.constData());
        pdf.iccSize = icc.size();
        pdf.imagePageCount = kPages;
        // The order form adds one page to the document. The lists below are per book page and have
        // no entry for it.
        pdf.pageCount = kPages + 1;
        pdf.pageLabels.assign(kPages, std::string());
        pdf.gsCount.assign(kPages, 0);
        pdf.textCount.assign(kPages, 0);
        pdf.imageX.assign(kPages, 0);
        pdf.imageY.assign(kPages, 0);
        // The picture's size in points: 3500 pixels at 350 dpi are 3500 * 72 / 350 = 720, and 2450
        // pixels are 504.
        pdf.imageWidth.assign(kPages, 720);
        pdf.imageHeight.assign(kPages, 504);
        pdf.pageWidth.assign(kPages, 720);
        pdf.pageHeight.assign(kPages, 504);
        CImageInfo info;
        // The steps follow the object numbers: page contents, then one picture per page, fonts,
        // and one form per page. SetFontInfo keeps its place although this book has no fonts, and
        // no text mask is added because textCount is 0. The first step that fails stops the rest
        // through ok.
        bool ok = info.GetInfoByJpeg(page.toStdString().c_str()) && pdf.Begin() && pdf.SetXmlData({}) &&
                  pdf.SetTextData({}) && pdf.SetPageContens();
        for (int i = 0; ok && i < kPages; ++i)
            ok = pdf.AppendJPEG(info);
        ok = ok && pdf.SetFontInfo();
        for (int i = 0; ok && i < kPages; ++i)
            ok = pdf.SetImprintableObjectStart(0, 0, i) && pdf.SetImprintableObjectEnd(0, 0);
        // End completes the temporary file, CheckSum works on the finished document, and
        // CreatePdfFromTemp brings it to outputPath, so the three cannot change places.
        return ok && pdf.End(true) && pdf.CheckSum() && pdf.CreatePdfFromTemp();
    });
    EXPECT_EQ(result.outcome, BudgetOutcome::True);
    // A picture takes 1 MB, so a single request below that size means that no picture was read in
    // one piece.
    EXPECT_LT(result.largestRequest, size_t(1) << 20);
    const QByteArray bytes = TempDir::read(QString::fromStdString(out));
    // The counterpart to the limits above: more than 30 MB came out, so the pictures did go
    // through.
    EXPECT_GT(bytes.size(), kPages << 20);
    EXPECT_EQ(pdfStructureProblems(bytes, true), QString());
}

TEST(CDirectPDF, DestinationKeepsItsLinkAndPermissions)
{
    PdfZone zone;
    TempDir dir;
    // A link at the destination is written through; the linked file keeps its permissions.
    const QString real = dir.write(QStringLiteral("real.pdf"), "old");
    // 0640 differs from the temporary file's 0600, so permissions taken over from that file would
    // be noticed.
    ASSERT_EQ(::chmod(real.toLocal8Bit().constData(), 0640), 0);
    const QString link = dir.file(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(writePdfTestBook(PdfTestBookOptions{}, link).copied);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(TempDir::read(real).startsWith("%PDF-1.4\n"));
    struct stat st{};
    ASSERT_EQ(::stat(real.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A new file gets the usual permissions, not the temporary file's owner-only ones.
    const QString fresh = dir.file(QStringLiteral("fresh.pdf"));
    ASSERT_TRUE(writePdfTestBook(PdfTestBookOptions{}, fresh).copied);
    // The mask can be read only by setting it, so a value is put in and the old one restored at
    // once. With a mask of 022 the new file must have 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}
