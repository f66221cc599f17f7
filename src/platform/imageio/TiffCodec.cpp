/*
 * Reads TIFF properties and pixels with libtiff from bytes already in memory. Both entry points
 * open a Tiff, whose callbacks serve libtiff from a MemFile. libtiff's error and warning handlers
 * report through a per-thread flag, which opening a Tiff clears and decoding checks before and
 * after the pixels are read. Decoding lets libtiff fill the output picture, then reworks it row by
 * row: straight alpha, colour matching, and premultiplied ARGB32 again.
 */
#include "platform/imageio/Codecs.h"

#include <cairo.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumora::imageio::detail {

namespace {

struct MemFile {
    ByteView bytes;
    toff_t pos = 0;
};

// Hands out at most what is left; a position at or past the end gives 0, which libtiff sees as a
// short read.
tsize_t readProc(thandle_t h, tdata_t buf, tsize_t size)
{
    auto* m = static_cast<MemFile*>(h);
    if (m->pos >= m->bytes.size || size < 0)
        return 0;
    const size_t n = std::min<size_t>(size_t(size), m->bytes.size - m->pos);
    std::memcpy(buf, m->bytes.data + m->pos, n);
    m->pos += n;
    return tsize_t(n);
}
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return 0; }
// Positions past the end are accepted here, because readProc then returns nothing. A negative step
// arrives as a large unsigned offset and the addition wraps round to the right place.
toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemFile*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : (whence == SEEK_END ? m->bytes.size : 0);
    m->pos = base + off;
    return m->pos;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<MemFile*>(h)->bytes.size; }
// Returning 0 says that no mapping is available, so libtiff fetches its data through readProc.
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

// The handlers get no pointer to the file they concern, so the result goes through this flag.
// Being per thread, it keeps decodes on different threads apart.
thread_local bool tiffErrorSeen = false;

void onTiffError(const char*, const char*, va_list) { tiffErrorSeen = true; }

// Tags whose data lies past the end are "ignored" by libtiff with a warning: for us the file is cut short.
void onTiffWarning(const char*, const char* format, va_list args)
{
    char text[512];
    // The message is expanded first, so that words supplied by the arguments are matched too.
    std::vsnprintf(text, sizeof text, format, args);
    if (std::strstr(text, "IO error") || std::strstr(text, "past end") || std::strstr(text, "truncat"))
        tiffErrorSeen = true;
}

// Every strip or tile must lie inside the file; libtiff would read short ones as blank.
bool dataInsideFile(TIFF* tif, size_t fileSize)
{
    const uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    const uint32_t offTag = TIFFIsTiled(tif) ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
    const uint32_t cntTag = TIFFIsTiled(tif) ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
    if (!TIFFGetField(tif, offTag, &offsets) || !TIFFGetField(tif, cntTag, &counts) || !offsets || !counts)
        return false;
    // The size is compared with what remains after the offset, since adding the two could
    // overflow. With a 1000-byte file, offset 900 and count 200 fail because 200 > 100.
    for (uint32_t i = 0; i < n; ++i)
        if (offsets[i] > fileSize || counts[i] > fileSize - offsets[i])
            return false;
    return true;
}

// Owns the libtiff handle. libtiff keeps the address of `file`, so the object must stay where it
// was built while the handle is open.
struct Tiff {
    MemFile file;
    TIFF* tif = nullptr;
    explicit Tiff(ByteView b)
    {
        // The handlers are set for the whole process, so a static initialiser installs them once,
        // even when several threads arrive together.
        static const bool quiet = [] {
            TIFFSetErrorHandler(onTiffError);
            TIFFSetWarningHandler(onTiffWarning);
            return true;
        }();
        (void)quiet;
        file.bytes = b;
        // Cleared before opening, so that problems found while the directory is read count as
        // well.
        tiffErrorSeen = false;
        tif = TIFFClientOpen("memory", "rm", &file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                             unmapProc);
    }
    ~Tiff()
    {
        if (tif)
            TIFFClose(tif);
    }
};

QByteArray iccOf(TIFF* tif)
{
    uint32_t length = 0;
    void* data = nullptr;
    // libtiff owns the profile memory, so the bytes are copied and outlive the handle.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &data) && data && length > 0)
        return QByteArray(static_cast<const char*>(data), int(length));
    return {};
}

} // namespace

