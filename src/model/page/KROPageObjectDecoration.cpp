/*
 * Changes the sloppy borders, stencils, image effects and inside information of page objects, with
 * undo. Decoration and effect changes take a DecorationSnapshot of an object just before changing
 * it, and registerDecorationSnapshots turns the snapshots into one undo step that runs
 * applyDecorateAndEffect. That method takes snapshots of its own, so undoing registers the redo in
 * the same way. The template flag setters and imageResetOfBoxObject undo by calling themselves
 * with the former values. Arguments come as parallel lists, in which entry i belongs to object i.
 */
#include "model/page/KROPageObject.h"

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "objects/KROObject.h"
#include "objects/PictureObject.h"

namespace lumora {

namespace {

// Both the type code and the class must match. Null goes in and comes out as null, so callers can
// pass list entries unchecked.
KROBoxObject* decorationBox(KROObject* object)
{
    return object && object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
}

// Past the end of a list this gives a default value, which is a null pointer for colours and
// effects. A caller may therefore pass lists shorter than the object list. textAt does the same
// for paths with an empty string.
template <class T>
T entryAt(const std::vector<T>& list, size_t i)
{
    return i < list.size() ? list[i] : T();
}

QString textAt(const QStringList& list, size_t i) { return qsizetype(i) < list.size() ? list[qsizetype(i)] : QString(); }

} // namespace

// What a decoration operation may change of one object, taken before it changes it.
struct KROPageObject::DecorationSnapshot {
    KROObject* object = nullptr;
    // Shares ownership of the object above, so that the raw pointer stays valid while the undo
    // step exists, even if the object has left the page.
    std::shared_ptr<KROObject> keep;
    std::shared_ptr<const ColorRGB> sloppyColor;
    QString sloppyPath;
    QString sloppyOriginalPath;
    QString stencilPath;
    QString stencilOriginalPath;
    ClipboardEffect effect;
};

// The object must not be null. It has to be called before the change, because it reads the
// object's present state.
KROPageObject::DecorationSnapshot KROPageObject::takeDecorationSnapshot(KROObject* object,
                                                                       std::shared_ptr<KROObject> keep)
{
    DecorationSnapshot snapshot;
    snapshot.object = object;
    snapshot.keep = std::move(keep);
    if (const KROBoxObject* box = decorationBox(object)) {
        // The colour is copied rather than shared with the box. Black stands in where a box has no
        // colour, and for objects that are not boxes.
        snapshot.sloppyColor = box->sloppyColor() ? box->sloppyColor()->copy() : ColorRGB::blackColorRGB();
        snapshot.sloppyPath = box->sloppyImagePath();
        snapshot.sloppyOriginalPath = box->sloppyImageOriginalPath();
        snapshot.stencilPath = box->stencilImagePath();
        snapshot.stencilOriginalPath = box->stencilImageOriginalPath();
    } else {
        snapshot.sloppyColor = ColorRGB::blackColorRGB();
    }
    if (const ImageEffect* effect = object->imageEffect())
        snapshot.effect = effect->copyWithZone();
    return snapshot;
}

// Splits the snapshots into the parallel lists that applyDecorateAndEffect takes. Each snapshot
// adds one entry to every list, even an empty path, so the positions keep matching.
void KROPageObject::registerDecorationSnapshots(const std::vector<DecorationSnapshot>& snapshots)
{
    std::vector<KROObject*> objects;
    std::vector<std::shared_ptr<KROObject>> keep;
    QStringList sloppyPaths, sloppyOriginalPaths, stencilPaths, stencilOriginalPaths;
    DecorationColors colors;
    DecorationEffects effects;
    for (const DecorationSnapshot& s : snapshots) {
        objects.push_back(s.object);
        keep.push_back(s.keep);
        sloppyPaths.append(s.sloppyPath);
        sloppyOriginalPaths.append(s.sloppyOriginalPath);
        colors.push_back(s.sloppyColor);
        stencilPaths.append(s.stencilPath);
        stencilOriginalPaths.append(s.stencilOriginalPath);
        effects.push_back(s.effect);
    }
    // The lambda captures by copy just those locals it names. The otherwise idle mention of keep
    // is what brings the owners into the closure; without it the raw pointers in objects could
    // outlive their objects.
    registerUndo([=, this] {
        (void)keep;
        // The last argument lets undo reach an object that has been locked since the change.
        applyDecorateAndEffect(objects, sloppyPaths, sloppyOriginalPaths, colors, stencilPaths, stencilOriginalPaths,
                               effects, true);
    });
}

void KROPageObject::applyDecorationTo(KROObject* object, const QString& sloppyPath, const QString& sloppyOriginalPath,
                                      const ColorRGB* sloppyColor, const QString& stencilPath,
                                      const QString& stencilOriginalPath, bool sloppy, bool stencil)
{
    // The two flags choose which decorations are touched at all. For a chosen one, an empty path
    // means taking it off and any other path means putting it on. With sloppy set, stencil clear
    // and both paths empty, the border goes and the stencil stays. Objects that are not boxes are
    // left alone.
    KROBoxObject* box = decorationBox(object);
    if (!box)
        return;
    // A box inside a group keeps its size, so the group's frame stays as it is.
    const bool grouped = groupObject(box) != nullptr;
    if (sloppy) {
        if (sloppyPath.isEmpty()) {
            if (grouped)
                box->cancelSloppyBorder(false);
            else
                box->cancelSloppyBorder();
        } else {
            // The source path goes along, so an undo gives the border back whole.
            const QString original = sloppyOriginalPath.isEmpty() ? sloppyPath : sloppyOriginalPath;
            box->setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(KROUtils::sloppyBorderBaseImagePath(),
                                                                           sloppyPath, original, sloppyColor,
                                                                           !grouped);
        }
    }
    if (stencil) {
        // Without a separate source path the stencil path serves as its own source.
        if (stencilPath.isEmpty())
            box->cancelStencil();
        else
            box->setStencilOriginalPath(stencilPath,
                                        stencilOriginalPath.isEmpty() ? stencilPath : stencilOriginalPath);
    }
}

void KROPageObject::setDecorateAndEffect(const std::vector<KROObject*>& objects, const QStringList& sloppyPaths,
                                         const QStringList& sloppyOriginalPaths,
                                         const DecorationColors& sloppyColors, const QStringList& stencilPaths,
                                         const QStringList& stencilOriginalPaths, const DecorationEffects& effects)
{
    // A direct edit passes false and so leaves locked objects alone, unlike the undo step.
    applyDecorateAndEffect(objects, sloppyPaths, sloppyOriginalPaths, sloppyColors, stencilPaths,
                           stencilOriginalPaths, effects, false);
}

void KROPageObject::applyDecorateAndEffect(const std::vector<KROObject*>& objects, const QStringList& sloppyPaths,
                                           const QStringList& sloppyOriginalPaths,
                                           const DecorationColors& sloppyColors, const QStringList& stencilPaths,
                                           const QStringList& stencilOriginalPaths, const DecorationEffects& effects,
                                           bool includeLocked)
{
    // Objects that are skipped get no snapshot, so the snapshot list can be shorter than the
    // argument lists. The arguments must therefore be read with i, the position in objects.
    std::vector<DecorationSnapshot> snapshots;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROObject* object = objects[i];
        if (!object || (object->isLocked() && !includeLocked))
            continue;
        snapshots.push_back(takeDecorationSnapshot(object, sharedObject(object)));
        const std::shared_ptr<const ColorRGB> color = entryAt(sloppyColors, i);
        // Both flags are set, so an empty or missing path takes the decoration off instead of
        // leaving it as it was.
        applyDecorationTo(object, textAt(sloppyPaths, i), textAt(sloppyOriginalPaths, i), color.get(),
                          textAt(stencilPaths, i), textAt(stencilOriginalPaths, i), true, true);
        // A null or missing effect leaves the object's effect as it is. This also runs for objects
        // that are not boxes, which applyDecorationTo passes over.
        if (const ClipboardEffect effect = entryAt(effects, i))
            object->setImageEffect(*effect);
    }
    // If each object was skipped, no undo step that does nothing is registered.
    if (snapshots.empty())
        return;
    registerDecorationSnapshots(snapshots);
    thumbnailRedraw();
}

