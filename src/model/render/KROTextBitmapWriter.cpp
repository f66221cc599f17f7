/*
 * Turns each text of a page into a one-bit bitmap file for the print PDF. writeTexts asks
 * placement for a box widened around the text, the box's pixel size and the part that lies on the
 * page. It draws the text on white at the full box size, and packRows then cuts out the visible
 * part and reduces it to bits, light pixels as 1 and ink as 0. Boxes and positions are in
 * micrometres, while columns and rows are in pixels; pixels() links the two.
 */
#include "model/render/KROTextBitmapWriter.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROTextObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <QFile>
#include <QPointF>
#include <QSizeF>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumora {

namespace {

// A grey level of 63 or below counts as ink.
constexpr uint8_t kInkThreshold = 63;

struct TextMargins {
    double left;
    double right;
};

// Margins are multiples of the text box's width, larger for short horizontal texts. A single
// character's box grows to 3.8 + 1 + 3.0 = 7.8 widths.
TextMargins textMargins(bool vertical, qsizetype length)
{
    if (vertical)
        return {2.4, 1.6};
    switch (length) {
    case 1:
        return {3.8, 3.0};
    case 2:
        return {2.4, 1.8};
    case 3:
        return {0.9, 1.2};
    default:
        return {0.8, 0.7};
    }
}

// Rounded to whole pixels as the bitmap's size.
int roundedPixels(double micrometres)
{
    return int(KROTextBitmapWriter::pixels(micrometres) + 0.5f);
}

// The bitmaps are page files of a print run's private folder, read back by the PDF writer and
// removed: written plainly, with no sync to disk.
bool writeTextBitmapFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

int truncatedPixels(double micrometres)
{
    return int(std::trunc(KROTextBitmapWriter::pixels(micrometres)));
}

} // namespace

// Computed in single precision: 25400 micrometres are one inch, so 800 pixels at 800 dpi. Another
// precision could push a value over a whole-pixel border and change a bitmap's size.
float KROTextBitmapWriter::pixels(double micrometres)
{
    const float millimetres = float(micrometres) / 1000.0f;
    return millimetres / 25.4f * float(kDpi);
}

