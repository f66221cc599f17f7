/*
 * Encodes small pictures as JPEG, PNG, TIFF and HEIC in memory, decodes them again through
 * ImageSource and checks sizes, orientation, metadata and pixels. Most pictures carry a red block
 * in one corner, so a turned, mirrored or colour-swapped result shows in a pixel or two. The
 * encoded samples that several tests read are made once and shared, while HEIC and interlaced PNG
 * files are written straight through libheif and libpng. Later tests cover damaged files, the
 * opaque mark on decoded JPEGs and decoding at reduced scale.
 */
#include "platform/gfx/Context.h"
#include "platform/imageio/Codecs.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/KROImagePropertyInfo.h"
#include "platform/imageio/Orientation.h"
#include "support/TempDir.h"

#include <libheif/heif.h>
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace lumora;
using namespace lumora::imageio;

namespace {

// Pixels are 0xAARRGGBB, both of these fully opaque.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// 40 × 20, a red block in the top-left corner, blue elsewhere.
std::unique_ptr<gfx::Image> fixture(int w = 40, int h = 20)
{
    auto img = gfx::Image::create(w, h);
    // At 40 x 20 the block covers x 0 to 9 and y 0 to 4. One marked corner on a picture that is
    // not square tells all eight orientations apart.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setPixel(x, y, (x < w / 4 && y < h / 4) ? kRed : kBlue);
    return img;
}

// The bounds are loose because lossy formats shift the colours a little; blue must stay low, so
// swapped red and blue channels fail.
bool isReddish(uint32_t p) { return ((p >> 16) & 0xFF) > 180 && (p & 0xFF) < 80; }

// Encodes the picture with libheif and attaches an EXIF block taken from a JPEG of the same
// picture. Without an HEVC encoder the result is empty, which callers have to check for.
QByteArray heicWithOrientation(const gfx::Image& image, int orientation)
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* img = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    // libheif picks the row length, which may exceed 3 * width, so rows are addressed through
    // stride.
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t p = image.pixel(x, y);
            // The plane takes bytes in the order red, green, blue; alpha is dropped.
            plane[y * stride + 3 * x] = uint8_t(p >> 16);
            plane[y * stride + 3 * x + 1] = uint8_t(p >> 8);
            plane[y * stride + 3 * x + 2] = uint8_t(p);
        }
    heif_image_handle* handle = nullptr;
    heif_context_encode_image(ctx, img, encoder, nullptr, &handle);
    // This JPEG is made only for its metadata; its pixels are not used.
    const QByteArray exif = ImageDestination::encodeJPEG(image, {0.9, 0, {{"Exif.Image.Orientation", QString::number(orientation)}}, 0, false});
    // Reuse the EXIF block written into the JPEG's APP1 segment.
    const int at = exif.indexOf(QByteArray("Exif\0\0", 6));
    if (at > 0 && handle) {
        // The two bytes before the identifier are the segment length, high byte first. It counts
        // itself (2) and the identifier (6), so a length of 42 leaves 34 bytes of TIFF data,
        // starting right after the identifier.
        const int length = (uint8_t(exif[at - 2]) << 8) | uint8_t(exif[at - 1]);
        const QByteArray tiff = exif.mid(at + 6, length - 8);
        // The metadata belongs to the encoded picture's handle, so this has to come after the
        // encoding and before the context is written out.
        heif_context_add_exif_metadata(ctx, handle, tiff.constData(), int(tiff.size()));
    }
    QByteArray out;
    // The callback is a plain C function pointer, so the lambda cannot capture out and receives it
    // as userdata.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                           static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(ctx, &writer, &out);
    // The handle stays null when encoding fails.
    if (handle)
        heif_image_handle_release(handle);
    heif_image_release(img);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

