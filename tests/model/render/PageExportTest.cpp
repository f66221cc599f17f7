// The print data of a page: the page JPEG (density, sizes, finish area, tags) and the raw 800-dpi
// text bitmaps with their information.
#include "model/PageTestSupport.h"

#include "effects/ImageEffect.h"
#include "model/render/KROPageExportQueue.h"
#include "model/render/KROPageJpegWriter.h"
#include "model/render/KROTextBitmapWriter.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageBufferPool.h"
#include "platform/imageio/ImageSource.h"

#include "support/MarkerPicture.h"
#include "support/TestShots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace lumora::testing {
namespace {

// A file that cannot be opened gives an empty array, so a missing export shows up as a failed
// comparison in the calling test.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An unreadable file gives default properties instead of a null access; the width and height
// checks of the callers then fail.
imageio::ImageProperties propertiesOf(const QString& path)
{
    const std::unique_ptr<imageio::ImageSource> source = imageio::ImageSource::createWithFile(path);
    return source && source->properties() ? *source->properties() : imageio::ImageProperties();
}

// Builds pages of a chosen size and density and reads the exported files back. The language is
// fixed to "ja" for the duration of a test, because exports that are not for print take their size
// from the section named after the language, here JPEG_JA.
class PageExportTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        UserDefaults::standard().setObject(QStringLiteral("language"), QVariantMap{{"id", "ja"}});
    }
    void TearDown() override
    {
        // The defaults are one shared object, so the language has to be taken out again or it
        // would carry over into later tests.
        UserDefaults::standard().remove(QStringLiteral("language"));
        PageTest::TearDown();
    }
    // Replaces the fixture's page, which destroys the one before it. Width and height are pixels;
    // the finish area is text of the form {{x, y}, {width, height}}, and an empty string leaves
    // the key out of the description.
    void usePage(double width, double height, double dpi, const QString& finishArea = QString())
    {
        QVariantMap description = pageDescription(width, height, dpi);
        if (!finishArea.isEmpty())
            description.insert("FinishArea", finishArea);
        page = std::make_unique<KROPageObject>(0, description, nullptr, false);
    }
    void setExportSize(const QString& section, const QString& width, const QString& height)
    {
        // Inserting under an existing name replaces that section, so a test can go through several
        // sizes one after another.
        shell().systemSettings.insert(section, QVariantMap{{"WIDTH", width}, {"HEIGHT", height}});
    }
    static QImage readJpeg(const QString& path)
    {
        QImage image;
        image.loadFromData(fileBytes(path), "JPEG");
        return image;
    }
};

// The print page of an A4 page at 350 dpi: its own size, the density in the JFIF header.
TEST_F(PageExportTest, ThePrintPageKeepsItsSizeAndCarriesItsDpiInTheJfifHeader)
{
    usePage(2480, 3508, 350);
    const QString path = dir.file("page.jpg");
    ASSERT_TRUE(page->exportJpeg(path, true));
    const QByteArray bytes = fileBytes(path);
    // The slices below need the 18 bytes up to the end of the density fields, so a shorter file
    // stops the test here.
    ASSERT_GE(bytes.size(), 18);
    EXPECT_EQ(bytes.left(13), QByteArray::fromHex("FFD8FFE000104A46494600" "0101"));
    // The first byte is the unit, 1 for dots per inch, followed by the horizontal and vertical
    // density as big-endian 16-bit numbers: 350 is 0x015E.
    EXPECT_EQ(bytes.mid(13, 5), QByteArray::fromHex("01015E015E"));
    const imageio::ImageProperties props = propertiesOf(path);
    EXPECT_EQ(props.width, 2480);
    EXPECT_EQ(props.height, 3508);
    EXPECT_EQ(props.exif.value("Exif.Image.XResolution").toString(), "350/1");
    EXPECT_EQ(props.exif.value("Exif.Image.YResolution").toString(), "350/1");
    // In Exif, resolution unit 2 means inches, which matches the unit byte in the JFIF header, and
    // colour space 1 means sRGB.
    EXPECT_EQ(props.exif.value("Exif.Image.ResolutionUnit").toString(), "2");
    EXPECT_EQ(props.exif.value("Exif.Image.Software").toString(), "LumoraEditor");
    EXPECT_EQ(props.exif.value("Exif.Photo.ColorSpace").toString(), "1");
}

