/*
 * Turns a page's RGB JPEG into one whose samples are grey or CMYK values of the book's ICC
 * profile, and converts single colours the same way. convertToProfile builds the transform and
 * reads the file into memory, reencode decodes, converts and encodes it row by row, and the result
 * then overwrites the file. Pictures and single colours both take their transform from
 * pageTransform, which keeps their values in step. Fatal libjpeg errors leave through longjmp, so
 * reencode's handlers, its setjmp line and its cleanup object depend on each other.
 */
#include "output/driver/KROPdfPageColor.h"

#include "platform/gfx/ColorSpace.h"

#include <QFile>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace lumora {

namespace {

constexpr int kPageQuality = 99; // the page JPEG's own quality

// libjpeg hands its callbacks only a jpeg_error_mgr pointer. pub must stay the first member so
// that this pointer can be cast back to JpegError to reach jump.
struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

// A picture cut short is an unreadable page, not a grey-padded one.
void jpegMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Belongs to the caller of reencode, so a longjmp inside that function skips no destructor of
// these vectors. libjpeg allocates out with malloc, hence free and not delete.
struct Buffers {
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<unsigned char> rgb, converted;
    ~Buffers() { std::free(out); }
};

// Decodes `jpeg` row by row and encodes each row, converted, into `buffers.out`; false on any
// decoder or encoder error.
bool reencode(const QByteArray& jpeg, const gfx::ColorTransform& transform, int components, Buffers& buffers)
{
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    JpegError inError{}, outError{};
    in.err = jpeg_std_error(&inError.pub);
    inError.pub.error_exit = jpegErrorExit;
    inError.pub.emit_message = jpegMessage;
    inError.pub.output_message = [](j_common_ptr) {};
    out.err = jpeg_std_error(&outError.pub);
    outError.pub.error_exit = jpegErrorExit;
    outError.pub.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    struct Destroy {
        jpeg_decompress_struct& in;
        jpeg_compress_struct& out;
        ~Destroy()
        {
            jpeg_destroy_decompress(&in);
            jpeg_destroy_compress(&out);
        }
    } destroy{in, out};
    // An error in either struct lands here with a non-zero value, and the return runs Destroy,
    // which releases both structs. libjpeg's default handler would end the process instead.
    if (setjmp(inError.jump) || setjmp(outError.jump))
        return false;

    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    // Grey and four-component files are refused, because the row buffer and the transform count on
    // three bytes a pixel.
    if (jpeg_read_header(&in, TRUE) != JPEG_HEADER_OK || in.num_components != 3)
        return false;
    in.out_color_space = JCS_RGB;
    jpeg_start_decompress(&in);

    jpeg_mem_dest(&out, &buffers.out, &buffers.outSize);
    out.image_width = in.output_width;
    out.image_height = in.output_height;
    out.input_components = components;
    out.in_color_space = components == 4 ? JCS_CMYK : JCS_GRAYSCALE;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, kPageQuality, TRUE);
    for (int i = 0; i < out.num_components; ++i)
        out.comp_info[i].h_samp_factor = out.comp_info[i].v_samp_factor = 1;
    // Plain CMYK samples: with the Adobe marker readers take them for the inverted kind.
    out.write_Adobe_marker = FALSE;
    // JFIF covers only grey and YCbCr pictures, so the density is carried into a grey result,
    // while a CMYK one is written without that header.
    if (in.saw_JFIF_marker && components == 1) {
        out.density_unit = in.density_unit;
        out.X_density = in.X_density;
        out.Y_density = in.Y_density;
    } else {
        out.write_JFIF_header = FALSE;
    }
    jpeg_start_compress(&out, TRUE);
    // Each buffer holds one row: a page 1000 pixels wide needs 3000 bytes of RGB and 4000 of CMYK,
    // or 1000 of grey.
    buffers.rgb.resize(size_t(in.output_width) * 3);
    buffers.converted.resize(size_t(in.output_width) * size_t(components));
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = buffers.rgb.data();
        if (jpeg_read_scanlines(&in, &row, 1) != 1)
            return false;
        transform.apply(buffers.rgb.data(), buffers.converted.data(), int(in.output_width));
        JSAMPROW converted = buffers.converted.data();
        jpeg_write_scanlines(&out, &converted, 1);
    }
    jpeg_finish_compress(&out);
    // Reads on to the end marker, so a file that breaks off after its last row still fails through
    // jpegMessage.
    jpeg_finish_decompress(&in);
    return true;
}

} // namespace

int KROPdfPageColor::profileComponents(const QByteArray& icc)
{
    const gfx::ColorSpacePtr space = gfx::ColorSpace::fromICCData(icc);
    if (!space)
        return 0;
    switch (space->model()) {
    case gfx::ColorSpace::Model::Gray: return 1;
    case gfx::ColorSpace::Model::RGB: return 3;
    case gfx::ColorSpace::Model::CMYK: return 4;
    default: return 0;
    }
}

namespace {
// target must be non-null and grey or CMYK: any model but CMYK gets the one-byte grey layout, so
// both callers rule out the others first.
gfx::ColorTransform pageTransform(const gfx::ColorSpacePtr& target)
{
    return gfx::ColorTransform(gfx::ColorSpace::sRGB(), target, gfx::ColorTransform::Layout::RGB8,
                               target->model() == gfx::ColorSpace::Model::CMYK ? gfx::ColorTransform::Layout::CMYK8
                                                                                : gfx::ColorTransform::Layout::Gray8);
}
} // namespace

bool KROPdfPageColor::pageValues(const gfx::ColorSpacePtr& book, const uint8_t rgb[3], double out[4])
{
    if (!book || (book->model() != gfx::ColorSpace::Model::Gray && book->model() != gfx::ColorSpace::Model::CMYK))
        return false;
    const gfx::ColorTransform transform = pageTransform(book);
    if (!transform.isValid())
        return false;
    uint8_t values[4] = {0, 0, 0, 0};
    transform.apply(rgb, values, 1);
    // An 8-bit 51 becomes 0.2. Entries past the space's component count keep what the caller had
    // in them.
    for (int c = 0; c < book->componentCount(); ++c)
        out[c] = values[c] / 255.0;
    return true;
}

bool KROPdfPageColor::convertToProfile(const QString& path, const QByteArray& icc)
{
    // Each call has its own profile and transform: nothing is shared between page workers.
    const gfx::ColorSpacePtr target = gfx::ColorSpace::fromICCData(icc);
    if (!target)
        return false;
    const gfx::ColorSpace::Model model = target->model();
    if (model == gfx::ColorSpace::Model::RGB)
        return true;
    if (model != gfx::ColorSpace::Model::Gray && model != gfx::ColorSpace::Model::CMYK)
        return false;
    const int components = model == gfx::ColorSpace::Model::CMYK ? 4 : 1;
    const gfx::ColorTransform transform = pageTransform(target);
    if (!transform.isValid())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray jpeg = file.readAll();
    file.close();
    // The new picture is complete in memory before the file is opened for writing, so a decoding
    // or encoding error leaves the old JPEG in place.
    const auto buffers = std::make_unique<Buffers>();
    if (jpeg.isEmpty() || !reencode(jpeg, transform, components, *buffers) || !buffers->out)
        return false;
    // A page file of the run's private folder, read back once and removed: no sync to disk.
    QFile rewritten(path);
    return rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           rewritten.write(reinterpret_cast<const char*>(buffers->out), qint64(buffers->outSize)) ==
               qint64(buffers->outSize) &&
           rewritten.flush();
}

} // namespace lumora
