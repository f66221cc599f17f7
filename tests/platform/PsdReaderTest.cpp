#include "platform/gfx/Image.h"
#include "platform/imageio/CPSD_Data.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/PSDlibWraper.h"
#include "support/MarkerPicture.h"
#include "support/PsdFixtures.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <gtest/gtest.h>
#include <lcms2.h>

using namespace lumora;
using namespace lumora::imageio;
using lumora::testing::PsdDocument;

namespace {

int loadCode(const QByteArray& bytes, std::vector<uint8_t>* out = nullptr)
{
    CPSD_Data reader;
    return reader.Load(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), out);
}

int thumbnailCode(const QByteArray& bytes, bool* found = nullptr)
{
    CPSD_Data reader;
    std::vector<uint8_t> out;
    bool f = false;
    const int r = reader.LoadThumbnail(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &out, &f);
    if (found)
        *found = f;
    return r;
}

QImage qimage(const gfx::Image& image) { return image.toQImage().copy(); }

QByteArray jpegOf(const QImage& picture)
{
    auto image = gfx::Image::fromQImage(picture);
    return ImageDestination::encodeJPEG(*image, {0.95, 0, {}, 0, false});
}

// Unpremultiplied red, green, blue and alpha of an ARGB32 pixel.
struct Rgba {
    int r, g, b, a;
};
Rgba straight(uint32_t p)
{
    const int a = int(p >> 24);
    auto un = [a](int c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
    return {un(int((p >> 16) & 0xFF)), un(int((p >> 8) & 0xFF)), un(int(p & 0xFF)), a};
}

PsdDocument plainDocument(uint32_t w = 4, uint32_t h = 2)
{
    PsdDocument d = PsdDocument::fromImage(QImage(int(w), int(h), QImage::Format_RGB32));
    std::fill(d.planes.begin(), d.planes.end(), uint8_t(100));
    return d;
}

} // namespace

// Only 8-bit RGB documents are read; every other kind is refused at the header, whether the
// whole picture or the thumbnail is asked for.
TEST(PsdReader, HeaderRefusesOtherDepthsModesAndMalformedHeaders)
{
    struct Case {
        const char* what;
        uint16_t depth, mode, channels;
        int patchAt = -1;
        char patch = 0;
    } cases[] = {
        {"16-bit RGB", 16, 3, 3},
        {"CMYK", 8, 4, 4},
        {"grey", 8, 1, 1},
        {"1-bit bitmap", 1, 0, 1},
        {"Lab", 8, 9, 3},
        {"RGB with two channels", 8, 3, 2},
        {"RGB with no channel", 8, 3, 0},
        {"wrong signature", 8, 3, 3, 0, 'X'},
        {"version 2", 8, 3, 3, 5, 2},
        {"reserved byte set", 8, 3, 3, 9, 1},
    };
    lumora::testing::TempDir tmp;
    const QByteArray thumb = lumora::testing::psdThumbnailResource(jpegOf(lumora::testing::markerPicture({16, 8})), 16, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdDocument d = plainDocument();
        d.depth = c.depth;
        d.mode = c.mode;
        d.channels = c.channels;
        d.resources = thumb;
        QByteArray bytes = d.bytes();
        if (c.patchAt >= 0)
            bytes[c.patchAt] = c.patch;
        EXPECT_EQ(loadCode(bytes), CPSD_Data::kBadHeader);
        EXPECT_EQ(thumbnailCode(bytes), CPSD_Data::kBadHeader);
        const QString path = tmp.write(QStringLiteral("refused.psd"), bytes);
        EXPECT_EQ(PSDlibWraper::newImage(path, false, std::nullopt, nullptr, nullptr), nullptr);
        EXPECT_EQ(PSDlibWraper::newImage(path, true, 64.0, nullptr, nullptr), nullptr);
    }
    // The refused kinds still tell their model and depth to the picture checks.
    PsdDocument cmyk = plainDocument();
    cmyk.mode = 4;
    cmyk.channels = 4;
    cmyk.depth = 16;
    auto source = ImageSource::createWithData(cmyk.bytes());
    ASSERT_TRUE(source && source->properties());
    EXPECT_EQ(source->properties()->colorModel, QStringLiteral("CMYK"));
    EXPECT_EQ(source->properties()->depth, 16);
    EXPECT_EQ(source->createImage(), nullptr);
}

