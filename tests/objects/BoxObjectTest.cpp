// Image box: creation, paths, attributes, effects, copies, archives, inside information and the
// template picture.
#include "effects/ImageEffect.h"
#include "foundation/codec/Base64.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROBoxObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"
#include "support/TempDir.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRectF>

#include <gtest/gtest.h>

#include <random>

using namespace lumora;
using lumora::testing::FakeAlbum;
using lumora::testing::FakeAppServices;
using lumora::testing::FakeImageCache;
using lumora::testing::TempDir;

namespace {

// Fixture for tests of the image box. Boxes reach the picture cache, the album and the book
// settings through process-wide objects, so SetUp plants fakes there and TearDown takes them out
// again along with whatever a test stored. The helpers produce a small two-coloured picture, a box
// that claims a chosen pixel size for it, and book settings with a chosen colour space key. A test
// that depends on the save mode must set album.mode before it gives a box its path.
class Box : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache.cacheFolder = dir.file("cache");
        // The services receive the address of a fixture member, so it has to be withdrawn in
        // TearDown before the fixture is destroyed, or later code would reach a dead object.
        KROImageCacheServices::setInstance(&cache);
        FakeAppServices::shared().album = &album;
    }
    void TearDown() override
    {
        KROImageCacheServices::setInstance(nullptr);
        FakeAppServices::shared().reset();
        // useBookSpace writes to the standard defaults and to the shared xml folder, both of which
        // outlive the fixture. Without this removal the "no book colour space" case could pass or
        // fail depending on which test ran earlier.
        UserDefaults::standard().remove("BookAttributes");
        QDir(KROUtilsPaths::xmlRootFolderPath()).removeRecursively();
    }

    // A PNG whose top half is red and bottom half blue.
    QString picture(const QString& name, int w = 40, int h = 30)
    {
        QImage image(w, h, QImage::Format_RGB32);
        // The integer division puts the border at h / 2: with the default height of 30, rows 0 to
        // 14 are red and rows 15 to 29 blue. The template test reads these two colours to tell
        // that the output is upright.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        const QString path = dir.file(name);
        // This has to be an EXPECT, because an ASSERT returns without a value and does not compile
        // in a function that returns a QString.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // A linked box on a real picture file standing in for a larger picture.
    std::unique_ptr<KROBoxObject> linkedBox(const QString& path, gfx::Size pixels)
    {
        auto box = std::make_unique<KROBoxObject>();
        // The box has the proportion 4:3, the same as 40 x 30 and 4000 x 3000 pixels, so those
        // pictures cover it exactly at zoom 1.
        box->setRect({0, 0, 100000, 75000});
        // The pixel size is handed over and not read from the file, which lets a 40 x 30 file
        // stand for 4000 x 3000 pixels and lets tests use paths that do not exist. The last two
        // arguments mark the path as not encoded and as linked, so it is kept as given.
        box->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, pixels, false, true);
        return box;
    }

    // The profile written is the sRGB one whatever the key, so any difference between two calls
    // comes from the key alone. The ASSERT inside ends only this helper; the calling test goes on.
    static void useBookSpace(const QString& key)
    {
        const QString file = KROUtilsPaths::xmlRootFolderPath() + "/icc/book.icc";
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gfx::ColorSpace::sRGB()->iccData());
        f.close();
        // The settings hold the profile path relative to the xml root folder, while the file
        // itself is written under the full path.
        UserDefaults::standard().setObject("BookAttributes",
                                           QVariantMap{{"ColorSpaceFile", "icc/book.icc"}, {"ColorSpaceKey", key}});
    }

    TempDir dir;
    FakeImageCache cache;
    FakeAlbum album;
};

// Encodes into a fresh archiver and returns the bytes, which the tests decode again, cut short or
// alter.
QByteArray archive(const KROBoxObject& box)
{
    KeyedArchiver a;
    box.encodeWithCoder(a);
    return a.encodedData();
}

} // namespace

// --- creation, capabilities, paths -------------------------------------------------------------

