/*
 * Reads JPEG headers and pixels through libjpeg, giving properties from the header alone or an
 * opaque ARGB32 image in the target colour space. libjpeg reports errors by callback; here the
 * callback jumps back to a setjmp point in the calling function, which then returns nothing. The
 * decoder and its working state are therefore built before that point. RGB pictures are decoded
 * straight into the image rows, while CMYK and grey ones go row by row through buffers and a
 * profile transform, or plain arithmetic when no profile works.
 */
#include "platform/imageio/Codecs.h"

#include <cairo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace lumora::imageio::detail {

namespace {

// libjpeg only knows the address of pub. It must stay the first member, since the callbacks cast
// that address back to ErrorManager to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void onError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    // A file that ends early is an unreadable picture for us, not a grey-padded one.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Owns one libjpeg decoder. The error table is hooked up before jpeg_create_decompress, which
// already reports through it, and the destructor releases libjpeg's memory on every return path.
// cinfo.err points into this object, so it must not be copied or moved.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    Decompressor()
    {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = onError;
        err.pub.emit_message = onMessage;
        err.pub.output_message = [](j_common_ptr) {};
        jpeg_create_decompress(&cinfo);
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

// Needs the APP2 markers saved while the header was read; without a complete set the result is
// empty. libjpeg allocates the joined profile with malloc and leaves freeing it to the caller,
// hence the copy and std::free.
QByteArray readIcc(jpeg_decompress_struct& cinfo)
{
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(&cinfo, &icc, &length) || !icc)
        return {};
    QByteArray out(reinterpret_cast<const char*>(icc), int(length));
    std::free(icc);
    return out;
}

void fillHeaderProperties(jpeg_decompress_struct& cinfo, ImageProperties& p)
{
    p.type = FileType::JPEG;
    p.width = int(cinfo.image_width);
    p.height = int(cinfo.image_height);
    p.depth = cinfo.data_precision;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: p.colorModel = QStringLiteral("Gray"); break;
    case JCS_CMYK:
    case JCS_YCCK: p.colorModel = QStringLiteral("CMYK"); break;
    default: p.colorModel = QStringLiteral("RGB"); break;
    }
    if (cinfo.saw_JFIF_marker) {
        p.jfifDensityUnit = cinfo.density_unit;
        p.jfifXDensity = cinfo.X_density;
        p.jfifYDensity = cinfo.Y_density;
        if (cinfo.density_unit == 1) {
            p.dpiWidth = cinfo.X_density;
            p.dpiHeight = cinfo.Y_density;
        } else if (cinfo.density_unit == 2) {
            // Unit 2 counts dots per centimetre: 118 becomes 299.72 dots per inch. Unit 0 gives
            // only an aspect ratio, so the dpi fields stay 0.
            p.dpiWidth = cinfo.X_density * 2.54;
            p.dpiHeight = cinfo.Y_density * 2.54;
        }
    }
    p.iccProfile = readIcc(cinfo);
}

} // namespace

std::optional<ImageProperties> jpegProperties(ByteView bytes)
{
    Decompressor d;
    ImageProperties p;
    if (setjmp(d.err.jump))
        return std::nullopt;
    jpeg_mem_src(&d.cinfo, bytes.data, static_cast<unsigned long>(bytes.size));
    // Must precede jpeg_read_header: by default libjpeg discards APP2 segments, and those hold the
    // ICC profile. 0xFFFF keeps each segment whole.
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK)
        return std::nullopt;
    fillHeaderProperties(d.cinfo, p);
    readExif(bytes, p);
    return p;
}