TEST_F(PageExportTest, OnlyAJfifHeaderIsPatched)
{
    QByteArray jfif = QByteArray::fromHex("FFD8FFE000104A4649460001010000480048");
    // The header starts at 72 dpi (0x0048). The new density is cut to a whole number, so 300.9 is
    // written as 300, which is 0x012C.
    EXPECT_TRUE(KROPageJpegWriter::patchJfifDensity(jfif, 300.9));
    EXPECT_EQ(jfif.mid(13, 5), QByteArray::fromHex("01012C012C"));
    QByteArray exifFirst = QByteArray::fromHex("FFD8FFE1001045786966000001010000480048");
    const QByteArray before = exifFirst;
    // These bytes open with an APP1 Exif segment (FFE1) where a JFIF file has APP0 (FFE0). The
    // density offsets do not apply there, so the call must answer false and leave the array
    // untouched.
    EXPECT_FALSE(KROPageJpegWriter::patchJfifDensity(exifFirst, 350));
    EXPECT_EQ(exifFirst, before);
}

TEST_F(PageExportTest, ExportSizesShrinkButNeverEnlarge)
{
    const gfx::Size a4{2480, 3508};
    // The factor is the smaller of the width and height ratios, held between 0.01 and 10. For 5000
    // x 7000 pixels the ratios are 2.016 and 1.995, so the height decides; for 10 x 10 both lie
    // under the lower limit, a float, hence double(0.01f). Pixels mixed with percent, or no
    // section, give 1.
    struct Case {
        const char* width;
        const char* height;
        double factor;
    } cases[] = {
        {"1240pixel", "1754pixel", 0.5},
        {"1240 PIXEL", "3508pixel", 0.5},
        {"50%", "60%", 0.5},
        {"5000pixel", "7000pixel", 7000.0 / 3508},
        {"10pixel", "10pixel", double(0.01f)},
        {"2000%", "3000%", 10},
        {"1240pixel", "60%", 1},
        {"", "", 1},
    };
    for (const Case& c : cases) {
        QVariantMap section;
        if (*c.width)
            section = {{"WIDTH", c.width}, {"HEIGHT", c.height}};
        EXPECT_DOUBLE_EQ(KROPageJpegWriter::exportFactor(section, a4), c.factor) << c.width << " " << c.height;
    }

    usePage(2480, 3508, 350);
    // The same kind of sizes through a whole export. A factor above 1 leaves the page at 2480 x
    // 3508, and the lower limit gives 24.8 x 35.08, which is rounded to 25 x 35.
    struct Export {
        const char* width;
        const char* height;
        int w, h;
    } exports[] = {
        {"1240pixel", "1754pixel", 1240, 1754},
        {"50%", "60%", 1240, 1754},
        {"5000pixel", "7000pixel", 2480, 3508},
        {"10pixel", "10pixel", 25, 35},
        {"1240pixel", "60%", 2480, 3508},
    };
    for (const Export& e : exports) {
        setExportSize("JPEG_JA", e.width, e.height);
        const QString path = dir.file("export.jpg");
        ASSERT_TRUE(page->exportJpeg(path));
        const imageio::ImageProperties props = propertiesOf(path);
        EXPECT_EQ(props.width, e.w) << e.width << " " << e.height;
        EXPECT_EQ(props.height, e.h) << e.width << " " << e.height;
        EXPECT_EQ(fileBytes(path).mid(13, 5), QByteArray::fromHex("01015E015E")) << "the page's dpi at any size";
    }
    // The confirmation PDF's pages use their own section; the print PDF ignores them all.
    setExportSize("PDF", "50%", "50%");
    const QString check = dir.file("check.jpg");
    // With the third argument true the PDF section applies, and 50% of 2480 gives 1240. With
    // false, the same section is still set but the page keeps its full width.
    ASSERT_TRUE(page->exportJpeg(check, true, true));
    EXPECT_EQ(propertiesOf(check).width, 1240);
    ASSERT_TRUE(page->exportJpeg(check, true, false));
    EXPECT_EQ(propertiesOf(check).width, 2480);
    // The height is the tighter limit: 248 / 3508 is about 0.0707, and 2480 times that is 175.3,
    // so the thumbnail is 175 wide and not 248.
    setExportSize("THUMB_JPEG", "248pixel", "248pixel");
    ASSERT_TRUE(page->exportThumbJpeg(check));
    EXPECT_EQ(propertiesOf(check).width, 175);
}

