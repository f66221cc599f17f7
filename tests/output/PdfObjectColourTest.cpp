// The colours the user gives a rectangle, a line, a text and a fill area, and a photo-like
// picture, in books of every kind of colour space: on screen, in the page JPEG and in the print
// PDF (read back by poppler) each shows the colour as the book's profile prints it, converted
// once, and the screen shows what prints.
#include "effects/ImageEffect.h"
#include "foundation/IccTestProfiles.h"
#include "model/PageTestSupport.h"
#include "output/PdfTestBook.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROPdfBookWriter.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "support/ImageCompare.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <lcms2.h>

#include <csetjmp>

using namespace lumora;
using namespace lumora::testing;

namespace {

// 254 dpi: one pixel is 100 micrometres.
constexpr int kDpi = 254;
// In pixels: at 100 micrometres each the page is 60 by 56 mm. The object rectangles below use the
// same pixels, so one point can be measured in the screen shot, the page JPEG and the rendered PDF
// alike.
constexpr int kWidth = 600, kHeight = 560;

// The PDF page is exactly the book page, with no margin and no offset. A print rendered at kDpi
// therefore lines up with the screen shot pixel for pixel, which the shared measuring points
// depend on.
class PrintPage : public KROOutputModelPage {
public:
    explicit PrintPage(KROPageObject& page) : KROOutputModelPage(page) {}
    gfx::Size getPdfPageSize() const override { return {double(kWidth), double(kHeight)}; }
    gfx::Point getPdfPageOffset() const override { return {}; }
};

// The book's profile as "BookAttributes" names it, for as long as the guard lives.
class BookProfile {
public:
    // The profile is on disk before the defaults name it. The whole "BookAttributes" entry is
    // replaced and the file name is fixed, so just one guard may live at a time.
    explicit BookProfile(const QByteArray& icc)
    {
        const QString folder = KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/icc");
        QDir().mkpath(folder);
        path_ = folder + QStringLiteral("/colour-test.icc");
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(icc);
        UserDefaults::standard().setObject(QStringLiteral("BookAttributes"),
                                           QVariantMap{{QStringLiteral("ColorSpaceFile"), QStringLiteral("icc/colour-test.icc")},
                                                       {QStringLiteral("ColorSpaceKey"), QStringLiteral("test")}});
    }
    ~BookProfile()
    {
        // The entry is removed, not restored to what it was before. It goes before the file, so
        // the defaults do not name a deleted profile.
        UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
        QFile::remove(path_);
    }
    const QString& path() const { return path_; }

private:
    QString path_;
};

using Rgb = std::array<int, 3>;

cmsUInt32Number doubleFormat(cmsHPROFILE profile)
{
    // The buffer layout has to match the profile's channel count, or lcms2 would misread the
    // doubles. What is neither grey nor CMYK is taken as RGB.
    switch (cmsGetColorSpace(profile)) {
    case cmsSigGrayData: return TYPE_GRAY_DBL;
    case cmsSigCmykData: return TYPE_CMYK_DBL;
    default: return TYPE_RGB_DBL;
    }
}

// Values through one lcms2 transform (CMYK doubles run 0 to 100), with black-point compensation
// and, unless said, the perceptual intent pictures are matched with.
std::array<double, 4> throughLcms(cmsHPROFILE from, cmsHPROFILE to, const std::array<double, 4>& in,
                                cmsUInt32Number intent = INTENT_PERCEPTUAL)
{
    cmsHTRANSFORM t = cmsCreateTransform(from, doubleFormat(from), to, doubleFormat(to), intent,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    // Four doubles hold the widest case, CMYK; channels a space does not have stay 0. If no
    // transform can be made the result is all zeros, so a failure looks like black in RGB and not
    // like an error.
    std::array<double, 4> out = {};
    if (t) {
        cmsDoTransform(t, in.data(), out.data(), 1);
        cmsDeleteTransform(t);
    }
    return out;
}

// Values of 0 to 1 as levels of 0 to 255.
Rgb levels(const std::array<double, 4>& v)
{
    Rgb out;
    // Double transforms can leave 0 to 1 for colours outside sRGB, hence the clamp before
    // rounding: 0.5 gives 127.5 and so 128, and 1.02 gives 255. The fourth channel is ignored, so
    // the input must be RGB.
    for (int i = 0; i < 3; ++i)
        out[size_t(i)] = int(std::lround(std::clamp(v[size_t(i)], 0.0, 1.0) * 255));
    return out;
}

// What the book's profile makes of a colour the user picked, seen in sRGB: an RGB book takes
// the values as its own; a grey or CMYK book prints the picked sRGB colour through its profile
// once.
Rgb throughProfile(const QByteArray& icc, const Rgb& picked)
{
    cmsHPROFILE book = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // For the blue rectangle, (30, 60, 220) becomes about (0.118, 0.235, 0.863). An RGB book keeps
    // these numbers and reads them in its own space, so a wide-gamut book shows a different blue
    // than sRGB would; a grey or CMYK book gets them converted first.
    std::array<double, 4> value = {picked[0] / 255.0, picked[1] / 255.0, picked[2] / 255.0, 0};
    if (cmsGetColorSpace(book) != cmsSigRgbData)
        value = throughLcms(srgb, book, value);
    // The print seen as PDF readers show it.
    const std::array<double, 4> shown = throughLcms(book, srgb, value, INTENT_RELATIVE_COLORIMETRIC);
    cmsCloseProfile(book);
    cmsCloseProfile(srgb);
    return levels(shown);
}

// An sRGB picture's pixel as the book prints it, seen in sRGB: an RGB book matches it into its
// space and the screen back; a grey or CMYK book prints it through its profile.
Rgb pictureThroughProfile(const QByteArray& icc, QRgb pixel)
{
    cmsHPROFILE book = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Unlike a picked colour, a picture's pixel is converted into the book's space for RGB books
    // too, because its numbers are sRGB values and not the book's own.
    const std::array<double, 4> inBook =
        throughLcms(srgb, book, {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0, 0});
    const std::array<double, 4> shown = throughLcms(book, srgb, inBook, INTENT_RELATIVE_COLORIMETRIC);
    cmsCloseProfile(book);
    cmsCloseProfile(srgb);
    return levels(shown);
}

// A pixel of an image whose values are in `icc` (RGB), seen in sRGB.
Rgb rgbProfileToSRGB(const QByteArray& icc, QRgb pixel)
{
    cmsHPROFILE book = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Three channels go in, so this fits RGB profiles alone. The caller uses it just for the page
    // JPEG of an RGB book.
    const std::array<double, 4> shown =
        throughLcms(book, srgb, {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0, 0});
    cmsCloseProfile(book);
    cmsCloseProfile(srgb);
    return levels(shown);
}

// The mean over a 7 x 7 patch: one JPEG block's ringing does not decide.
QRgb patch(const QImage& image, QPoint centre)
{
    // Averages 49 pixels. The integer division drops the fraction, so a channel may come out
    // almost one level low, which the tolerances of the tests have to cover. The centre must lie
    // at least 3 pixels inside the image.
    int sum[3] = {0, 0, 0}, n = 0;
    for (int y = centre.y() - 3; y <= centre.y() + 3; ++y)
        for (int x = centre.x() - 3; x <= centre.x() + 3; ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
        }
    return qRgb(sum[0] / n, sum[1] / n, sum[2] / n);
}

QString describe(const Rgb& c) { return QStringLiteral("(%1, %2, %3)").arg(c[0]).arg(c[1]).arg(c[2]); }

// PrintTo is found by GoogleTest through the argument's type, so a failing case prints the
// profile's name and not a dump of its bytes.
struct Profile {
    const char* name;
    QByteArray icc;
    friend void PrintTo(const Profile& p, std::ostream* out) { *out << p.name; }
};

// Pixel rectangles of the objects and where each is measured.
const QRect kFillArea(20, 20, 260, 180);
const QRect kRectangle(320, 20, 260, 180);
const QRect kTextArea(320, 240, 260, 190);
// Middle of the line drawn in colouredPage: it runs from 4000 to 26000 micrometres, which is pixel
// 40 to 260, at row 320.
const QPoint kLineCentre(150, 320);
// A photo-like picture: a flat red corner, then smooth hue and lightness ramps.
const QRect kPicture(20, 460, 560, 90);
// Wide enough that a 7 pixel patch around x = 35 stays well away from the ramps and measures one
// flat colour.
const int kPictureCorner = 70;

QImage photoLikePicture()
{
    QImage image(kPicture.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x < kPictureCorner) {
                image.setPixel(x, y, qRgb(225, 25, 30));
                continue;
            }
            // u runs from 0 to 1 across the part right of the corner and v from 0 to 1 downwards.
            // At x = 315, y = 45 both are 0.5, giving red 135, green 155 and blue 127. Over the
            // full range the channels stay between 40 and 230, so no clamp is needed.
            const double u = double(x - kPictureCorner) / (image.width() - kPictureCorner), v = double(y) / image.height();
            image.setPixel(x, y, qRgb(int(40 + 190 * u), int(200 - 120 * u + 30 * v), int(60 + 150 * v * (1 - u) + 60 * u)));
        }
    return image;
}

// The name appears in failure messages; the colour is what the user picked, before any profile.
struct Swatch {
    const char* what;
    Rgb picked;
};
const Swatch kFill{"page fill", {250, 200, 40}};
const Swatch kBlue{"blue rectangle", {30, 60, 220}};
const Swatch kMagenta{"magenta line", {220, 20, 200}};
const Swatch kGreen{"green text", {20, 160, 60}};

// Objects are placed in micrometres: the fill area's (20, 20, 260, 180) would become (2000, 2000,
// 26000, 18000).
gfx::Rect micrometres(const QRect& r) { return {r.x() * 100.0, r.y() * 100.0, r.width() * 100.0, r.height() * 100.0}; }

std::unique_ptr<KROPageObject> colouredPage(const TempDir& dir)
{
    // The page description takes fill areas in pixels, as "{{20, 20}, {260, 180}}", while the
    // objects added further down are in micrometres. Mixing the two would put them off by a factor
    // of 100.
    const QVariantList fills{QStringLiteral("{{%1, %2}, {%3, %4}}")
                                 .arg(kFillArea.x()).arg(kFillArea.y()).arg(kFillArea.width()).arg(kFillArea.height())};
    auto page = std::make_unique<KROPageObject>(0, pageDescription(kWidth, kHeight, kDpi, fills), nullptr, false);
    std::vector<std::unique_ptr<ColorRGB>> backs;
    // One colour for the one fill area of the description; the array goes by position.
    backs.push_back(ColorRGB::colorRGBWithRed(kFill.picked[0], kFill.picked[1], kFill.picked[2]));
    page->setBackColorArray(backs);

    auto rectangle = shape(micrometres(kRectangle));
    rectangle->setAttributes({{"AppMenuColorRGB", ColorRGB(kBlue.picked[0], kBlue.picked[1], kBlue.picked[2]).archiveValues()}});
    page->addObjectNotUpdate(rectangle);

    auto l = line({4000, kLineCentre.y() * 100.0}, {26000, kLineCentre.y() * 100.0});
    l->setAttributes({{"AppMenuLineWidth", 40},
                      {"AppMenuColorRGB", ColorRGB(kMagenta.picked[0], kMagenta.picked[1], kMagenta.picked[2]).archiveValues()}});
    page->addObjectNotUpdate(l);

    auto t = std::make_shared<KROTextObject>();
    // A full block glyph gives a solid area of ink, large enough for a patch that touches no edge.
    t->setText(QStringLiteral("\u2588"));
    t->setAttributes({{"AppMenuFontSize", 200.0},
                      {"AppMenuColorRGB", ColorRGB(kGreen.picked[0], kGreen.picked[1], kGreen.picked[2]).archiveValues()}});
    t->setRect(micrometres(kTextArea));
    page->addObjectNotUpdate(t);

    const QString photo = dir.file(QStringLiteral("photo.jpg"));
    // The file stays in the test's folder because the test reads it back. Expected values come
    // from the decoded photo and not from the generated image, so the loss of this first JPEG step
    // is on both sides of the comparison.
    if (!QFile::exists(photo))
        photoLikePicture().save(photo, "JPEG", 95);
    std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photo, false).release());
    // Without a box the page has no picture, and the picture checks then measure bare paper.
    if (box) {
        box->setRect(micrometres(kPicture));
        // Photo and box are both 560 by 90 pixels, so one photo pixel falls on one page pixel. The
        // test relies on it when it adds a point in the photo to the box's corner.
        box->fitImageToBox();
        page->addObjectNotUpdate(box);
    }
    return page;
}