gfx::Rect KROTextBitmapWriter::widenedBox(const gfx::Rect& r, double angle, bool vertical, qsizetype length)
{
    const TextMargins m = textMargins(vertical, length);
    // For vertical text 1000 wide at x 10000, the box runs from 7600 to 12600, five times the
    // width.
    const double x0 = r.minX() - m.left * r.width();
    const double x1 = r.minX() + (1 + m.right) * r.width();
    const double y0 = r.minY() - 0.1 * r.height();
    const double y1 = r.minY() + 1.5 * r.height();
    // The turn is about the centre of the text's own rectangle. The widened box is lopsided, so
    // its centre would put the corners elsewhere.
    const gfx::Point centre{r.midX(), r.midY()};
    const gfx::Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        // The upright box around the four turned corners is the result; the first corner seeds the
        // minima and maxima.
        const gfx::Point p = KROUtils::rotatePoint(corners[i], -angle, centre);
        minX = i ? std::min(minX, p.x) : p.x;
        maxX = i ? std::max(maxX, p.x) : p.x;
        minY = i ? std::min(minY, p.y) : p.y;
        maxY = i ? std::max(maxY, p.y) : p.y;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

KROTextBitmapWriter::Placement KROTextBitmapWriter::placement(const gfx::Rect& rect, double angle, bool vertical,
                                                              qsizetype length, gfx::Size pageSize)
{
    Placement p;
    p.box = widenedBox(rect, angle, vertical, length);
    p.width = roundedPixels(p.box.width());
    p.height = roundedPixels(p.box.height());
    if (p.width <= 0 || p.height <= 0)
        return p;
    const gfx::Rect& k = p.box;
    // The comparisons are strict, so a box that only touches the page's edge is left out.
    if (!(k.maxX() > 0 && k.minX() < pageSize.width && k.maxY() > 0 && k.minY() < pageSize.height))
        return p;
    int lastColumn = p.width, lastRow = p.height;
    if (k.minX() < 0) {
        // Cut columns are truncated so that a column partly on the page stays. A box 5000 wide
        // starting at -1000 has 157 columns and loses int(31.5) = 31, which leaves 126. The
        // position becomes 0 because the kept part starts at the page's edge.
        p.firstColumn = std::min(truncatedPixels(-k.minX()), p.width);
        p.position.x = 0;
    } else {
        p.position.x = k.minX();
    }
    if (k.maxX() > pageSize.width)
        lastColumn -= truncatedPixels(k.maxX() - pageSize.width);
    if (k.minY() < 0) {
        p.firstRow = std::min(truncatedPixels(-k.minY()), p.height);
        p.position.y = 0;
    } else {
        p.position.y = k.minY();
    }
    if (k.maxY() > pageSize.height)
        lastRow -= truncatedPixels(k.maxY() - pageSize.height);
    // The first column plus the columns kept never exceeds the bitmap's width, and likewise for
    // rows, as packRows requires. Cuts from both sides may leave nothing, hence the test that
    // follows.
    p.columns = lastColumn - p.firstColumn;
    p.rows = lastRow - p.firstRow;
    p.onPage = p.columns > 0 && p.rows > 0;
    return p;
}

namespace {

// The grey level (the weighted sum over 1000, rounded down) is above the threshold exactly when
// the sum reaches the next level's thousand: compared without a division.
constexpr uint32_t kLightSum = (uint32_t(kInkThreshold) + 1) * 1000;

// Weighs red, green and blue and ignores alpha. Grey 64 sums to 64000 and is light; grey 63 gives
// 63000 and is ink.
bool lightPixel(uint32_t p)
{
    return ((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114 >= kLightSum;
}

// Whole bytes of one row, eight pixels to a byte, the first pixel in the top bit; the columns
// done are returned.
int packWholeBytes(const uint32_t* in, uint8_t* dst, int columns)
{
    // Stops at the last full group of eight: 20 columns return 16, and packRows does the other
    // four.
    int x = 0;
    for (; x + 8 <= columns; x += 8) {
        uint32_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= uint32_t(lightPixel(in[x + b])) << (7 - b);
        dst[x >> 3] = uint8_t(bits);
    }
    return x;
}

#if defined(__x86_64__)
// The same sums on eight pixels at once: blue and red in one multiply-add of 16-bit halves,
// green in another. A text bitmap spans the widened box at 800 dpi, millions of pixels a page.
__attribute__((target("avx2"))) int packWholeBytesAvx2(const uint32_t* in, uint8_t* dst, int columns)
{
    const __m256i lowAndThird = _mm256_set1_epi32(0x00FF00FF);
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i blueRed = _mm256_set1_epi32(int32_t(114 | (299u << 16)));
    const __m256i green = _mm256_set1_epi32(587);
    // The vector comparison is a strict "greater than", so one less than the limit gives the same
    // answer as >= in lightPixel.
    const __m256i darkest = _mm256_set1_epi32(int32_t(kLightSum - 1));
    // The lanes' sign bits come out first pixel lowest; the byte wants it highest.
    static const auto reversed = [] {
        std::array<uint8_t, 256> table{};
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b))
                    table[size_t(v)] |= uint8_t(0x80u >> b);
        return table;
    }();
    int x = 0;
    for (; x + 8 <= columns; x += 8) {
        // An unaligned load, since a row may start at any column of the bitmap.
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        // Masking leaves blue in the low and red in the high 16 bits of each lane, so one
        // instruction yields blue * 114 + red * 299.
        const __m256i br = _mm256_madd_epi16(_mm256_and_si256(p, lowAndThird), blueRed);
        const __m256i g = _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 8), low), green);
        const __m256i light = _mm256_cmpgt_epi32(_mm256_add_epi32(br, g), darkest);
        // Light lanes are all ones, so their sign bits form the mask. If only the first two pixels
        // are light, the mask 0x03 becomes 0xC0.
        dst[x >> 3] = reversed[size_t(_mm256_movemask_ps(_mm256_castsi256_ps(light)))];
    }
    return x;
}
#endif

} // namespace