// A finish area of (30, 30, 540, 740) on a 600 x 800 page: the image is the finish area, the
// page moved left and up by 30 pixels.
TEST_F(PageExportTest, TheFinishAreaImageShowsThePageShiftedToItsOrigin)
{
    // At 254 dpi one pixel is 100 micrometres. The box at 3000, 3000 therefore starts at pixel 30,
    // 30, exactly the corner of the finish area, and its 20000 x 10000 become 200 x 100 pixels.
    usePage(600, 800, 254, "{{30, 30}, {540, 740}}");
    markerPicture(QSize(200, 100)).save(dir.file("marker.png"), "PNG");
    page->addObjectNotUpdate(box({3000, 3000, 20000, 10000}, false, dir.file("marker.png")));
    const QString path = dir.file("finish.jpg");
    ASSERT_TRUE(page->exportJpegFinishArea(path, true));
    const QImage image = readJpeg(path);
    ASSERT_EQ(image.size(), QSize(540, 740));
    image.save(shotPath(QStringLiteral("page-finish-area.png")));
    const MarkerReading marker = readMarker(image, QRect(0, 0, 260, 160));
    EXPECT_TRUE(marker.upright) << marker.describe().toStdString();
    // The marker has to start at the image's own origin; without the shift it would be found near
    // 30, 30. The few pixels of tolerance allow for edges blurred by scaling and JPEG.
    EXPECT_NEAR(marker.area.left(), 0, 2);
    EXPECT_NEAR(marker.area.top(), 0, 2);
    EXPECT_NEAR(marker.area.width(), 200, 3);

    // An export of the finish area follows the language's section.
    setExportSize("JPEG_JA", "50%", "50%");
    ASSERT_TRUE(page->exportJpegFinishArea(path, false));
    const QImage half = readJpeg(path);
    EXPECT_EQ(half.size(), QSize(270, 370));
    // At half size the marker covers about 100 x 50 pixels, so the searched area is halved as
    // well.
    EXPECT_TRUE(readMarker(half, QRect(0, 0, 130, 80)).upright);
}

TEST_F(PageExportTest, AMissingBookColourSpaceExportsInSRGB)
{
    setProduct({{"BookTypeKey", "HC"}, {"SizeKey", "A4"}, {"PageKey", "P8"}, {"FinishKey", "GL"},
                {"ColorSpaceKey", "AdobeRGB"}, {"ColorSpaceFile", "icc/missing.icc"}});
    usePage(300, 200, 300);
    // Makes sure the page really took the fallback, since the colour space tag checked below would
    // read the same for a book that is sRGB anyway.
    ASSERT_TRUE(page->isBookColorSpaceFallback());
    const QString path = dir.file("fallback.jpg");
    ASSERT_TRUE(page->exportJpeg(path, true));
    const imageio::ImageProperties props = propertiesOf(path);
    EXPECT_EQ(props.width, 300);
    EXPECT_EQ(props.exif.value("Exif.Photo.ColorSpace").toString(), "1");
}

TEST_F(PageExportTest, AFailedWriteIsReported)
{
    usePage(300, 200, 300);
    // The folder does not exist, so the file cannot be created. The print and the ordinary export
    // both have to pass that failure on as false.
    EXPECT_FALSE(page->exportJpeg(dir.file("no-such-folder/page.jpg"), true));
    EXPECT_FALSE(page->exportJpeg(dir.file("no-such-folder/page.jpg"), false));
}