TEST(PsdReader, MissingFileCannotBeOpened)
{
    lumora::testing::TempDir tmp;
    CPSD_Data reader;
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.Load(tmp.file(QStringLiteral("absent.psd")), &out), CPSD_Data::kCannotOpen);
    bool found = true;
    EXPECT_EQ(reader.LoadThumbnail(tmp.file(QStringLiteral("absent.psd")), &out, &found), CPSD_Data::kCannotOpen);
    EXPECT_FALSE(found);
}

// The marker decodes upright through the reader, the picture sources and the wrapper, raw and
// RLE alike: a flipped or mirrored result fails.
TEST(PsdReader, MarkerPictureDecodesUprightRawAndRle)
{
    lumora::testing::TempDir tmp;
    const QImage marker = lumora::testing::markerPicture({60, 40});
    for (uint16_t compression : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(compression);
        PsdDocument d = PsdDocument::fromImage(marker, 3, compression);
        // Blocks the reader keeps or skips, and a non-"8BIM" signature counted on its own.
        d.resources = lumora::testing::psdResource(1005, QByteArray(16, '\1')) + QByteArray("junk") +
                      lumora::testing::psdResource(1046, QByteArray("\0\7", 2), "name") +
                      lumora::testing::psdResource(4000, QByteArray(3, 'x'));
        d.layers = QByteArray(10, '\0');
        d.colourModeData = QByteArray(6, '\2');
        const QString path = tmp.write(QStringLiteral("marker.psd"), d.bytes());

        QSizeF size(-1, -1);
        int64_t orientation = 9;
        auto image = PSDlibWraper::newImage(path, false, std::nullopt, &size, &orientation);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(size, QSizeF(60, 40));
        EXPECT_EQ(orientation, 0);
        const QImage shot = qimage(*image);
        shot.save(lumora::testing::shotPath(QStringLiteral("psd-marker-%1.png").arg(compression)));
        const auto reading = lumora::testing::readMarker(shot);
        EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
        // Exact pixels: the file's samples come through unchanged and opaque.
        for (const QPoint at : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39), QPoint(29, 19)}) {
            const uint32_t p = image->pixel(at.x(), at.y());
            EXPECT_EQ(p, 0xFF000000u | (marker.pixel(at) & 0xFFFFFFu)) << at.x() << "," << at.y();
        }

        CPSD_Data reader;
        std::vector<uint8_t> buffer;
        const QByteArray bytes = d.bytes();
        ASSERT_EQ(reader.Load(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &buffer),
                  CPSD_Data::kOK);
        EXPECT_EQ(reader.colourCount(), 7);
        EXPECT_EQ(reader.colourModeData().ColourData, QByteArray(6, '\2'));
        // Blue, green, red, top row first.
        ASSERT_EQ(buffer.size(), size_t(60 * 40 * 3));
        EXPECT_EQ(buffer[0], qBlue(marker.pixel(0, 0)));
        EXPECT_EQ(buffer[2], qRed(marker.pixel(0, 0)));

        auto source = ImageSource::createWithData(bytes);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->type(), FileType::PSD);
        ASSERT_TRUE(source->properties());
        EXPECT_EQ(source->properties()->width, 60);
        EXPECT_EQ(source->properties()->colorModel, QStringLiteral("RGB"));
        auto viaSource = source->createImage();
        ASSERT_NE(viaSource, nullptr);
        EXPECT_TRUE(lumora::testing::readMarker(qimage(*viaSource)).upright);
    }
}

// The matte table: entry [a][c] = 255 (a + c - 255) / a, held within 0..255 where the colour lies
// below what a white matte could have made.
TEST(PsdReader, MatteTableClampsInsteadOfWrapping)
{
    struct Case {
        int a, c, expected;
    } cases[] = {
        {0, 200, 0}, {255, 37, 37}, {255, 0, 0}, {128, 255, 255}, {128, 200, 145},
        {128, 127, 0}, {128, 10, 0}, {1, 254, 0}, {1, 255, 255}, {200, 100, 57}, {200, 30, 0}, {200, 230, 223},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPSD_Data::convertAlpha(uint8_t(c.a), uint8_t(c.c)), c.expected) << c.a << "/" << c.c;
}