QImage screenShot(KROPageObject& page)
{
    const gfx::Rect view(0, 0, kWidth, kHeight);
    page.calcScaleRatio(false, view);
    // Makes the scale times the paper ratio 1/100, that is one pixel for 100 micrometres. The
    // ratio is read after a first calculation, and the calculation is repeated with the new scale
    // before anything is drawn.
    page.setScaleRatio(1 / page.paperRatio() / 100);
    page.calcScaleRatio(false, view);
    auto ctx = gfx::Context::createBitmap(kWidth, kHeight);
    // Turns the y axis over so that rows count from the top, as in the pixel rectangles.
    ctx->concatYFlip();
    page.drawInRect(*ctx, view, false);
    return ctx->image().toQImage().convertToFormat(QImage::Format_RGB32);
}

QImage printShot(KROPageObject& page, const TempDir& dir, const QString& iccPath)
{
    KROPdfBookWriter::Options options;
    options.pages = {std::make_shared<PrintPage>(page)};
    options.tempFolder = dir.file(QStringLiteral("run"));
    QDir().mkpath(options.tempFolder);
    options.outputPath = dir.file(QStringLiteral("book.pdf"));
    options.iccPath = iccPath;
    // These checks are EXPECT because a fatal assertion cannot be used in a function that returns
    // a value. After a failure the returned image may be null, so callers that measure it check
    // its size or its ink first.
    EXPECT_TRUE(KROPdfBookWriter::write(options, {}));
    QString output;
    EXPECT_EQ(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), options.outputPath}, &output), 0)
        << output.toStdString();
    // Rendering at kDpi brings the page back to the pixel grid of the screen shot. With
    // -singlefile the output is shot.png, without a page number.
    EXPECT_EQ(runPdfTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                          options.outputPath, dir.file(QStringLiteral("shot"))},
                         &output),
              0)
        << output.toStdString();
    return QImage(dir.file(QStringLiteral("shot.png"))).convertToFormat(QImage::Format_RGB32);
}