// The page file for the PDF is written in place: a longer file left at its path by an earlier
// run is cut to the new page, which ends where the JPEG does.
TEST_F(PageExportTest, APageFileForThePdfReplacesALongerFileWhole)
{
    usePage(300, 200, 300);
    const QString path = dir.file("page.jpg");
    {
        // The block closes the file before the export starts, so all 4 MiB of filler are on disk
        // when the page is written over them.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(4 << 20, 'x'));
    }
    ASSERT_TRUE(page->exportJpeg(path, true));
    const QByteArray bytes = fileBytes(path);
    ASSERT_LT(bytes.size(), 4 << 20);
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("FFD8")));
    // FFD9 is the JPEG end marker. If the old length had survived, the file would end in filler
    // bytes instead.
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("FFD9")));
    EXPECT_EQ(propertiesOf(path).width, 300);
}

// Page bitmaps are taken unzeroed from the buffers that earlier renders gave back: the paper's
// white covers whatever such a buffer held, to the last row and column, in the print page and
// in the finish area.
TEST_F(PageExportTest, APageDrawnIntoAReusedBufferShowsNothingOfItsOldPixels)
{
    const gfx::ImageBufferPool pool;
    const int side = 1700; // over 8 MB: a pooled buffer
    // Fills an image with opaque red and lets it go at the end of the lambda, which hands the
    // dirty buffer back to the pool. At 1700 x 1700 x 4 bytes it is about 11.5 MB, large enough to
    // be kept.
    const auto soil = [side] {
        std::unique_ptr<gfx::Image> old = gfx::Image::create(side, side);
        ASSERT_TRUE(old);
        for (int y = 0; y < side; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(old->row(y)), side, 0xFFFF0000u);
    };
    // Counts pixels whose green or blue is under 250. Red left in the buffer has both at 0 and is
    // caught, while 250 instead of 255 leaves room for JPEG rounding.
    const auto expectWhite = [](const QImage& image, const char* what) {
        ASSERT_FALSE(image.isNull()) << what;
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGreen(image.pixel(x, y)) < 250 || qBlue(image.pixel(x, y)) < 250)
                    ++dark;
        EXPECT_EQ(dark, 0) << what;
    };
    usePage(side, side, 350);
    const QString path = dir.file("page.jpg");
    soil();
    // Without a kept buffer the export would draw into new memory and the test would prove
    // nothing.
    ASSERT_GT(gfx::ImageBufferPool::keptBytes(), size_t(0));
    ASSERT_TRUE(page->exportJpeg(path, true));
    expectWhite(readJpeg(path), "print page");

    // The page is 1760 pixels wide and high, but its finish area is again 1700 x 1700, so the
    // exported image has the same size as the soiled buffer.
    usePage(side + 60, side + 60, 350, "{{30, 30}, {1700, 1700}}");
    soil();
    ASSERT_TRUE(page->exportJpegFinishArea(path, true));
    const QImage finish = readJpeg(path);
    EXPECT_EQ(finish.size(), QSize(side, side));
    expectWhite(finish, "finish area");
}