namespace {
// Everything the decoder allocates lives here, made before setjmp, so an error jump frees it.
struct DecodeState {
    std::unique_ptr<gfx::Image> image;
    std::vector<uint8_t> line, rgb;
    // packer converts sRGB rows to the target; plain is made without colour spaces, for rows that
    // other has already matched.
    std::unique_ptr<RgbRowPacker> packer, plain;
    std::unique_ptr<gfx::ColorTransform> other;   // CMYK or grey input to RGB
    std::unique_ptr<gfx::ColorTransform> inPlace; // RGB rows of another profile, matched in place
};

// Sets up one of two routes: a profile transform in other or, if there is no usable one, packer,
// which takes rows turned to RGB by arithmetic and treats them as sRGB. The row loop relies on
// packer being there whenever other is null.
void makeOtherTransform(DecodeState& s, const QByteArray& icc, gfx::ColorSpace::Model model,
                        gfx::ColorTransform::Layout layout, const gfx::ColorSpacePtr& to)
{
    if (auto space = profileOrSRGB(icc, model)) {
        s.other = std::make_unique<gfx::ColorTransform>(space, to, layout, gfx::ColorTransform::Layout::RGB8);
        if (!s.other->isValid())
            s.other.reset();
    }
    if (!s.other)
        s.packer = std::make_unique<RgbRowPacker>(gfx::ColorSpace::sRGB(), to);
}
} // namespace

std::unique_ptr<gfx::Image> jpegDecode(ByteView bytes, const gfx::ColorSpacePtr& target, int scaleDenom)
{
    const int eighths = scaleDenom == 2 || scaleDenom == 4 || scaleDenom == 8 ? 8 / scaleDenom : 8;
    return jpegDecodeEighths(bytes, target, eighths);
}

int jpegScaleEighths(int64_t longerSide, int64_t neededPixels)
{
    if (longerSide <= 0 || neededPixels <= 0)
        return 8;
    // Rounds the scaled side up: 1001 at 1/8 gives 126, so 126 needed returns 1, while 127 needed
    // returns 2 (251 pixels). If even 15/8 is too small the answer is 16, whether or not that
    // suffices.
    for (int eighths = 1; eighths < 16; ++eighths)
        if ((longerSide * eighths + 7) / 8 >= neededPixels)
            return eighths;
    return 16;
}