TEST_F(Box, CreationAndCapabilities)
{
    KROBoxObject box;
    EXPECT_EQ(box.objectType(), 1);
    EXPECT_FALSE(box.hasImage());
    EXPECT_FALSE(box.canReadImage());
    EXPECT_EQ(box.imageZoomingInBox(), 1.0);
    EXPECT_TRUE(box.isDrawTrackerCase());
    EXPECT_TRUE(box.isRedrawDisplay());
    // A new box has no picture, yet its effect object already exists and reports which groups a
    // box may use.
    const ImageEffect& e = *box.imageEffect();
    EXPECT_TRUE(e.canSetDropShadow && e.canSetKeyLine && e.canSetTone && e.canSetOverlay && e.canSetInvisible);
    EXPECT_TRUE(KROBoxObject::sharedPlaceholderImage());

    struct Case {
        bool fixed, locked;
        bool move, internal;
    };
    // A lock outranks the fixed flag: fixed alone stops moving, resizing, rotating and reversing
    // but still lets the picture inside be adjusted, while locked stops that as well, whether or
    // not the box is fixed.
    const Case cases[] = {{false, false, true, true}, {true, false, false, true}, {false, true, false, false},
                          {true, true, false, false}};
    for (const Case& c : cases) {
        KROBoxObject b(c.fixed);
        b.setLocked(c.locked);
        EXPECT_EQ(b.canMove(), c.move);
        EXPECT_EQ(b.canResize(), c.move);
        EXPECT_EQ(b.canRotate(), c.move);
        EXPECT_EQ(b.canReverse(), c.move);
        EXPECT_EQ(b.canControlInternalImage(), c.internal);
    }
}

// The save mode of the album decides where the path ends up. Modes 0 and 1 give the path of a copy
// in the cache folder, mode 2 keeps the file where it lies.
TEST_F(Box, PathSettersUseThePictureCacheUnlessLinked)
{
    const QString file = picture("p.png");
    struct Case {
        qint64 saveMode;
        QString expected;
    };
    const Case cases[] = {{0, dir.file("cache/p.png")}, {1, dir.file("cache/p.png")}, {2, file}};
    for (const Case& c : cases) {
        // The mode has to be in place before the box is created, because creation already settles
        // the path.
        album.mode = c.saveMode;
        auto box = KROBoxObject::initWithImageOriginalPath(file, "/user/p.png", false);
        EXPECT_EQ(box->imagePath(), c.expected);
        // The original path is kept as given in each mode, even though no such file exists; the
        // pixel size comes from the picture itself.
        EXPECT_EQ(box->imageOriginalPath(), "/user/p.png");
        EXPECT_EQ(box->imageSizeReal(), gfx::Size(40, 30));
        EXPECT_FALSE(box->isEncoding());
    }
    album.mode = 0;
    auto plain = KROBoxObject::initWithImage(file, true);
    EXPECT_TRUE(plain->isFixed());
    // With no separate original path given, the picture's own path takes that role, even though
    // mode 0 makes a cache copy.
    EXPECT_EQ(plain->imageOriginalPath(), file);

    // Orientation above 4 exchanges width and height.
    QImage jpeg(60, 20, QImage::Format_RGB32);
    jpeg.fill(Qt::gray);
    imageio::ImageDestination::Options options;
    // Orientation 6 is a quarter turn, so the stored 60 x 20 pixels count as 20 x 60 for the box.
    options.exif.insert("Exif.Image.Orientation", "6");
    const QString turned = dir.file("turned.jpg");
    ASSERT_TRUE(imageio::ImageDestination::writeJPEG(*gfx::Image::fromQImage(jpeg), turned, options));
    EXPECT_EQ(KROBoxObject::initWithImage(turned, false)->imageSizeReal(), gfx::Size(20, 60));

    // An empty path leaves the box without a picture; the picture size of removeImage stays.
    plain->setImagePath(QString());
    EXPECT_FALSE(plain->hasImage());
    auto removed = KROBoxObject::initWithImage(file, false);
    // The zoom is moved away from its default first, so that the check for 1.0 below shows that
    // removeImage resets it. The pixel size of 40 x 30 is not reset.
    removed->setAttributes({{"image_scale", 2.0}});
    removed->removeImage();
    EXPECT_FALSE(removed->hasImage());
    EXPECT_FALSE(removed->canReadImage());
    EXPECT_EQ(removed->imageSizeReal(), gfx::Size(40, 30));
    EXPECT_EQ(removed->imageZoomingInBox(), 1.0);
}