// A page drawn after a different page, into the page and picture buffers that page gave back,
// comes out exactly as it does drawn first into fresh memory.
TEST_F(PageExportTest, APageDrawnAfterAnotherIsTheSameAsDrawnFirst)
{
    const int side = 1700; // over 8 MB: pooled buffers
    // Objects are placed in micrometres; multiplying by this lets the test give positions in
    // pixels. 25400 / 350 is about 72.57.
    const double um = 25400.0 / 350; // micrometres per pixel
    const QString large = picture("large.png", 2400, 1800);
    const QString other = picture("other.png", 1800, 2400);
    // The page looked at: a picture with a shadow and paper left white around it.
    const auto drawShown = [&](const QString& path) {
        usePage(side, side, 350);
        std::shared_ptr<KROBoxObject> b = box({40 * um, 40 * um, 1600 * um, 1400 * um}, false, large);
        ImageEffect effect;
        effect.isEnableDropShadow = 1;
        effect.dropShadowSize = 100;
        effect.dropShadowRange = 10;
        effect.dropShadowAlpha = 60;
        effect.dropShadowAngles = -45;
        b->setImageEffect(effect);
        page->addObjectNotUpdate(b);
        page->addObjectNotUpdate(shape({100 * um, 1500 * um, 600 * um, 150 * um}));
        return page->exportJpeg(path, true);
    };
    // A different page covered with another, darkened picture.
    const auto drawOther = [&](const QString& path) {
        usePage(side, side, 350);
        // This box spans the whole page, so its pixels reach the areas that the other page leaves
        // white.
        std::shared_ptr<KROBoxObject> b = box({0, 0, side * um, side * um}, false, other);
        ImageEffect effect;
        effect.isEnableTone = 1;
        effect.toneColorBright = -40;
        b->setImageEffect(effect);
        page->addObjectNotUpdate(b);
        return page->exportJpeg(path, true);
    };
    const gfx::ImageBufferPool pool;
    // The first drawing is the reference and must not find any kept buffers, so the pool has to be
    // empty at this point.
    ASSERT_EQ(gfx::ImageBufferPool::keptBytes(), 0u);
    ASSERT_TRUE(drawShown(dir.file("first.jpg")));
    // Destroying the page gives back the buffers it still holds, which makes them available to the
    // next drawing.
    page.reset();
    ASSERT_TRUE(drawOther(dir.file("other.jpg")));
    page.reset();
    // More than one page bitmap (1700 x 1700 x 4 = 11,560,000 bytes) must be kept, so buffers
    // other than the page's own are there for reuse too.
    ASSERT_GT(gfx::ImageBufferPool::keptBytes(), size_t(side) * side * 4);
    ASSERT_TRUE(drawShown(dir.file("after.jpg")));
    const QByteArray first = fileBytes(dir.file("first.jpg"));
    ASSERT_FALSE(first.isEmpty());
    // Shows that the page in between really differs; otherwise the equality below could hold even
    // with old pixels showing through.
    EXPECT_NE(first, fileBytes(dir.file("other.jpg")));
    // Compared inside EXPECT_TRUE, so a mismatch does not print both files byte by byte.
    EXPECT_TRUE(first == fileBytes(dir.file("after.jpg")));
}

TEST_F(PageExportTest, WholeBooksExportInParallelWithOneResultPerPage)
{
    std::vector<std::unique_ptr<KROPageObject>> pages;
    std::vector<KROPageExportQueue::Job> jobs;
    for (int i = 0; i < 6; ++i) {
        // Widths run from 400 to 450 in steps of 10, so the width of a written file tells which
        // page went into it.
        pages.push_back(std::make_unique<KROPageObject>(i, pageDescription(400 + 10 * i, 300, 254), nullptr, false));
        pages.back()->addObjectNotUpdate(shape({1000, 1000, 20000, 10000}));
        // The job holds a plain pointer; the pages vector keeps ownership and has to outlive the
        // export.
        jobs.push_back({pages.back().get(), dir.file(QStringLiteral("p%1.jpg").arg(i))});
    }
    // One job in the middle points into a folder that does not exist. Its failure may neither stop
    // the others nor shift their places in the result, which follows the order of the jobs.
    jobs[3].path = dir.file("missing/p3.jpg");
    std::atomic<int32_t> flag{0};
    const std::vector<bool> written = KROPageExportQueue::exportPages(jobs, KROPageExportQueue::Kind::PrintPage,
                                                                      &flag, 1.0 / 6, 4);
    ASSERT_EQ(written.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(written[size_t(i)], i != 3) << i;
        if (i != 3) {
            EXPECT_EQ(propertiesOf(jobs[size_t(i)].path).width, 400 + 10 * i);
        }
    }
    // A flag that is not 0 stops the run. The files of the first run still exist at five of the
    // paths, so the result has to report what this run wrote and not what is on disk.
    flag = 2;
    const std::vector<bool> stopped =
        KROPageExportQueue::exportPages(jobs, KROPageExportQueue::Kind::PrintPage, &flag, 0, 4);
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), true), 0);
}

// --- text bitmaps ---

