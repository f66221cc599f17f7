// Stored archives of picture objects (tools/object-archives wrote them): they still decode to the
// same fields, and encoding the decoded object gives back the stored bytes.
#include "support/TestPaths.h"
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "objects/KROBoxObject.h"
#include "objects/LORIllustObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Reads a stored archive whole. The open check is an EXPECT because ASSERT macros can only stand
// in functions returning void; after a failed open the function goes on and returns an empty
// array.
QByteArray fixture(const char* name)
{
    QFile file(QString(LUMORA_TEST_DATA_DIR) + "/objects/archives/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

template <typename T>
QByteArray archive(const T& object)
{
    KeyedArchiver a;
    object.encodeWithCoder(a);
    return a.encodedData();
}

// What both picture objects carry.
struct PictureFields {
    // The tests fill these members by position, so a new or moved member needs both box cases and
    // the illustration changed with it: the bare 0s and 1s at the end would otherwise land in the
    // wrong member without a compile error.
    gfx::Rect rect;
    double degree;
    bool fixed, locked, autoEliminate, encoding, templateImage;
    const char* path;
    const char* originalPath;
    gfx::Size size;
    uint64_t startDraggFit;
    // Compared with the effect's isEnable flags. The first box ends in 0, 0, 1, 1, 0: tone and
    // overlay on, the other three off.
    int64_t shadow, keyLine, tone, overlay, invisible;
};

// Checks with EXPECT throughout, so one wrong field does not hide the others. The getters are
// reached through the template, so the two picture types need no common base class here.
template <typename T>
void expectPictureFields(const T& o, const PictureFields& f)
{
    EXPECT_EQ(o.getRect(), f.rect);
    EXPECT_EQ(o.rotateDegree(), f.degree);
    EXPECT_EQ(o.isFixed(), f.fixed);
    EXPECT_EQ(o.isLocked(), f.locked);
    EXPECT_EQ(o.isAutoEliminate(), f.autoEliminate);
    EXPECT_EQ(o.isEncoding(), f.encoding);
    EXPECT_EQ(o.isTemplateImage(), f.templateImage);
    EXPECT_EQ(o.imagePath(), QString(f.path));
    EXPECT_EQ(o.imageOriginalPath(), QString(f.originalPath));
    EXPECT_EQ(o.imageSizeReal(), f.size);
    EXPECT_EQ(o.startDraggFit(), f.startDraggFit);
    // Not in the table: both pointers must be off after decoding, for boxes and illustrations
    // alike.
    EXPECT_FALSE(o.showDropPointer() || o.showOperationPointer());
    const ImageEffect& e = *o.imageEffect();
    EXPECT_EQ(e.isEnableDropShadow, f.shadow);
    EXPECT_EQ(e.isEnableKeyLine, f.keyLine);
    EXPECT_EQ(e.isEnableTone, f.tone);
    EXPECT_EQ(e.isEnableOverlay, f.overlay);
    EXPECT_EQ(e.isEnableInvisible, f.invisible);
    EXPECT_TRUE(e.canSetDropShadow && e.canSetKeyLine && e.canSetTone && e.canSetOverlay && e.canSetInvisible);
}

} // namespace

// The two boxes complement each other: the first carries a sloppy picture with its colour and no
// stencil, the second a stencil and neither sloppy picture nor colour, so both the present and the
// absent side of these fields are decoded.
TEST(PictureArchiveFixture, BoxesDecodeToTheirFieldsAndEncodeToTheSameBytes)
{
    struct Case {
        const char* file;
        PictureFields fields;
        int64_t offsetDegree;
        gfx::Point offset;
        const char* sloppyPath;
        const char* sloppyOriginalPath;
        const char* stencilPath;
        const char* stencilOriginalPath;
        bool sloppyTemplate, stencilTemplate, hasColor;
    };
    const Case cases[] = {
        {"box-v1.archive",
         {{12000, 8000, 60000, 45000}, double(17.5f), false, false, true, false, false, "/cache/photos/beach.jpg",
          "/home/user/Pictures/beach.jpg", {4000, 3000}, 15, 0, 0, 1, 1, 0},
         90,
         {-326.08742975333007, 750},
         "/materials/sloppy/rough.png",
         "/home/user/materials/rough.png",
         "",
         "",
         true,
         false,
         true},
        {"box-stencil-v1.archive",
         {{12000, 8000, 60000, 45000}, double(17.5f), true, false, false, true, true, "/pages/p3/portrait.b64",
          "/home/user/Pictures/portrait.jpg", {2000, 3000}, 0, 1, 0, 1, 0, 1},
         270,
         {-1500, 750},
         "",
         "",
         "/materials/masks/heart.png",
         "/home/user/materials/heart.png",
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray stored = fixture(c.file);
        const KeyedUnarchiver coder(stored);
        // ASSERT leaves the whole test, not just this case: if the first archive cannot be read,
        // the second is not tried.
        ASSERT_TRUE(coder.isValid()) << coder.errorString().toStdString();
        const std::unique_ptr<KROBoxObject> box = KROBoxObject::initWithCoder(coder);
        ASSERT_TRUE(box);
        expectPictureFields(*box, c.fields);
        EXPECT_EQ(box->offsetRotateDegree(), c.offsetDegree);
        // The expectation takes the same step through float: double(1.35f) is about 1.35000002,
        // which is not equal to the double 1.35. Angles such as 17.5 are exact in both types.
        EXPECT_EQ(box->imageZoomingInBox(), double(1.35f));
        EXPECT_EQ(box->imageOffsetInBox(), c.offset);
        EXPECT_EQ(box->sloppyImagePath(), QString(c.sloppyPath));
        EXPECT_EQ(box->sloppyImageOriginalPath(), QString(c.sloppyOriginalPath));
        EXPECT_EQ(box->stencilImagePath(), QString(c.stencilPath));
        EXPECT_EQ(box->stencilImageOriginalPath(), QString(c.stencilOriginalPath));
        EXPECT_EQ(box->isSloppyTemplateImage(), c.sloppyTemplate);
        EXPECT_EQ(box->isStencilTemplateImage(), c.stencilTemplate);
        ASSERT_EQ(box->sloppyColor() != nullptr, c.hasColor);
        if (c.hasColor) {
            EXPECT_TRUE(box->sloppyColor()->isEqualToColorRGB(ColorRGB(200, 120, 40)));
        }
        // Stricter than the getters above: a changed value, key or order in the archive shows
        // here, even in a field that no getter reads.
        EXPECT_EQ(archive(*box), stored);
    }
}

TEST(PictureArchiveFixture, IllustrationDecodesToItsFieldsAndEncodesToTheSameBytes)
{
    const QByteArray stored = fixture("illust-v1.archive");
    const KeyedUnarchiver coder(stored);
    ASSERT_TRUE(coder.isValid()) << coder.errorString().toStdString();
    const std::unique_ptr<LORIllustObject> o = LORIllustObject::initWithCoder(coder);
    ASSERT_TRUE(o);
    expectPictureFields(*o, {{22000, 31000, 32000, 16000}, double(342.25f), true, true, false, true, true,
                             "/cache/illusts/star.png", "/materials/illusts/star.png", {600, 300}, 15, 1, 1, 0, 0, 1});
    const ImageEffect& e = *o->imageEffect();
    EXPECT_EQ(e.dropShadowSize, 12);
    // The extra parentheses keep the macro from splitting the braced colour at its commas.
    EXPECT_EQ(e.keylineColor, (RGBColor{0, 0, 65535}));
    EXPECT_EQ(e.invisibleApplyRate, 25);
    EXPECT_EQ(archive(*o), stored);
}