QByteArray KROTextBitmapWriter::packRows(const gfx::Image& bitmap, int firstColumn, int firstRow, int columns,
                                         int rows)
{
    // Pixels are read as 32-bit values straight from the rows, so another format or a part outside
    // the bitmap gives an empty result, which writeTexts treats as failure.
    if (bitmap.format() != gfx::Image::Format::ARGB32 || columns <= 0 || rows <= 0 || firstColumn < 0 ||
        firstRow < 0 || firstColumn + columns > bitmap.width() || firstRow + rows > bitmap.height())
        return {};
    // Rows are padded to whole bytes only: 20 columns take 3 bytes. The buffer starts as zeros
    // because the loop for the last columns only sets bits; unused bits stay 0.
    const qsizetype rowBytes = (columns + 7) / 8;
    QByteArray out(rowBytes * rows, '\0');
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    for (int y = 0; y < rows; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(bitmap.row(firstRow + y)) + firstColumn;
        auto* dst = reinterpret_cast<uint8_t*>(out.data()) + rowBytes * y;
#if defined(__x86_64__)
        int x = avx2 ? packWholeBytesAvx2(in, dst, columns) : packWholeBytes(in, dst, columns);
#else
        int x = packWholeBytes(in, dst, columns);
#endif
        for (; x < columns; ++x)
            if (lightPixel(in[x]))
                dst[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
    return out;
}

QString KROTextBitmapWriter::fileName(const QString& prefix, qsizetype index)
{
    // At least two digits: index 3 ends in "Text03.bmp", index 123 in "Text123.bmp".
    return prefix + QStringLiteral("Text") + QStringLiteral("%1").arg(qlonglong(index), 2, 10, QLatin1Char('0')) +
           QStringLiteral(".bmp");
}

// Stops at the first failure, leaving the files and fileInfo entries of earlier texts in place.
// The pointers must not be null.
bool KROTextBitmapWriter::writeTexts(const std::vector<KROTextObject*>& texts, gfx::Size pageSize,
                                     const QString& prefix, QVariantList* fileInfo)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        KROTextObject* text = texts[i];
        const gfx::Rect r = text->getRect();
        const Placement p = placement(r, text->rotateDegree(), text->isVerticalText(), text->text().length(), pageSize);
        // A text off the page gets no file and no entry. Names use the index in the list, so their
        // numbers can have gaps.
        if (!p.onPage)
            continue;
        // Painted opaque white whole before the text: the buffer need not be zeroed first.
        const std::unique_ptr<gfx::Image> bitmap = gfx::Image::createUninitialized(p.width, p.height);
        if (!bitmap)
            return false;
        gfx::Context ctx(*bitmap);
        if (!ctx.isValid())
            return false;
        ctx.setFillColor(1, 1, 1, 1);
        ctx.fillRect(0, 0, p.width, p.height);
        ctx.concatYFlip();
        // The text's rectangle is taken relative to the widened box's corner, which is the
        // bitmap's origin, and converted to pixels.
        text->drawObjectForPDF(ctx, gfx::Rect(pixels(r.minX() - p.box.minX()), pixels(r.minY() - p.box.minY()),
                                              pixels(r.width()), pixels(r.height())));
        // Cairo may hold drawing back, so it must be flushed before packRows reads the pixels
        // directly.
        cairo_surface_flush(bitmap->surface());
        const QByteArray packed = packRows(*bitmap, p.firstColumn, p.firstRow, p.columns, p.rows);
        const QString path = fileName(prefix, qsizetype(i));
        if (packed.isEmpty() || !writeTextBitmapFile(path, packed))
            return false;
        // The file holds bare rows without a header, so a reader needs the pixel size given here
        // to find the row length.
        if (fileInfo)
            fileInfo->append(QVariantMap{{QStringLiteral("TextDataPath"), path},
                                         {QStringLiteral("TextPixelSize"), QSizeF(p.columns, p.rows)},
                                         {QStringLiteral("TextPosition"), QPointF(p.position.x, p.position.y)},
                                         {QStringLiteral("TextColor"), text->attribute(QStringLiteral("AppMenuColorRGB"))}});
    }
    return true;
}

} // namespace lumora