struct Fixtures {
    // The digit in a name is the orientation stored in that file; the png states none.
    QByteArray jpeg6, jpeg8, png, tiff6, heic6;
    Fixtures()
    {
        auto img = fixture();
        // One options object serves all the files, so what is set for one carries over to the
        // next: 300 dpi holds for each of them, and the EXIF entries must be cleared before the
        // PNG and the TIFF.
        ImageDestination::Options o;
        o.dpi = 300;
        o.exif = {{"Exif.Image.Orientation", "6"}, {"Exif.Photo.DateTimeOriginal", "2019:05:04 12:34:56"}};
        jpeg6 = ImageDestination::encodeJPEG(*img, o);
        o.exif = {{"Exif.Image.Orientation", "8"}};
        jpeg8 = ImageDestination::encodeJPEG(*img, o);
        o.exif.clear();
        png = ImageDestination::encodePNG(*img, o);
        // The TIFF gets its orientation from this option, not from an EXIF entry.
        o.tiffOrientation = 6;
        tiff6 = ImageDestination::encodeTIFF(*img, o);
        heic6 = heicWithOrientation(*img, 6);
    }
    static const Fixtures& get()
    {
        // Built on the first call and read-only from then on, so the encoding is done once for all
        // the tests that use it.
        static const Fixtures f;
        return f;
    }
};

} // namespace

TEST(ImageIO, SizeOrientationAndTypeOfEveryFormat)
{
    const Fixtures& f = Fixtures::get();
    struct Case {
        const char* name;
        QByteArray bytes;
        FileType type;
        // Orientation 0 is what a file without an orientation reports.
        int orientation;
    } cases[] = {{"jpeg6", f.jpeg6, FileType::JPEG, 6},
                 {"jpeg8", f.jpeg8, FileType::JPEG, 8},
                 {"png", f.png, FileType::PNG, 0},
                 {"tiff6", f.tiff6, FileType::TIFF, 6},
                 {"heic6", f.heic6, FileType::HEIC, 6}};
    for (const Case& c : cases) {
        // A missing sample counts as a failure here, whereas the other tests pass over an empty
        // HEIC file.
        if (c.bytes.isEmpty()) {
            ADD_FAILURE() << c.name << ": fixture could not be made";
            continue;
        }
        auto source = ImageSource::createWithData(c.bytes);
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->type(), c.type) << c.name;
        const auto& p = source->properties();
        ASSERT_TRUE(p) << c.name;
        // Width and height are those of the stored pixels; shown upright, a file with orientation
        // 6 would be 20 x 40.
        EXPECT_EQ(p->width, 40) << c.name;
        EXPECT_EQ(p->height, 20) << c.name;
        EXPECT_EQ(p->orientation, c.orientation) << c.name;
        EXPECT_EQ(p->colorModel, "RGB") << c.name;
        EXPECT_EQ(p->depth, 8) << c.name;
        // A full decode keeps the stored orientation.
        auto full = source->createImage();
        ASSERT_TRUE(full) << c.name;
        EXPECT_EQ(full->width(), 40) << c.name;
        EXPECT_TRUE(isReddish(full->pixel(2, 2))) << c.name;
    }
    auto jpeg = ImageSource::createWithData(f.jpeg6);
    EXPECT_EQ(jpeg->properties()->dateTimeOriginal, "2019:05:04 12:34:56");
    EXPECT_EQ(ImageSource::createWithData(f.tiff6)->properties()->tiffOrientation, 6);
}

TEST(ImageIO, ThumbnailsComeUpright)
{
    const Fixtures& f = Fixtures::get();
    for (const QByteArray* bytes : {&f.jpeg6, &f.tiff6}) {
        auto source = ImageSource::createWithData(*bytes);
        ImageSource::ThumbnailOptions o;
        // The limit applies to the longer side: 40 x 20 shrinks to 20 x 10, and the quarter turn
        // makes it 10 x 20.
        o.maxPixelSize = 20;
        o.fromImageAlways = true;
        o.withTransform = true;
        auto thumb = source->createThumbnail(o);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->width(), 10);
        EXPECT_EQ(thumb->height(), 20);
        // Orientation 6: the stored top-left corner shows at the top right.
        EXPECT_TRUE(isReddish(thumb->pixel(8, 1)));
        EXPECT_FALSE(isReddish(thumb->pixel(1, 1)));
    }
    auto source = ImageSource::createWithData(f.jpeg8);
    // A size of 0 sets no limit, so the result is the full picture turned to 20 x 40.
    auto thumb = source->createThumbnail({0, false, true, true});
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 20);
    // Orientation 8: the stored top-left corner shows at the bottom left.
    EXPECT_TRUE(isReddish(thumb->pixel(1, 38)));
}