TEST_F(Box, Base64PictureIsDecodedOnce)
{
    const QString file = picture("b.png");
    const QString encoded = dir.file("b.png.b64");
    ASSERT_TRUE(KROBase64::EncodeBase64(file, encoded));
    KROBoxObject box;
    // The box points at the text file and is flagged as encoded, while the original path names the
    // real picture.
    box.setImagePathOriginalPathImageSizeIsEncodingIsLink(encoded, file, {40, 30}, true, true);
    // A successful decode switches the box to a new file and clears the flag. The flag is what
    // makes the second call succeed without further work.
    ASSERT_TRUE(box.decodeBase64());
    EXPECT_FALSE(box.isEncoding());
    EXPECT_NE(box.imagePath(), encoded);
    EXPECT_EQ(TempDir::read(box.imagePath()), TempDir::read(file));
    EXPECT_TRUE(box.decodeBase64()); // nothing left to do

    KROBoxObject broken;
    const QString missing = dir.file("gone.b64");
    broken.setImagePathOriginalPathImageSizeIsEncodingIsLink(missing, file, {40, 30}, true, true);
    // A failed decode changes nothing: the flag stays set and the path still names the missing
    // file.
    EXPECT_FALSE(broken.decodeBase64());
    EXPECT_TRUE(broken.isEncoding());
    EXPECT_EQ(broken.imagePath(), missing);
}

TEST_F(Box, AttributesAndEffects)
{
    // The key "AppMenuIsFixd" has to be spelled exactly like this, since the box looks its
    // attributes up by name.
    const QVariantMap attrs{{"AppMenuAngle", -30}, {"AppMenuIsFixd", true}, {"image_offset", QPointF(5, 6)},
                            {"image_scale", 0.5}};
    KROBoxObject free;
    free.setAttributes(attrs);
    // Angles are brought into the range of a full turn, so -30 becomes 360 - 30 = 330.
    EXPECT_EQ(free.rotateDegree(), 330);
    EXPECT_TRUE(free.isFixed());
    EXPECT_EQ(free.imageOffsetInBox(), gfx::Point(5, 6)); // no clamping
    EXPECT_EQ(free.imageZoomingInBox(), 0.5);             // not raised
    KROBoxObject fixed(true);
    // Whether the angle is taken depends on the fixed flag as it was before the call. This box
    // starts fixed and ignores -30 although the same map frees it, while the box above started
    // free and took the angle although its map fixes it.
    fixed.setAttributes({{"AppMenuAngle", -30}, {"AppMenuIsFixd", false}, {"image_scale", 3}});
    EXPECT_EQ(fixed.rotateDegree(), 0);
    EXPECT_FALSE(fixed.isFixed());
    EXPECT_EQ(fixed.imageZoomingInBox(), 3.0);
    QVariantMap out;
    // The return value is the fixed flag itself; the attributes come back through the pointer,
    // with the angle already normalised.
    EXPECT_TRUE(free.isFixedAndAttributes(&out));
    EXPECT_EQ(out.value("AppMenuAngle").toFloat(), 330.0f);
    EXPECT_EQ(out.value("image_offset").toPointF(), QPointF(5, 6));

    // An empty box ignores effects; a mixed group leaves the box's group alone.
    KROBoxObject empty;
    ImageEffect on;
    on.isEnableTone = 1;
    on.toneColorGamma = 2;
    empty.setImageEffect(on);
    EXPECT_EQ(empty.imageEffect()->isEnableTone, 0);
    // An effect needs a box with a picture path, but the file need not exist: this one does not
    // and the effect is still taken.
    auto box = linkedBox("/x.png", {40, 30});
    box->imageEffect()->isEnableOverlay = 1;
    box->imageEffect()->overlayApplyRate = 40;
    ImageEffect parts;
    // The value -1 marks a group as mixed, as opposed to 0 for off and 1 for on. Only the tone
    // group carries a definite value here, so the overlay rate of 99 must not replace the box's
    // 40.
    parts.isEnableDropShadow = parts.isEnableKeyLine = parts.isEnableOverlay = parts.isEnableInvisible = -1;
    parts.isEnableTone = 1;
    parts.toneColorGamma = 1.5;
    parts.overlayApplyRate = 99;
    box->setImageEffectParts(parts);
    EXPECT_EQ(box->imageEffect()->isEnableTone, 1);
    EXPECT_EQ(box->imageEffect()->toneColorGamma, 1.5);
    EXPECT_EQ(box->imageEffect()->isEnableOverlay, 1);
    EXPECT_EQ(box->imageEffect()->overlayApplyRate, 40);
}

