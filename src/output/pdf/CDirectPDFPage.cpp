// The book pages of CDirectPDF: page images, text masks, content streams and the per-page
// transparency forms with their lines, rectangles and graphics states.
#include "output/pdf/CDirectPDF.h"

#include "output/pdf/CBackgroundDigest.h"
#include "output/pdf/CImageInfo.h"
#include "output/pdf/CTextInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumora {

namespace {

// Distance in points between neighbouring hatch lines, measured along the box edge they start
// from. Both slopes used by AppendHatching turn it into about 26 points at right angles to the
// lines, since 30 x sin 60 = 25.98.
constexpr double kHatchSpacing = 30.0;
constexpr double kSqrt3 = 1.7320508075688767;
constexpr size_t kPageCopyBlock = size_t(512) << 10;
// Below this much free space in the digest's open buffer a page block starts a fresh one.
constexpr size_t kMinimumDigestRoom = 65536;

double colorByte(uint8_t value) { return value / 255.0; }

// The leading decimal digits of a dash piece; none gives 0. Kept far below int's range.
int dashPieceValue(const char* p)
{
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        // The clamp comes after each digit, so the largest intermediate value is 100000000 x 10 +
        // 9, which still fits a 32-bit long however many digits follow.
        value = std::min(value * 10 + (*p - '0'), 100000000L);
        ++p;
    }
    return int(value);
}

} // namespace

double CDirectPDF::FlippedY(double y, int pageIndex) const
{
    // Mirrors a single point only. A box must also subtract its height to get its lower edge,
    // which SetQuadrangleContents does itself. An index outside the book pages leaves y unchanged.
    return flipY && pageIndex >= 0 && pageIndex < imagePageCount ? pageHeight[size_t(pageIndex)] - y : y;
}

// --- images and text masks ---