TEST(ImageIO, OrientationTable)
{
    // 3 × 2 stored, pixel value = index.
    auto img = gfx::Image::create(3, 2);
    // The stored rows are 0 1 2 and 3 4 5. Orientation 6 turns them clockwise, so the first
    // upright row is the left column read from the bottom: 3, 0.
    for (int i = 0; i < 6; ++i)
        img->setPixel(i % 3, i / 3, 0xFF000000u | uint32_t(i));
    // Upright first row for each orientation.
    const std::vector<std::vector<int>> firstRow = {{}, {0, 1, 2}, {2, 1, 0}, {5, 4, 3}, {3, 4, 5},
                                                     {0, 3},    {3, 0},    {5, 2},    {2, 5}};
    // Entry 0 of the table is a filler, as orientations start at 1. The eight first rows all
    // differ, so checking that row is enough to tell them apart; 5 to 8 swap the sides and are two
    // pixels wide.
    for (int o = 1; o <= 8; ++o) {
        auto out = Orientation::apply(*img, o);
        ASSERT_EQ(out->width(), int(firstRow[size_t(o)].size())) << o;
        for (int x = 0; x < out->width(); ++x)
            EXPECT_EQ(int(out->pixel(x, 0) & 0xFF), firstRow[size_t(o)][size_t(x)]) << "orientation " << o;
    }
}

TEST(ImageIO, CorruptAndTruncatedFilesGiveNoImage)
{
    const Fixtures& f = Fixtures::get();
    for (const QByteArray* bytes : {&f.jpeg6, &f.png, &f.tiff6, &f.heic6}) {
        if (bytes->isEmpty())
            continue;
        // The cuts leave a bare start, half the file, and all but the last 8 bytes. For the PNG
        // the last one removes only the type and checksum of the closing chunk: the pixel data is
        // whole, and still no picture may come out.
        for (int cut : {16, int(bytes->size() / 2), int(bytes->size() - 8)}) {
            auto source = ImageSource::createWithData(bytes->left(cut));
            // Refusing the data at once is as good as a source that yields no picture.
            if (source) {
                EXPECT_FALSE(source->createImage()) << "cut at " << cut << " of " << bytes->size() << " type " << int(source->type());
                EXPECT_FALSE(source->createThumbnail({16, true, false, true}));
            }
        }
        QByteArray garbage = *bytes;
        // The first 12 bytes stay intact, so the file signature still matches and the damage can
        // reach the format's own reader.
        for (int i = 12; i < garbage.size(); i += 3)
            garbage[i] = char(0xA5 ^ i);
        auto source = ImageSource::createWithData(garbage);
        // What the properties say about such data is left open; reading them just has to return.
        if (source) {
            (void)source->properties();
            EXPECT_FALSE(source->createImage());
        }
    }
    EXPECT_FALSE(ImageSource::createWithData("not a picture"));
    EXPECT_FALSE(ImageSource::createWithFile("/nonexistent/file.jpg"));
}

