// Pictures whose headers promise more than their files hold, or more pixels than we accept.
#include "platform/UserDefaults.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "support/CraftedImages.h"
#include "support/MemoryBudget.h"
#include "support/RandomBytes.h"

#include <libheif/heif.h>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::imageio;
using namespace lumora::testing;

namespace {

constexpr size_t kMB = size_t(1) << 20;

// True when the bytes give no picture (and their properties, if any, were read on the way).
bool refused(const QByteArray& bytes)
{
    auto source = ImageSource::createWithData(bytes);
    if (!source)
        return true;
    (void)source->properties();
    return !source->createImage() && !source->createThumbnail({64, true, false, true});
}

// Restores the default limit whatever a test set.
struct LimitGuard {
    ~LimitGuard()
    {
        ImageSource::setMaxPixelCount(0);
        UserDefaults::standard().remove(QString::fromLatin1(ImageSource::kMaxPixelCountKey));
    }
};

std::unique_ptr<gfx::Image> flat(int w, int h)
{
    auto img = gfx::Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setPixel(x, y, x < w / 4 && y < h / 4 ? 0xFFFF0000u : 0xFF0000FFu);
    return img;
}

QByteArray heic(const gfx::Image& image)
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_image* img = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < 3; ++c)
                plane[y * stride + 3 * x + c] = uint8_t(image.pixel(x, y) >> (16 - 8 * c));
    heif_context_encode_image(ctx, img, encoder, nullptr, nullptr);
    QByteArray out;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                           static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(ctx, &writer, &out);
    heif_image_release(img);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

// A GIF of one 1 x 1 frame at the top left of a screen of width x height.
QByteArray gifWithScreen(uint16_t width, uint16_t height)
{
    QByteArray out("GIF89a");
    appendLE16(out, width);
    appendLE16(out, height);
    out += QByteArray("\x80\x00\x00" "\x00\x00\x00\xff\xff\xff", 9);     // a two-colour table
    out += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10); // the frame
    out += QByteArray("\x02\x02\x44\x01\x00\x3b", 6);                  // its pixel, the end
    return out;
}

} // namespace

TEST(ImageIOLimits, PixelLimitRefusesLargerPicturesInEveryFormat)
{
    LimitGuard guard;
    EXPECT_EQ(ImageSource::maxPixelCount(), int64_t(1) << 28);
    ImageDestination::Options o;
    struct Encoded {
        const char* name;
        QByteArray small, large; // 40 x 20 and 40 x 40
    };
    const auto small = flat(40, 20), large = flat(40, 40);
    std::vector<Encoded> files = {
        {"jpeg", ImageDestination::encodeJPEG(*small, o), ImageDestination::encodeJPEG(*large, o)},
        {"png", ImageDestination::encodePNG(*small, o), ImageDestination::encodePNG(*large, o)},
        {"tiff", ImageDestination::encodeTIFF(*small, o), ImageDestination::encodeTIFF(*large, o)},
        {"heic", heic(*small), heic(*large)},
    };
    // The setter and the user default both lower the limit; the setter wins over the default.
    const std::vector<std::function<void()>> lowerings = {
        [] { ImageSource::setMaxPixelCount(1000); },
        [] { UserDefaults::standard().setObject(QString::fromLatin1(ImageSource::kMaxPixelCountKey), 1000); },
        [] {
            UserDefaults::standard().setObject(QString::fromLatin1(ImageSource::kMaxPixelCountKey), 100);
            ImageSource::setMaxPixelCount(1000);
        },
    };
    for (size_t i = 0; i < lowerings.size(); ++i) {
        lowerings[i]();
        EXPECT_EQ(ImageSource::maxPixelCount(), 1000) << "lowering " << i;
        for (const Encoded& f : files) {
            if (f.small.isEmpty())
                continue; // no HEVC encoder here
            auto ok = ImageSource::createWithData(f.small);
            ASSERT_TRUE(ok) << f.name;
            EXPECT_TRUE(ok->createImage()) << f.name << " lowering " << i;
            auto big = ImageSource::createWithData(f.large);
            ASSERT_TRUE(big) << f.name;
            ASSERT_TRUE(big->properties()) << f.name; // the header still reads
            EXPECT_EQ(big->properties()->width, 40);
            EXPECT_FALSE(big->createImage()) << f.name << " lowering " << i;
            EXPECT_FALSE(big->createThumbnail({16, false, true, false})) << f.name << " lowering " << i;
        }
        ImageSource::setMaxPixelCount(0);
        UserDefaults::standard().remove(QString::fromLatin1(ImageSource::kMaxPixelCountKey));
    }
    // Raised again, the large pictures decode.
    ImageSource::setMaxPixelCount(int64_t(1) << 30);
    for (const Encoded& f : files) {
        if (f.large.isEmpty())
            continue;
        EXPECT_TRUE(ImageSource::createWithData(f.large)->createImage()) << f.name;
    }
}