// A transparent RLE document: alpha is the fourth channel and half-transparent colours are freed
// from the white matte; opaque and fully transparent pixels keep their colours.
TEST(PsdReader, RgbaRleIsUnmatted)
{
    struct Px {
        uint8_t r, g, b, a;
    } px[4] = {
        {230, 0, 0, 255},    // opaque red (the marker corner)
        {200, 255, 230, 128}, // half transparent over white
        {10, 140, 255, 128},  // darker than the matte allows: clamps to 0, never wraps
        {50, 60, 70, 0},      // fully transparent
    };
    PsdDocument d;
    d.channels = 4;
    d.width = 2;
    d.height = 2;
    d.compression = 1;
    d.planes.resize(16);
    for (int i = 0; i < 4; ++i) {
        d.planes[size_t(i)] = px[i].r;
        d.planes[4 + size_t(i)] = px[i].g;
        d.planes[8 + size_t(i)] = px[i].b;
        d.planes[12 + size_t(i)] = px[i].a;
    }
    const QByteArray bytes = d.bytes();
    std::vector<uint8_t> buffer;
    ASSERT_EQ(loadCode(bytes, &buffer), CPSD_Data::kOK);
    ASSERT_EQ(buffer.size(), 16u);
    const uint8_t expectedBgra[16] = {0, 0, 230, 255, 205, 255, 145, 128, 255, 25, 0, 128, 70, 60, 50, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buffer[size_t(i)], expectedBgra[i]) << i;

    CPSD_Data reader;
    auto image = reader.CreateImage(bytes, std::nullopt, nullptr, nullptr);
    ASSERT_NE(image, nullptr);
    const Rgba tl = straight(image->pixel(0, 0)), half = straight(image->pixel(1, 0)),
               dark = straight(image->pixel(0, 1)), clear = straight(image->pixel(1, 1));
    EXPECT_EQ(tl.a, 255);
    EXPECT_EQ(tl.r, 230);
    EXPECT_EQ(half.a, 128);
    EXPECT_NEAR(half.r, 145, 2);
    EXPECT_NEAR(half.g, 255, 2);
    EXPECT_NEAR(half.b, 205, 2);
    EXPECT_EQ(dark.r, 0);
    EXPECT_NEAR(dark.g, 25, 2);
    EXPECT_NEAR(dark.b, 255, 2);
    EXPECT_EQ(clear.a, 0);
}

// A raw document with transparency reads all four planes.
TEST(PsdReader, RawRgbaReadsTheAlphaPlane)
{
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 255, 0, 0));
    picture.setPixel(2, 0, qRgba(0, 0, 255, 255));
    const PsdDocument d = PsdDocument::fromImage(picture, 4, 0);
    CPSD_Data reader;
    auto image = reader.CreateImage(d.bytes(), std::nullopt, nullptr, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(1, 0) >> 24, 0u);
    EXPECT_EQ(image->pixel(2, 0), 0xFF0000FFu);
}

