// Pictures reach the page upright whatever their EXIF orientation, on every path a picture
// takes through an object: output, preview, thumbnails through the album's store, the page
// view's screen cache, the tone effect's filtered preview, the template picture and the
// illustration.
#include "effects/ImageEffect.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROBoxObject.h"
#include "objects/LORIllustObject.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeAlbum;
using lumora::testing::FakeAppServices;
using lumora::testing::readMarker;
using lumora::testing::TempDir;

namespace {

constexpr double kRatio = 0.002; // view pixels per micrometre: the 60 000 x 40 000 box is 120 x 80
constexpr double kDPI = 350;

// The album is a member of the fixture and the shared services are given its address, so SetUp
// installs it before each test and TearDown takes it out again before the fixture, and the album
// with it, is destroyed.
class PictureOrientation : public ::testing::Test {
protected:
    void SetUp() override { FakeAppServices::shared().album = &album; }
    void TearDown() override
    {
        FakeAppServices::shared().reset();
        // The filtered preview test stores book attributes and a profile file under the XML root;
        // both go here so that a later test in the same process does not draw with them.
        UserDefaults::standard().remove("BookAttributes");
        QDir(KROUtilsPaths::xmlRootFolderPath()).removeRecursively();
    }

    QString marker(int orientation)
    {
        const QString path = lumora::testing::writeOrientedMarker(
            dir.file(QStringLiteral("marker-%1.jpg").arg(orientation)), orientation);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }

    // Puts the picture in a box of the same 3:2 shape as the 120 x 80 size it is given: 60 000 /
    // 40 000 = 120 / 80.
    template <class T>
    std::unique_ptr<T> object(const QString& path)
    {
        auto o = std::make_unique<T>();
        o->setRect({0, 0, 60000, 40000});
        o->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, {120, 80}, false, true);
        return o;
    }

    // Draws into a 200 x 160 page view (y down) with the object at (40, 40).
    template <class T>
    QImage render(T& o)
    {
        auto ctx = gfx::Context::createBitmap(200, 160);
        // Without the flip, y would run upwards and (40, 40) would be measured from the bottom
        // edge.
        ctx->concatYFlip();
        const gfx::Rect r = o.getRect();
        o.drawObject(*ctx, {40, 40, r.width() * kRatio, r.height() * kRatio}, {0, 0, 200, 160}, kRatio, 1, kDPI,
                     false);
        // The context dies on return, so the picture leaves with pixels of its own.
        return ctx->image().toQImage().copy();
    }

    TempDir dir;
    FakeAlbum album;
};

// Must match where render() puts the object: 60 000 x 0.002 = 120 wide, 40 000 x 0.002 = 80 high,
// at (40, 40). A change to the rectangle, to kRatio or to the offset has to be repeated here, or
// readMarker looks in the wrong place.
const QRect kBoxOnPage(40, 40, 120, 80);

} // namespace