TEST(TextBitmapWriter, RowsArePackedMostSignificantBitFirstWithZeroPadding)
{
    auto image = gfx::Image::create(13, 2);
    for (int x = 0; x < 13; ++x) {
        // Ink becomes a 0 bit and background a 1 bit. Row 0 reads 1010 1010 1010 1 plus three
        // padding bits, which is AAA8; row 1 has twelve ones, one ink bit and the padding, which
        // is FFF0.
        image->setPixel(x, 0, x % 2 ? 0xFF000000 : 0xFFFFFFFF); // ink at odd columns
        image->setPixel(x, 1, x == 12 ? 0xFF000000 : 0xFF404040); // grey 64 is background
    }
    const QByteArray packed = KROTextBitmapWriter::packRows(*image, 0, 0, 13, 2);
    EXPECT_EQ(packed, QByteArray::fromHex("AAA8" "FFF0"));
    // Row 1 has its last column as ink, the three padding bits 0.
    EXPECT_EQ(KROTextBitmapWriter::packRows(*image, 4, 1, 9, 1), QByteArray::fromHex("FF00"));
}

// Colours either side of the ink threshold (grey 63 inks, 64 does not, the weighted grey rounded
// down), in the whole bytes and in the tail of a row.
TEST(TextBitmapWriter, TheThresholdFollowsTheWeightedGreyRoundedDown)
{
    struct Case {
        uint32_t argb;
        bool light;
    };
    const Case cases[] = {
        {0xFF404040, true},  {0xFF3F3F3F, false}, {0xFF403F40, false}, // 63.41
        {0xFF404140, true},  {0xFF000000, false}, {0xFFFFFFFF, true},
        {0xFF00FF00, true},  {0xFF0000FF, false}, // 149.7 and 29.07
        {0xFFD70000, true},  {0xFFD60000, false}, // 64.29 and 63.99
        {0xFF3C3F49, false}, {0xFF3F4040, false}, // 63.24 and 63.70
    };
    const int n = int(std::size(cases));
    auto image = gfx::Image::create(2 * n, 1);
    // The table of 12 colours is laid out twice, so a colour meets two bit positions: case 0 is
    // bit 7 of the first byte at column 0, and bit 3 of the second byte at column 12.
    for (int x = 0; x < 2 * n; ++x)
        image->setPixel(x, 0, cases[x % n].argb);
    const QByteArray packed = KROTextBitmapWriter::packRows(*image, 0, 0, 2 * n, 1);
    ASSERT_EQ(packed.size(), (2 * n + 7) / 8);
    for (int x = 0; x < 2 * n; ++x) {
        const uint32_t p = cases[x % n].argb;
        const uint32_t grey = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
        // Checks the table against the formula before the packed bits are looked at, so a wrong
        // table row fails under its own message. For 403F40 the sum is 63413, which divides down
        // to 63 and counts as ink.
        ASSERT_EQ(grey > 63, cases[x % n].light) << "case " << x % n;
        EXPECT_EQ(bool(uint8_t(packed[x / 8]) & (0x80 >> (x % 8))), cases[x % n].light) << "column " << x;
    }
}

// A two-character horizontal text in a 10 x 5 mm box: 10 x 5.2 by 5 x 1.6 mm = 52 x 8 mm.
TEST(TextBitmapWriter, TheBoxWidensByTheTextsDirectionAndLength)
{
    const gfx::Size page{210000, 297000};
    const KROTextBitmapWriter::Placement two =
        KROTextBitmapWriter::placement({50000, 50000, 10000, 5000}, 0, false, 2, page);
    EXPECT_TRUE(two.onPage);
    // The sizes are pixels at 800 dpi: 52 / 25.4 x 800 is 1637.8 and 8 / 25.4 x 800 is 251.97.
    EXPECT_EQ(two.width, 1638);
    EXPECT_EQ(two.height, 252);
    EXPECT_EQ(two.columns, 1638);
    EXPECT_EQ(two.rows, 252);
    // The box is not centred on the text. It reaches 24 mm to the left and 18 mm to the right of
    // the 10 mm text, and 0.5 mm above and 2.5 mm below its 5 mm.
    EXPECT_NEAR(two.position.x, 50000 - 24000, 1e-6);
    EXPECT_NEAR(two.position.y, 50000 - 500, 1e-6);

    // The extra width depends on direction and length: a single horizontal character widens 10 mm
    // to 78 mm, nine characters only to 25 mm. The height factor is 1.6 in all four rows.
    struct Case {
        bool vertical;
        qsizetype length;
        double widthFactor;
    } cases[] = {{true, 2, 5.0}, {false, 1, 7.8}, {false, 3, 3.1}, {false, 9, 2.5}};
    for (const Case& c : cases) {
        const gfx::Rect box = KROTextBitmapWriter::widenedBox({0, 0, 10000, 5000}, 0, c.vertical, c.length);
        EXPECT_NEAR(box.width(), c.widthFactor * 10000, 1e-6) << c.length;
        EXPECT_NEAR(box.height(), 1.6 * 5000, 1e-6);
    }
    // A quarter turn swaps the extents about the rectangle's centre.
    const gfx::Rect turned = KROTextBitmapWriter::widenedBox({50000, 50000, 10000, 5000}, 90, false, 2);
    EXPECT_NEAR(turned.width(), 8000, 0.01);
    EXPECT_NEAR(turned.height(), 52000, 0.01);
}