// With a thumbnail block the reader stops after the resources: image data that could not be
// decoded does not matter, and the out size stays as it was.
TEST(PsdReader, ThumbnailComesFromTheResourcesOnly)
{
    lumora::testing::TempDir tmp;
    const QImage small = lumora::testing::markerPicture({32, 16});
    PsdDocument d = plainDocument(400, 200);
    d.resources = lumora::testing::psdResource(1005, QByteArray(16, '\0')) +
                  lumora::testing::psdThumbnailResource(jpegOf(small), 32, 16) +
                  lumora::testing::psdResource(1039, QByteArray(5, 'p'));
    PsdDocument unreadable = d;
    unreadable.imageDataOverride = QByteArray("\0\2zipped", 8); // compression 2
    const QByteArray bytes = unreadable.bytes();
    EXPECT_EQ(loadCode(bytes), CPSD_Data::kZipWithoutPrediction);
    bool found = false;
    EXPECT_EQ(thumbnailCode(bytes, &found), CPSD_Data::kOK);
    EXPECT_TRUE(found);

    const QString path = tmp.write(QStringLiteral("thumb.psd"), bytes);
    QSizeF size(7, 7);
    int64_t orientation = 5;
    auto thumb = PSDlibWraper::newImage(path, true, std::nullopt, &size, &orientation);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->width(), 32);
    EXPECT_EQ(thumb->height(), 16);
    EXPECT_EQ(size, QSizeF(7, 7));
    EXPECT_EQ(orientation, 5);
    EXPECT_TRUE(lumora::testing::readMarker(qimage(*thumb)).upright);
    EXPECT_EQ(PSDlibWraper::newImage(path, false, std::nullopt, &size, &orientation), nullptr);

    // The resources after the thumbnail are never reached.
    CPSD_Data reader;
    ASSERT_NE(reader.CreateThumbnailImage(bytes, 64.0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(reader.iccProfile().isEmpty());

    // Without a thumbnail block the whole picture stands in.
    PsdDocument plain = plainDocument(10, 6);
    auto whole = PSDlibWraper::newImage(tmp.write(QStringLiteral("plain.psd"), plain.bytes()), true, std::nullopt,
                                        &size, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width(), 10);
    EXPECT_EQ(size, QSizeF(7, 7));

    // The image layer finds the same JFIF bytes.
    auto source = ImageSource::createWithData(d.bytes());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->embeddedThumbnailData(), jpegOf(small));
}

// A compressed size larger than what is stored reads only what is stored.
TEST(PsdReader, ThumbnailNeverReadsPastItsBlock)
{
    const QByteArray jfif = jpegOf(lumora::testing::markerPicture({16, 16}));
    QByteArray block = lumora::testing::psdThumbnailResource(jfif, 16, 16);
    // The compressed size field sits after signature, id, name, data size and five fields.
    const int at = 4 + 2 + 2 + 4 + 20;
    block[at] = '\x7F';
    PsdDocument d = plainDocument();
    d.resources = block;
    CPSD_Data reader;
    const QByteArray bytes = d.bytes();
    bool found = false;
    ASSERT_EQ(reader.LoadThumbnail(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), nullptr,
                                   &found),
              CPSD_Data::kOK);
    EXPECT_EQ(reader.thumbnailJfif(), jfif);
}

TEST(PsdReader, MaximumSizeFitsProportionally)
{
    lumora::testing::TempDir tmp;
    const PsdDocument d = PsdDocument::fromImage(lumora::testing::markerPicture({1000, 500}), 3, 1);
    const QString path = tmp.write(QStringLiteral("big.psd"), d.bytes());
    QSizeF size;
    auto image = PSDlibWraper::newImage(path, false, 256.0, &size, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 256);
    EXPECT_EQ(image->height(), 128);
    EXPECT_EQ(size, QSizeF(1000, 500));
    EXPECT_TRUE(lumora::testing::readMarker(qimage(*image)).upright);
}

TEST(PsdReader, CompressionCodes)
{
    struct Case {
        uint16_t code;
        int expected;
    } cases[] = {{2, CPSD_Data::kZipWithoutPrediction}, {3, CPSD_Data::kZipWithPrediction}, {4, CPSD_Data::kUnknownCompression},
                 {0xFFFF, CPSD_Data::kUnknownCompression}};
    for (const Case& c : cases) {
        PsdDocument d = plainDocument();
        d.imageDataOverride = QByteArray(2, '\0');
        d.imageDataOverride[0] = char(c.code >> 8);
        d.imageDataOverride[1] = char(c.code & 0xFF);
        d.imageDataOverride += QByteArray(64, '\0');
        EXPECT_EQ(loadCode(d.bytes()), c.expected) << c.code;
    }
}