// Works from the tags without decoding a strip or tile. Missing width or height means no result;
// the other tags are optional.
std::optional<ImageProperties> tiffProperties(ByteView bytes)
{
    Tiff t(bytes);
    if (!t.tif)
        return std::nullopt;
    ImageProperties p;
    p.type = FileType::TIFF;
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &h))
        return std::nullopt;
    p.width = int(w);
    p.height = int(h);
    uint16_t bps = 1, photometric = 0, orientation = 0, extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_BITSPERSAMPLE, &bps);
    p.depth = bps;
    if (TIFFGetField(t.tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE: p.colorModel = QStringLiteral("Gray"); break;
        case PHOTOMETRIC_SEPARATED: p.colorModel = QStringLiteral("CMYK"); break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB: p.colorModel = QStringLiteral("Lab"); break;
        // Palette and YCbCr pictures are also reported as RGB.
        default: p.colorModel = QStringLiteral("RGB"); break;
        }
    }
    if (TIFFGetField(t.tif, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8)
        p.tiffOrientation = orientation;
    if (TIFFGetField(t.tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes))
        p.hasAlpha = extra > 0;
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t.tif, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t.tif, TIFFTAG_YRESOLUTION, &yr)) {
        // Dots per centimetre become dots per inch: 100 becomes 254. Other units are taken as they
        // stand.
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1;
        p.dpiWidth = xr * f;
        p.dpiHeight = yr * f;
    }
    p.iccProfile = iccOf(t.tif);
    readExif(bytes, p);
    // The TIFF tag fills in only when readExif left no orientation.
    if (p.orientation == 0)
        p.orientation = p.tiffOrientation;
    return p;
}

std::unique_ptr<gfx::Image> tiffDecode(ByteView bytes, const gfx::ColorSpacePtr& target)
{
    Tiff t(bytes);
    if (!t.tif)
        return nullptr;
    char message[1024] = {};
    // Checked before any pixel memory is allocated: a warning about cut-off data is enough to
    // refuse the file.
    if (tiffErrorSeen || !dataInsideFile(t.tif, bytes.size) || !TIFFRGBAImageOK(t.tif, message))
        return nullptr;
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, t.tif, 1, message))
        return nullptr;
    // Rows as stored: no flipping towards a requested orientation.
    img.req_orientation = img.orientation;
    const int w = int(img.width), h = int(img.height);
    const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
    // libtiff fills the picture's own rows (one 32-bit word a pixel, w words a row), stopping at
    // the first strip or tile it cannot read; nothing else of the picture's size is allocated.
    std::unique_ptr<gfx::Image> image;
    if (pixelCountAllowed(img.width, img.height))
        image = gfx::Image::createUninitialized(w, h, gfx::Image::Format::ARGB32, to);
    // libtiff packs rows without gaps, so a picture with padded rows cannot take its output
    // directly.
    bool ok = image && image->stride() == w * 4;
    if (ok)
        ok = TIFFRGBAImageGet(&img, reinterpret_cast<uint32_t*>(image->data()), img.width, img.height) != 0;
    const uint16_t photometric = img.photometric;
    TIFFRGBAImageEnd(&img);
    // The flag is read again because damage may surface only while strips are decoded.
    if (!ok || tiffErrorSeen)
        return nullptr;
    // For other kinds, such as gray or CMYK, libtiff has already converted to RGB, so the embedded
    // profile no longer describes these pixels.
    const gfx::ColorSpacePtr from = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR
                                        ? profileOrSRGB(iccOf(t.tif), gfx::ColorSpace::Model::RGB)
                                        : gfx::ColorSpace::sRGB();
    // Stays null when the profiles match or no valid transform can be made; rows are then only
    // repacked.
    std::unique_ptr<gfx::ColorTransform> tr;
    if (!from->sameProfileAs(*to)) {
        tr = std::make_unique<gfx::ColorTransform>(from, to, gfx::ColorTransform::Layout::RGBA8,
                                                   gfx::ColorTransform::Layout::RGBA8);
        if (!tr->isValid())
            tr.reset();
    }
    std::vector<uint8_t> line(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->row(y));
        // libtiff gives premultiplied R,G,B,A in the bytes of each word (ABGR packed).
        for (int x = 0; x < w; ++x) {
            const uint32_t a = TIFFGetA(row[x]);
            uint32_t c[3] = {TIFFGetR(row[x]), TIFFGetG(row[x]), TIFFGetB(row[x])};
            // Colour matching needs straight colour, so alpha is divided out with rounding: 64 at
            // alpha 128 gives (16320 + 64) / 128 = 128. The cap handles colour larger than its
            // alpha, and alpha 0 gives black instead of a division by zero.
            for (uint32_t& v : c)
                v = a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0;
            line[4 * x] = uint8_t(c[0]);
            line[4 * x + 1] = uint8_t(c[1]);
            line[4 * x + 2] = uint8_t(c[2]);
            line[4 * x + 3] = uint8_t(a);
        }
        if (tr)
            tr->apply(line.data(), line.data(), w);
        for (int x = 0; x < w; ++x) {
            const uint32_t a = line[4 * x + 3];
            auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
            // Premultiplies again and swaps red and blue relative to libtiff's word: 128 at alpha
            // 128 gives 16511 / 255 = 64.
            row[x] = (a << 24) | (pm(line[4 * x]) << 16) | (pm(line[4 * x + 1]) << 8) | pm(line[4 * x + 2]);
        }
    }
    cairo_surface_mark_dirty(image->surface());
    return image;
}

} // namespace lumora::imageio::detail