bool CDirectPDF::AppendFileStream(long expectedNumber, const char* path, bool textMask, int width, int height,
                                  int components)
{
    if (!ok_)
        return false;
    const HANDLE file = CreateFile(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, INVALID_HANDLE_VALUE);
    if (file == INVALID_HANDLE_VALUE) {
        ok_ = false;
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const int64_t size = int64_t((uint64_t(high) << 32) | low);
    // A low half of all ones also occurs in sizes above 4 GB, so it counts as a failure only while
    // the high half is zero.
    if (low == INVALID_FILE_SIZE && high == 0) {
        KROMac_CloseHandle(file);
        ok_ = false;
        return false;
    }
    if (BeginObject(expectedNumber)) {
        const long long length = size;
        // The file's bytes are copied unchanged, so a text mask must already hold deflate data and
        // a page image JPEG data. /Length is written ahead of the data from the file size, which
        // obliges the loop below to copy exactly that many bytes.
        if (textMask)
            Put(FormatC("<<\r/Type /XObject\r/Subtype /Image\r/Width %d /Height %d\r/Filter /FlateDecode\r/ImageMask "
                        "true\r/Interpolate true\r/Length %lld\r>>\rstream\r\n",
                        width, height, length));
        else if (components == 0 || components == profileComponents_)
            Put(FormatC("<<\r/Type /XObject\r/Subtype /Image\r/Width %d /Height %d\r/BitsPerComponent 8\r/ColorSpace [ "
                        "/ICCBased %ld 0 R ]\r/Filter /DCTDecode\r/Length %lld\r>>\rstream\r\n",
                        width, height, iccObject_, length));
        else
            // The book's profile cannot describe samples of another component count: such a
            // picture keeps the device space of its own components.
            Put(FormatC("<<\r/Type /XObject\r/Subtype /Image\r/Width %d /Height %d\r/BitsPerComponent 8\r/ColorSpace "
                        "%s\r/Filter /DCTDecode\r/Length %lld\r>>\rstream\r\n",
                        width, height, DeviceSpaceName(components), length));
        // In order-form mode the blocks are read straight into the digest's buffers and handed
        // to the digest thread before they are written from there: no copy, and the digest
        // works on each block while it is written and the next one read.
        const bool digesting = orderForm && digest_ && digest_->Running();
        // WriteOut does not digest, so without a running digest these bytes would be absent from
        // the checksum; the document is given up instead.
        if (orderForm && !digesting)
            ok_ = false;
        // Allocated at the first undigested file and kept for the following ones.
        if (!digesting && !copyBuffer_)
            copyBuffer_.reset(new uint8_t[kPageCopyBlock]);
        int64_t left = size;
        while (ok_ && left > 0) {
            DWORD got = 0;
            size_t room = kPageCopyBlock;
            uint8_t* into = digesting ? digest_->Room(kMinimumDigestRoom, &room) : copyBuffer_.get();
            const DWORD want = DWORD(std::min<int64_t>(left, int64_t(room)));
            // A file that ends early would leave the stream shorter than its /Length.
            if (!ReadFile(file, into, want, &got) || got == 0) {
                ok_ = false;
                break;
            }
            if (digesting)
                digest_->Share(got);
            const bool written = WriteOut(reinterpret_cast<const char*>(into), got);
            // The write reads from the digest's own buffer, so the release has to follow it, and
            // it happens after a failed write too.
            if (digesting)
                digest_->Release();
            if (!written)
                break;
            left -= got;
        }
        // The leading carriage return separates the data from the keyword and is not part of
        // /Length.
        Put("\rendstream", 10);
        EndObject();
    }
    KROMac_CloseHandle(file);
    return ok_;
}

bool CDirectPDF::AppendJPEG(const CImageInfo& image)
{
    if (!ok_ || imagesWritten_ >= imagePageCount) {
        ok_ = false;
        return false;
    }
    // Object numbers follow the order of the calls, so pictures must arrive in page order: the
    // first call supplies the picture that page 1 paints as /Im1.
    const long number = firstImage_ + imagesWritten_++;
    return AppendFileStream(number, image.path, false, image.width, image.height, int(image.components));
}

bool CDirectPDF::AppendText(const CTextInfo& text)
{
    if (!ok_ || textsWritten_ >= totalTexts_) {
        ok_ = false;
        return false;
    }
    // The count runs across all pages, so masks must arrive in the same order as the textX, textY
    // and other per-mask entries.
    const long number = firstText_ + textsWritten_++;
    return AppendFileStream(number, text.path, true, int(text.width), int(text.height));
}

// --- content streams ---

bool CDirectPDF::SetPageContens()
{
    // Index into the per-mask vectors, never reset between pages. With textCount {2, 1}, page 1
    // paints /Text1 and /Text2 and page 2 paints /Text3.
    int mask = 0;
    for (int i = 0; i < imagePageCount && ok_; ++i) {
        const size_t k = size_t(i);
        // PDF measures y upwards from the bottom. On a page 842 high, a picture 800 high placed 20
        // below the top gets its lower edge at 842 - (20 + 800) = 22.
        const double imageBottom = flipY ? pageHeight[k] - (imageY[k] + imageHeight[k]) : imageY[k];
        std::string content = FormatC("q %.2f 0 0 %.2f %.2f %.2f cm /Im%d Do Q\r", imageWidth[k], imageHeight[k],
                                      imageX[k], imageBottom, i + 1);
        for (int t = 0; t < textCount[k]; ++t, ++mask) {
            const size_t m = size_t(mask);
            // A text is placed within its page's picture, so it is flipped against the picture's
            // height, not the print page's: the two differ by the bleed and the offset.
            const double textBottom = flipY ? imageHeight[k] - (textY[m] + textHeight[m]) : textY[m];
            // A grey or CMYK book paints its texts in its own space, as its page pictures are.
            if (textBookColor.empty()) {
                content += FormatC("q %.2f %.2f %.2f rg", textRed[m], textGreen[m], textBlue[m]);
            } else if (profileComponents_ == 1) {
                content += FormatC("q %.3f g", textBookColor[m]);
            } else {
                // Four values per mask, so mask 2 starts at index 8. Every component count other
                // than 1 lands here, which is why a three-component book must leave textBookColor
                // empty.
                const double* cmyk = &textBookColor[4 * m];
                content += FormatC("q %.3f %.3f %.3f %.3f k", cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
            }
            // The picture's own offset is added to reach page coordinates. In a picture 800 high
            // whose lower edge is at 22, a text 50 high placed 100 down gets 650 + 22 = 672.
            content += FormatC(" %.2f 0 0 %.2f %.2f %.2f cm /Text%d Do Q\r", textWidth[m], textHeight[m],
                               textX[m] + imageX[k], textBottom + imageBottom, mask + 1);
        }
        // The form is painted last, so its lines and rectangles lie over the picture and the
        // texts.
        content += FormatC("q 1 0 0 1 0 0 cm /Imprintable%d Do Q", i + 1);
        // In order-form mode the first content number is left to the info page, which shifts the
        // book pages by one.
        WriteStream(firstContent_ + i + (orderForm ? 1 : 0),
                    FormatC("<< /Length %lld >>", static_cast<long long>(content.size())), content);
    }
    return ok_;
}

// --- the transparency form of a page ---

std::string CDirectPDF::DashOperator(const char* dash)
{
    // A null or empty text yields one piece of value 0 and so a solid line.
    const char* p = dash ? dash : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    int values[4] = {0, 0, 0, 0};
    int count = 0;
    for (;;) {
        const int value = dashPieceValue(p);
        if (count < 4)
            values[count] = value;
        // Pieces beyond the fourth are counted but not stored, since four or more give a solid
        // line anyway.
        ++count;
        // Whatever stands between the digits and the comma is skipped, so "3.5,2" reads as 3 and
        // 2, while a piece starting with a minus sign reads as 0.
        const char* comma = std::strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
        while (*p == ' ' || *p == '\t')
            ++p;
    }
    // An all-zero dash array is an error for readers; it means a solid line.
    switch (count) {
    // With two or three pieces the last one is the phase: "3" gives "[ 3 ] 0 d", "3,2" gives "[ 3
    // ] 2 d" and "3,2,1" gives "[ 3 2 ] 1 d".
    case 1: return values[0] != 0 ? FormatC("[ %d ] 0 d\r", values[0]) : std::string("[ ] 0 d\r");
    case 2: return values[0] != 0 ? FormatC("[ %d ] %d d\r", values[0], values[1]) : std::string("[ ] 0 d\r");
    case 3:
        return values[0] != 0 || values[1] != 0 ? FormatC("[ %d %d ] %d d\r", values[0], values[1], values[2])
                                                : std::string("[ ] 0 d\r");
    default: return "[ ] 0 d\r";
    }
}

bool CDirectPDF::SetImprintableObjectStart(int quadCount, int lineCount, int pageIndex)
{
    // Forms must be opened in page order, one at a time, and need as many graphics states as
    // gsCount announced: 2 rectangles and 3 lines take 2 x 2 + 3 = 7. The sum is 64-bit so that
    // large counts cannot overflow.
    if (formOpen_ || quadCount < 0 || lineCount < 0 || pageIndex != formsWritten_ || pageIndex >= imagePageCount ||
        int64_t(lineCount) + 2 * int64_t(quadCount) != gsCount[size_t(pageIndex)]) {
        ok_ = false;
        return false;
    }
    formOpen_ = true;
    formPage_ = pageIndex;
    formQuads_ = quadCount;
    formLines_ = lineCount;
    quadsAdded_ = linesAdded_ = 0;
    formContent_.clear();
    gsList_.clear();
    const long number = FormNumber(pageIndex);
    const int g = gsCount[size_t(pageIndex)];
    if (!BeginObject(number))
        return false;
    std::string head = "<<\r/Group << /S /Transparency >>\r/Type /XObject\r/Subtype /Form\r/Resources << /ProcSet [ "
                       "/PDF /Text /ImageB /ImageC ]\r/ExtGState <<";
    // State names continue across pages while their object numbers restart behind each form. If
    // earlier pages used 5 states and this form is object 40 with two states, /GS6 is object 41
    // and /GS7 is object 42.
    for (int j = 1; j <= g; ++j)
        head += FormatC(" /GS%d %ld 0 R", gsCounter_ + j, number + j);
    head += FormatC(" >>\r>>\r/BBox [ %.2f %.2f %.2f %.2f ]\r", 0.0, 0.0, pageWidth[size_t(pageIndex)],
                    pageHeight[size_t(pageIndex)]);
    // The dictionary stays open here, because /Length is known only once all contents are
    // collected; SetImprintableObjectEnd completes it. Nothing else may be written in between.
    Put(head);
    return ok_;
}

bool CDirectPDF::SetLineContents(double x1, double y1, double x2, double y2, const char* dash, const uint8_t color[3],
                                 int opacity, int pageIndex)
{
    // All quads come first; a line beyond the announced count would shift every state number.
    if (!formOpen_ || pageIndex != formPage_ || quadsAdded_ != formQuads_ || linesAdded_ >= formLines_ || !color) {
        ok_ = false;
        return false;
    }
    ++linesAdded_;
    const int s = ++gsCounter_;
    y1 = FlippedY(y1, pageIndex);
    y2 = FlippedY(y2, pageIndex);
    // A width of 0 asks for the thinnest line the device can draw.
    formContent_ += FormatC("q /GS%d gs\r%d w %0.2f %0.2f %0.2f RG ", s, 0, colorByte(color[0]), colorByte(color[1]),
                            colorByte(color[2]));
    formContent_ += DashOperator(dash);
    formContent_ += FormatC("%0.2f %0.2f m %0.2f %0.2f l S Q\r", x1, y1, x2, y2);
    // One entry per number taken from gsCounter_, in the same order; the state objects are later
    // written from this list by position.
    gsList_.emplace_back(opacity, true);
    return ok_;
}

bool CDirectPDF::SetQuadrangleContents(double x, double y, double width, double height, int hatchType,
                                       const char* dash, const uint8_t strokeColor[3], int strokeOpacity,
                                       const uint8_t fillColor[3], int fillOpacity, int pageIndex)
{
    if (!formOpen_ || pageIndex != formPage_ || quadsAdded_ >= formQuads_ || !strokeColor || !fillColor) {
        ok_ = false;
        return false;
    }
    ++quadsAdded_;
    const int s = ++gsCounter_;
    // From here on y is the lower edge: on a page 842 high, a box 50 high placed 100 down gets 842
    // - 150 = 692.
    if (flipY && pageIndex < imagePageCount)
        y = pageHeight[size_t(pageIndex)] - (y + height);
    const double sr = colorByte(strokeColor[0]), sg = colorByte(strokeColor[1]), sb = colorByte(strokeColor[2]);
    const double fr = colorByte(fillColor[0]), fg = colorByte(fillColor[1]), fb = colorByte(fillColor[2]);
    formContent_ += FormatC("q /GS%d gs\r%d w %0.2f %0.2f %0.2f RG %0.2f %0.2f %0.2f rg\r", s, 0, sr, sg, sb, fr, fg, fb);
    formContent_ += DashOperator(dash);
    if (fillOpacity != 0) {
        formContent_ += FormatC(" %0.2f %0.2f %0.2f RG %0.2f %0.2f %0.2f rg\r", sr, sg, sb, fr, fg, fb);
        formContent_ += FormatC("%0.2f %0.2f %0.2f %0.2f re S\r", x, y, width, height);
        // The fill has a state of its own so that its opacity can differ from the stroke's. It is
        // painted after the outline and therefore over the inner half of it.
        const int f = ++gsCounter_;
        formContent_ += FormatC("/GS%d gs\r%0.2f %0.2f m %0.2f %0.2f l %0.2f %0.2f l %0.2f %0.2f l f Q\r", f, x, y, x,
                                y + height, x + width, y + height, x + width, y);
    } else {
        formContent_ += FormatC("%0.2f %0.2f %0.2f %0.2f re S Q\r", x, y, width, height);
        ++gsCounter_; // the fill state is numbered even though nothing names it
    }
    // The rectangle's Q has already restored the state, so hatch lines lie over the fill and do
    // not take the rectangle's dash, colours or opacities.
    AppendHatching(x, y, x + width, y + height, hatchType);
    // Stroke first, then fill, as the two numbers were taken above. Both entries are needed even
    // at fill opacity 0, or later states would get the wrong objects.
    gsList_.emplace_back(strokeOpacity, true);
    gsList_.emplace_back(fillOpacity, false);
    return ok_;
}

void CDirectPDF::AppendHatching(double x0, double y0, double x1, double y1, int hatchType)
{
    if (hatchType != 1 && hatchType != 2)
        return;
    const bool left = hatchType == 1;
    const double w = x1 - x0, h = y1 - y0, s = kHatchSpacing;
    // The index only chooses between a space and a carriage return after the "m" operator; the
    // painted line is the same.
    auto add = [this](int k, double ax, double ay, double bx, double by) {
        if (k == 0)
            formContent_ += FormatC("%0.2f %0.2f m %0.2f %0.2f l S\r", ax, ay, bx, by);
        else
            formContent_ += FormatC("%0.2f %0.2f m\r", ax, ay) + FormatC("%0.2f %0.2f l S\r", bx, by);
    };
    if (w > h) {
        // Lines 60 degrees from the horizontal over the full height.
        const double dx = h / kSqrt3;
        const double steps = w / s;
        const long count = steps > 0 ? long(std::ceil(steps)) : 0;
        for (long k = 0; k < count; ++k) {
            if (left) {
                const double lower = x1 - k * s, upper = lower - dx;
                // Lines that would leave the box at the side are dropped, not clipped. For a box
                // 100 x 60 at x0 = 0, dx is 34.64 and the lower ends are 100, 70, 40 and 10; the
                // last would end at -24.64 and is left out.
                if (k == 0 || (upper > x0 && lower >= x0))
                    add(int(k), lower, y0, upper, y1);
            } else {
                const double lower = x0 + k * s, upper = lower + dx;
                if (k == 0 || (upper <= x1 && lower < x1))
                    add(int(k), lower, y0, upper, y1);
            }
        }
    } else {
        // Lines 30 degrees from the horizontal over the full width.
        const double dy = w * 0.5773502691896256;
        // Subtracting dy keeps the far end of each line inside the box. For a box 60 x 100, dy is
        // 34.64 and 65.36 / 30 = 2.18 gives three lines starting at 0, 30 and 60, the last ending
        // at 94.64.
        const double steps = (h - dy) / s;
        const long count = steps > 0 ? long(std::ceil(steps)) : 0;
        for (long k = 0; k < count; ++k) {
            const double start = y0 + k * s;
            if (k > 0 && start > y1)
                continue;
            if (left)
                add(int(k), x1, start, x0, start + dy);
            else
                add(int(k), x0, start, x1, start + dy);
        }
    }
}

bool CDirectPDF::SetImprintableObjectEnd(int quadCount, int lineCount)
{
    // The caller repeats the counts given at the start, and as many rectangles and lines must have
    // been added; otherwise the numbered states would not match the objects written below.
    if (!formOpen_ || quadCount != formQuads_ || lineCount != formLines_ || quadsAdded_ != formQuads_ ||
        linesAdded_ != formLines_) {
        formOpen_ = false;
        ok_ = false;
        return false;
    }
    formOpen_ = false;
    ++formsWritten_;
    Put(FormatC("/Length %lld\r>>", static_cast<long long>(formContent_.size())));
    Put("\rstream\r\n", 9);
    Put(formContent_);
    // No line break is needed before the keyword, since every piece added to the form content ends
    // with a carriage return.
    Put("endstream");
    EndObject();
    long number = FormNumber(formPage_);
    for (const auto& [opacity, stroke] : gsList_) {
        // Incrementing first puts the states directly behind the form, at the numbers its resource
        // dictionary already names.
        if (!BeginObject(++number))
            break;
        // /CA applies to strokes and /ca to fills. One decimal is kept, so an opacity of 72 is
        // written as 0.7.
        Put(FormatC(stroke ? "<< /CA %.1f >>" : "<< /ca %.1f >>", opacity / 100.0));
        EndObject();
    }
    formContent_.clear();
    gsList_.clear();
    return ok_;
}

} // namespace lumora