// Malformed sections end in their codes without reading or writing outside the buffers.
TEST(PsdReader, MalformedSectionsAreRefused)
{
    auto rleWith = [](const QByteArray& channelData) {
        PsdDocument d = plainDocument(4, 1);
        d.imageDataOverride = QByteArray("\0\1", 2) + QByteArray(6, '\0') + channelData; // 3 rows of counts
        return d.bytes();
    };
    const QByteArray literal4("\x03" "abcd", 5);
    struct Case {
        const char* what;
        QByteArray bytes;
        int expected;
    };
    std::vector<Case> cases;
    {
        PsdDocument d = plainDocument();
        cases.push_back({"colour-mode section longer than the file", d.bytes().left(26) + QByteArray("\0\0\x10\0", 4),
                         CPSD_Data::kBadColourModeData});
        cases.push_back({"file ends inside the colour-mode length", d.bytes().left(28), CPSD_Data::kBadColourModeData});
    }
    {
        PsdDocument d = plainDocument();
        d.resources = lumora::testing::psdResource(1007, QByteArray("\0\0\0\0\0\0\0\0\0\0\0\x65\0\0", 14));
        cases.push_back({"display opacity 101", d.bytes(), CPSD_Data::kBadImageResource});
        d.resources = lumora::testing::psdResource(1007, QByteArray("\0\0\0\0\0\0\0\0\0\0\0\x64\0\1", 14));
        cases.push_back({"display padding set", d.bytes(), CPSD_Data::kBadImageResource});
        d.resources = lumora::testing::psdResource(1007, QByteArray("\0\0\0\0\0\0\0\0\0\0\0\x64\1\0", 14));
        cases.push_back({"display information within limits", d.bytes(), CPSD_Data::kOK});
        d.resources = QByteArray("abc");
        cases.push_back({"odd section length", d.bytes(), CPSD_Data::kBadImageResource});
        d.resources = lumora::testing::psdResource(1046, QByteArray("\0\1", 2)) + QByteArray("\0\0", 2);
        cases.push_back({"blocks short of the section length", d.bytes(), CPSD_Data::kBadImageResource});
        d.resources = lumora::testing::psdResource(1046, QByteArray("\0", 1));
        cases.push_back({"colour count shorter than its field", d.bytes(), CPSD_Data::kBadImageResource});
        d.resources = lumora::testing::psdResource(1036, QByteArray(20, '\0'));
        cases.push_back({"thumbnail block shorter than its header", d.bytes(), CPSD_Data::kBadImageResource});
        QByteArray huge = lumora::testing::psdResource(1039, QByteArray(4, 'i'));
        huge[9] = '\x7F'; // data size far past the file
        d.resources = huge;
        cases.push_back({"block data past the file", d.bytes(), CPSD_Data::kBadImageResource});
    }
    {
        PsdDocument d = plainDocument();
        QByteArray bytes = d.bytes();
        // The layer section's length (after header, colour-mode and resource lengths) reaching the end.
        const int at = 26 + 4 + 4;
        bytes[at] = '\0';
        bytes[at + 1] = '\0';
        bytes[at + 2] = '\0';
        bytes[at + 3] = char(bytes.size() - at - 4);
        cases.push_back({"layer section to the end of the file", bytes, CPSD_Data::kBadLayerSection});
        cases.push_back({"file ends before the image data", d.bytes().left(26 + 12), CPSD_Data::kBadLayerSection});
    }
    {
        PsdDocument d = plainDocument();
        cases.push_back({"raw data one byte short", d.bytes().chopped(1), CPSD_Data::kBadImageData});
        cases.push_back({"no compression code", d.bytes().left(26 + 12 + 1), CPSD_Data::kBadImageData});
    }
    cases.push_back({"RLE channels exact", rleWith(literal4 + literal4 + literal4), CPSD_Data::kOK});
    cases.push_back({"RLE literal past the channel", rleWith(QByteArray("\x04" "abcde", 6) + literal4 + literal4),
                     CPSD_Data::kBadImageData});
    cases.push_back({"RLE repeat past the channel", rleWith(QByteArray("\xFB" "z", 2) + literal4 + literal4),
                     CPSD_Data::kBadImageData});
    cases.push_back({"RLE data ends early", rleWith(literal4 + literal4 + QByteArray("\x03" "ab", 3)),
                     CPSD_Data::kBadImageData});
    cases.push_back({"RLE no-op bytes are skipped", rleWith(QByteArray("\x80", 1) + literal4 + literal4 + literal4),
                     CPSD_Data::kOK});
    {
        // 50000 x 50000 x 4 bytes exceeds 31 bits: refused before anything is allocated.
        PsdDocument d = plainDocument();
        d.width = 50000;
        d.height = 50000;
        d.imageDataOverride = QByteArray("\0\1", 2) + QByteArray(1024, '\0');
        cases.push_back({"buffer beyond 31 bits", d.bytes(), CPSD_Data::kBadImageData});
        d.width = 24000;
        d.height = 23000; // 2.208e9 bytes at 4 per pixel
        cases.push_back({"buffer just beyond 31 bits", d.bytes(), CPSD_Data::kBadImageData});
        d.width = 0xFFFFFFF0u;
        d.height = 0xFFFFFFF0u; // the sides' product overflows 64 signed bits
        cases.push_back({"sides whose product overflows", d.bytes(), CPSD_Data::kBadImageData});
    }
    // The picture-size limit raised out of the way, so that the byte limit alone refuses.
    ImageSource::setMaxPixelCount(int64_t(1) << 40);
    for (const Case& c : cases)
        EXPECT_EQ(loadCode(c.bytes), c.expected) << c.what;
    ImageSource::setMaxPixelCount(0);
}