std::unique_ptr<gfx::Image> jpegDecodeEighths(ByteView bytes, const gfx::ColorSpacePtr& target, int eighths)
{
    Decompressor d;
    const auto statePtr = std::make_unique<DecodeState>();
    DecodeState& s = *statePtr;
    const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
    // libjpeg errors from here on land at this point and return null. statePtr itself is not
    // changed afterwards, only the heap object behind it, so the pointer is still valid after a
    // jump and frees what was allocated.
    if (setjmp(d.err.jump))
        return nullptr;
    jpeg_mem_src(&d.cinfo, bytes.data, static_cast<unsigned long>(bytes.size));
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK)
        return nullptr;
    if (!pixelCountAllowed(d.cinfo.image_width, d.cinfo.image_height))
        return nullptr;
    const bool isCmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    const bool isGray = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    {
        const QByteArray icc = readIcc(d.cinfo);
        if (isCmyk)
            makeOtherTransform(s, icc, gfx::ColorSpace::Model::CMYK, gfx::ColorTransform::Layout::CMYK8, to);
        else if (isGray)
            makeOtherTransform(s, icc, gfx::ColorSpace::Model::Gray, gfx::ColorTransform::Layout::Gray8, to);
        else if (const gfx::ColorSpacePtr from = profileOrSRGB(icc, gfx::ColorSpace::Model::RGB);
                 from && !from->sameProfileAs(*to)) {
            s.inPlace = std::make_unique<gfx::ColorTransform>(from, to, gfx::ColorTransform::Layout::BGRA8,
                                                              gfx::ColorTransform::Layout::BGRA8);
            if (!s.inPlace->isValid())
                s.inPlace.reset();
        }
    }
    s.plain = std::make_unique<RgbRowPacker>(nullptr, nullptr);
    // RGB pictures decode straight into the picture's rows (B, G, R, 255 in memory: opaque ARGB32),
    // matched into the target space there when their profile differs.
    const bool isRgb = !isCmyk && !isGray;
    d.cinfo.out_color_space = isCmyk ? JCS_CMYK : (isGray ? JCS_GRAYSCALE : JCS_EXT_BGRA);
    // libjpeg-turbo scales in its inverse DCT by any M/8: each 8 x 8 block comes out M x M.
    d.cinfo.scale_num = static_cast<unsigned>(std::clamp(eighths, 1, 16));
    d.cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&d.cinfo);
    // Checked again because eighths may reach 16, which doubles both sides and makes four times
    // the pixels that the header check allowed.
    if (!pixelCountAllowed(d.cinfo.output_width, d.cinfo.output_height))
        return nullptr;
    jpeg_start_decompress(&d.cinfo);
    const int w = int(d.cinfo.output_width);
    // Every row is written below before the picture is handed out.
    s.image = gfx::Image::createUninitialized(w, int(d.cinfo.output_height), gfx::Image::Format::ARGB32, to);
    if (!s.image)
        return nullptr;
    if (isRgb) {
        JSAMPROW rows[16];
        while (d.cinfo.output_scanline < d.cinfo.output_height) {
            const int y = int(d.cinfo.output_scanline);
            const int n = std::min<int>(16, int(d.cinfo.output_height) - y);
            for (int i = 0; i < n; ++i)
                rows[i] = s.image->row(y + i);
            const int got = int(jpeg_read_scanlines(&d.cinfo, rows, JDIMENSION(n)));
            // libjpeg may return fewer rows than asked; the loop goes on from output_scanline, and
            // only the rows received are matched. No progress would mean looping forever, so it
            // counts as failure.
            if (got <= 0)
                return nullptr;
            if (s.inPlace)
                for (int i = 0; i < got; ++i)
                    s.inPlace->apply(rows[i], rows[i], w);
        }
        jpeg_finish_decompress(&d.cinfo);
        // The pixels were written directly, not through cairo, so it must be told before it draws
        // from the surface.
        cairo_surface_mark_dirty(s.image->surface());
        // A JPEG has no alpha: every row came out with alpha 255.
        s.image->markKnownOpaque();
        return std::move(s.image);
    }
    s.line.resize(size_t(w) * d.cinfo.output_components);
    s.rgb.resize(size_t(w) * 3);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = s.line.data();
        const int y = int(d.cinfo.output_scanline);
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1)
            return nullptr;
        auto* out = reinterpret_cast<uint32_t*>(s.image->row(y));
        if (isCmyk && d.cinfo.saw_Adobe_marker) {
            // Adobe writes CMYK inverted; libjpeg hands the bytes through.
            for (uint8_t& v : s.line)
                v = static_cast<uint8_t>(255 - v);
        }
        if (s.other) {
            s.other->apply(s.line.data(), s.rgb.data(), w);
            s.plain->pack(s.rgb.data(), out, w);
        } else if (isCmyk) {
            for (int x = 0; x < w; ++x) {
                // Here 0 means no ink. Each colour is dimmed by black: 55 with k 51 gives 200 *
                // 204 / 255 = 160.
                const int k = s.line[4 * x + 3];
                for (int c = 0; c < 3; ++c)
                    s.rgb[3 * x + c] = static_cast<uint8_t>((255 - s.line[4 * x + c]) * (255 - k) / 255);
            }
            s.packer->pack(s.rgb.data(), out, w);
        } else if (isGray) {
            for (int x = 0; x < w; ++x)
                s.rgb[3 * x] = s.rgb[3 * x + 1] = s.rgb[3 * x + 2] = s.line[x];
            s.packer->pack(s.rgb.data(), out, w);
        } else {
            s.packer->pack(s.line.data(), out, w);
        }
    }
    jpeg_finish_decompress(&d.cinfo);
    cairo_surface_mark_dirty(s.image->surface());
    s.image->markKnownOpaque();
    return std::move(s.image);
}

} // namespace lumora::imageio::detail
