/*
 * Arranges the selected units of a page: lines them up, gives them one size, lays them in a chain
 * or spreads them evenly. The four commands follow one path: take the units from
 * selectedGroupObjectArray, leave out those that may not change, keep their old frames, set new
 * ones, then redraw the thumbnail and register an undo step that puts the old frames back.
 * Distances are measured on the turned bounds but applied to the unturned frame, so it is the
 * visible edges that meet. Fitting and chaining take the last unit of the selection as their
 * reference.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROObject.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// Moves and size changes smaller than this (0.001 in single precision) count as none.
constexpr double kArrangeEpsilon = double(0.001f);

gfx::Rect movedBy(const gfx::Rect& r, double dx, double dy) { return {r.minX() + dx, r.minY() + dy, r.width(), r.height()}; }

int compareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Modes 3 and 4 compare the rect around the turned object, the others the plain frame. Odd modes
// go with the horizontal axis and even ones with the vertical in both compare methods.
gfx::Rect comparedFrame(const KROObject* object, long mode)
{
    const gfx::Rect frame = object->getRect();
    return mode == 3 || mode == 4 ? KROUtils::circumscribedRect(frame, object->rotateDegree()) : frame;
}

// The frame seen along the arranging axis: turned for a unit that can turn.
gfx::Rect equalizeBounds(const KROObject* unit)
{
    return unit->canRotate() ? KROPageObject::boundingRectOfUnit(unit) : unit->getRect();
}

} // namespace

// Orders by frame centres, so two objects of different width but equal centre count as equal. A
// null object or a mode outside 1 to 4 also gives 0, which a sort reads as "keep the order".
int KROPageObject::compareObjectRect(const KROObject* a, const KROObject* b, long mode)
{
    if (!a || !b || mode < 1 || mode > 4)
        return 0;
    const gfx::Rect ra = comparedFrame(a, mode);
    const gfx::Rect rb = comparedFrame(b, mode);
    return mode == 1 || mode == 3 ? compareNumbers(ra.midX(), rb.midX()) : compareNumbers(ra.midY(), rb.midY());
}

// Equal centres along the main axis are decided by the other axis, so stacked units still get a
// definite order. Unlike compareObjectRect it has no range check: a mode other than 1 or 3
// compares vertically first.
int KROPageObject::compareequalizeObjectRect(const KROObject* a, const KROObject* b, long mode)
{
    if (!a || !b)
        return 0;
    const gfx::Rect ra = comparedFrame(a, mode);
    const gfx::Rect rb = comparedFrame(b, mode);
    if (mode == 1 || mode == 3) {
        const int h = compareNumbers(ra.midX(), rb.midX());
        return h != 0 ? h : compareNumbers(ra.midY(), rb.midY());
    }
    const int v = compareNumbers(ra.midY(), rb.midY());
    return v != 0 ? v : compareNumbers(ra.midX(), rb.midX());
}

void KROPageObject::pullObjects(long mode)
{
    const std::vector<KROObject*> units = selectedGroupObjectArray();
    if (units.size() < 2)
        return;
    // Taken once, over all units including those that cannot move, and before the first move, so
    // that every unit is measured against the same rect.
    const gfx::Rect b = makeBesiegeObjectsRect(units);
    std::vector<KROObject*> remembered;
    std::vector<gfx::Rect> frames;
    bool moved = false;
    for (KROObject* unit : units) {
        if (!unit->canMove())
            continue;
        const gfx::Rect frame = unit->getRect();
        remembered.push_back(unit);
        frames.push_back(frame);
        // The shift comes from the turned bounds. With b.minX 10, r.minX 25 and frame.minX 30,
        // mode 1 gives dx -15: the frame goes to 15 and the visible edge to 10.
        const gfx::Rect r = boundingRectOfUnit(unit);
        double dx = 0, dy = 0;
        switch (mode) {
        case 1: dx = b.minX() - r.minX(); break;
        case 2: dx = b.midX() - r.midX(); break;
        case 3: dx = b.maxX() - r.maxX(); break;
        case 4: dy = b.minY() - r.minY(); break;
        case 5: dy = b.midY() - r.midY(); break;
        case 6: dy = b.maxY() - r.maxY(); break;
        default: break;
        }
        if (std::fabs(dx) > kArrangeEpsilon || std::fabs(dy) > kArrangeEpsilon) {
            unit->setRect(movedBy(frame, dx, dy));
            moved = true;
        }
    }
    if (!moved)
        return;
    thumbnailRedraw();
    // remembered and frames run in step, index by index. The closure does not read keep; it is
    // captured beside the raw pointers so that what it owns lives as long as the undo step.
    registerUndo([this, keep = sharedObjects(remembered), remembered, frames] {
        moveObjectToPositionWithOption(remembered, frames);
    });
}

void KROPageObject::fitSelectedObjects(long mode)
{
    const std::vector<KROObject*> units = selectedGroupObjectArray();
    if (units.size() < 2)
        return;
    const KROObject* reference = units.back();
    // A reference without width or height, such as a straight level line, would flatten the others
    // to nothing, so that side is replaced by ten pixels converted at the page's dpi.
    gfx::Size target = reference->realObjectSize();
    const double tenPixels = KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, 10, _dpi);
    if (std::fabs(target.width) <= kArrangeEpsilon)
        target.width = tenPixels;
    if (std::fabs(target.height) <= kArrangeEpsilon)
        target.height = tenPixels;

    std::vector<KROObject*> remembered;
    std::vector<gfx::Rect> frames;
    bool changed = false;
    for (KROObject* unit : units) {
        if (unit == reference || !unit->canResize() || unit->objectType() == kObjectTypeText)
            continue;
        remembered.push_back(unit);
        frames.push_back(unit->getRect());
        const gfx::Size size = unit->realObjectSize();
        const bool group = unit->objectType() == kObjectTypeGroup;
        // A group keeps its proportions; one without extent along the fitted side cannot scale.
        const bool scalable = size.width > 0 && size.height > 0;
        gfx::Size fitted = size;
        switch (mode) {
        case 1:
            // A group 200 by 100 fitted to width 50 becomes 50 by 25, while a single object 200 by
            // 100 becomes 50 by 100.
            fitted = group ? (scalable ? gfx::Size{target.width, size.height * target.width / size.width} : size)
                           : gfx::Size{target.width, size.height};
            break;
        case 2:
            fitted = group ? (scalable ? gfx::Size{size.width * target.height / size.height, target.height} : size)
                           : gfx::Size{size.width, target.height};
            break;
        case 3:
            // A group cannot take both sides and keep its proportions, so here the height decides:
            // 200 by 100 against a target of 80 by 50 becomes 100 by 50. Other objects take the
            // target as it is.
            fitted = group ? (scalable ? gfx::Size{size.width * target.height / size.height, target.height} : size)
                           : target;
            break;
        default: break;
        }
        if (std::fabs(fitted.width - size.width) > kArrangeEpsilon ||
            std::fabs(fitted.height - size.height) > kArrangeEpsilon) {
            unit->setRealObjectSize(fitted);
            changed = true;
        }
    }
    if (!changed)
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(remembered), remembered, frames] {
        moveObjectToPositionWithOption(remembered, frames);
    });
}

void KROPageObject::alignSelectedObjects(long mode, double distance)
{
    if (mode != 1 && mode != 2)
        return;
    std::vector<KROObject*> units = selectedGroupObjectArray();
    if (units.empty())
        return;
    KROObject* reference = units.back();
    // The reference stays in the list even when it cannot move, because it anchors the whole
    // chain.
    std::erase_if(units, [reference](const KROObject* u) { return u != reference && !u->canMove(); });
    if (units.size() < 2)
        return;
    const gfx::Rect startFrame = reference->getRect();
    // The sort is stable, so units with equal centres keep their selection order. The frames are
    // collected only after it, since the undo step pairs them with units by index.
    std::stable_sort(units.begin(), units.end(),
                     [mode](const KROObject* a, const KROObject* b) { return compareObjectRect(a, b, mode) < 0; });
    std::vector<gfx::Rect> frames;
    for (const KROObject* unit : units)
        frames.push_back(unit->getRect());

    bool moved = false;
    for (size_t i = 1; i < units.size(); ++i) {
        // Read anew in each round: the previous unit may just have been moved, and the next one
        // must follow its new place.
        const gfx::Rect p = boundingRectOfUnit(units[i - 1]);
        const gfx::Rect r = boundingRectOfUnit(units[i]);
        const gfx::Rect f = units[i]->getRect();
        // f.minX cancels out, leaving p.maxX + distance - r.minX. With p.maxX 100, distance 10 and
        // r.minX 150 the unit moves by -40, and its visible edge lands on 110.
        const double shift = mode == 1 ? p.maxX() + distance + (f.minX() - r.minX()) - f.minX()
                                       : p.maxY() + distance + (f.minY() - r.minY()) - f.minY();
        if (std::fabs(shift) > kArrangeEpsilon) {
            units[i]->setRect(mode == 1 ? movedBy(f, shift, 0) : movedBy(f, 0, shift));
            moved = true;
        }
    }
    if (!moved)
        return;
    // The chain grows from the first sorted unit and may have carried the reference along.
    // Shifting all units by the way back restores its centre: from 300 to 260 means 40 for
    // everyone.
    const gfx::Rect nowFrame = reference->getRect();
    const double dx = startFrame.midX() - nowFrame.midX();
    const double dy = startFrame.midY() - nowFrame.midY();
    for (KROObject* unit : units) {
        unit->setRect(movedBy(unit->getRect(), dx, dy));
        unit->setRect(movingObjectRange(unit));
    }
    // The shift back and movingObjectRange can undo what the chain did, so the final places are
    // compared with the starting ones before an undo step is registered.
    bool differs = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const gfx::Rect now = units[i]->getRect();
        differs = differs || std::fabs(now.minX() - frames[i].minX()) > kArrangeEpsilon ||
                  std::fabs(now.minY() - frames[i].minY()) > kArrangeEpsilon;
    }
    if (!differs)
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(units), units, frames] { moveObjectToPositionWithOption(units, frames); });
}

void KROPageObject::equalizeSelectedObjects(long mode)
{
    if (mode != 1 && mode != 2)
        return;
    std::vector<KROObject*> units = selectedGroupObjectArray();
    if (units.empty())
        return;
    const KROObject* last = units.back();
    // The last selected unit stays even if it cannot move. Three units are needed, as only those
    // between the two outer ones get a new place.
    std::erase_if(units, [last](const KROObject* u) { return u != last && !u->canMove(); });
    if (units.size() < 3)
        return;
    const long context = mode == 1 ? 3 : 4;
    std::stable_sort(units.begin(), units.end(), [context](const KROObject* a, const KROObject* b) {
        return compareequalizeObjectRect(a, b, context) < 0;
    });
    const bool horizontal = mode == 1;
    const gfx::Rect first = equalizeBounds(units.front());
    const gfx::Rect final = equalizeBounds(units.back());
    // The free space is what lies between the outer units less the extents of the inner ones. If
    // the first ends at 100, the last starts at 400 and two inner ones measure 50 and 70, 180 is
    // left for three gaps of 60. Crowded units give a negative gap and overlap evenly.
    double space = horizontal ? final.minX() - first.maxX() : final.minY() - first.maxY();
    for (size_t i = 1; i + 1 < units.size(); ++i) {
        const gfx::Rect r = equalizeBounds(units[i]);
        space -= horizontal ? r.width() : r.height();
    }
    const double gap = space / double(units.size() - 1);

    std::vector<KROObject*> remembered;
    std::vector<gfx::Rect> frames;
    for (size_t i = 1; i + 1 < units.size(); ++i) {
        KROObject* unit = units[i];
        const gfx::Rect f = unit->getRect();
        remembered.push_back(unit);
        frames.push_back(f);
        const gfx::Rect p = equalizeBounds(units[i - 1]);
        const gfx::Rect r = equalizeBounds(unit);
        // A line is a unit like any other here: its frame moves along the axis, so its length,
        // direction and place across the axis stay.
        const gfx::Rect moved = horizontal ? movedBy(f, p.maxX() + gap + (f.minX() - r.minX()) - f.minX(), 0)
                                           : movedBy(f, 0, p.maxY() + gap + (f.minY() - r.minY()) - f.minY());
        unit->setRect(moved);
        // movingObjectRange is given the unit and not a rect, so the new frame has to be set
        // before the call.
        unit->setRect(movingObjectRange(unit));
    }
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(remembered), remembered, frames] {
        moveObjectToPositionWithOption(remembered, frames);
    });
}

} // namespace lumora
