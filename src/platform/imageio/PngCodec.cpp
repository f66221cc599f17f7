#include "platform/imageio/Codecs.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace lumora::imageio::detail {

namespace {

// Ancillary chunks (text, palettes, profiles, EXIF) larger than this are refused: no picture
// needs them, and a reader would hold them whole in memory.
constexpr png_alloc_size_t kMaxAncillaryChunk = 8 * 1024 * 1024;
// At most this many ancillary chunks are kept in memory.
constexpr png_uint_32 kMaxAncillaryChunks = 256;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// What the chunk layout allows a reader to do, found by walking the chunk headers alone.
struct ChunkScan {
    // Every chunk before the first IDAT lies inside the file and within the ancillary cap.
    bool header = false;
    // The same for every chunk up to a complete IEND (IDAT chunks without the cap).
    bool whole = false;
};

ChunkScan scanChunks(ByteView b)
{
    ChunkScan scan;
    size_t pos = 8;
    for (;;) {
        if (b.size < pos + 8)
            return scan; // no room for a chunk header: IEND is missing
        const uint32_t length = be32(b.data + pos);
        const uint8_t* type = b.data + pos + 4;
        const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
        // The header reader stops at the first IDAT's header, before its data.
        if (isIdat)
            scan.header = true;
        if (length > 0x7FFFFFFFu || b.size - pos - 8 < 4 || length > b.size - pos - 12 ||
            (!isIdat && length > kMaxAncillaryChunk))
            return scan;
        if (std::memcmp(type, "IEND", 4) == 0) {
            scan.header = scan.whole = true;
            return scan;
        }
        pos += 12 + size_t(length);
    }
}

struct Reader {
    ByteView bytes;
    size_t pos = 0;
};

void readData(png_structp png, png_bytep out, png_size_t length)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > r->bytes.size - r->pos)
        png_error(png, "truncated");
    std::memcpy(out, r->bytes.data + r->pos, length);
    r->pos += length;
}

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader reader;
    explicit PngRead(ByteView b)
    {
        reader.bytes = b;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) {
            png_longjmp(p, 1);
        }, [](png_structp, png_const_charp) {});
        if (png) {
            info = png_create_info_struct(png);
            png_set_read_fn(png, &reader, readData);
            // No side can be longer than the whole picture may be.
            const int64_t side = std::min<int64_t>(maxPixelCount(), PNG_UINT_31_MAX);
            png_set_user_limits(png, png_uint_32(side), png_uint_32(side));
            png_set_chunk_malloc_max(png, kMaxAncillaryChunk);
            png_set_chunk_cache_max(png, kMaxAncillaryChunks);
        }
    }
    ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

QByteArray iccOf(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
        return QByteArray(reinterpret_cast<const char*>(profile), int(length));
    return {};
}

void fill(png_structp png, png_infop info, ImageProperties& p)
{
    p.type = FileType::PNG;
    p.width = int(png_get_image_width(png, info));
    p.height = int(png_get_image_height(png, info));
    p.depth = png_get_bit_depth(png, info);
    const int ct = png_get_color_type(png, info);
    p.colorModel = (ct & PNG_COLOR_MASK_COLOR) ? QStringLiteral("RGB") : QStringLiteral("Gray");
    p.hasAlpha = (ct & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
        p.dpiWidth = rx * 0.0254;
        p.dpiHeight = ry * 0.0254;
    }
    p.iccProfile = iccOf(png, info);
}

} // namespace

std::optional<ImageProperties> pngProperties(ByteView bytes)
{
    const ChunkScan scan = scanChunks(bytes);
    if (!scan.header)
        return std::nullopt;
    PngRead r(bytes);
    if (!r.png || !r.info)
        return std::nullopt;
    ImageProperties p;
    if (setjmp(png_jmpbuf(r.png)))
        return std::nullopt;
    png_read_info(r.png, r.info);
    fill(r.png, r.info, p);
    // The metadata reader walks every chunk to the end: only a file whose chunks all fit.
    if (scan.whole)
        readExif(bytes, p);
    return p;
}

std::unique_ptr<gfx::Image> pngDecode(ByteView bytes, const gfx::ColorSpacePtr& target)
{
    if (!scanChunks(bytes).whole)
        return nullptr;
    PngRead r(bytes);
    if (!r.png || !r.info)
        return nullptr;
    struct State {
        std::unique_ptr<gfx::Image> image;
        std::unique_ptr<gfx::ColorTransform> transform;
    };
    const auto statePtr = std::make_unique<State>();
    State& s = *statePtr;
    const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
    if (setjmp(png_jmpbuf(r.png)))
        return nullptr;
    png_read_info(r.png, r.info);
    const int w = int(png_get_image_width(r.png, r.info)), h = int(png_get_image_height(r.png, r.info));
    if (!pixelCountAllowed(w, h))
        return nullptr;
    const int ct = png_get_color_type(r.png, r.info);
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    if (!(ct & PNG_COLOR_MASK_ALPHA))
        png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(w) * 4)
        return nullptr;
    // libpng writes RGBA rows straight into the picture (an ARGB32 row holds exactly w x 4 bytes);
    // every pixel is written before it is read, so the memory is not cleared first.
    s.image = gfx::Image::createUninitialized(w, h, gfx::Image::Format::ARGB32, to);
    if (!s.image || s.image->stride() != w * 4)
        return nullptr;

    // Colour matching on the unpremultiplied RGBA rows, then premultiplied packing in place.
    {
        // Scoped: nothing with a destructor may be alive when libpng jumps out of a row read.
        const gfx::ColorSpacePtr from = !(ct & PNG_COLOR_MASK_COLOR)
                                            ? gfx::ColorSpace::sRGB()
                                            : profileOrSRGB(iccOf(r.png, r.info), gfx::ColorSpace::Model::RGB);
        if (!from->sameProfileAs(*to)) {
            s.transform = std::make_unique<gfx::ColorTransform>(from, to, gfx::ColorTransform::Layout::RGBA8,
                                                                gfx::ColorTransform::Layout::RGBA8);
            if (!s.transform->isValid())
                s.transform.reset();
        }
    }
    const auto finishRow = [&](int y) {
        uint8_t* in = s.image->row(y);
        if (s.transform)
            s.transform->apply(in, in, w);
        auto* out = reinterpret_cast<uint32_t*>(in);
        for (int x = 0; x < w; ++x, in += 4) {
            const uint32_t a = in[3];
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (pm(in[0]) << 16) | (pm(in[1]) << 8) | pm(in[2]);
        }
    };
    // A row that the file does not hold ends the decoding there (libpng errors out).
    // Interlaced rows are complete only after the last pass.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            png_read_row(r.png, s.image->row(y), nullptr);
            if (passes == 1)
                finishRow(y);
        }
    }
    if (passes > 1) {
        for (int y = 0; y < h; ++y)
            finishRow(y);
    }
    png_read_end(r.png, nullptr);
    cairo_surface_mark_dirty(s.image->surface());
    return std::move(s.image);
}

} // namespace lumora::imageio::detail