TEST(ImageIO, JfifDensityAndHeaderReaders)
{
    lumora::testing::TempDir dir;
    const Fixtures& f = Fixtures::get();
    // JFIF APP0: unit at byte 13, densities at 14-17.
    ASSERT_GT(f.jpeg6.size(), 20);
    // The start marker, the APP0 marker and the segment length take two bytes each, which puts the
    // identifier at byte 6.
    EXPECT_EQ(f.jpeg6.mid(6, 5), QByteArray("JFIF\0", 5));
    // Unit 1 means dots per inch, and 300 is stored as the bytes 1 and 44, since 1 * 256 + 44 =
    // 300.
    EXPECT_EQ(uint8_t(f.jpeg6[13]), 1);
    EXPECT_EQ((uint8_t(f.jpeg6[14]) << 8) | uint8_t(f.jpeg6[15]), 300);
    EXPECT_EQ(KROImagePropertyInfo::getSizeByJpeg(dir.write("a.jpg", f.jpeg6)), QSize(40, 20));
    // 40 bytes end before the frame header that holds the size, so the reader has to give an
    // invalid QSize.
    EXPECT_EQ(KROImagePropertyInfo::getSizeByJpeg(dir.write("b.jpg", f.jpeg6.left(40))), QSize());
    if (!f.heic6.isEmpty()) {
        int orientation = 0;
        // The size comes back as stored, with the orientation reported separately through the
        // pointer.
        EXPECT_EQ(KROImagePropertyInfo::getSizeByHeic(dir.write("c.heic", f.heic6), &orientation), QSize(40, 20));
        EXPECT_EQ(orientation, 6);
    }
    const QString target = dir.file("out.png");
    ASSERT_TRUE(ImageDestination::writePNG(*fixture(), target, {}));
    EXPECT_EQ(ImageSource::typeOfFile(target), FileType::PNG);
}

TEST(ImageIO, SixtyMegapixelJpegOpens)
{
    // 7750 × 7750 ≈ 60 MP, written at low quality from a flat picture so it stays small.
    auto big = gfx::Image::create(7750, 7750);
    ASSERT_TRUE(big);
    // Counts pixels by the stride, so any padding at the row ends is filled too.
    std::fill_n(reinterpret_cast<uint32_t*>(big->data()), size_t(big->stride() / 4) * big->height(), 0xFF336699u);
    const QByteArray jpeg = ImageDestination::encodeJPEG(*big, {0.1, 0, {}, 0, false});
    // Frees about 240 MB (7750 * 7750 * 4 bytes) before the decoder needs as much for its own
    // output.
    big.reset();
    ASSERT_FALSE(jpeg.isEmpty());
    auto source = ImageSource::createWithData(jpeg);
    ASSERT_TRUE(source);
    auto image = source->createImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 7750);
    EXPECT_EQ(image->height(), 7750);
}

namespace {

// RGBA rows through libpng's own writer, interlaced (Adam7) or not.
QByteArray pngRgba(int w, int h, const std::vector<uint8_t>& rgba, bool interlaced)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over the file piece by piece; each piece is appended to out, which the callback
    // finds through png_get_io_ptr.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    // libpng asks for pointers to writable rows, though writing only reads them, hence the
    // const_cast.
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgba.data()) + size_t(y) * w * 4;
    png_set_rows(png, info, rows.data());
    // Writes header, rows and end in one call, and goes through the seven passes itself when the
    // picture is interlaced.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

TEST(ImageIO, InterlacedAndPlainPngDecodeAlike)
{
    // 37 x 23 (not a multiple of the Adam7 block), red top-left corner, half-transparent blue
    // elsewhere, a row of rising alpha at the bottom.
    const int w = 37, h = 23;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            const bool corner = x < 9 && y < 6;
            p[0] = corner ? 255 : 0;
            // The largest column is 36, so green ends at 108 and the alpha of the bottom row at
            // 252; neither wraps around in a byte.
            p[1] = uint8_t(x * 3);
            p[2] = corner ? 0 : 255;
            p[3] = corner ? 255 : (y == h - 1 ? uint8_t(x * 7) : 128);
        }
    auto plain = ImageSource::createWithData(pngRgba(w, h, rgba, false))->createImage();
    auto interlaced = ImageSource::createWithData(pngRgba(w, h, rgba, true))->createImage();
    ASSERT_TRUE(plain);
    ASSERT_TRUE(interlaced);
    EXPECT_EQ(plain->pixel(0, 0), 0xFFFF0000u);
    // Decoded colours are multiplied by alpha: green is 108 * 128 / 255, rounded to 54, and blue
    // 255 becomes 128.
    EXPECT_EQ(plain->pixel(36, 0), (128u << 24) | (uint32_t(36 * 3 * 128 + 127) / 255 << 8) | 128u);
    // PNG is lossless, so both files must agree to the last bit, including the premultiplied
    // colours.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(interlaced->pixel(x, y), plain->pixel(x, y)) << x << ", " << y;
    // Cut inside the pixel data, neither gives a picture.
    const QByteArray cut = pngRgba(w, h, rgba, true);
    // In an interlaced file the early passes already span the whole area, so a coarse picture
    // could be made from two thirds of the data; it must be withheld all the same.
    EXPECT_FALSE(ImageSource::createWithData(cut.left(cut.size() * 2 / 3))->createImage());
}

