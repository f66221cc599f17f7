/*
 * Mirrors objects of a page across the middle of a flip area and makes the step undoable. An area
 * is looked up by its shown name, the objects whose centre lies in it are collected, and
 * flipObjects takes both. It records an object's geometry before changing it, and undo restores
 * those records instead of mirroring back. Areas are given in pixels and converted with the page's
 * dpi before they are compared with object rects.
 */
#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "objects/KROBaseObject.h"
#include "objects/KROGroupObject.h"

#include <cmath>

namespace lumora {

namespace {

// What a mirroring changes of one object, so that its undo can put it back exactly (mirroring
// the angle twice does not always give the former angle back).
struct FlipRecord {
    std::shared_ptr<KROObject> owner; // keeps a page object alive for the undo
    // Filled for groups; it keeps the group alive should the page drop it before the undo runs.
    std::shared_ptr<KROGroupObject> group;
    KROObject* object = nullptr;
    gfx::Rect rect;
    double angle = 0;
    // Chooses what is restored: the end points for a line, otherwise the angle and, except for a
    // group, the rect.
    bool isLine = false;
    gfx::Point start, end;
};

FlipRecord recordForFlip(KROObject* object)
{
    FlipRecord r;
    r.object = object;
    r.rect = object->getRect();
    r.angle = object->rotateDegree();
    if (const auto* ends = dynamic_cast<const KROGroupObject::LineEnds*>(object);
        ends && object->objectType() == kObjectTypeLine) {
        r.isLine = true;
        r.start = ends->getStartPoint();
        r.end = ends->getEndPoint();
    }
    return r;
}

void restoreFlipRecord(const FlipRecord& r)
{
    if (r.isLine) {
        dynamic_cast<KROGroupObject::LineEnds*>(r.object)->setStartPointEndPoint(r.start, r.end);
        return;
    }
    r.object->setRotateDegree(r.angle);
    if (r.object->objectType() != kObjectTypeGroup)
        r.object->setRect(r.rect);
}

// The angle is first reduced to the range from 0 up to 360; fmod keeps the sign, so -30 needs the
// added 360 to become 330. The result is not reduced again: 30 gives -30, 90 gives 90, and 350
// gives -350, the same orientation as 10.
double mirroredFlipAngle(double angle)
{
    double a = std::fmod(angle, 360.0);
    if (a < 0)
        a += 360;
    if ((a >= 45 && a <= 135) || (a >= 255 && a <= 315))
        return 180 - a;
    return -a;
}

} // namespace

// Compares with the name as converted by the services, or with the raw Flip_Name when there are
// none. The first match wins, and an unknown name gives an empty rect.
gfx::Rect KROPageObject::getFlipAreaRectFromName(const QString& name) const
{
    const AppServices* services = AppServices::instance();
    for (const QVariant& entry : _flipInfoArray) {
        const QVariantMap info = entry.toMap();
        const QString id = info.value(QStringLiteral("Flip_Name")).toString();
        const QString shown = services ? services->stringFromCharset(id) : id;
        if (shown == name)
            return gfx::rectFromString(info.value(QStringLiteral("Flip_Area")).toString());
    }
    return {};
}

std::vector<KROObject*> KROPageObject::getObjectArrayInFlipRect(const gfx::Rect& pixelRect) const
{
    const gfx::Rect area = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, pixelRect, _dpi);
    std::vector<KROObject*> inside;
    for (KROObject* unit : groupObjectArray(getObjectArray())) {
        if (unit->isLocked())
            continue;
        // The centre decides, borders included, so an object reaching partly out of the area can
        // still count. A group is tested once, as a whole.
        const gfx::Rect r = unit->getRect();
        const double cx = r.midX();
        const double cy = r.midY();
        if (cx >= area.minX() && cx <= area.maxX() && cy >= area.minY() && cy <= area.maxY())
            inside.push_back(unit);
    }
    return inside;
}

void KROPageObject::flipObjects(long direction, const std::vector<KROObject*>& objects, const gfx::Rect& flipArea)
{
    if (objects.empty())
        return;
    const gfx::Rect area = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, flipArea, _dpi);
    // The mirror axis: the horizontal middle line for direction 2, otherwise the vertical one. A
    // point p lands on 2 * c - p, so with c = 50 a middle at 20 moves by 60 to 80.
    const double c = direction == 2 ? area.minY() + area.height() / 2 : area.minX() + area.width() / 2;

    std::vector<FlipRecord> former;
    for (KROObject* object : objects) {
        if (object->isLocked())
            continue;
        former.push_back(recordForFlip(object));
        former.back().owner = sharedObject(object);
        if (auto* group = dynamic_cast<KROGroupObject*>(object); group && object->objectType() == kObjectTypeGroup) {
            former.back().group = sharedGroup(group);
            // Members and inner groups get records of their own, since undo gives a group back its
            // angle but not its rect.
            for (KROObject* member : group->allObjects()) {
                former.push_back(recordForFlip(member));
                former.back().owner = sharedObject(member);
            }
            for (KROGroupObject* inner : group->involveObjectArray()) {
                former.push_back(recordForFlip(inner));
                former.back().group = sharedGroup(inner);
            }
        }

        if (auto* ends = dynamic_cast<KROGroupObject::LineEnds*>(object); ends && object->objectType() == kObjectTypeLine) {
            gfx::Point start = ends->getStartPoint();
            gfx::Point end = ends->getEndPoint();
            if (direction == 2) {
                start.y = 2 * c - start.y;
                end.y = 2 * c - end.y;
            } else {
                start.x = 2 * c - start.x;
                end.x = 2 * c - end.x;
            }
            ends->setStartPointEndPoint(start, end);
            continue;
        }
        gfx::Rect r = object->getRect();
        if (direction == 1)
            r.origin.x += 2 * (c - r.midX());
        else
            r.origin.y += 2 * (c - r.midY());
        object->setRect(r);
        const double angle = mirroredFlipAngle(object->rotateDegree());
        if (auto* group = dynamic_cast<KROGroupObject*>(object); group && object->objectType() == kObjectTypeGroup)
            group->setRotateDegreeAndObjectMove(angle);
        else
            object->setRotateDegree(angle);
    }
    // Locked objects leave no record; if nothing was flipped, no undo step is registered.
    if (former.empty())
        return;
    thumbnailRedraw();
    const std::vector<KROObject*> again(objects);
    registerUndo([this, former, again, direction, flipArea] {
        // Members first, groups last: a group's angle is put back without moving its members.
        for (auto it = former.rbegin(); it != former.rend(); ++it)
            restoreFlipRecord(*it);
        thumbnailRedraw();
        // Redo runs the flip again, which registers a fresh undo with new records.
        registerUndo([this, again, direction, flipArea] { flipObjects(direction, again, flipArea); });
    });
}

} // namespace lumora