void KROPageObject::setSloppyBorder(const std::vector<KROObject*>& objects, const QStringList& paths,
                                    const DecorationColors& colors)
{
    std::vector<DecorationSnapshot> snapshots;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROBoxObject* box = decorationBox(objects[i]);
        // A border needs a picture, so boxes without an image are passed over along with locked
        // ones.
        if (!box || box->isLocked() || !box->hasImage())
            continue;
        snapshots.push_back(takeDecorationSnapshot(box, sharedObject(box)));
        const std::shared_ptr<const ColorRGB> color = entryAt(colors, i);
        // The stencil flag is false, so the empty stencil path does not take a stencil off. The
        // empty source path makes applyDecorationTo use the border path in its place.
        applyDecorationTo(box, textAt(paths, i), QString(), color.get(), QString(), QString(), true, false);
    }
    if (snapshots.empty())
        return;
    registerDecorationSnapshots(snapshots);
    thumbnailRedraw();
}

void KROPageObject::cancelSloppyBorder(const std::vector<KROObject*>& objects)
{
    std::vector<DecorationSnapshot> snapshots;
    for (KROObject* object : objects) {
        KROBoxObject* box = decorationBox(object);
        // A box without a border is passed over, so a call that finds no border to remove
        // registers nothing to undo.
        if (!box || box->isLocked() || !box->isAppliedSloppyBorder())
            continue;
        snapshots.push_back(takeDecorationSnapshot(box, sharedObject(box)));
        applyDecorationTo(box, QString(), QString(), nullptr, QString(), QString(), true, false);
    }
    if (snapshots.empty())
        return;
    registerDecorationSnapshots(snapshots);
    thumbnailRedraw();
}

