#include "platform/imageio/Codecs.h"

#include <cairo.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace lumora::imageio::detail {

namespace {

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
    PngRead r(bytes);
    if (!r.png || !r.info)
        return std::nullopt;
    ImageProperties p;
    if (setjmp(png_jmpbuf(r.png)))
        return std::nullopt;
    png_read_info(r.png, r.info);
    fill(r.png, r.info, p);
    readExif(bytes, p);
    return p;
}

std::unique_ptr<gfx::Image> pngDecode(ByteView bytes, const gfx::ColorSpacePtr& target)
{
    PngRead r(bytes);
    if (!r.png || !r.info)
        return nullptr;
    struct State {
        std::unique_ptr<gfx::Image> image;
        std::vector<uint8_t> pixels;
        std::vector<png_bytep> rows;
        QByteArray icc;
    };
    const auto statePtr = std::make_unique<State>();
    State& s = *statePtr;
    const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
    if (setjmp(png_jmpbuf(r.png)))
        return nullptr;
    png_read_info(r.png, r.info);
    const int w = int(png_get_image_width(r.png, r.info)), h = int(png_get_image_height(r.png, r.info));
    const int ct = png_get_color_type(r.png, r.info);
    s.icc = iccOf(r.png, r.info);
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    if (!(ct & PNG_COLOR_MASK_ALPHA))
        png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(w) * 4)
        return nullptr;
    s.image = gfx::Image::create(w, h, gfx::Image::Format::ARGB32, to);
    if (!s.image)
        return nullptr;
    s.pixels.resize(size_t(w) * 4 * h);
    s.rows.resize(size_t(h));
    for (int y = 0; y < h; ++y)
        s.rows[size_t(y)] = s.pixels.data() + size_t(y) * w * 4;
    png_read_image(r.png, s.rows.data());
    png_read_end(r.png, nullptr);

    // Colour matching on the unpremultiplied RGBA rows, then premultiplied packing.
    const bool grayProfile = !(ct & PNG_COLOR_MASK_COLOR);
    const gfx::ColorSpacePtr from =
        grayProfile ? gfx::ColorSpace::sRGB() : profileOrSRGB(s.icc, gfx::ColorSpace::Model::RGB);
    std::unique_ptr<gfx::ColorTransform> t;
    if (!from->sameProfileAs(*to)) {
        t = std::make_unique<gfx::ColorTransform>(from, to, gfx::ColorTransform::Layout::RGBA8,
                                                  gfx::ColorTransform::Layout::RGBA8);
        if (!t->isValid())
            t.reset();
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* in = s.rows[size_t(y)];
        if (t)
            t->apply(in, in, w);
        auto* out = reinterpret_cast<uint32_t*>(s.image->row(y));
        for (int x = 0; x < w; ++x, in += 4) {
            const uint32_t a = in[3];
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (pm(in[0]) << 16) | (pm(in[1]) << 8) | pm(in[2]);
        }
    }
    cairo_surface_mark_dirty(s.image->surface());
    return std::move(s.image);
}

} // namespace lumora::imageio::detail
