// The page editing view of a grey or CMYK book shows what prints: pictures and object colours
// alike go through the book's profile and back, whether the view draws the page whole or copies
// its kept drawing.
#include "EditorTestSupport.h"

#include "foundation/IccTestProfiles.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <lcms2.h>

#include <array>
#include <cmath>

using namespace lumora;
using lumora::testing::EditorTest;

namespace {

// What an sRGB colour prints as through `icc`, seen in sRGB (black-point compensation both ways:
// perceptual into the book's space, relative colorimetric out of it).
QRgb printedThrough(const QByteArray& icc, QRgb colour)
{
    // The colour goes sRGB to book to sRGB by two separate transforms, so it is squeezed into what
    // the book's space can hold before it comes back. That gives the tests a reference worked out
    // with lcms2 alone, without any of the view's drawing code.
    cmsHPROFILE book = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // A book that is not grey is taken as CMYK. Both transforms use this same format, so the scale
    // of the ink values between them cancels out.
    const cmsUInt32Number format = cmsGetColorSpace(book) == cmsSigGrayData ? TYPE_GRAY_DBL : TYPE_CMYK_DBL;
    cmsHTRANSFORM in = cmsCreateTransform(srgb, TYPE_RGB_DBL, book, format, INTENT_PERCEPTUAL,
                                          cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsHTRANSFORM out = cmsCreateTransform(book, format, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                           cmsFLAGS_BLACKPOINTCOMPENSATION);
    const double rgb[3] = {qRed(colour) / 255.0, qGreen(colour) / 255.0, qBlue(colour) / 255.0};
    // Four values are room enough for CMYK; a grey book uses just the first.
    double printed[4] = {}, shown[3] = {};
    cmsDoTransform(in, rgb, printed, 1);
    cmsDoTransform(out, printed, shown, 1);
    cmsDeleteTransform(in);
    cmsDeleteTransform(out);
    cmsCloseProfile(book);
    cmsCloseProfile(srgb);
    // Transforms in floating point can give values slightly outside 0 to 1. The clamp keeps each
    // level within 0 to 255, because qRgb keeps only the low eight bits and a level of 256 would
    // turn into 0.
    const auto level = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return qRgb(level(shown[0]), level(shown[1]), level(shown[2]));
}

// One run of the test. The name becomes part of the test's name, so it has to be letters, digits
// or underscores, and it also switches on the extra check for the grey book.
struct Book {
    const char* name;
    QByteArray icc;
};

class ProofedScreen : public EditorTest, public ::testing::WithParamInterface<Book> {
protected:
    void SetUp() override
    {
        // The base comes first, since the page is replaced below once the profile is in place.
        EditorTest::SetUp();
        // The book's profile is read when its pages and objects are made: the page is made again.
        const QString folder = KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/icc");
        QDir().mkpath(folder);
        profilePath = folder + QStringLiteral("/proofed-screen.icc");
        QFile file(profilePath);
        // A failed assertion here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(GetParam().icc);
        // Closing writes out what QFile still holds in its buffer, so the whole profile is on disk
        // before the page is made.
        file.close();
        // The path is relative to the XML root folder and has to name the same file as
        // profilePath.
        UserDefaults::standard().setObject(QStringLiteral("BookAttributes"),
                                           QVariantMap{{QStringLiteral("ColorSpaceFile"), QStringLiteral("icc/proofed-screen.icc")},
                                                       {QStringLiteral("ColorSpaceKey"), QStringLiteral("test")}});
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        // The defaults are shared by the whole process, so a later test would otherwise find this
        // book's profile in them.
        UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
        QFile::remove(profilePath);
    }
    QRect viewRectOf(const KROObject& o) const
    {
        const gfx::Rect r = page->getViewRectFromLayerRect(o.getRect());
        // Rounds outwards to whole pixels, so an edge may lie up to a pixel outside the object.
        // The places sampled are well inside it.
        return QRectF(r.minX(), r.minY(), r.width(), r.height()).toAlignedRect();
    }
    // The mean over a 5 x 5 patch.
    static QRgb patch(const QImage& image, QPoint centre)
    {
        // The centre has to be at least two pixels from the image's edges, as pixel() needs valid
        // coordinates. Dividing the sum by 25 drops the fraction: a sum of 524 gives 20, not
        // 20.96, so a mean can be up to one level low.
        int sum[3] = {0, 0, 0};
        for (int y = centre.y() - 2; y <= centre.y() + 2; ++y)
            for (int x = centre.x() - 2; x <= centre.x() + 2; ++x) {
                const QRgb p = image.pixel(x, y);
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
            }
        return qRgb(sum[0] / 25, sum[1] / 25, sum[2] / 25);
    }

    QString profilePath;
};

TEST_P(ProofedScreen, PicturesAndColoursShowAsTheyPrint)
{
    // A picture with a red quarter on blue, and a shape of the user's green.
    auto pictured = box({20000, 20000, 90000, 60000}, false, picture(QStringLiteral("quarters.png")));
    page->addObject(pictured);
    auto green = lumora::testing::shape({20000, 120000, 90000, 60000});
    green->setAttributes({{"AppMenuColorRGB", ColorRGB(20, 160, 60).archiveValues()}});
    page->addObject(green);
    page->resetSelectedObjects();
    makeView({420, 560});

    const QRect pictureRect = viewRectOf(*pictured), shapeRect = viewRectOf(*green);
    // The points are the middles of the top-left and bottom-right quarters, away from the seams
    // where scaling may blend red with blue. In a picture 100 by 80 they are (25, 20) and (75, 60)
    // from its corner.
    const struct {
        const char* what;
        QPoint at;
        QRgb picked;
    } places[] = {{"red quarter", pictureRect.topLeft() + QPoint(pictureRect.width() / 4, pictureRect.height() / 4),
                   qRgb(255, 0, 0)},
                  {"blue", pictureRect.topLeft() + QPoint(3 * pictureRect.width() / 4, 3 * pictureRect.height() / 4),
                   qRgb(0, 0, 255)},
                  {"green shape", shapeRect.center(), qRgb(20, 160, 60)}};
    // The order of the three renders matters: the first fills the kept drawing, the second finds
    // it there, and only then is keeping turned off. Each copy() owns its pixels, so a later
    // render cannot change an earlier result.
    const QImage drawn = view->renderRect(view->rect()).copy(); // drawn and kept
    const QImage copied = view->renderRect(view->rect()).copy(); // copied from the kept drawing
    view->setKeepsPageDrawing(false);
    const QImage whole = view->renderRect(view->rect()).copy();
    for (const auto& [where, image] : {std::pair{"drawn", &drawn}, std::pair{"copied", &copied}, std::pair{"whole", &whole}}) {
        for (const auto& place : places) {
            const QRgb expected = printedThrough(GetParam().icc, place.picked), seen = patch(*image, place.at);
            SCOPED_TRACE(QStringLiteral("%1, %2: expected (%3, %4, %5), seen (%6, %7, %8)")
                             .arg(QLatin1String(where), QLatin1String(place.what))
                             .arg(qRed(expected)).arg(qGreen(expected)).arg(qBlue(expected))
                             .arg(qRed(seen)).arg(qGreen(seen)).arg(qBlue(seen))
                             .toStdString());
            // Three levels per channel leave room for the fraction lost in patch() and for
            // rounding on the way through the profile.
            EXPECT_LE(std::abs(qRed(seen) - qRed(expected)), 3);
            EXPECT_LE(std::abs(qGreen(seen) - qGreen(expected)), 3);
            EXPECT_LE(std::abs(qBlue(seen) - qBlue(expected)), 3);
        }
    }
    // A grey book looks grey.
    if (QByteArray(GetParam().name) == "grey") {
        const QRgb red = patch(drawn, places[0].at);
        EXPECT_LE(std::abs(qRed(red) - qGreen(red)), 1);
        EXPECT_LE(std::abs(qGreen(red) - qBlue(red)), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Books, ProofedScreen,
                         ::testing::Values(Book{"grey", lumora::testing::grayProfileBytes()},
                                           Book{"press", lumora::testing::pressProfileBytes()}),
                         [](const ::testing::TestParamInfo<Book>& info) { return std::string(info.param.name); });

} // namespace