// Eight orientations on five paths give 40 drawings. The verdicts on them are EXPECTs, so one run
// can list several failing pairs of path and orientation.
TEST_F(PictureOrientation, EveryDrawingPathShowsThePictureUpright)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = marker(orientation);
        // The flags are handed to drawSelect in this order. At most one is set; the page view is
        // the case with none.
        struct Path {
            const char* name;
            bool thumbnail, preview, smallThumbnail, exportDraw;
        } paths[] = {
            {"output", false, false, false, true},
            {"preview", false, true, false, false},
            {"thumbnail", true, false, false, false},
            {"small preview thumbnail", false, false, true, false},
            {"page view", false, false, false, false},
        };
        for (const Path& p : paths) {
            // The store is keyed by path and the five draws share one file, so a thumbnail left by
            // an earlier round could be drawn instead of a newly made one. The new box likewise
            // brings no cached drawing along.
            album.thumbs.clear();
            auto box = object<KROBoxObject>(path);
            box->fitImageToBox();
            // Chooses the path that render() then takes, so it has to come first.
            box->drawSelect(p.thumbnail, p.preview, p.smallThumbnail, p.exportDraw, false);
            const QImage page = render(*box);
            const auto reading = readMarker(page, kBoxOnPage);
            EXPECT_TRUE(reading.upright) << p.name << ", orientation " << orientation << ": "
                                         << reading.describe().toStdString();
            if (orientation == 6)
                page.save(lumora::testing::shotPath(QStringLiteral("orientation/box-%1.png").arg(p.name)));
            if (p.thumbnail || p.smallThumbnail) {
                // The album's store holds the picture the same way up, ready for any other object.
                ASSERT_TRUE(album.thumbs.value(path)) << p.name;
                const auto stored = readMarker(album.thumbs.value(path)->toQImage());
                EXPECT_TRUE(stored.upright) << "stored thumbnail, orientation " << orientation << ": "
                                            << stored.describe().toStdString();
            }
            if (!p.thumbnail && !p.preview && !p.smallThumbnail && !p.exportDraw) {
                // The screen cache a page view shows again is upright as a widget sees it.
                ASSERT_TRUE(box->cachedDrawImage());
                const auto cached = readMarker(box->cachedDrawImage()->toQImage());
                EXPECT_TRUE(cached.upright) << "screen cache, orientation " << orientation << ": "
                                            << cached.describe().toStdString();
            }
        }
    }
}

TEST_F(PictureOrientation, FilteredPreviewTemplatePictureAndIllustrationStayUpright)
{
    // The attributes below name the profile as icc/book.icc, relative to this root folder, so the
    // two must stay in step.
    const QString file = KROUtilsPaths::xmlRootFolderPath() + "/icc/book.icc";
    // QFile does not create missing folders.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile icc(file);
    ASSERT_TRUE(icc.open(QIODevice::WriteOnly));
    icc.write(gfx::ColorSpace::sRGB()->iccData());
    // Closing writes out what QFile still buffers, so the whole profile is on disk before a
    // drawing needs it.
    icc.close();
    UserDefaults::standard().setObject("BookAttributes",
                                       QVariantMap{{"ColorSpaceFile", "icc/book.icc"}, {"ColorSpaceKey", "sRGB"}});
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = marker(orientation);

        // The tone effect's filtered picture, as the effect panel previews it on the page.
        auto toned = object<KROBoxObject>(path);
        toned->fitImageToBox();
        // Changes a copy and hands it back through the setter, so the object learns of the new
        // effect.
        ImageEffect e = *toned->imageEffect();
        e.isEnableTone = 1;
        e.toneColorBright = 5;
        toned->setImageEffect(e);
        toned->drawSelect(false, true, false, false, false);
        const auto filtered = readMarker(render(*toned), kBoxOnPage);
        EXPECT_TRUE(filtered.upright) << "tone, orientation " << orientation << ": " << filtered.describe().toStdString();

        // The template picture written as a file.
        auto box = object<KROBoxObject>(path);
        box->fitImageToBox();
        const QString out = dir.file(QStringLiteral("template-%1.png").arg(orientation));
        ASSERT_TRUE(box->outputImage(out, {120, 120}, QString(), QString(), 0, 1, Qt::black, Qt::white, 0));
        // Read back from disk and over its whole area: the file holds the picture with no page
        // around it.
        const auto written = readMarker(QImage(out));
        EXPECT_TRUE(written.upright) << "template, orientation " << orientation << ": " << written.describe().toStdString();

        // The illustration, on the page view and in output.
        for (const bool exportDraw : {false, true}) {
            auto illust = object<LORIllustObject>(path);
            illust->drawSelect(false, false, false, exportDraw, false);
            const auto drawn = readMarker(render(*illust), kBoxOnPage);
            EXPECT_TRUE(drawn.upright) << "illustration " << (exportDraw ? "output" : "page view") << ", orientation "
                                       << orientation << ": " << drawn.describe().toStdString();
        }
    }
}