TEST_F(Box, CopyRules)
{
    const QString file = picture("c.png");
    auto box = linkedBox(file, {40, 30});
    box->setFixed(true);
    box->setBeforeFixed(true);
    box->setOffsetRotateDegree(90);
    box->setAttributes({{"image_scale", 1.5}, {"image_offset", QPointF(10, 20)}});
    // The rotation of the picture inside the box is normalised too, -10 to 350. It is set here
    // because it is the one value that a copy does not take over: the copy reads 0.
    box->setImageRotationDegreeInBox(-10);
    EXPECT_EQ(box->imageRotationDegreeInBox(), 350);
    ColorRGB red(255, 0, 0);
    box->setSloppyBorderFull("", "/s.png", "/orig/s.png", &red, false, true);
    box->setTemplateImage(true);
    box->setSloppyTemplateImage(true);
    // The preview has to exist before copying, otherwise the later check that the copy holds a
    // separate one would have nothing to compare.
    box->createPreviewCGImage(file);
    ASSERT_TRUE(box->originalPreviewImage());

    auto copied = box->copy();
    auto* c = dynamic_cast<KROBoxObject*>(copied.get());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isFixed());
    EXPECT_TRUE(c->isBeforeFixed());
    EXPECT_EQ(c->offsetRotateDegree(), 90);
    EXPECT_EQ(c->imagePath(), file);
    EXPECT_EQ(c->imageZoomingInBox(), 1.5);
    EXPECT_EQ(c->imageOffsetInBox(), gfx::Point(10, 20));
    EXPECT_EQ(c->sloppyImageOriginalPath(), "/orig/s.png");
    ASSERT_TRUE(c->sloppyColor());
    EXPECT_TRUE(c->sloppyColor()->isEqualToColorRGB(red));
    // Comparing the pointers shows that the copy owns its own colour object, so changing one box's
    // border colour cannot reach the other.
    EXPECT_NE(c->sloppyColor(), box->sloppyColor());
    EXPECT_TRUE(c->isTemplateImage());
    EXPECT_TRUE(c->isSloppyTemplateImage());
    EXPECT_TRUE(c->originalPreviewImage());
    EXPECT_NE(c->originalPreviewImage(), box->originalPreviewImage());
    EXPECT_FALSE(c->drawPreviewCIImage()); // rebuilt when drawn
    EXPECT_EQ(c->imageRotationDegreeInBox(), 0);
}

// --- archives ------------------------------------------------------------------------------------

TEST_F(Box, ArchiveRoundTrip)
{
    auto box = linkedBox("/cache/pic.jpg", {4000, 3000});
    box->setFixed(true);
    box->setOffsetRotateDegree(270);
    // The scale 1.1 has no exact binary form and shows the loss to single precision, whereas -1.5
    // and 2.25 are exact and can be compared directly.
    box->setAttributes({{"image_scale", 1.1}, {"image_offset", QPointF(-1.5, 2.25)}});
    ColorRGB c(1, 2, 3);
    box->setStencilOriginalPathIsLink("/st.png", "/orig/st.png", true);
    box->setSloppyTemplateImage(true);
    box->setStencilTemplateImage(true);
    box->setTemplateImage(true);
    box->startHandringTracekrWith(8);
    box->cancelHandringTracker();
    // Taken after the box is fully set up, so that a request to the cache between here and the
    // final comparison can only come from encoding or decoding.
    const QStringList askedBefore = cache.asked;

    KeyedUnarchiver u(archive(*box));
    ASSERT_TRUE(u.isValid());
    auto d = KROBoxObject::initWithCoder(u);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isFixed());
    EXPECT_EQ(d->imagePath(), "/cache/pic.jpg");
    EXPECT_EQ(d->imageSizeReal(), gfx::Size(4000, 3000));
    EXPECT_EQ(d->offsetRotateDegree(), 270);
    // Comparing with plain 1.1 would fail, since the float nearest to it is about 1.10000002.
    EXPECT_EQ(d->imageZoomingInBox(), double(1.1f)); // single precision
    EXPECT_EQ(d->imageOffsetInBox(), gfx::Point(-1.5, 2.25));
    EXPECT_EQ(d->stencilImagePath(), "/st.png");
    EXPECT_EQ(d->stencilImageOriginalPath(), "/orig/st.png");
    EXPECT_TRUE(d->isSloppyTemplateImage() && d->isStencilTemplateImage() && d->isTemplateImage());
    EXPECT_EQ(d->startDraggFit(), box->startDraggFit());
    EXPECT_EQ(d->getRect(), box->getRect());
    EXPECT_FALSE(d->isDrawTrackerCase());
    EXPECT_TRUE(d->isRedrawDisplay());
    EXPECT_EQ(cache.asked, askedBefore); // decoding makes no cache copy

    // A sloppy colour travels as a nested object.
    auto s = linkedBox("/a.png", {10, 10});
    s->setSloppyBorderFull("", "/s.png", "/o.png", &c, false, true);
    auto ds = KROBoxObject::initWithCoder(KeyedUnarchiver(archive(*s)));
    ASSERT_TRUE(ds && ds->sloppyColor());
    EXPECT_TRUE(ds->sloppyColor()->isEqualToColorRGB(c));
    EXPECT_EQ(ds->sloppyImageOriginalPath(), "/o.png");
}