// Noise at full quality takes more than the encoder's first guess of its size, so its output
// has to grow while it is written: every byte must still come out in order.
TEST(ImageIO, AJpegLargerThanItsFirstGuessComesOutWhole)
{
    // Neither side is a multiple of 8, so the blocks at the right and bottom edges are partly
    // filled.
    const int w = 257, h = 131;
    auto noise = gfx::Image::create(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A fixed seed and wrapping unsigned arithmetic give the same noise on each run.
            seed = seed * 1664525u + 1013904223u;
            // Takes the upper 24 bits, because the low bits of such a generator repeat after a few
            // steps.
            noise->setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    const QByteArray jpeg = ImageDestination::encodeJPEG(*noise, {1.0, 0, {}, 0, false});
    // More than one byte per pixel, 33667 in all, which makes sure the noise really did produce a
    // large file.
    ASSERT_GT(jpeg.size(), qsizetype(w) * h);
    // The end-of-image marker has to be the very last thing written.
    EXPECT_EQ(jpeg.right(2), QByteArray("\xFF\xD9", 2));
    const auto source = ImageSource::createWithData(jpeg);
    const auto decoded = source ? source->createImage() : nullptr;
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), w);
    ASSERT_EQ(decoded->height(), h);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((decoded->pixel(x, y) >> shift) & 0xFF) -
                                                 int((noise->pixel(x, y) >> shift) & 0xFF)));
    // The largest error of any channel in any pixel. A lost or misplaced byte would spoil the
    // blocks decoded after it, and noise at reduced colour resolution would miss by far more than
    // 12.
    EXPECT_LE(worst, 12);
}

// A decoded JPEG is vouched opaque, so output drawing need not scan it; any write forgets that,
// and a format with alpha never claims it.
TEST(ImageIO, OnlyAnUntouchedJpegDecodeIsKnownOpaque)
{
    const QByteArray jpeg = ImageDestination::encodeJPEG(*fixture(), {});
    const QByteArray png = ImageDestination::encodePNG(*fixture(), {});
    // Decodes afresh on each call, so a write to one picture cannot affect the next check.
    const auto decode = [](const QByteArray& bytes) {
        const auto source = ImageSource::createWithData(bytes);
        return source ? source->createImage() : nullptr;
    };
    ASSERT_TRUE(decode(jpeg));
    EXPECT_TRUE(decode(jpeg)->knownOpaque());
    ASSERT_TRUE(decode(png));
    EXPECT_FALSE(decode(png)->knownOpaque());
    // A new picture is zeroed and so fully transparent.
    EXPECT_FALSE(gfx::Image::create(8, 8)->knownOpaque());

    // The first three really make the first pixel transparent; byte 3 is its alpha in
    // little-endian memory. The last draws nothing: opening a context on the picture is enough to
    // drop the mark.
    const std::vector<std::pair<const char*, std::function<void(gfx::Image&)>>> writes = {
        {"row", [](gfx::Image& i) { i.row(0)[3] = 0; }},
        {"data", [](gfx::Image& i) { i.data()[3] = 0; }},
        {"setPixel", [](gfx::Image& i) { i.setPixel(0, 0, 0); }},
        {"context", [](gfx::Image& i) { gfx::Context ctx(i); }},
    };
    for (const auto& [name, write] : writes) {
        std::unique_ptr<gfx::Image> image = decode(jpeg);
        ASSERT_TRUE(image && image->knownOpaque()) << name;
        write(*image);
        EXPECT_FALSE(image->knownOpaque()) << name;
    }
}

