/*
 * Turns and mirrors sets of objects, each call forming one undo step. Objects that cannot take the
 * change are left out, and the saved values are kept in the same order as the objects that did
 * change, since undo pairs them by position. A box that cannot turn has its picture turned
 * instead, so its saved value is a whole information map and not an angle. The undo closures hold
 * shared ownership of the objects beside the raw pointers.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"

#include <QPointF>

namespace lumora {

namespace {

const QString kDegree = QStringLiteral("degree");
const QString kImageScale = QStringLiteral("image_scale");
const QString kImageScaleFactor = QStringLiteral("image_scale_factor");
const QString kImageOffset = QStringLiteral("image_offset");

// Expects an object that is not null; a null result tells the caller that there is no picture to
// turn.
KROBoxObject* asBox(KROObject* object)
{
    return object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
}

void setAngle(KROObject& object, double angle)
{
    if (object.objectType() == kObjectTypeGroup)
        if (auto* group = dynamic_cast<KROGroupObject*>(&object)) {
            // The members turn about the group's centre.
            group->setRotateDegreeAndObjectMove(angle);
            return;
        }
    object.setRotateDegree(angle);
}

// A fixed box keeps its frame: the turn goes to its picture, whose zoom is then held within 1 to
// 100 for the picture's new fit.
void turnPictureOfFixedBox(KROBoxObject& box, double angle)
{
    const QVariantMap former = box.getInsideInformation();
    QVariantMap turned = former;
    turned.insert(kDegree, float(box.rotateDegree() + angle));
    const QVariantMap info = KROBoxObject::getDecoration(turned, former);
    // The box must hold the turned information before its fit factor is asked for below.
    box.setInsideInformation(info);

    const double s = info.value(kImageScale).toDouble();
    const double f = info.contains(kImageScaleFactor) ? info.value(kImageScaleFactor).toDouble() : 1.0;
    const QPointF o = info.value(kImageOffset).toPointF();
    const double fit = box.fitImageToBoxFactor();
    const double z = fit * s / f;
    double zoom = z;
    double offsetFactor = fit / f;
    if (z < 1 || z > 100) {
        zoom = z < 1 ? 1 : 100;
        // Fit, factor and scale cancel out to 1, so a zoom that had to be limited leaves the
        // offset as it was. With a fit of 0.5 and scale and factor 1, z is 0.5, the zoom becomes 1
        // and the offset factor 0.5 / 1 / 0.5 * 1 = 1.
        offsetFactor = fit / f / z * s;
    }
    box.setImageZoomingInBox(zoom);
    box.setImageOffsetInBox({o.x() * offsetFactor, o.y() * offsetFactor});
}

} // namespace

void KROPageObject::rotateObjectConsideringReverse(const std::vector<KROObject*>& objects, double angle)
{
    std::vector<KROObject*> changed;
    QVariantList former;
    for (KROObject* object : objects) {
        if (object->isLocked())
            continue;
        if (!object->canRotate()) {
            KROBoxObject* box = asBox(object);
            if (!box)
                continue;
            // Saved before the turn, and in step with the list of changed objects.
            former.append(box->getInsideInformation());
            turnPictureOfFixedBox(*box, angle);
            changed.push_back(object);
            continue;
        }
        former.append(object->rotateDegree());
        // A mirrored object turns the other way, so that it turns as the user sees it.
        double added = angle;
        // Mirrored both ways, the sign changes twice: a turn of 15 becomes -15 and then 15 again.
        if (object->isHReverse())
            added = -added;
        if (object->isVReverse())
            added = -added;
        setAngle(*object, object->rotateDegree() + added);
        changed.push_back(object);
    }
    // Without a change no undo step is registered.
    if (changed.empty())
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(changed), changed, former] { rotateObjectPropertyArray(changed, former); });
}

// Undo and redo of rotateObjectConsideringReverse. It writes saved values back and collects the
// replaced ones for a step that calls it again.
void KROPageObject::rotateObjectPropertyArray(const std::vector<KROObject*>& objects, const QVariantList& values)
{
    std::vector<KROObject*> handled;
    QVariantList held;
    const size_t count = std::min(objects.size(), size_t(values.size()));
    for (size_t i = 0; i < count; ++i) {
        KROObject* object = objects[i];
        if (object->isLocked())
            continue;
        // Read as a map or as an angle depending on canRotate(), which must therefore answer as it
        // did when the value was saved.
        const QVariant& value = values.at(qsizetype(i));
        if (!object->canRotate()) {
            KROBoxObject* box = asBox(object);
            if (!box)
                continue;
            held.append(box->getInsideInformation());
            box->setInsideInformation(value.toMap());
        } else {
            held.append(object->rotateDegree());
            setAngle(*object, value.toDouble());
        }
        // An object skipped above enters neither list, so the positions still match in the next
        // step.
        handled.push_back(object);
    }
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(handled), handled, held] { rotateObjectPropertyArray(handled, held); });
}

// Sets absolute angles, without regard to mirroring, so the former angles passed to this same
// method undo it. Surplus entries in the longer list are ignored.
void KROPageObject::rotateObjectDirect(const std::vector<KROObject*>& objects, const std::vector<double>& angles)
{
    std::vector<KROObject*> changed;
    std::vector<double> former;
    const size_t count = std::min(objects.size(), angles.size());
    for (size_t i = 0; i < count; ++i) {
        KROObject* object = objects[i];
        if (!object->canRotate())
            continue;
        former.push_back(object->rotateDegree());
        setAngle(*object, angles[i]);
        changed.push_back(object);
    }
    if (changed.empty())
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(changed), changed, former] { rotateObjectDirect(changed, former); });
}

// Mirroring twice restores the start, so undo is the same call and no former state is saved. It
// gets only the objects that were mirrored.
void KROPageObject::horzReverceObject(const std::vector<KROObject*>& objects)
{
    std::vector<KROObject*> changed;
    for (KROObject* object : objects)
        if (object->canReverse()) {
            object->reverceHorz();
            changed.push_back(object);
        }
    if (changed.empty())
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(changed), changed] { horzReverceObject(changed); });
}

// Undone by mirroring again, as in horzReverceObject.
void KROPageObject::vertReverceObject(const std::vector<KROObject*>& objects)
{
    std::vector<KROObject*> changed;
    for (KROObject* object : objects)
        if (object->canReverse()) {
            object->reverceVert();
            changed.push_back(object);
        }
    if (changed.empty())
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(changed), changed] { vertReverceObject(changed); });
}

} // namespace lumora
