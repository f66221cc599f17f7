/*
 * Changes the picture information of box objects on a page and makes each change undoable. The
 * methods share one pattern: read the former information, write the new, then register a step that
 * holds the former values. New content comes from a caller's map, from a floating box that then
 * leaves the page, or from another fixed box; in the last two cases the picture is rescaled for
 * the box that receives it. The undo closures capture raw box pointers, so they also capture
 * shared ownership to keep those objects alive.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"

#include <QPointF>

#include <cmath>

namespace lumora {

namespace {

// Travels inside the information map beside the picture's values, so that an undo step can carry a
// position in the page's object list.
const QString kObjectIndex = QStringLiteral("OBJECT_INDEX");
const QString kImageScale = QStringLiteral("image_scale");
const QString kImageScaleFactor = QStringLiteral("image_scale_factor");
const QString kImageOffset = QStringLiteral("image_offset");

float diagonal(const gfx::Rect& rect)
{
    const float w = float(rect.width());
    const float h = float(rect.height());
    return std::sqrt(w * w + h * h);
}

// A picture handed from one box to another keeps its look: its zoom follows the boxes' fit
// factors, its offset the ratio of their diagonals, the zoom held within 1 to 100.
void placeHandedPicture(KROBoxObject& box, const QVariantMap& info, float diagonalRatio)
{
    const double f = info.contains(kImageScaleFactor) ? info.value(kImageScaleFactor).toDouble() : 1.0;
    const double s = info.value(kImageScale).toDouble();
    const QPointF o = info.value(kImageOffset).toPointF();
    // Callers write the new information into the box before they come here, so the fit is asked of
    // a box that already holds it.
    const double fit = box.fitImageToBoxFactor();
    // With a fit of 2, a scale of 3, a factor of 1.5 and a diagonal ratio of 0.5, the zoom is 2 *
    // 3 / 1.5 = 4 and the offset is multiplied by 2 / 1.5 * 0.5, about 0.67.
    const double z = fit * s / f;
    const double k = fit / f * double(diagonalRatio);
    double zoom = z;
    double offsetFactor = k;
    if (z < 1 || z > 100) {
        zoom = z < 1 ? 1 : 100;
        // Dividing by z and multiplying by s cancels fit and factor, which leaves the diagonal
        // ratio alone. With a fit of 0.5, scale and factor 1 and a ratio of 2, z is 0.5, the zoom
        // is raised to 1 and the offset factor is 1 / 0.5 * 1 = 2.
        offsetFactor = k / z * s;
    }
    box.setImageZoomingInBox(zoom);
    box.setImageOffsetInBox({o.x() * offsetFactor, o.y() * offsetFactor});
}

} // namespace

// Undo steps of the method below come back through here without a fit, so the saved values return
// as they were and the opposite step is registered.
void KROPageObject::changeObjectInsideInfoInfoDict(KROBoxObject* box, const QVariantMap& info)
{
    changeObjectInsideInfoInfoDictFit(box, info, false);
}

void KROPageObject::changeObjectInsideInfoInfoDictFit(KROBoxObject* box, const QVariantMap& info, bool fit)
{
    if (!box)
        return;
    // Has to be read before the write, after which the box no longer holds what undo needs.
    const QVariantMap former = box->getInsideInformation();
    box->setInsideInformation(info);
    const qint64 index = getObjectIndex(box);
    // A box that is not in the page's list still gets its information; there is just nothing to
    // select.
    if (index != kNotFound)
        selectObject(index, false);
    if (fit)
        box->fitImageToBox();
    thumbnailRedraw();
    registerUndo([this, keep = sharedObject(box), box, former] { changeObjectInsideInfoInfoDict(box, former); });
}

void KROPageObject::changeObjectInsideInfoFromFloating(KROBoxObject* box, KROBoxObject* floating,
                                                       const QVariantMap& info)
{
    // The floating object leaves the page further down and undo must be able to bring it back, so
    // the move does not start without shared ownership of it.
    const std::shared_ptr<KROObject> floatingOwned = sharedObject(floating);
    if (!box || !floatingOwned)
        return;
    const QVariantMap former = box->getInsideInformation();
    box->setInsideInformation(info);
    // The ratio has to be taken before the next line changes the floating box's rectangle. A box
    // of 300 x 400 and a floating one of 150 x 200 have diagonals of 500 and 250, a ratio of 2.
    placeHandedPicture(*box, info, diagonal(box->getRect()) / diagonal(floating->getRect()));
    // Undo inserts this same object again, which then stands at its earlier rectangle and not
    // where it was dropped.
    floating->setRect(floating->getBeforeRect());
    box->fitImageToBox();
    takeFloatingAway(box, floatingOwned, former);
}

// Serves both the first move and its redo. The information comes by value because the list
// position is added to it, which must not reach the caller's map.
void KROPageObject::takeFloatingAway(KROBoxObject* box, const std::shared_ptr<KROObject>& floating,
                                     QVariantMap formerInfo)
{
    // The position can only be found while the object is still in the list.
    const qint64 index = getObjectIndex(floating.get());
    formerInfo.insert(kObjectIndex, QVariant(qulonglong(index)));
    resetSelectedObject(index);
    floating->releaseWithoutMinimumInfo();
    takeObjectAt(index);
    thumbnailRedraw();
    // The captured shared pointer keeps the floating object alive while it is off the page.
    registerUndo([this, keep = sharedObject(box), box, floating, formerInfo] {
        restoreChangeObjectInsideInfoFromFloating(box, floating, formerInfo);
    });
    _isDraggedObj = false;
}

// Undoes the move from a floating box: the box gets its former information, and the object goes
// back to the list position that takeFloatingAway stored in it.
void KROPageObject::restoreChangeObjectInsideInfoFromFloating(KROBoxObject* box,
                                                              const std::shared_ptr<KROObject>& floating,
                                                              const QVariantMap& formerInfo)
{
    if (!box || !floating)
        return;
    const QVariantMap placed = box->getInsideInformation();
    box->setInsideInformation(formerInfo);
    insertObjectAt(floating, formerInfo.value(kObjectIndex).toLongLong());
    selectObject(getObjectIndex(floating.get()), true);
    thumbnailRedraw();
    // Redo puts back the state the move reached: working the move out again from that state
    // would scale the picture's offset by the diagonal ratio a second time.
    registerUndo([this, keep = sharedObject(box), box, floating, placed] {
        const QVariantMap before = box->getInsideInformation();
        box->setInsideInformation(placed);
        // Removes the object once more and registers the next undo, so that undo and redo can go
        // on alternating.
        takeFloatingAway(box, floating, before);
    });
}

// Hands a picture from one fixed box to another. Both former states are saved before anything is
// written, and the source's image is removed only after both boxes have been fitted.
void KROPageObject::changeObjectInsideInfoFromFixed(KROBoxObject* source, KROBoxObject* target,
                                                    const QVariantMap& sourceInfo, const QVariantMap& targetInfo)
{
    if (!source || !target)
        return;
    QVariantMap formerSource = source->getInsideInformation();
    const QVariantMap formerTarget = target->getInsideInformation();
    source->setInsideInformation(sourceInfo);
    target->setInsideInformation(targetInfo);
    placeHandedPicture(*target, targetInfo, diagonal(target->getRect()) / diagonal(source->getRect()));
    source->fitImageToBox();
    target->fitImageToBox();
    const qint64 sourceIndex = getObjectIndex(source);
    // The source changes its place in the list only if the caller's map names one.
    if (sourceInfo.contains(kObjectIndex) && sourceIndex != kNotFound)
        insertObjectAt(takeObjectAt(sourceIndex), sourceInfo.value(kObjectIndex).toLongLong());
    // Looked up after the source has moved, since that can shift the target: taking out a source
    // at 1 brings a target at 3 down to 2.
    const qint64 targetIndex = getObjectIndex(target);
    formerSource.insert(kObjectIndex, QVariant(qulonglong(targetIndex)));
    source->removeImage();
    resetSelectedObject(targetIndex);
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects({source, target}), source, target, formerSource, formerTarget] {
        restoreChangeObjectInsideInfoFromFixed(source, target, formerSource, formerTarget);
    });
    _isDraggedObj = false;
}

// Writes both maps back without placing or fitting the pictures again, after reading the current
// states that redo will need.
void KROPageObject::restoreChangeObjectInsideInfoFromFixed(KROBoxObject* source, KROBoxObject* target,
                                                           const QVariantMap& formerSourceInfo,
                                                           const QVariantMap& formerTargetInfo)
{
    if (!source || !target)
        return;
    const QVariantMap sourceNow = source->getInsideInformation();
    const QVariantMap targetNow = target->getInsideInformation();
    source->setInsideInformation(formerSourceInfo);
    target->setInsideInformation(formerTargetInfo);
    thumbnailRedraw();
    // As for a floating picture, redo puts back the reached state instead of moving again.
    registerUndo([this, keep = sharedObjects({source, target}), source, target, sourceNow, targetNow] {
        // Read when redo runs, for the next undo, which goes through this method again.
        const QVariantMap sourceBefore = source->getInsideInformation();
        const QVariantMap targetBefore = target->getInsideInformation();
        source->setInsideInformation(sourceNow);
        target->setInsideInformation(targetNow);
        thumbnailRedraw();
        registerUndo([this, keep = sharedObjects({source, target}), source, target, sourceBefore, targetBefore] {
            restoreChangeObjectInsideInfoFromFixed(source, target, sourceBefore, targetBefore);
        });
    });
}

// Fits both pictures but leaves out the zoom and offset scaling of a handed picture. One step
// covers both boxes, so a single undo takes both back.
void KROPageObject::changeObjectInsideInfoReplace(KROBoxObject* first, KROBoxObject* second,
                                                  const QVariantMap& firstInfo, const QVariantMap& secondInfo)
{
    if (!first || !second)
        return;
    const QVariantMap formerFirst = first->getInsideInformation();
    const QVariantMap formerSecond = second->getInsideInformation();
    first->setInsideInformation(firstInfo);
    second->setInsideInformation(secondInfo);
    first->fitImageToBox();
    second->fitImageToBox();
    _isDraggedObj = false;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects({first, second}), first, second, formerFirst, formerSecond] {
        restoreChangeObjectInsideInfoReplace(first, second, formerFirst, formerSecond);
    });
}

// Puts the maps back without fitting and marks both boxes as fixed. Its own step calls
// changeObjectInsideInfoReplace, so redo does fit the pictures again.
void KROPageObject::restoreChangeObjectInsideInfoReplace(KROBoxObject* first, KROBoxObject* second,
                                                         const QVariantMap& firstInfo, const QVariantMap& secondInfo)
{
    if (!first || !second)
        return;
    const QVariantMap nowFirst = first->getInsideInformation();
    const QVariantMap nowSecond = second->getInsideInformation();
    first->setInsideInformation(firstInfo);
    second->setInsideInformation(secondInfo);
    first->setFixed(true);
    second->setFixed(true);
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects({first, second}), first, second, nowFirst, nowSecond] {
        changeObjectInsideInfoReplace(first, second, nowFirst, nowSecond);
    });
}

// Is its own undo and redo: the registered step calls it again with the former flag.
void KROPageObject::changeObjectTemplateImageFlagFlag(KROBoxObject* box, bool flag)
{
    if (!box)
        return;
    const bool former = box->isTemplateImage();
    box->setTemplateImage(flag);
    registerUndo([this, keep = sharedObject(box), box, former] { changeObjectTemplateImageFlagFlag(box, former); });
}

// Sets both flags within one undo step, where two calls of changeObjectTemplateImageFlagFlag would
// register two.
void KROPageObject::changeObjectTemplateImageFlagToObjectFromFlagToFlag(KROBoxObject* first, KROBoxObject* second,
                                                                        bool firstFlag, bool secondFlag)
{
    if (!first || !second)
        return;
    const bool formerFirst = first->isTemplateImage();
    const bool formerSecond = second->isTemplateImage();
    first->setTemplateImage(firstFlag);
    second->setTemplateImage(secondFlag);
    registerUndo([this, keep = sharedObjects({first, second}), first, second, formerFirst, formerSecond] {
        changeObjectTemplateImageFlagToObjectFromFlagToFlag(first, second, formerFirst, formerSecond);
    });
}

} // namespace lumora
