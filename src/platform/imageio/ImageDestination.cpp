/*
 * Encodes an image as JPEG, PNG or TIFF in memory and writes the finished bytes to disk in a
 * separate step. An empty array is the one sign of a failed encoding, and saving refuses it, so
 * the write functions need no check between. JPEG feeds the rows as they lie in memory, while PNG
 * and TIFF first undo the premultiplied alpha row by row. Resolution and profile go in before the
 * first row in all three formats.
 */
#include "platform/imageio/ImageDestination.h"

#include "platform/imageio/Codecs.h"

#include <QSaveFile>

#include <cairo.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <unistd.h>

namespace lumora::imageio {

namespace {

// Unpremultiplied R,G,B,A bytes of one row.
void unpremultiplyRow(const gfx::Image& image, int y, uint8_t* out)
{
    const auto* in = reinterpret_cast<const uint32_t*>(image.row(y));
    for (int x = 0; x < image.width(); ++x) {
        const uint32_t p = in[x], a = p >> 24;
        const uint32_t c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        // Divides by alpha with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap
        // catches a colour greater than its alpha, and alpha 0 gives black rather than a division
        // by zero.
        for (int i = 0; i < 3; ++i)
            out[4 * x + i] = a ? uint8_t(std::min<uint32_t>(255, (c[i] * 255 + a / 2) / a)) : 0;
        out[4 * x + 3] = uint8_t(a);
    }
}

// libjpeg hands back a pointer to pub, which is cast to the whole struct, so pub must stay the
// first member.
struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

} // namespace

bool ImageDestination::save(const QByteArray& bytes, const QString& path)
{
    // Empty bytes mean that encoding failed; stopping here leaves an existing file at the path
    // untouched.
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write cannot damage the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {
QByteArray encodeJpegRows(const gfx::Image& source, const ImageDestination::Options& options);
} // namespace

QByteArray ImageDestination::encodeJPEG(const gfx::Image& source, const Options& options)
{
    // ARGB32 rows are read in place: B, G, R and a fourth byte the encoder skips.
    if (source.format() == gfx::Image::Format::ARGB32)
        return encodeJpegRows(source, options);
    const std::unique_ptr<gfx::Image> converted = source.toARGB32();
    return converted ? encodeJpegRows(*converted, options) : QByteArray();
}

namespace {
// The encoder's output straight into the bytes it returns. libjpeg's memory destination starts at
// 4 KB and doubles into a fresh buffer each time, then the result is copied once more: for a print
// page that is three times its size in fresh memory and two copies. Here the first guess holds
// most pages, and growing reallocates in place where the allocator can (a big buffer is remapped,
// not copied).
struct ByteArrayDestination {
    // Must stay the first member: the callbacks cast the library's dest pointer back to this
    // struct.
    jpeg_destination_mgr pub{};
    QByteArray bytes;

    explicit ByteArrayDestination(qsizetype guess)
    {
        pub.init_destination = [](j_compress_ptr c) {
            auto* d = reinterpret_cast<ByteArrayDestination*>(c->dest);
            d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->bytes.data());
            d->pub.free_in_buffer = size_t(d->bytes.size());
        };
        // Called when the buffer is full. The whole array then counts as written, whatever
        // free_in_buffer says, so its size is the number of bytes used. From 16384 bytes it grows
        // to 32768 and writing goes on at offset 16384.
        pub.empty_output_buffer = [](j_compress_ptr c) -> boolean {
            auto* d = reinterpret_cast<ByteArrayDestination*>(c->dest);
            const qsizetype used = d->bytes.size();
            bool grown = true;
            try {
                d->bytes.resize(used * 2);
            } catch (const std::bad_alloc&) {
                grown = false;
            }
            // Raised only after the catch block has ended, because ERREXIT leaves by a long jump
            // and would otherwise skip the end of the exception's handling.
            if (!grown)
                ERREXIT(c, JERR_OUT_OF_MEMORY);
            // Growing may move the array, so the write pointer is worked out afresh from its new
            // start.
            d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->bytes.data()) + used;
            d->pub.free_in_buffer = size_t(d->bytes.size() - used);
            return TRUE;
        };
        pub.term_destination = [](j_compress_ptr c) {
            auto* d = reinterpret_cast<ByteArrayDestination*>(c->dest);
            // Cuts off the part never written: 32768 bytes with 12768 free leave 20000.
            d->bytes.resize(d->bytes.size() - qsizetype(d->pub.free_in_buffer));
            try {
                d->bytes.squeeze(); // gives the guess's unused tail back, in place
            } catch (const std::bad_alloc&) {
            }
        };
        bytes.resize(guess);
    }
};

QByteArray encodeJpegRows(const gfx::Image& source, const ImageDestination::Options& options)
{
    struct State {
        std::unique_ptr<ByteArrayDestination> destination;
        const gfx::Image* image = nullptr;
        QByteArray exif;
    };
    // What must survive a long jump lives on the heap. Its pointer is set before setjmp and not
    // changed afterwards, so it is still valid in the error branch.
    const auto statePtr = std::make_unique<State>();
    State& s = *statePtr;
    s.image = &source;
    const gfx::Image* const image = s.image;
    // Finishes any pending cairo drawing before the rows are read directly.
    cairo_surface_flush(image->surface());
    s.exif = detail::encodeExif(options.exif);
    // Zeroed, so that destroying it does no harm even when the error comes from
    // jpeg_create_compress itself.
    jpeg_compress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    // The library's default handler ends the process; this one jumps back to the setjmp below.
    err.pub.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    // Every libjpeg error from here on lands in this branch, which frees the encoder and reports
    // failure as an empty array.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return {};
    }
    jpeg_create_compress(&cinfo);
    // About what a photo page takes at the highest qualities; pages pay no more than they write.
    const qsizetype guess = std::clamp<qsizetype>(qsizetype(image->width()) * image->height() * 3 / 4, 16 << 10, 256 << 20);
    try {
        s.destination = std::make_unique<ByteArrayDestination>(guess);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_compress(&cinfo);
        return {};
    }
    cinfo.dest = &s.destination->pub;
    cinfo.image_width = JDIMENSION(image->width());
    cinfo.image_height = JDIMENSION(image->height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    // Quality 0.85 becomes 85; values outside the range end at 1 or 100. This and the sampling
    // factors must follow jpeg_set_defaults, which would overwrite them.
    jpeg_set_quality(&cinfo, std::clamp(int(std::lround(options.quality * 100)), 1, 100), TRUE);
    if (options.quality >= 1.0) {
        // Full quality keeps full chroma resolution.
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    }
    if (options.dpi > 0) {
        // Unit 1 means dots per inch; the density fields have 16 bits, hence the cap.
        cinfo.density_unit = 1;
        cinfo.X_density = cinfo.Y_density = UINT16(std::min(options.dpi, 65535));
    }
    jpeg_start_compress(&cinfo, TRUE);
    // A marker holds at most 65533 bytes of data, 6 of them taken by the Exif prefix, so a block
    // of up to 65527 bytes fits. A larger one is left out and the picture is still written.
    if (!s.exif.isEmpty() && s.exif.size() <= 65533 - 6) {
        const QByteArray app1 = QByteArray("Exif\0\0", 6) + s.exif;
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.constData()),
                          unsigned(app1.size()));
    }
    // Markers belong after jpeg_start_compress and before the first row.
    if (options.embedProfile && image->colorSpace() && !image->colorSpace()->iccData().isEmpty()) {
        const QByteArray& icc = image->colorSpace()->iccData();
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    }
    JSAMPROW rows[16];
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        // The last batch may be shorter: a height of 100 ends with 4 rows.
        const int n = std::min(16, image->height() - y);
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<JSAMPROW>(image->row(y + i));
        jpeg_write_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_finish_compress has already trimmed the array to the bytes written, so it can be moved
    // out without a copy.
    return std::move(s.destination->bytes);
}
} // namespace