// Every truncation of a valid file is refused cleanly; only the whole file decodes.
TEST(PsdReader, EveryTruncationIsRefused)
{
    PsdDocument d = PsdDocument::fromImage(lumora::testing::markerPicture({12, 6}), 4, 1);
    d.resources = lumora::testing::psdResource(1046, QByteArray("\0\3", 2));
    const QByteArray bytes = d.bytes();
    for (qsizetype n = 0; n < bytes.size(); ++n)
        ASSERT_NE(loadCode(bytes.left(n)), CPSD_Data::kOK) << n;
    EXPECT_EQ(loadCode(bytes), CPSD_Data::kOK);
}

// Channel counts the image cannot take give a buffer but no image.
TEST(PsdReader, FiveChannelsGiveNoImage)
{
    PsdDocument d = plainDocument(3, 2);
    d.channels = 5;
    d.planes.assign(3 * 2 * 5, 40);
    std::vector<uint8_t> buffer;
    EXPECT_EQ(loadCode(d.bytes(), &buffer), CPSD_Data::kOK);
    CPSD_Data reader;
    EXPECT_EQ(reader.CreateImage(d.bytes(), std::nullopt, nullptr, nullptr), nullptr);
}

namespace {
// A wide-gamut RGB profile (primaries far outside sRGB), made in memory.
QByteArray wideGamutProfile()
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}
} // namespace

// The document's ICC profile (block 1039) is the image's colour space; picture sources match it
// into the asked space.
TEST(PsdReader, IccProfileGivesTheColourSpace)
{
    const QByteArray icc = wideGamutProfile();
    ASSERT_FALSE(icc.isEmpty());
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(0, 200, 0));
    picture.setPixel(1, 0, qRgb(128, 128, 128));
    PsdDocument d = PsdDocument::fromImage(picture);
    d.resources = lumora::testing::psdResource(1039, icc);
    CPSD_Data reader;
    auto image = reader.CreateImage(d.bytes(), std::nullopt, nullptr, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(reader.iccProfile(), icc);
    ASSERT_TRUE(image->colorSpace());
    EXPECT_FALSE(image->colorSpace()->isSRGB());
    EXPECT_TRUE(image->colorSpace()->sameProfileAs(*gfx::ColorSpace::fromICCData(icc)));
    EXPECT_EQ(image->pixel(0, 0), 0xFF00C800u); // the samples as stored

    auto source = ImageSource::createWithData(d.bytes());
    ASSERT_NE(source, nullptr);
    auto inSRGB = source->createImage();
    ASSERT_NE(inSRGB, nullptr);
    // Matched into sRGB the wide-gamut green is no longer the stored value, and stays green.
    const uint32_t green = inSRGB->pixel(0, 0);
    EXPECT_NE(green, 0xFF00C800u);
    EXPECT_GT((green >> 8) & 0xFF, (green >> 16) & 0xFF);
    EXPECT_GT((green >> 8) & 0xFF, green & 0xFF);
}