TEST(ImageIOLimits, HeadersPromisingHugePicturesFailWithinSmallMemory)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"png 20000 x 20000", pngWithMissingRows(20000, 20000)},
        {"png 40000 x 40000", pngWithMissingRows(40000, 40000)},
        {"png 2^31-1 wide", pngWithMissingRows(0x7FFFFFFF, 1)},
        {"tiff 20000 x 20000", tiffGrey(20000, 20000, 20000, QByteArray(10, '\x01'), true)},
        {"tiff 40000 x 40000", tiffGrey(40000, 40000, 1, QByteArray(10, '\x01'), true)},
    };
    EXPECT_EQ(cases[0].bytes.size(), 74);
    auto source = ImageSource::createWithData(cases[0].bytes);
    ASSERT_TRUE(source && source->properties());
    EXPECT_EQ(source->properties()->width, 20000); // the header itself is readable
    for (const Case& c : cases) {
        const BudgetResult run = runWithinBudget(50 * kMB, [&] { return refused(c.bytes); });
        EXPECT_EQ(run.outcome, BudgetOutcome::True) << c.name;
        EXPECT_LT(run.largestRequest, 16 * kMB) << c.name;
    }
}

TEST(ImageIOLimits, MissingRowsFailWithOneOutputBuffer)
{
    // 10000 x 10000 is within the limit: the decoder may map its output (400 MB, untouched), but
    // neither a second buffer of that size nor zero-filling the first.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"png", pngWithMissingRows(10000, 10000)},
        {"tiff", tiffGrey(10000, 10000, 1, QByteArray(10, '\x01'), true)},
    };
    for (const Case& c : cases) {
        const BudgetResult run = runWithinBudget(400 * kMB + 48 * kMB, [&] { return refused(c.bytes); });
        EXPECT_EQ(run.outcome, BudgetOutcome::True) << c.name;
        EXPECT_LE(run.largestRequest, 400 * kMB) << c.name;
    }
    // The same kind of file, complete, still decodes.
    auto source = ImageSource::createWithData(pngComplete(300, 200));
    ASSERT_TRUE(source);
    auto image = source->createImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(299, 199), 0xFF808080u);
}

TEST(ImageIOLimits, ChunksLongerThanTheFileAreRefusedUnread)
{
    // A 1 x 1 header, then an ancillary chunk that declares about 1 GB of which the file holds 16 bytes.
    std::vector<std::pair<std::string, QByteArray>> cases;
    for (const char* type : {"tEXt", "iTXt", "zTXt", "sPLT", "pCAL", "sCAL", "iCCP", "eXIf", "prVt"})
        cases.emplace_back(type, pngWithOversizedChunk(type, 0x40000000u));
    // The same after complete pixel data, where only the metadata readers walk.
    const QByteArray whole = pngComplete(1, 1);
    const QByteArray tail = pngChunk("tEXt", QByteArray(16, 'a'), 0x40000000u).chopped(4);
    cases.emplace_back("tEXt after the pixels", whole.left(whole.size() - 12) + tail);
    for (const auto& [name, bytes] : cases) {
        const BudgetResult run = runWithinBudget(50 * kMB, [&] { return refused(bytes); });
        EXPECT_EQ(run.outcome, BudgetOutcome::True) << name;
        EXPECT_LT(run.largestRequest, 16 * kMB) << name;
    }
}

TEST(ImageIOLimits, LargeAncillaryChunksThatTheFileHoldsAreCapped)
{
    // 40 MB of text that is really there is not taken into memory as metadata.
    const QByteArray whole = pngComplete(2, 2);
    const QByteArray text = pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(40 * 1024 * 1024, 'x'));
    const QByteArray bytes = whole.left(33) + text + whole.mid(33);
    const BudgetResult run = runWithinBudget(30 * kMB, [&] {
        auto source = ImageSource::createWithData(bytes);
        (void)source->properties();
        (void)source->createImage();
        return true;
    });
    EXPECT_EQ(run.outcome, BudgetOutcome::True);
    EXPECT_LT(run.largestRequest, 16 * kMB);

    // The cap is for metadata: pixel data in one chunk far larger than it still decodes.
    const QByteArray noise = randomBytes(3000 * 3000, 7);
    const QByteArray big = pngFromRows(3000, 3000, noise);
    ASSERT_GT(big.size(), 9 * 1000 * 1000);
    auto source = ImageSource::createWithData(big);
    ASSERT_TRUE(source);
    auto image = source->createImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(2999, 2999) & 0xFF, uint8_t(noise[3000 * 3000 - 1]));
}

TEST(ImageIOLimits, GifScreensFarLargerThanTheirFramesKeepToThePixelLimit)
{
    // The reader tells such a GIF's frame size, yet decodes its whole screen.
    LimitGuard guard;
    const QByteArray tall = gifWithScreen(1, 2100);
    auto source = ImageSource::createWithData(tall);
    ASSERT_TRUE(source && source->properties());
    EXPECT_EQ(source->properties()->height, 1);
    auto image = source->createImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height(), 2100);
    ImageSource::setMaxPixelCount(1000);
    EXPECT_TRUE(refused(tall));

    // Nothing of the screen's size (64 MB) is asked for when it is beyond the limit.
    ImageSource::setMaxPixelCount(int64_t(1) << 20);
    const QByteArray wide = gifWithScreen(4000, 4000);
    const BudgetResult run = runWithinBudget(50 * kMB, [&] { return refused(wide); });
    EXPECT_EQ(run.outcome, BudgetOutcome::True);
    EXPECT_LT(run.largestRequest, 16 * kMB);
}