// Where each colour is measured in a shot: the text at the middle of its ink.
std::vector<std::pair<const Swatch*, QPoint>> places(const QImage& shot)
{
    // Where the glyph sits in its area depends on the font, so its ink is searched for in each
    // shot. If none is found the area's centre is measured, and the colour check fails there with
    // a readable message.
    const QRect ink = inkBox(shot, kTextArea, 200);
    return {{&kFill, kFillArea.center()},
            {&kBlue, kRectangle.center()},
            {&kMagenta, kLineCentre},
            {&kGreen, ink.isEmpty() ? kTextArea.center() : ink.center()}};
}

class ObjectColours : public ::testing::TestWithParam<Profile> {};

} // namespace

TEST_P(ObjectColours, ScreenPageJpegAndPrintShowTheColourThroughTheBookProfile)
{
    const Profile& p = GetParam();
    // The profiles are loaded when the parameters are built, before the test body runs, so a
    // fixture that could not be read shows up here as empty bytes.
    ASSERT_FALSE(p.icc.isEmpty());
    TempDir dir;
    // Declared after the folder and before the page, so the profile is in place for everything
    // drawn and is taken away after the page is gone.
    const BookProfile book(p.icc);
    std::unique_ptr<KROPageObject> page = colouredPage(dir);
    const bool rgbBook = gfx::ColorSpace::fromICCData(p.icc)->model() == gfx::ColorSpace::Model::RGB;

    const QImage screen = screenShot(*page);
    ASSERT_TRUE(PrintPage(*page).exportJpeg(dir.file("page.jpg"), false, false, nullptr, 0));
    const QImage jpeg = QImage(dir.file("page.jpg")).convertToFormat(QImage::Format_RGB32);
    // Fatal, because the patches below read fixed points and would fall outside a missing or
    // smaller image.
    ASSERT_EQ(jpeg.size(), QSize(kWidth, kHeight));
    const QImage print = printShot(*page, dir, book.path());
    // Points rounded to two places may give the rendered page a pixel more.
    ASSERT_NEAR(print.width(), kWidth, 1);
    ASSERT_NEAR(print.height(), kHeight, 1);
    screen.save(shotPath(QStringLiteral("object-colours-%1-screen.png").arg(QLatin1String(p.name))));
    print.save(shotPath(QStringLiteral("object-colours-%1-print.png").arg(QLatin1String(p.name))));

    struct Shot {
        const char* where;
        const QImage* image;
        bool inBookValues; // the page JPEG of an RGB book holds the book's own values
    } shots[] = {{"screen", &screen, false}, {"page JPEG", &jpeg, rgbBook}, {"print", &print, false}};
    for (const Shot& s : shots) {
        for (const auto& [swatch, at] : places(*s.image)) {
            const Rgb expected = throughProfile(p.icc, swatch->picked);
            const QRgb pixel = patch(*s.image, at);
            // Numbers from the JPEG of a wide-gamut book mean other colours than the same numbers
            // in sRGB. Compared directly they would fail although the page is right, so they are
            // brought to sRGB first.
            const Rgb seen = s.inBookValues ? rgbProfileToSRGB(p.icc, pixel) : Rgb{qRed(pixel), qGreen(pixel), qBlue(pixel)};
            SCOPED_TRACE(QStringLiteral("%1 in the %2: %3 expected, %4 seen")
                             .arg(QLatin1String(swatch->what), QLatin1String(s.where), describe(expected), describe(seen))
                             .toStdString());
            // Three of 255 levels a channel leave room for rounding and JPEG loss. A second
            // conversion through the profile should move at least one of the colours further than
            // that.
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(seen[size_t(c)] - expected[size_t(c)]), 3);
        }
        // The picture, against its own pixels through the book's profile.
        const QImage photo(dir.file(QStringLiteral("photo.jpg")));
        ASSERT_FALSE(photo.isNull());
        // The first point is the middle of the flat red corner, the others lie on the ramps, where
        // neighbouring pixels differ little. The same point is read in the photo and, moved by the
        // box's corner, in the shot: (180, 30) is page pixel (200, 490).
        for (const QPoint inPicture : {QPoint(kPictureCorner / 2, 45), QPoint(180, 30), QPoint(330, 60), QPoint(500, 45)}) {
            const Rgb expected = pictureThroughProfile(p.icc, patch(photo, inPicture));
            const QRgb pixel = patch(*s.image, kPicture.topLeft() + inPicture);
            const Rgb seen = s.inBookValues ? rgbProfileToSRGB(p.icc, pixel) : Rgb{qRed(pixel), qGreen(pixel), qBlue(pixel)};
            SCOPED_TRACE(QStringLiteral("picture at (%1, %2) in the %3: %4 expected, %5 seen")
                             .arg(inPicture.x()).arg(inPicture.y())
                             .arg(QLatin1String(s.where), describe(expected), describe(seen))
                             .toStdString());
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(seen[size_t(c)] - expected[size_t(c)]), 3);
        }
    }
    // The screen is the print's proof: flat areas alike.
    for (const QPoint at : {kFillArea.center(), kRectangle.center(), kPicture.topLeft() + QPoint(kPictureCorner / 2, 45)}) {
        const QRgb onScreen = patch(screen, at), printed = patch(print, at);
        SCOPED_TRACE(QStringLiteral("screen against print at (%1, %2): %3 and %4")
                         .arg(at.x()).arg(at.y())
                         .arg(describe({qRed(onScreen), qGreen(onScreen), qBlue(onScreen)}),
                              describe({qRed(printed), qGreen(printed), qBlue(printed)}))
                         .toStdString());
        EXPECT_LE(std::abs(qRed(onScreen) - qRed(printed)), 3);
        EXPECT_LE(std::abs(qGreen(onScreen) - qGreen(printed)), 3);
        EXPECT_LE(std::abs(qBlue(onScreen) - qBlue(printed)), 3);
    }
}