TEST_F(Box, MalformedArchivesAreRefused)
{
    auto box = linkedBox("/a.png", {10, 10});
    const QByteArray good = archive(*box);
    // The length of 13 is given because the literal contains a zero byte; without it the array
    // would end after five bytes.
    EXPECT_FALSE(KROBoxObject::initWithCoder(KeyedUnarchiver(QByteArray("LMKA\x01\x00garbage", 13))));
    // Half of a well-formed archive has a valid beginning but breaks off in the middle, which is a
    // different case from a damaged header or no bytes at all.
    EXPECT_FALSE(KROBoxObject::initWithCoder(KeyedUnarchiver(good.left(good.size() / 2))));
    EXPECT_FALSE(KROBoxObject::initWithCoder(KeyedUnarchiver(QByteArray())));

    // A key of the wrong type.
    KeyedArchiver wrong;
    box->encodeWithCoder(wrong);
    KeyedArchiver replaced;
    replaced.encodeString("yes", "_isFixedBox");
    replaced.encodeString("{{0, 0}, {1, 1}}", "_Rect");
    EXPECT_FALSE(KROBoxObject::initWithCoder(KeyedUnarchiver(replaced.encodedData())));

    // Bytes flipped anywhere: a box or a clean refusal, never a crash.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so each run tries the same 300 changes. Each round starts
    // again from the good bytes and rewrites one of them, so damage does not add up.
    for (int i = 0; i < 300; ++i) {
        QByteArray bytes = good;
        bytes[int(rng() % bytes.size())] = char(rng());
        auto d = KROBoxObject::initWithCoder(KeyedUnarchiver(bytes));
        // A changed byte may still give a decodable box with odd numbers in it. Computing the
        // picture's rectangle makes sure such a box can also be used.
        if (d)
            (void)d->getImageRect(false);
    }
}

// --- inside information -----------------------------------------------------------------------