void KROPageObject::setStencil(const std::vector<KROObject*>& objects, const QStringList& paths)
{
    std::vector<DecorationSnapshot> snapshots;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROBoxObject* box = decorationBox(objects[i]);
        if (!box || box->isLocked() || !box->hasImage())
            continue;
        snapshots.push_back(takeDecorationSnapshot(box, sharedObject(box)));
        // The mirror case of setSloppyBorder: the border flag is false and its empty arguments are
        // ignored. An empty stencil path cancels the stencil.
        applyDecorationTo(box, QString(), QString(), nullptr, textAt(paths, i), QString(), false, true);
    }
    if (snapshots.empty())
        return;
    registerDecorationSnapshots(snapshots);
    thumbnailRedraw();
}

void KROPageObject::cancelStencil(const std::vector<KROObject*>& objects)
{
    std::vector<DecorationSnapshot> snapshots;
    for (KROObject* object : objects) {
        KROBoxObject* box = decorationBox(object);
        if (!box || box->isLocked() || !box->isAppliedStencil())
            continue;
        snapshots.push_back(takeDecorationSnapshot(box, sharedObject(box)));
        // Has the same effect as applyDecorationTo with an empty stencil path, as the box is
        // already known here.
        box->cancelStencil();
    }
    if (snapshots.empty())
        return;
    registerDecorationSnapshots(snapshots);
    thumbnailRedraw();
}

void KROPageObject::changeSloppyTemplateImageFlag(const std::vector<KROObject*>& objects,
                                                  const std::vector<bool>& flags)
{
    // The boxes are collected anew because other objects are skipped; former[i] must belong to
    // boxes[i], not to objects[i].
    std::vector<KROObject*> boxes;
    std::vector<bool> former;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROBoxObject* box = decorationBox(objects[i]);
        if (!box)
            continue;
        boxes.push_back(box);
        former.push_back(box->isSloppyTemplateImage());
        // A missing flag counts as false. With flags {true} and two boxes, the first is set and
        // the second cleared.
        box->setSloppyTemplateImage(i < flags.size() && flags[i]);
    }
    // Running the undo calls this method again, which records the values it replaces and so
    // registers the redo. The closure holds shared owners next to the raw pointers to keep the
    // boxes alive.
    registerUndo([this, keep = sharedObjects(boxes), boxes, former] { changeSloppyTemplateImageFlag(boxes, former); });
}