// The last argument names each case after its profile, so a single book can be picked with a test
// filter. Such names may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Books, ObjectColours,
                         ::testing::Values(Profile{"srgb", TempDir::read(pdfFixture("sRGB.icc"))},
                                           Profile{"a98", wideGamutProfileBytes()},
                                           Profile{"grey", grayProfileBytes()},
                                           Profile{"cmyk", cmykProfileBytes()},
                                           Profile{"press", pressProfileBytes()}),
                         [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

// The text masks of a grey or CMYK book are painted with that space's own fill operator.
TEST(ObjectColours, TextMasksOfGreyAndCmykBooksUseTheBookSpace)
{
    // In PDF the operator g takes one grey value, k four inks and rg three RGB values. Each
    // pattern ties the operator to the drawing of the first text mask, so a colour set elsewhere
    // in the page does not match.
    struct Case {
        const char* name;
        QByteArray icc;
        const char* pattern; // the colour operator before the mask is drawn
    } cases[] = {{"grey", grayProfileBytes(), R"(q (\d\.\d{3}) g [\d. ]+ cm /Text1 Do Q)"},
                 {"cmyk", cmykProfileBytes(), R"(q (\d\.\d{3}) (\d\.\d{3}) (\d\.\d{3}) (\d\.\d{3}) k [\d. ]+ cm /Text1 Do Q)"},
                 {"srgb", TempDir::read(pdfFixture("sRGB.icc")), R"(q (\d\.\d{2}) (\d\.\d{2}) (\d\.\d{2}) rg [\d. ]+ cm /Text1 Do Q)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const BookProfile book(c.icc);
        std::unique_ptr<KROPageObject> page = colouredPage(dir);
        // Called for the book.pdf it leaves in the folder; the rendered image is not needed.
        printShot(*page, dir, book.path());
        // Latin-1 maps each byte to one character, so binary streams in the file do not upset the
        // search. The page's drawing commands must be stored uncompressed for the pattern to
        // match.
        const QString pdf = QString::fromLatin1(TempDir::read(dir.file("book.pdf")));
        const QRegularExpressionMatch found = QRegularExpression(QLatin1String(c.pattern)).match(pdf);
        ASSERT_TRUE(found.hasMatch());
        if (QByteArray(c.name) != "srgb") {
            EXPECT_FALSE(pdf.contains(QRegularExpression(QStringLiteral(R"(rg [\d. ]+ cm /Text)"))));
        }
        // The captures are cyan, magenta, yellow and black from 0 to 1; black is left unchecked.
        if (QByteArray(c.name) == "cmyk") {
            // Green: much cyan and yellow, little magenta.
            EXPECT_GT(found.captured(1).toDouble(), 0.5);
            EXPECT_LT(found.captured(2).toDouble(), 0.2);
            EXPECT_GT(found.captured(3).toDouble(), 0.5);
        }
    }
}

namespace {

// The samples of a plain (not inverted) CMYK JPEG, four bytes a pixel; empty when unreadable.
std::vector<uint8_t> cmykSamples(const QByteArray& jpeg, int* width, int* height)
{
    // pub has to stay the first member: libjpeg hands back a pointer to it, and the handler casts
    // that to the whole struct to reach the jump buffer.
    struct Error {
        jpeg_error_mgr pub;
        jmp_buf jump;
    } error{};
    jpeg_decompress_struct in{};
    in.err = jpeg_std_error(&error.pub);
    // The standard handler ends the process. It is replaced after jpeg_std_error, which fills in
    // the whole struct and would overwrite an earlier setting.
    error.pub.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<Error*>(c->err)->jump, 1); };
    std::vector<uint8_t> samples;
    jpeg_create_decompress(&in);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&in);
        return {};
    }
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&in, TRUE);
    // libjpeg turns YCCK into CMYK on request, so both kinds of file work. It has no conversion
    // from RGB to CMYK, so an RGB picture takes the error path.
    in.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&in);
    if (in.output_components == 4) {
        *width = int(in.output_width);
        *height = int(in.output_height);
        samples.resize(size_t(*width) * size_t(*height) * 4);
        while (in.output_scanline < in.output_height) {
            JSAMPROW row = samples.data() + size_t(in.output_scanline) * size_t(*width) * 4;
            jpeg_read_scanlines(&in, &row, 1);
        }
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    return samples;
}

} // namespace