QByteArray ImageDestination::encodePNG(const gfx::Image& source, const Options& options)
{
    auto image = source.toARGB32();
    if (!image)
        return {};
    struct State {
        QByteArray out;
        std::vector<uint8_t> line;
        QByteArray exif;
    };
    const auto statePtr = std::make_unique<State>();
    State& s = *statePtr;
    s.exif = detail::encodeExif(options.exif);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    // libpng errors raised after this point return here. The output and the row buffer sit in the
    // heap state and are freed on return.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &s.out, [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
    }, nullptr);
    png_set_IHDR(png, info, png_uint_32(image->width()), png_uint_32(image->height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (options.dpi > 0) {
        // PNG counts pixels per metre: 300 dpi is 300 / 0.0254, rounded to 11811.
        const auto ppm = png_uint_32(std::lround(options.dpi / 0.0254));
        png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    }
    // An sRGB picture is marked with the short sRGB chunk instead of a whole profile.
    if (options.embedProfile && image->colorSpace() && !image->colorSpace()->isSRGB() &&
        !image->colorSpace()->iccData().isEmpty()) {
        const QByteArray& icc = image->colorSpace()->iccData();
        png_set_iCCP(png, info, "ICC", 0, reinterpret_cast<png_const_bytep>(icc.constData()), png_uint_32(icc.size()));
    } else {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    if (!s.exif.isEmpty())
        png_set_eXIf_1(png, info, png_uint_32(s.exif.size()), reinterpret_cast<png_bytep>(s.exif.data()));
    // Writes the chunks set so far, so the resolution, profile and Exif calls must stay above it.
    png_write_info(png, info);
    s.line.resize(size_t(image->width()) * 4);
    for (int y = 0; y < image->height(); ++y) {
        unpremultiplyRow(*image, y, s.line.data());
        png_write_row(png, s.line.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return s.out;
}

QByteArray ImageDestination::encodeTIFF(const gfx::Image& source, const Options& options)
{
    auto image = source.toARGB32();
    if (!image)
        return {};
    // libtiff writes through a file; a private temporary one is read back.
    char name[] = "/tmp/lumora-tiff-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    TIFF* tif = TIFFFdOpen(fd, name, "w");
    // When opening fails the descriptor is still ours to close; after success it belongs to the
    // TIFF handle.
    if (!tif) {
        close(fd);
        std::remove(name);
        return {};
    }
    const int w = image->width(), h = image->height();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Declares the fourth sample as unassociated alpha, which matches the unpremultiplied rows
    // written below.
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    // The default is worked out from the row size, so width, depth and samples must be set first.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // Only the tag is written; the rows keep their stored order and a reader does the turning.
    // Other values leave the tag out.
    if (options.tiffOrientation >= 1 && options.tiffOrientation <= 8)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(options.tiffOrientation));
    if (options.dpi > 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(options.dpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(options.dpi));
    }
    if (options.embedProfile && image->colorSpace() && !image->colorSpace()->iccData().isEmpty()) {
        const QByteArray& icc = image->colorSpace()->iccData();
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
    }
    std::vector<uint8_t> line(size_t(w) * 4);
    bool ok = true;
    // Stops at the first row that fails, and the result then stays empty.
    for (int y = 0; y < h && ok; ++y) {
        unpremultiplyRow(*image, y, line.data());
        ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) >= 0;
    }
    // Closing writes out the remaining data and the directory, so it must come before the file is
    // read back.
    TIFFClose(tif); // closes fd
    QByteArray out;
    if (ok) {
        QFile f(QString::fromLocal8Bit(name));
        if (f.open(QIODevice::ReadOnly))
            out = f.readAll();
    }
    // Runs after failure as well, so no temporary file stays behind.
    std::remove(name);
    return out;
}

bool ImageDestination::writeJPEG(const gfx::Image& image, const QString& path, const Options& options)
{
    return save(encodeJPEG(image, options), path);
}

bool ImageDestination::writePNG(const gfx::Image& image, const QString& path, const Options& options)
{
    return save(encodePNG(image, options), path);
}

bool ImageDestination::writeTIFF(const gfx::Image& image, const QString& path, const Options& options)
{
    return save(encodeTIFF(image, options), path);
}

} // namespace lumora::imageio
