#pragma once

#include "output/pdf/WinAPI.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QString;

namespace lumora {

class CBackgroundDigest;
class CBackgroundSync;
class CImageInfo;
class CTextInfo;

// The writer of the print PDF and the confirmation PDF: PDF 1.4 written directly as bytes in a
// fixed order of objects whose numbers are all computed by Begin. One JPEG per book page, one
// image mask per text object, a transparency form per page with its graphics states, an XML
// metadata stream, the cross-reference table, and an MD5 of the whole file in the second line
// ("%CHECKSUM=", the real digest in order-form mode, 32 "0" otherwise).
//
// The caller fills the members, then calls, in this order: Begin, SetXmlData, SetTextData
// (order-form mode only), SetPageContens, AppendJPEG per page, AppendText per text mask,
// SetFontInfo, per page SetImprintableObjectStart / its quads / its lines /
// SetImprintableObjectEnd, then End(true), CheckSum and CreatePdfFromTemp (or End(false) to
// give up). A step out of that order, a count that differs from what Begin numbered, or a
// failed write turns the document's ok flag false for good, and End then discards it.
//
// The document is streamed into a temporary file of the run's private folder: page images and
// text masks are copied from their files in blocks, and only the open page's form is held in
// memory. The file is flushed to the disk as it grows, and the finished file reaches outputPath
// atomically; an earlier file there survives any failure.
class CDirectPDF {
public:
    CDirectPDF();
    ~CDirectPDF();
    CDirectPDF(const CDirectPDF&) = delete;
    CDirectPDF& operator=(const CDirectPDF&) = delete;

    // --- filled by the caller before Begin (n = imagePageCount book pages) ---
    std::string creator;    // "/Creator", written as it stands
    std::string outputPath; // destination of the finished file, needed by CreatePdfFromTemp
    std::string title = " ";
    std::string subject;     // "/Subject" only when not empty
    const uint8_t* iccData = nullptr; // the book colour space's profile, owned by the caller; required
    int64_t iccSize = 0;
    int iccComponents = 0;   // 1, 3 or 4; the profile's own header wins when it names its space
    int pageCount = 0;       // PDF pages: n, plus 1 for the info page in order-form mode
    int imagePageCount = 0;  // n
    std::vector<std::string> pageLabels;   // [n]; empty for the default label
    std::vector<int> gsCount;              // [n]; lines + 2 x quads of the page's form
    int fontCount = 0;
    std::vector<std::string> fontBaseName, fontResourceName, fontSubtype, fontEncoding; // [fontCount]
    // Object bodies of a composite font; both empty for a simple font. The descendant text may
    // hold one "%d" (the descriptor's object number); both may hold "%%" for "%".
    std::vector<std::string> fontDescendant, fontDescriptor;
    std::vector<int> textCount;            // [n] text masks per book page
    // One entry per text mask, in page order: placement in points, fill colour 0 to 1.
    std::vector<double> textX, textY, textWidth, textHeight, textRed, textGreen, textBlue;
    // Grey and CMYK books: each text mask's fill colour in the book's space, as many values per
    // mask as the profile has components, painted with "g" or "k". Empty: "rg" with the above.
    std::vector<double> textBookColor;
    double infoPageWidth = 595;
    double infoPageHeight = 842;
    std::vector<double> imageX, imageY, imageWidth, imageHeight; // [n] page image placement in points
    std::vector<double> pageWidth, pageHeight;                   // [n] media box in points
    bool flipY = true;     // y measured down from the page's top edge
    bool orderForm = false; // an info page comes first, and the real checksum is written

    // --- document structure ---
    // Creates the temporary file and writes the header, Catalog, Info, fonts, Pages, Page objects
    // and the ICC profile. False, nothing written, when the members do not agree with each
    // other, the profile is missing, or the temporary file cannot be created.
    bool Begin();
    bool SetXmlData(const std::vector<std::string>& strings);
    // The info page's content operators; order-form mode only (and then always, also empty).
    bool SetTextData(const std::vector<std::string>& strings);
    bool SetFontInfo();
    // With true: the cross-reference table and trailer, when every object was written. With
    // false, or when the ok flag is false: the temporary file is discarded; returns false.
    bool End(bool complete);
    bool CheckSum();
    // Moves the finished document to outputPath atomically; the temporary file is discarded
    // whatever the result.
    bool CreatePdfFromTemp();

    // --- page content ---
    bool SetPageContens();
    // The picture takes the book's profile when its components are the profile's (the driver
    // converts page pictures into the profile's space), else the device space of its own.
    bool AppendJPEG(const CImageInfo& image);
    bool AppendText(const CTextInfo& text);
    bool SetImprintableObjectStart(int quadCount, int lineCount, int pageIndex);
    // Hatch type 0 none, 1 left-slanting, 2 right-slanting (any other: none).
    bool SetQuadrangleContents(double x, double y, double width, double height, int hatchType, const char* dash,
                               const uint8_t strokeColor[3], int strokeOpacity, const uint8_t fillColor[3],
                               int fillOpacity, int pageIndex);
    bool SetLineContents(double x1, double y1, double x2, double y2, const char* dash, const uint8_t color[3],
                         int opacity, int pageIndex);
    bool SetImprintableObjectEnd(int quadCount, int lineCount);