// A text, a shape and a key line of one colour in a CMYK book print one ink: the colour is
// converted once, the same way for the text's mask and the page picture.
TEST(ObjectColours, TextShapeAndKeyLineOfOneColourPrintOneInk)
{
    TempDir dir;
    const BookProfile book(pressProfileBytes());
    const Rgb red{200, 40, 40};
    // The shapes lie apart: the first ends at x = 259, and 60 pixels to the left of the second
    // begin at 280, so the key line has bare paper on its outer side.
    const QRect body(60, 60, 200, 150), framed(340, 60, 200, 150), text(60, 300, 260, 200);
    auto page = std::make_unique<KROPageObject>(0, pageDescription(kWidth, kHeight, kDpi), nullptr, false);
    auto shaped = shape(micrometres(body));
    shaped->setAttributes({{"AppMenuColorRGB", ColorRGB(red[0], red[1], red[2]).archiveValues()}});
    page->addObjectNotUpdate(shaped);
    auto keyLined = shape(micrometres(framed));
    // A white body, so that red at this shape can come from nothing but its key line.
    keyLined->setAttributes({{"AppMenuColorRGB", ColorRGB(255, 255, 255).archiveValues()}});
    ImageEffect effect = *keyLined->imageEffect();
    effect.isEnableKeyLine = 1;
    effect.keyLineWidth = 60;
    effect.setKeyLineColor(red[0], red[1], red[2]);
    keyLined->setImageEffect(effect);
    page->addObjectNotUpdate(keyLined);
    auto t = std::make_shared<KROTextObject>();
    t->setText(QStringLiteral("\u2588"));
    t->setAttributes({{"AppMenuFontSize", 200.0}, {"AppMenuColorRGB", ColorRGB(red[0], red[1], red[2]).archiveValues()}});
    t->setRect(micrometres(text));
    page->addObjectNotUpdate(t);

    const QImage screen = screenShot(*page);
    const QImage print = printShot(*page, dir, book.path());
    const QString pdf = QString::fromLatin1(TempDir::read(dir.file("book.pdf")));
    // The captures are the four inks of the text. The matrix may hold negative numbers here, which
    // the patterns of the test above do not accept.
    const QRegularExpressionMatch mask =
        QRegularExpression(QStringLiteral(R"(q (\d\.\d{3}) (\d\.\d{3}) (\d\.\d{3}) (\d\.\d{3}) k [-\d. ]+ cm /Text1 Do Q)"))
            .match(pdf);
    ASSERT_TRUE(mask.hasMatch()) << pdf.mid(pdf.indexOf(QStringLiteral("/Im1 Do")), 200).toStdString();
    QString output;
    // With -j a JPEG stream is written out as it is stored, so the inks can be read without a
    // colour conversion in between. Image 000 is taken as the page picture, and the size checks
    // below confirm it.
    ASSERT_EQ(runPdfTool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), dir.file("book.pdf"), dir.file("image")},
                         &output),
              0)
        << output.toStdString();
    int width = 0, height = 0;
    const std::vector<uint8_t> samples = cmykSamples(TempDir::read(dir.file("image-000.jpg")), &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // Mean of 5 x 5 samples of one ink. For the body's centre (159, 134) and ink 2 the middle
    // sample is (134 * 600 + 159) * 4 + 2 = 322238. Dividing by 25.0 keeps the fraction, which a
    // tolerance of 1.5 needs.
    const auto inkAt = [&](QPoint at, int c) {
        int sum = 0;
        for (int y = at.y() - 2; y <= at.y() + 2; ++y)
            for (int x = at.x() - 2; x <= at.x() + 2; ++x)
                sum += samples[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
        return sum / 25.0;
    };
    // Within the key line, 60 pixels wide around the framed shape's body.
    const QPoint keyLine(framed.left() - 25, framed.center().y() + 20);
    // The picked red has blue 40 and paper 255, so a low blue proves that the key line covers this
    // point. Otherwise the ink comparison would measure paper.
    ASSERT_LT(qBlue(screen.pixel(keyLine)), 128) << "no key line where it is measured";
    for (int c = 0; c < 4; ++c) {
        // Brings the PDF's 0 to 1 to the scale of the samples, where 255 is full ink: 0.5 becomes
        // 127.5. Three decimals are good to about 0.13 of a level, well within the limit.
        const double textInk = mask.captured(c + 1).toDouble() * 255;
        SCOPED_TRACE(QStringLiteral("ink %1: text %2, shape %3, key line %4")
                         .arg(c).arg(textInk).arg(inkAt(body.center(), c)).arg(inkAt(keyLine, c))
                         .toStdString());
        EXPECT_LE(std::abs(inkAt(body.center(), c) - textInk), 1.5);
        EXPECT_LE(std::abs(inkAt(keyLine, c) - textInk), 1.5);
    }
    // What poppler shows of them is one colour too.
    const QRect ink = inkBox(print, text, 200);
    ASSERT_FALSE(ink.isEmpty());
    const QRgb shown[3] = {patch(print, body.center()), patch(print, keyLine), patch(print, ink.center())};
    // Text and key line are each compared with the shape, so they may be up to 4 levels from one
    // another.
    for (const QRgb other : {shown[1], shown[2]}) {
        EXPECT_LE(std::abs(qRed(other) - qRed(shown[0])), 2);
        EXPECT_LE(std::abs(qGreen(other) - qGreen(shown[0])), 2);
        EXPECT_LE(std::abs(qBlue(other) - qBlue(shown[0])), 2);
    }
}