TEST(TextBitmapWriter, BoxesAreCutToThePage)
{
    const gfx::Size page{210000, 297000};
    // The widened box begins 24 mm left of the text: 10 mm of it lie beyond the left edge.
    const KROTextBitmapWriter::Placement left =
        KROTextBitmapWriter::placement({14000, 50000, 10000, 5000}, 0, false, 2, page);
    ASSERT_TRUE(left.onPage);
    EXPECT_EQ(left.position.x, 0);
    EXPECT_EQ(left.firstColumn, 314); // trunc(10 / 25.4 * 800)
    // The cut columns are taken off the full width. Converting the remaining 42 mm afresh would
    // give about 1323 columns instead of 1324.
    EXPECT_EQ(left.columns, 1638 - 314);
    const KROTextBitmapWriter::Placement right =
        KROTextBitmapWriter::placement({200000, 50000, 10000, 5000}, 0, false, 2, page);
    ASSERT_TRUE(right.onPage);
    EXPECT_EQ(right.firstColumn, 0);
    EXPECT_EQ(right.columns, 1638 - int(18.0f / 25.4f * 800)); // 18 mm past the right edge
    // Less the 24 mm margin, the box still begins at 276 mm, beyond the 210 mm page. A text of
    // zero width, in the next line, has no bitmap either.
    EXPECT_FALSE(KROTextBitmapWriter::placement({300000, 50000, 10000, 5000}, 0, false, 2, page).onPage);
    EXPECT_FALSE(KROTextBitmapWriter::placement({50000, 50000, 0, 5000}, 0, false, 2, page).onPage);
}

class TextBitmapExportTest : public PageExportTest {
protected:
    // Texts in z-order: inside the page, wholly outside it, partly left of it.
    void SetUp() override
    {
        PageExportTest::SetUp();
        usePage(2480, 3508, 300);
        for (const gfx::Point at : {gfx::Point{50000, 50000}, gfx::Point{400000, 50000}, gfx::Point{5000, 100000}}) {
            auto t = textObject("Ab", at);
            // A fixed 10 x 5 mm rectangle makes the expected placement computable. The third text
            // starts at 5 mm, so its widened box begins 19 mm left of the page.
            t->setRect({at, {10000, 5000}});
            page->addObjectNotUpdate(t);
        }
    }
};