void KROPageObject::changeStencilTemplateImageFlag(const std::vector<KROObject*>& objects,
                                                   const std::vector<bool>& flags)
{
    // Works as changeSloppyTemplateImageFlag does, including the false for missing flags and the
    // undo through itself.
    std::vector<KROObject*> boxes;
    std::vector<bool> former;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROBoxObject* box = decorationBox(objects[i]);
        if (!box)
            continue;
        boxes.push_back(box);
        former.push_back(box->isStencilTemplateImage());
        box->setStencilTemplateImage(i < flags.size() && flags[i]);
    }
    registerUndo(
        [this, keep = sharedObjects(boxes), boxes, former] { changeStencilTemplateImageFlag(boxes, former); });
}

void KROPageObject::setImageEffectWithEffects(const std::vector<KROObject*>& objects, const DecorationEffects& effects)
{
    std::vector<DecorationSnapshot> snapshots;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROObject* object = objects[i];
        const ClipboardEffect effect = entryAt(effects, i);
        if (!object || !effect)
            continue;
        snapshots.push_back(takeDecorationSnapshot(object, sharedObject(object)));
        // Hands the effect over through setImageEffectParts, while the undo step puts the former
        // effect back with setImageEffect. Locked objects are not skipped here.
        object->setImageEffectParts(*effect);
    }
    if (snapshots.empty())
        return;
    registerDecorationSnapshots(snapshots);
    thumbnailRedraw();
}

void KROPageObject::setImageEffectWithEffectDictWithType(const std::vector<KROObject*>& objects,
                                                         const QVariantMap& dict, qint64 effectType)
{
    std::vector<DecorationSnapshot> snapshots;
    for (KROObject* object : objects) {
        if (!object || !object->imageEffect())
            continue;
        snapshots.push_back(takeDecorationSnapshot(object, sharedObject(object)));
        // The dictionary is applied to a copy, and the object then gets the finished record in one
        // call. Objects without an effect were skipped above, so there is a record to copy.
        ImageEffect record(*object->imageEffect());
        record.setEffectFromDict(dict, effectType);
        object->setImageEffect(record);
    }
    if (snapshots.empty())
        return;
    registerDecorationSnapshots(snapshots);
    thumbnailRedraw();
}

void KROPageObject::setImageEffectWithEffect(KROObject* object, const ImageEffect& effect)
{
    // Wraps the single object and a copy of the effect in one-entry lists, so the null check,
    // snapshot and undo are those of the list form. The caller's effect need not outlive the call.
    setImageEffectWithEffects({object}, {std::make_shared<const ImageEffect>(effect)});
}

void KROPageObject::imageResetOfBoxObject(const std::vector<KROObject*>& objects, const std::vector<QVariantMap>& infos)
{
    std::vector<KROObject*> changed;
    std::vector<QVariantMap> former;
    // Stops at the end of the shorter list, so pictures without an entry keep their inside
    // information.
    for (size_t i = 0; i < objects.size() && i < infos.size(); ++i) {
        auto* picture = dynamic_cast<PictureObject*>(objects[i]);
        if (!picture || picture->isLocked())
            continue;
        // Both lists grow together, and the former information is read before it is overwritten.
        // The undo hands them back to this method as a matching pair, and that call registers the
        // redo.
        changed.push_back(objects[i]);
        former.push_back(picture->getInsideInformation());
        picture->setInsideInformation(infos[i]);
    }
    if (changed.empty())
        return;
    registerUndo([this, keep = sharedObjects(changed), changed, former] { imageResetOfBoxObject(changed, former); });
    thumbnailRedraw();
}

} // namespace lumora