TEST_F(Box, InsideInformationRoundTripKeepsThePicture)
{
    album.mode = 2; // linked files: restoring keeps every path where it lies
    const QString file = picture("i.png");
    auto box = linkedBox(file, {40, 30});
    box->setRotateDegree(12.5);
    box->setOffsetRotateDegree(90);
    box->setImageZoomingInBox(1.6);
    box->setImageOffsetInBox({1000, -2000});
    box->setStencilOriginalPathIsLink("/st.png", "/orig/st.png", true);
    box->imageEffect()->isEnableTone = 1;
    box->setIsAutoEliminate(true);
    box->createPreviewCGImage(file);
    // Kept to compare identity later: the same object after restoring proves that the preview was
    // not built again for an unchanged path.
    const auto preview = box->originalPreviewImage();
    ASSERT_TRUE(preview);

    const QVariantMap info = box->getInsideInformation();
    // These keys are expected for this box with a picture and a stencil. A border's path appears
    // only when a border is applied, and its absence is what removes a border on restoring.
    const QStringList always{"fixed", "rect", "degree", "offsetDegree", "image_offset", "image_scale",
                             "image_scale_factor", "auto_eliminate", "imageEffect", "path", "originalPath",
                             "stencil_path"};
    for (const QString& k : always)
        EXPECT_TRUE(info.contains(k)) << k.toStdString();
    EXPECT_FALSE(info.contains("sloppy_path"));
    EXPECT_EQ(info.value("rect").toRectF(), QRectF(0, 0, 100000, 75000));

    box->setInsideInformation(info);
    EXPECT_EQ(box->originalPreviewImage(), preview); // not reloaded
    // Restoring a box from its own information must change nothing, so reading it again gives an
    // equal map.
    EXPECT_EQ(box->getInsideInformation(), info);
    EXPECT_EQ(box->stencilImageOriginalPath(), "/orig/st.png");

    // Another box takes the same information; the zoom and offset go through the covering rules.
    KROBoxObject other;
    other.setInsideInformation(info);
    EXPECT_EQ(other.imagePath(), file);
    EXPECT_EQ(other.getRect(), box->getRect());
    EXPECT_EQ(other.offsetRotateDegree(), 90);
    // A tolerance is needed because the zoom passes through single precision, where 1.6 becomes
    // about 1.60000002, and through the covering rules.
    EXPECT_NEAR(other.imageZoomingInBox(), 1.6, 1e-6);
    EXPECT_EQ(other.imageEffect()->isEnableTone, 1);
    EXPECT_TRUE(other.isAutoEliminate());

    // Without "sloppy_path" an applied border goes, and the box is not shrunk.
    ColorRGB red(255, 0, 0);
    auto bordered = linkedBox(file, {40, 30});
    bordered->setSloppyBorderFull("", "/s.png", "/s.png", &red, true, true);
    // Applying the border enlarges the box, and the information read next already holds the
    // enlarged rectangle. Dropping the border therefore leaves that size in place.
    const gfx::Rect grown = bordered->getRect();
    QVariantMap plain = bordered->getInsideInformation();
    EXPECT_TRUE(plain.contains("sloppy_color"));
    // The colour stays in the map on purpose of the case: the missing path alone decides that the
    // border goes.
    plain.remove("sloppy_path");
    bordered->setInsideInformation(plain);
    EXPECT_FALSE(bordered->isAppliedSloppyBorder());
    EXPECT_EQ(bordered->getRect(), grown);

    // Mouse down keeps the information; mouse up restores it and hands out what was current.
    box->mouseDownEventsSupport();
    // The change between the two mouse calls is what mouse up returns, 3.0, while the box itself
    // goes back to the 1.6 remembered at mouse down.
    box->setImageZoomingInBox(3.0);
    const QVariantMap during = box->mouseUpEventsSupport();
    EXPECT_FLOAT_EQ(during.value("image_scale").toFloat(), 3.0f);
    EXPECT_NEAR(box->imageZoomingInBox(), 1.6, 1e-6);
}

