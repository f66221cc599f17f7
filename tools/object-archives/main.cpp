// Writes the keyed archives of representative picture objects (image boxes and an illustration)
// into a folder, as fixtures that pin the archive bytes.
//   write-object-archives FOLDER
// The objects use linked paths that need not exist, so no picture is read and no cache copy is made.
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "objects/KROBoxObject.h"
#include "objects/LORIllustObject.h"
#include "platform/KeyedArchiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointF>
#include <QRectF>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <functional>

using namespace lumora;

namespace {

// Builds an effect with tone and overlay switched on. Its values go into an object that main
// archives, so changing any of them can change the fixture bytes.
ImageEffect toneAndOverlay()
{
    ImageEffect e;
    // All five permissions are granted although just two effects are enabled below; drop shadow,
    // key line and invisible keep whatever a new ImageEffect holds.
    e.canSetDropShadow = e.canSetKeyLine = e.canSetTone = e.canSetOverlay = e.canSetInvisible = true;
    e.isEnableTone = 1;
    e.toneColorExposure = 0.25;
    e.toneColorGamma = 1.2;
    e.toneColorContrust = 10;
    e.toneColorUnify = true;
    e.isEnableOverlay = 1;
    e.setOverlayColor(65535, 32768, 0);
    e.overlayApplyRate = 40;
    e.overlayIsGradation = true;
    e.overlayAngles = 30;
    return e;
}

// The complement of toneAndOverlay: it enables drop shadow, key line and invisible and leaves tone
// and overlay at their initial state, so the two helpers together switch on all five effects.
ImageEffect shadowKeyLineAndInvisible()
{
    ImageEffect e;
    e.canSetDropShadow = e.canSetKeyLine = e.canSetTone = e.canSetOverlay = e.canSetInvisible = true;
    e.isEnableDropShadow = 1;
    e.dropShadowSize = 12;
    e.dropShadowRange = 4;
    e.dropShadowAlpha = 60;
    e.dropShadowSpread = 8;
    e.dropShadowAngles = 135;
    e.isEnableKeyLine = 1;
    e.setKeyLineColor(0, 0, 65535);
    e.keyLineWidth = 3;
    e.isEnableInvisible = 1;
    e.invisibleApplyRate = 25;
    e.invisibleAngles = 90;
    return e;
}

// The inside information moves the object, turns it and places its picture, as a restore would.
void placeThroughInsideInformation(KROBoxObject& box, int offsetDegree)
{
    // Starting from the box's own map means that keys not replaced below go back with the values
    // the box just reported, instead of being absent.
    QVariantMap info = box.getInsideInformation();
    info.insert(QStringLiteral("rect"), QRectF(12000, 8000, 60000, 45000));
    // The f suffix makes the QVariant hold a float; without it the map would carry a double, a
    // different type for setInsideInformation to receive.
    info.insert(QStringLiteral("degree"), 17.5f);
    info.insert(QStringLiteral("offsetDegree"), offsetDegree);
    info.insert(QStringLiteral("image_scale"), 1.35f);
    info.insert(QStringLiteral("image_offset"), QPointF(-1500, 750));
    info.insert(QStringLiteral("auto_eliminate"), true);
    box.setInsideInformation(info);
}

// A box with a sloppy border in a colour (the colour travels as a nested object).
std::unique_ptr<KROBoxObject> sloppyBox()
{
    auto box = std::make_unique<KROBoxObject>();
    box->setRect({10000, 5000, 80000, 60000});
    // The two closing flags are encoding and link, in the order the method name gives. This box
    // passes false for encoding, while stencilBox and illust pass true.
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink(QStringLiteral("/cache/photos/beach.jpg"),
                                                           QStringLiteral("/home/user/Pictures/beach.jpg"),
                                                           {4000, 3000}, false, true);
    box->setImageEffect(toneAndOverlay());
    const ColorRGB color(200, 120, 40);
    box->setSloppyBorderFull(QString(), QStringLiteral("/materials/sloppy/rough.png"),
                             QStringLiteral("/home/user/materials/rough.png"), &color, true, true);
    placeThroughInsideInformation(*box, 90);
    box->setSloppyTemplateImage(true);
    // Tracking is started and then cancelled here, whereas illust ends it normally, so the
    // fixtures cover objects left by both routes.
    box->startHandringTracekrWith(8);
    box->cancelHandringTracker();
    return box;
}

// A fixed box with a stencil on a Base64 picture file, from a template.
std::unique_ptr<KROBoxObject> stencilBox()
{
    auto box = std::make_unique<KROBoxObject>(true);
    box->setRect({5000, 5000, 40000, 60000});
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink(QStringLiteral("/pages/p3/portrait.b64"),
                                                           QStringLiteral("/home/user/Pictures/portrait.jpg"),
                                                           {2000, 3000}, true, true);
    ImageEffect effect = shadowKeyLineAndInvisible();
    // Tone is added to this local copy alone, so illust, which calls the same helper, still gets
    // its effect without tone enabled.
    effect.isEnableTone = 1;
    effect.toneColorBright = 15;
    box->setImageEffect(effect);
    box->setStencilOriginalPathIsLink(QStringLiteral("/materials/masks/heart.png"),
                                      QStringLiteral("/home/user/materials/heart.png"), true);
    placeThroughInsideInformation(*box, 270);
    box->setStencilTemplateImage(true);
    box->setTemplateImage(true);
    // placeThroughInsideInformation has passed auto_eliminate as true, so this call has to stay
    // after it for false to be the later setting.
    box->setIsAutoEliminate(false);
    return box;
}

// An illustration placed first by setRect and then through its inside information, which also
// turns it and marks it fixed. It fills its own map because placeThroughInsideInformation accepts
// just a KROBoxObject.
std::unique_ptr<LORIllustObject> illust()
{
    auto o = std::make_unique<LORIllustObject>();
    o->setRect({20000, 30000, 30000, 15000});
    o->setImagePathOriginalPathImageSizeIsEncodingIsLink(QStringLiteral("/cache/illusts/star.png"),
                                                         QStringLiteral("/materials/illusts/star.png"),
                                                         {600, 300}, true, true);
    o->setImageEffect(shadowKeyLineAndInvisible());
    QVariantMap info = o->getInsideInformation();
    info.insert(QStringLiteral("rect"), QRectF(22000, 31000, 32000, 16000));
    info.insert(QStringLiteral("degree"), 342.25f);
    info.insert(QStringLiteral("fixed"), true);
    o->setInsideInformation(info);
    o->setTemplateImage(true);
    o->setLocked(true);
    o->startHandringTracekrWith(3);
    o->endHandringTracker();
    return o;
}

// Encodes into a fresh archiver and saves the result. Returns false when the file cannot be
// opened, fully written or committed.
bool write(const QString& path, const std::function<void(KeyedArchiver&)>& encode)
{
    KeyedArchiver archiver;
    encode(archiver);
    // QSaveFile leaves an existing file at the path untouched until commit succeeds, so a failed
    // run does not replace an old fixture with a partial one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = archiver.encodedData();
    // A short write, or -1 on error, differs from the byte count and skips commit, so the
    // unfinished data is dropped.
    return file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// Exits with 2 for wrong usage, 1 when the folder or an archive cannot be made, and 0 when all
// three archives are written.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: write-object-archives FOLDER\n");
        return 2;
    }
    const QDir folder(args.first());
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "%s: cannot make the folder\n", folder.path().toLocal8Bit().constData());
        return 1;
    }
    // These owners must outlive the table below, whose lambdas capture them by reference and
    // encode when the loop runs.
    const auto box1 = sloppyBox();
    const auto box2 = stencilBox();
    const auto ill = illust();
    const struct {
        const char* name;
        std::function<void(KeyedArchiver&)> encode;
    } outputs[] = {
        {"box-v1.archive", [&](KeyedArchiver& a) { box1->encodeWithCoder(a); }},
        {"box-stencil-v1.archive", [&](KeyedArchiver& a) { box2->encodeWithCoder(a); }},
        {"illust-v1.archive", [&](KeyedArchiver& a) { ill->encodeWithCoder(a); }},
    };
    int failures = 0;
    for (const auto& out : outputs) {
        const QString path = folder.filePath(QString::fromLatin1(out.name));
        if (!write(path, out.encode)) {
            std::fprintf(stderr, "%s: not written\n", path.toLocal8Bit().constData());
            // A failure is counted and the loop goes on, so one unwritable archive does not keep
            // the others from being written.
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