// libjpeg-turbo scales by any M/8 in its inverse DCT: every eighth from 1 to 16 gives the sides
// it rounds up to and the picture upright; the old halvings are the same decode; output asks
// for the smallest of 1/8, 2/8, 4/8 and 8/8 (the scales with vector inverse DCTs) that still
// holds the size it draws.
TEST(ImageIO, JpegDecodesAtEveryEighthScale)
{
    // Neither 203 nor 101 divides by 8, so the rounding of the scaled sides shows.
    const QByteArray jpeg = ImageDestination::encodeJPEG(*fixture(203, 101), {0.95, 0, {}, 0, false});
    const detail::ByteView bytes{reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size())};
    for (int m = 1; m <= 16; ++m) {
        const auto image = detail::jpegDecodeEighths(bytes, nullptr, m);
        ASSERT_TRUE(image) << m;
        // Adding 7 before dividing rounds up: for m = 3, 609 / 8 = 76.1 gives 77.
        EXPECT_EQ(image->width(), (203 * m + 7) / 8) << m;
        EXPECT_EQ(image->height(), (101 * m + 7) / 8) << m;
        EXPECT_TRUE(isReddish(image->pixel(0, 0))) << m;
        EXPECT_FALSE(isReddish(image->pixel(image->width() - 1, image->height() - 1))) << m;
    }
    for (const int denom : {1, 2, 4, 8}) {
        const auto halved = detail::jpegDecode(bytes, nullptr, denom);
        // The divisors 1, 2, 4 and 8 correspond to 8, 4, 2 and 1 eighths.
        const auto eighths = detail::jpegDecodeEighths(bytes, nullptr, 8 / denom);
        ASSERT_TRUE(halved && eighths) << denom;
        ASSERT_EQ(halved->width(), eighths->width()) << denom;
        // Compares row by row and only the pixels, leaving out any padding after them.
        for (int y = 0; y < halved->height(); ++y)
            ASSERT_EQ(0, memcmp(halved->row(y), eighths->row(y), size_t(halved->width()) * 4)) << denom << ", row " << y;
    }

    // The expected value is the smallest number of eighths whose longer side reaches what is
    // needed, held between 1 and 16. An eighth of 6000 is 750, so 4500 takes exactly 6 and 4501
    // takes 7. When either number is 0 the answer is 8, the full size.
    const struct {
        int64_t longer, needed;
        int eighths;
    } scales[] = {{6000, 3858, 6}, {6000, 4500, 6}, {6000, 4501, 7}, {6000, 2790, 4}, {6000, 1860, 3},
                  {6000, 750, 1},  {6000, 1, 1},    {6000, 6000, 8}, {6000, 7000, 10}, {6000, 99999, 16},
                  {0, 100, 8},     {6000, 0, 8}};
    for (const auto& s : scales)
        EXPECT_EQ(detail::jpegScaleEighths(s.longer, s.needed), s.eighths) << s.longer << " for " << s.needed;

    const QByteArray large = ImageDestination::encodeJPEG(*fixture(1600, 1200), {0.9, 0, {}, 0, false});
    const auto source = ImageSource::createWithData(large);
    ASSERT_TRUE(source);
    ImageSource::ThumbnailOptions output;
    output.fromImageAlways = true;
    // Makes the size a lower bound: the picture comes as decoded and may be larger than asked.
    output.decodeAtLeastMaxPixelSize = true;
    // An eighth of 1600 is 200. For 500, two eighths give only 400, so four are used and the width
    // is 800; for 900 those 800 fall short and the full size is taken.
    const struct {
        int asked, width;
        const char* why;
    } decoded[] = {{500, 800, "the half, not 3/8"}, {900, 1600, "8/8, not 5/8"}, {300, 400, "2/8"},
                   {5000, 1600, "never above its own size"}};
    for (const auto& d : decoded) {
        output.maxPixelSize = d.asked;
        const auto image = source->createThumbnail(output);
        ASSERT_TRUE(image) << d.asked;
        EXPECT_EQ(image->width(), d.width) << d.why;
    }
    output.maxPixelSize = 500;
    // With the option off, the same request is an upper bound again and the result is brought to
    // exactly 500.
    output.decodeAtLeastMaxPixelSize = false;
    const auto fitted = source->createThumbnail(output);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width(), 500);
}