TEST_F(Box, DecorationTransfer)
{
    // The source angle is rounded to the nearest quarter turn, and an exact half goes down: 45
    // gives 0 but 45.1 gives 90, and 315 gives 270. Results wrap at a full turn, so 316 gives 0
    // and -90 gives 270.
    const std::pair<double, int> angles[] = {{100, 90}, {44.9, 0}, {45, 0},    {45.1, 90}, {135, 90},
                                             {225, 180}, {315, 270}, {316, 0}, {-90, 270}, {0, 0}};
    for (const auto& [degree, quarter] : angles) {
        const QVariantMap s{{"degree", float(degree)}, {"offsetDegree", 0.0f}};
        const QVariantMap r = KROBoxObject::getDecoration(s, {});
        // The quarter turn goes in as a float and comes out as an int, so the type is checked
        // apart from the value.
        EXPECT_EQ(r.value("offsetDegree").typeId(), QMetaType::Int);
        EXPECT_EQ(r.value("offsetDegree").toInt(), quarter) << degree;
    }
    // The quarter turn counts too.
    EXPECT_EQ(KROBoxObject::getDecoration({{"degree", 10.0f}, {"offsetDegree", 90.0f}}, {}).value("offsetDegree"),
              90);

    ImageEffect shadow;
    shadow.isEnableDropShadow = 1;
    QVariantMap shadowMap;
    shadow.encodeWithCoder(shadowMap);
    const QVariantMap source{{"degree", 0.0f},         {"offsetDegree", 180.0f}, {"image_offset", QPointF(1, 2)},
                             {"image_scale", 2.0f},    {"image_scale_factor", 0.5f},
                             {"imageEffect", shadowMap}, {"sloppy_path", "/s.png"},
                             {"sloppy_color", ColorRGB(1, 2, 3).archiveValues()}};
    ASSERT_TRUE(KROBoxObject::isDecoration(source));

    // A plain target takes everything.
    const QVariantMap plainTarget{{"degree", 0.0f}, {"stencil_path", QString()}, {"path", "/t.png"}};
    QVariantMap r = KROBoxObject::getDecoration(source, plainTarget);
    EXPECT_EQ(r.value("offsetDegree"), 180);
    EXPECT_EQ(r.value("image_offset").toPointF(), QPointF(1, 2));
    EXPECT_EQ(r.value("imageEffect"), shadowMap);
    EXPECT_EQ(r.value("sloppy_path"), "/s.png");
    EXPECT_FALSE(r.contains("stencil_path"));
    EXPECT_EQ(r.value("path"), "/t.png");

    // A target with a stencil keeps its effect and stencil, taking only the placement.
    const QVariantMap stencilTarget{{"stencil_path", "/st.png"}, {"image_scale", 1.0f}};
    r = KROBoxObject::getDecoration(source, stencilTarget);
    EXPECT_EQ(r.value("stencil_path"), "/st.png");
    EXPECT_FALSE(r.contains("sloppy_path"));
    EXPECT_FALSE(r.contains("imageEffect"));
    EXPECT_EQ(r.value("image_scale").toFloat(), 2.0f);
    EXPECT_EQ(r.value("image_scale_factor").toFloat(), 0.5f);
    EXPECT_EQ(r.value("offsetDegree"), 180);

    // A stencil source onto a target with a border colour but no decoration.
    r = KROBoxObject::getDecoration({{"stencil_path", "/st2.png"}}, {{"sloppy_color", QVariantMap()}});
    EXPECT_EQ(r.value("stencil_path"), "/st2.png");
    EXPECT_FALSE(r.contains("sloppy_color"));
    EXPECT_FALSE(KROBoxObject::isDecoration({}));
}

TEST_F(Box, PictureFilesAsASet)
{
    auto box = linkedBox("/cache/p.png", {10, 10});
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink("/cache/p.png", "/user/p.png", {10, 10}, false, true);
    box->setStencilOriginalPathIsLink("/cache/st.png", "/user/st.png", true);
    std::optional<QVariantMap> files = box->allImageFilePath();
    ASSERT_TRUE(files);
    // Only pictures that are present get an entry, so a box without a border yields no border
    // keys.
    EXPECT_EQ(*files, (QVariantMap{{"OriginalPath", "/user/p.png"},
                                   {"ImagePath", "/cache/p.png"},
                                   {"StencilOriginalPath", "/user/st.png"},
                                   {"StencilPath", "/cache/st.png"}}));

    // Linking makes each current path equal to its original path. The move back then derives the
    // cache paths from those originals, keeping the file names.
    box->linkAllImageFile();
    EXPECT_EQ(box->imagePath(), "/user/p.png");
    EXPECT_EQ(box->stencilImagePath(), "/user/st.png");
    box->moveToCacheDirectoryForAllImageFile();
    EXPECT_EQ(box->imagePath(), dir.file("cache/p.png"));
    EXPECT_EQ(box->stencilImagePath(), dir.file("cache/st.png"));

    // The map replaces the whole set and is not merged into it: the original path and the stencil
    // are missing from it and are therefore cleared, while the border path applies a border.
    box->setAllImageFilePath({{"ImagePath", "/x.png"}, {"SloppyPath", "/s.png"}});
    EXPECT_EQ(box->imagePath(), "/x.png");
    EXPECT_TRUE(box->imageOriginalPath().isEmpty());
    EXPECT_TRUE(box->isAppliedSloppyBorder());
    EXPECT_FALSE(box->isAppliedStencil());
}

// --- template picture ---------------------------------------------------------------------------