    bool ok() const { return ok_; }
    // The moment the dates and the temporary file's name are taken from; now, unless set
    // before Begin (reproducible files for tests).
    void SetMoment(std::time_t moment) { moment_ = moment; momentSet_ = true; }
    const std::string& temporaryPath() const { return tempPath_; }

    // --- pieces with rules of their own ---
    // The dash operator for a dash text of up to three comma-separated integers.
    static std::string DashOperator(const char* dash);
    // A definition text as an object body: "%%" gives "%", and with `allowNumber` one "%d" gives
    // `number`. Any other conversion, or a second "%d", refuses the text (false): it is data,
    // never a format.
    static bool SubstituteFontTemplate(const std::string& text, bool allowNumber, long number, std::string* out);
    // A PDF text string's bytes (without the parentheses): UTF-16BE with its byte-order mark,
    // escaped; empty for an empty or unconvertible text. At most 1,023 characters.
    static std::string TextString(const std::string& utf8);
    // A PDF literal string's bytes for a text written as it stands: only "(", ")" and "\" are
    // escaped, so the string cannot end early.
    static std::string LiteralString(const std::string& text);
    // Any other text string's bytes: ASCII text as it stands (LiteralString), anything else as
    // UTF-16BE with its byte-order mark (TextString), so readers never take UTF-8 bytes for
    // characters of their own.
    static std::string PlainOrTextString(const std::string& text);
    // "/DeviceGray", "/DeviceCMYK" or "/DeviceRGB" for a component count.
    static const char* DeviceSpaceName(int components);

private:
    bool MembersAgree() const;
    void ComputeObjectNumbers();
    bool CreateTemporaryFile(const _SYSTEMTIME& now);
    void DiscardTemporary();
    bool CopyTemporaryTo(const QString& target);

    void Put(const char* bytes, size_t length);
    // Writes without digesting; Put and the page copies digest on their own.
    bool WriteOut(const char* bytes, size_t length);
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    bool BeginObject(long expectedNumber);
    void EndObject();
    bool WriteStream(long expectedNumber, const std::string& dictionary, const std::string& data);
    // `components`: the JPEG's own (0 unknown); see AppendJPEG.
    bool AppendFileStream(long expectedNumber, const char* path, bool textMask, int width, int height,
                          int components = 0);

    void WriteCatalog();
    void WritePageLabels();
    void WriteInfo(const _SYSTEMTIME& now, long offsetMinutes);
    void WriteFonts();
    void WritePages();
    void WritePageObjects();
    void WriteIccProfile();

    void AppendHatching(double x0, double y0, double x1, double y1, int hatchType);
    double FlippedY(double y, int pageIndex) const;
    long FormNumber(int pageIndex) const;

    // temporary file
    HANDLE fd_ = INVALID_HANDLE_VALUE;
    std::string tempPath_;
    std::time_t moment_ = 0;
    bool momentSet_ = false;

    // stream state
    int64_t bytes_ = 0;
    bool ok_ = false;
    bool ended_ = false;
    long nextObject_ = 1;
    std::vector<int64_t> offsets_;
    // MD5 of everything written, in order-form mode, computed beside the writes.
    std::unique_ptr<CBackgroundDigest> digest_;
    // Flushes the temporary file while it grows, so the sync before the move waits only for
    // the tail.
    std::unique_ptr<CBackgroundSync> sync_;
    std::unique_ptr<uint8_t[]> copyBuffer_;

    // object numbers
    int profileComponents_ = 3;
    int totalTexts_ = 0;
    int compositeFonts_ = 0;
    long pagesObject_ = 0;
    long firstPageObject_ = 0;
    long iccObject_ = 0;
    long metadataObject_ = 0;
    long firstContent_ = 0;
    long firstImage_ = 0;
    long firstText_ = 0;
    long firstFontPair_ = 0;
    long firstForm_ = 0;
    long lastObject_ = 0;

    // progress through the page content
    int imagesWritten_ = 0;
    int textsWritten_ = 0;
    int formsWritten_ = 0;

    // the open form
    bool formOpen_ = false;
    int formPage_ = 0;
    int formQuads_ = 0;
    int formLines_ = 0;
    int quadsAdded_ = 0;
    int linesAdded_ = 0;
    int gsCounter_ = 0;
    std::string formContent_;
    std::vector<std::pair<int, bool>> gsList_; // opacity 0-100, true for a stroke entry
};

} // namespace lumora