TEST_F(TextBitmapExportTest, EachTextOnThePageGetsARawBitmapNumberedByItsPlace)
{
    QVariantList info;
    const QString prefix = dir.file("page1_");
    ASSERT_TRUE(page->exportTextBitmaps(prefix, &info));
    ASSERT_EQ(info.size(), 2);
    EXPECT_FALSE(QFile::exists(prefix + "Text01.bmp")) << "the text off the page";
    const QVariantMap first = info[0].toMap();
    const QVariantMap third = info[1].toMap();
    EXPECT_EQ(first.value("TextDataPath").toString(), prefix + "Text00.bmp");
    // The number is the text's place among the three, not a running count of files: the skipped
    // text keeps 01, and the second entry of the list is Text02.
    EXPECT_EQ(third.value("TextDataPath").toString(), prefix + "Text02.bmp");
    const QSizeF size = first.value("TextPixelSize").toSizeF();
    const QPointF position = third.value("TextPosition").toPointF();
    EXPECT_EQ(position.x(), 0);
    EXPECT_TRUE(first.value("TextColor").isValid());

    const gfx::Rect r = page->getObjectArray()[0]->getRect();
    const KROTextBitmapWriter::Placement p =
        KROTextBitmapWriter::placement(r, 0, false, 2, {pageWidth(), pageHeight()});
    EXPECT_EQ(size, QSizeF(p.columns, p.rows));
    const QByteArray bits = fileBytes(prefix + "Text00.bmp");
    const int rowBytes = (p.columns + 7) / 8;
    // The file is nothing but packed rows, each filled up to a whole byte. For 1638 columns that
    // is 205 bytes a row, and with 252 rows 51660 bytes.
    ASSERT_EQ(bits.size(), rowBytes * p.rows) << "no header";
    // Ink (0 bits) inside the text's own rectangle, background all around the margins.
    int ink = 0, inkOutside = 0;
    const int textLeft = int(KROTextBitmapWriter::pixels(r.minX() - p.box.minX()));
    const int textRight = textLeft + int(KROTextBitmapWriter::pixels(r.width()));
    for (int y = 0; y < p.rows; ++y)
        for (int x = 0; x < p.columns; ++x) {
            const bool isInk = !(uint8_t(bits[y * rowBytes + x / 8]) & (0x80 >> (x % 8)));
            ink += isInk;
            // Ink may lie up to 20 pixels beside the text's rectangle, which allows for glyph
            // edges; anything further out in the margins counts as misplaced.
            inkOutside += isInk && (x < textLeft - 20 || x > textRight + 20);
        }
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(inkOutside, 0);

    QImage look(p.columns, p.rows, QImage::Format_Mono);
    for (int y = 0; y < p.rows; ++y)
        std::memcpy(look.scanLine(y), bits.constData() + y * rowBytes, size_t(rowBytes));
    look.setColor(0, qRgb(0, 0, 0));
    look.setColor(1, qRgb(255, 255, 255));
    look.convertToFormat(QImage::Format_RGB32).save(shotPath(QStringLiteral("text-bitmap.png")));
}

TEST_F(TextBitmapExportTest, AFailedBitmapWriteAnswersNoAndKeepsTheFilesBefore)
{
    const QString prefix = dir.file("page1_");
    ASSERT_TRUE(QDir().mkpath(prefix + "Text02.bmp")); // a folder where the last file goes
    QVariantList info;
    EXPECT_FALSE(page->exportTextBitmaps(prefix, &info));
    // The list gets an entry only for a bitmap that was written, so after the failure it still
    // describes the file that exists.
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0].toMap().value("TextDataPath").toString(), prefix + "Text00.bmp");
}

TEST_F(PageExportTest, APageWithoutTextsWritesNoBitmapAndLeavesTheListAlone)
{
    usePage(600, 400, 300);
    page->addObjectNotUpdate(shape({1000, 1000, 5000, 5000}));
    auto removed = textObject("Ab", {2000, 2000});
    // A text with this mark is left out of the print data outside the test mode, which leaves the
    // page without any text to write.
    removed->setIsAutoEliminate(true);
    page->addObjectNotUpdate(removed);
    // The entry put in beforehand shows that the export appends to the list and does not clear it:
    // it stays alone at first, and the test mode then adds a second one.
    QVariantList info{QStringLiteral("kept")};
    EXPECT_TRUE(page->exportTextBitmaps(dir.file("x_"), &info));
    EXPECT_EQ(info, QVariantList{QStringLiteral("kept")});
    // In the test mode a removed text is printed all the same.
    shell().testMode = true;
    EXPECT_TRUE(page->exportTextBitmaps(dir.file("x_"), &info));
    EXPECT_EQ(info.size(), 2);
}

} // namespace
} // namespace lumora::testing