TEST_F(Box, TemplatePictureSizeTagAndFailures)
{
    const QString file = picture("t.png");
    struct Case {
        gfx::Size pixels, max;
        QString key;
        int w, h;
        QString tag;
    };
    // The stated pixel size is scaled to fit the maximum with its proportion kept. 4000 x 3000
    // takes the factor 0.2, 400 x 300 the factor 2, and 1000 x 333 the factor 0.1, where 33.3
    // becomes 33 rows. The tag follows the key without regard to case: sRGB in either spelling
    // gives 1, the other names 65535.
    const Case cases[] = {
        {{4000, 3000}, {800, 800}, "sRGB", 800, 600, "1"},
        {{400, 300}, {800, 800}, "SRGB", 800, 600, "1"}, // enlarged
        {{3000, 4000}, {800, 800}, "AdobeRGB", 600, 800, "65535"},
        {{1000, 333}, {100, 100}, "RGB", 100, 33, "65535"},
    };
    for (const Case& c : cases) {
        useBookSpace(c.key);
        auto box = linkedBox(file, c.pixels);
        const QString out = dir.file("out.png");
        ASSERT_TRUE(box->outputImage(out, c.max, QString(), QString(), 0, 1, Qt::black, Qt::white, 0));
        auto source = imageio::ImageSource::createWithFile(out);
        ASSERT_TRUE(source && source->properties());
        EXPECT_EQ(source->properties()->width, c.w);
        EXPECT_EQ(source->properties()->height, c.h);
        EXPECT_EQ(source->properties()->exif.value("Exif.Photo.ColorSpace").toString(), c.tag);
        // The whole picture, upright: red on top, blue below.
        auto image = source->createImage();
        ASSERT_TRUE(image);
        // The mask drops the alpha byte. The rows read lie one in from the top and bottom edges,
        // well away from the border between the two colours.
        EXPECT_EQ(image->pixel(c.w / 2, 1) & 0xffffff, 0xff0000u);
        EXPECT_EQ(image->pixel(c.w / 2, c.h - 2) & 0xffffff, 0x0000ffu);
    }

    // Without a key the profile's description names the space.
    useBookSpace("");
    auto box = linkedBox(file, {4000, 3000});
    EXPECT_TRUE(box->outputImage(dir.file("desc.png"), {80, 80}, QString(), QString(), 0, 1, Qt::black, Qt::white, 0));

    // Watermark text changes the picture; a measured size fits it into the box.
    const QString marked = dir.file("marked.png");
    ASSERT_TRUE(box->outputImage(marked, {400, 400}, "SAMPLE", "DejaVu Sans", -1, 0.8, Qt::white, Qt::black, 0));
    const QString clean = dir.file("clean.png");
    // The same call without text, size and colours unchanged, so a difference between the files
    // can come only from the watermark.
    ASSERT_TRUE(box->outputImage(clean, {400, 400}, QString(), QString(), 0, 1, Qt::white, Qt::black, 0));
    EXPECT_NE(TempDir::read(marked), TempDir::read(clean));

    // No readable picture: nothing to write, YES. A picture that cannot be loaded: NO, no file,
    // and a previous file stays as it was.
    KROBoxObject empty;
    // Having no picture counts as success with no output, so callers cannot take a true result as
    // proof that the file exists.
    EXPECT_TRUE(empty.outputImage(dir.file("none.png"), {800, 800}, QString(), QString(), 0, 1, Qt::black,
                                  Qt::white, 0));
    EXPECT_FALSE(QFileInfo::exists(dir.file("none.png")));
    auto missing = linkedBox(dir.file("gone.png"), {4000, 3000});
    EXPECT_FALSE(missing->outputImage(dir.file("gone-out.png"), {800, 800}, "X", QString(), 0, 1, Qt::black,
                                      Qt::white, 0));
    EXPECT_FALSE(QFileInfo::exists(dir.file("gone-out.png")));
    // The earlier clean picture serves as the existing target: a failed render must leave its
    // bytes untouched, not truncate or remove it.
    const QByteArray before = TempDir::read(clean);
    EXPECT_FALSE(missing->outputImage(clean, {800, 800}, QString(), QString(), 0, 1, Qt::black, Qt::white, 0));
    EXPECT_EQ(TempDir::read(clean), before);
    // A folder that does not exist: NO.
    EXPECT_FALSE(box->outputImage(dir.file("no/such/dir/x.png"), {80, 80}, QString(), QString(), 0, 1, Qt::black,
                                  Qt::white, 0));
    // No book colour space: NO.
    UserDefaults::standard().remove("BookAttributes");
    // The same box wrote its picture under these settings before, so the missing book attributes
    // are the only reason for the refusal. This case comes last because it removes what the
    // earlier ones rely on.
    EXPECT_FALSE(box->outputImage(dir.file("nospace.png"), {80, 80}, QString(), QString(), 0, 1, Qt::black,
                                  Qt::white, 0));
}
