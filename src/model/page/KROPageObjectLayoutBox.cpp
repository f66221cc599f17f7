/*
 * Fills the slots of a box template with boxes already on the page or with new ones, and also
 * clears away empty fixed boxes. setLayoutBox works out the slots, sorts the candidate boxes into
 * lists by priority, moves or creates one box for each slot until a limit is hit, and logs every
 * change as an object with a record. restoreSetLayoutBox replays such a log backwards while
 * writing the opposite log, so undo and redo share one method. The logs hold shared pointers,
 * which keep removed objects alive, and their order matters because each index is valid only for
 * the list as it was at that step.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROBoxTemplate.h"
#include "objects/KROObject.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

const QString kLayoutStatus = QStringLiteral("status");
const QString kLayoutIndex = QStringLiteral("index");
const QString kLayoutNewIndex = QStringLiteral("newIndex");
constexpr int kLayoutRemoved = 0;
constexpr int kLayoutMoved = 1;
constexpr int kLayoutCreated = 2;
// An angle within this of 0 (0.001 in single precision) counts as upright.
constexpr double kLayoutEpsilon = double(0.001f);

// One place to fill, with its rect in pixels at the page's dpi. The form is worked out from rect
// and degree by the same function as for boxes, so the two can be compared.
struct LayoutSlot {
    gfx::Rect rect;
    double degree = 0;
    int form = 0;
};

bool layoutListHolds(const std::vector<KROBoxObject*>& list, const KROBoxObject* box)
{
    return std::find(list.begin(), list.end(), box) != list.end();
}

// Takes the first slot of the form out of the slots; false when there is none.
bool takeSlotOfForm(std::vector<LayoutSlot>& slots, int form)
{
    const auto it = std::find_if(slots.begin(), slots.end(), [form](const LayoutSlot& s) { return s.form == form; });
    if (it == slots.end())
        return false;
    slots.erase(it);
    return true;
}

int boxForm(const KROBoxObject* box) { return KROPageObject::formFromObject(box->getRect(), box->rotateDegree()); }

// The first box of the list (with the form when given), taken out of it; null for none.
KROBoxObject* takeBoxOfForm(std::vector<KROBoxObject*>& list, std::optional<int> form)
{
    // Without a form, the first box in the list matches, whatever its shape.
    const auto it = std::find_if(list.begin(), list.end(),
                                 [form](const KROBoxObject* b) { return !form || boxForm(b) == *form; });
    if (it == list.end())
        return nullptr;
    KROBoxObject* box = *it;
    list.erase(it);
    return box;
}

QVariantMap layoutRecord(int status, qint64 index, qint64 newIndex, QVariantMap base = {})
{
    // insert replaces a value already stored under the key, so a base that carries older layout
    // entries cannot override the new ones.
    base.insert(kLayoutStatus, status);
    base.insert(kLayoutIndex, QVariant(qulonglong(index)));
    base.insert(kLayoutNewIndex, QVariant(qulonglong(newIndex)));
    return base;
}

} // namespace

bool KROPageObject::setLayoutBox(const QVariantMap& boxTemplate, gfx::Point insertPoint, bool isHReverse,
                                 bool isVReverse, bool isAuto, int* objOverStatus)
{
    if (objOverStatus)
        *objOverStatus = 0;
    const QString boxId = boxTemplate.value(QStringLiteral("information")).toMap().value(QStringLiteral("boxid")).toString();
    const gfx::Point pointPixels = KROUtils::convertMicroMUnitToFromPoint(KROUtils::kUnitPixel, insertPoint, _dpi);
    const gfx::Point centre{_whiteBaseSize.width / 2, _whiteBaseSize.height / 2};
    const std::optional<QVariantList> areas = KROBoxTemplate::getBoxAreaWithIdByPointIsHReverseIsVReverseCenterPoint(
        _boxAreaArray, boxId, pointPixels, isHReverse, isVReverse, centre);
    // Leaves before anything has changed, so no undo step is registered and the status stays 0.
    if (!areas)
        return false;
    std::vector<LayoutSlot> slots;
    for (const QVariant& value : KROBoxTemplate::getBoxLocatesAllOffset(boxTemplate, *areas, isHReverse, isVReverse)) {
        const QVariantMap entry = value.toMap();
        LayoutSlot slot;
        slot.rect = KROUtils::convertMicroMUnitFromFromRect(
            KROUtils::kUnitPixel, gfx::rectFromString(entry.value(QStringLiteral("box_rect")).toString()), _dpi);
        slot.degree = entry.value(QStringLiteral("box_degree")).toDouble();
        slot.form = formFromObject(slot.rect, slot.degree);
        slots.push_back(slot);
    }

    // Which boxes take part: the selected filled boxes (M with a slot of their form, N without),
    // the empty fixed boxes in the area (E), the other boxes there (A fixed, B free; 1 with a slot
    // of their form, 2 without).
    std::vector<KROBoxObject*> m, n, e, a1, a2, b1, b2;
    const auto listed = [&](const KROBoxObject* box) {
        for (const auto* list : {&m, &n, &e, &a1, &a2, &b1, &b2})
            if (layoutListHolds(*list, box))
                return true;
        return false;
    };
    const std::vector<KROBoxObject*> selectedBoxes = selectingUnlockAndHasImageBoxObject();
    for (const QVariant& areaValue : *areas) {
        // Matching uses up a copy for each area; the real slots stay complete for the placing loop
        // below.
        std::vector<LayoutSlot> free = slots;
        // Selected boxes claim the forms first, so boxes merely lying in the area compete for what
        // remains.
        for (KROBoxObject* box : selectedBoxes) {
            // A box counts once however many areas there are.
            if (listed(box))
                continue;
            (takeSlotOfForm(free, boxForm(box)) ? m : n).push_back(box);
        }
        const gfx::Rect maxRect = KROUtils::convertMicroMUnitFromFromRect(
            KROUtils::kUnitPixel,
            gfx::rectFromString(areaValue.toMap().value(QStringLiteral("BoxMountAreaMax")).toString()), _dpi);
        std::vector<KROObject*> inArea;
        for (KROBoxObject* box : getBoxObjectInRect(maxRect))
            inArea.push_back(box);
        for (KROObject* object : sortObjectByZOrder(inArea, true)) {
            auto* box = static_cast<KROBoxObject*>(object);
            // A box already in a list is passed over, since being listed twice would let it be
            // picked for two slots.
            if (box->isLocked() || listed(box))
                continue;
            if (box->isFixed() && !box->hasImage()) {
                e.push_back(box);
                continue;
            }
            const bool took = takeSlotOfForm(free, boxForm(box));
            if (box->isFixed())
                (took ? a1 : a2).push_back(box);
            else
                (took ? b1 : b2).push_back(box);
        }
    }
    const auto byStacking = [this](std::vector<KROBoxObject*>& list) {
        std::vector<KROObject*> raw(list.begin(), list.end());
        raw = sortObjectByZOrder(raw, true);
        for (size_t i = 0; i < raw.size(); ++i)
            list[i] = static_cast<KROBoxObject*>(raw[i]);
    };
    byStacking(m);

    std::vector<std::shared_ptr<KROObject>> objects;
    std::vector<QVariantMap> records;
    const auto note = [&](std::shared_ptr<KROObject> object, QVariantMap record) {
        // Newest first, so that undo reverses the last step before the earlier ones.
        objects.insert(objects.begin(), std::move(object));
        records.insert(records.begin(), std::move(record));
    };

    for (KROBoxObject* box : e) {
        // Looked up afresh each time because every removal shifts the boxes behind it. Removing at
        // 3 and then at 5 is undone by inserting at 5 and then at 3, which restores the old order.
        const qint64 index = getObjectIndex(box);
        box->releaseWithoutMinimumInfo();
        resetSelectedObject(index);
        note(takeObjectAt(index), layoutRecord(kLayoutRemoved, index, index));
    }

    int status = 0;
    for (const LayoutSlot& slot : slots) {
        // Selected boxes go first: one of the slot's form, then any from the list that found no
        // matching slot.
        KROBoxObject* picked = takeBoxOfForm(m, slot.form);
        if (!picked)
            picked = takeBoxOfForm(n, std::nullopt);
        // Only with isAuto do unselected boxes move: fixed before free ones, and within each kind
        // a matching form before any other.
        if (!picked && isAuto) {
            picked = takeBoxOfForm(a1, slot.form);
            if (!picked)
                picked = takeBoxOfForm(a2, std::nullopt);
            if (!picked) {
                picked = takeBoxOfForm(b1, slot.form);
                if (!picked)
                    picked = takeBoxOfForm(b2, std::nullopt);
                if (picked)
                    picked->releaseWithoutMinimumInfo();
            }
        }
        std::shared_ptr<KROObject> placed;
        bool wasSelected = false;
        if (picked) {
            // Information, index and selection are read before the box is taken out and altered,
            // as undo needs the former values.
            const QVariantMap info = picked->getInsideInformation();
            const qint64 former = getObjectIndex(picked);
            wasSelected = picked->isSelected();
            placed = takeObjectAt(former);
            // Counted after the box has left the list, this is the place just before the text
            // objects, provided those lie at the end. With 10 objects, 2 of them texts, 9 remain
            // and the box goes to index 7.
            const qint64 at = totalObjectCount() - textObjectCount();
            insertObjectAt(placed, at);
            note(placed, layoutRecord(kLayoutMoved, former, at, info));
        } else {
            // Only creation can exceed a limit, as a move leaves the counts unchanged. Stopping
            // here keeps the slots already filled, and the method still returns true and registers
            // undo; the caller learns of it through objOverStatus, 1 for all objects and 2 for
            // boxes.
            if (totalObjectCount() + 1 > kMaxObjectCount) {
                status = 1;
                break;
            }
            if (boxObjectCount() + 1 > kMaxBoxObjectCount) {
                status = 2;
                break;
            }
            placed = std::make_shared<KROBoxObject>(true);
            const qint64 at = totalObjectCount() - textObjectCount();
            insertObjectAt(placed, at);
            note(placed, layoutRecord(kLayoutCreated, at, at));
        }
        auto* box = static_cast<KROBoxObject*>(placed.get());
        const qint64 index = getObjectIndex(box);
        resetSelectedObject(index);
        if (wasSelected)
            selectObject(index, true);
        // Takes the angle the box had before setLayoutBox is given the slot's degree, so the two
        // steps must stay in this order.
        if (std::fabs(box->rotateDegree()) > kLayoutEpsilon)
            box->setOffsetRotateDegree(int64_t(setOffsetRotation(box->rotateDegree())));
        box->setLayoutBox(slot.rect, slot.degree);
    }

    // Fixed boxes of the area that got no slot stay where they are, free.
    for (const auto* list : {&a1, &a2})
        for (KROBoxObject* box : *list) {
            const qint64 index = getObjectIndex(box);
            resetSelectedObject(index);
            // Recorded before setFixed(false), so that the information describes the box while it
            // was still fixed.
            note(sharedObject(box), layoutRecord(kLayoutMoved, index, index, box->getInsideInformation()));
            box->setFixed(false);
        }

    // The closure copies both lists but holds the page by plain pointer, so the page must outlive
    // the registered step.
    registerUndo([this, objects, records] { restoreSetLayoutBox(objects, records); });
    thumbnailRedraw();
    if (objOverStatus)
        *objOverStatus = status;
    return true;
}

void KROPageObject::restoreSetLayoutBox(const std::vector<std::shared_ptr<KROObject>>& objects,
                                        const std::vector<QVariantMap>& infoArray)
{
    std::vector<std::shared_ptr<KROObject>> newObjects;
    std::vector<QVariantMap> newRecords;
    const auto note = [&](const std::shared_ptr<KROObject>& object, QVariantMap record) {
        newObjects.insert(newObjects.begin(), object);
        newRecords.insert(newRecords.begin(), std::move(record));
    };
    for (size_t i = 0; i < objects.size() && i < infoArray.size(); ++i) {
        const std::shared_ptr<KROObject>& object = objects[i];
        // A box locked in the meantime is left alone and is also missing from the opposite log.
        if (!object || object->isLocked())
            continue;
        const QVariantMap& record = infoArray[i];
        const qint64 index = record.value(kLayoutIndex).toLongLong();
        const qint64 newIndex = record.value(kLayoutNewIndex).toLongLong();
        switch (record.value(kLayoutStatus).toInt()) {
        case kLayoutCreated: {
            // By identity: the object is taken away wherever it lies now.
            const qint64 at = getObjectIndex(object.get());
            if (at == kNotFound)
                break;
            resetSelectedObject(at);
            object->releaseWithoutMinimumInfo();
            takeObjectAt(at);
            note(object, layoutRecord(kLayoutRemoved, at, at));
            break;
        }
        case kLayoutMoved: {
            auto* box = dynamic_cast<PictureObject*>(object.get());
            const qint64 at = getObjectIndex(object.get());
            if (!box || at == kNotFound)
                break;
            // Index and new index trade places. A box moved from 3 to 7 goes back to 3 here, and
            // the new record sends it to 7 on the next replay. Its present information must be
            // saved before the next line overwrites it.
            note(object, layoutRecord(kLayoutMoved, newIndex, index, box->getInsideInformation()));
            box->setInsideInformation(record);
            const bool wasSelected = object->isSelected();
            object->releaseWithoutMinimumInfo();
            takeObjectAt(at);
            insertObjectAt(object, index);
            const qint64 now = getObjectIndex(object.get());
            resetSelectedObject(now);
            if (wasSelected)
                selectObject(now, true);
            break;
        }
        case kLayoutRemoved: {
            // An object already on the page is not inserted a second time.
            if (getObjectIndex(object.get()) != kNotFound)
                break;
            const bool wasSelected = object->isSelected();
            insertObjectAt(object, index);
            const qint64 now = getObjectIndex(object.get());
            resetSelectedObject(now);
            if (wasSelected)
                selectObject(now, true);
            note(object, layoutRecord(kLayoutCreated, now, now));
            break;
        }
        default: break;
        }
    }
    registerUndo([this, newObjects, newRecords] { restoreSetLayoutBox(newObjects, newRecords); });
    thumbnailRedraw();
}

void KROPageObject::removeEmptyFixedBox()
{
    std::vector<std::shared_ptr<KROObject>> removed;
    std::vector<gfx::Rect> rects;
    std::vector<qint64> indexes;
    // Walking down keeps the indexes still to be visited valid after each removal. Inserting at
    // the front leaves the lists ascending: boxes at 2 and 5 are removed as 5, 2 but stored as 2,
    // 5, so putting them back in that order gives each its old place.
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i) {
        KROObject* object = _objectArray[size_t(i)].get();
        auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
        if (!box || box->isLocked() || !box->isFixed() || box->hasImage())
            continue;
        // The rect is saved before the box is released, because undo passes it back to
        // insertObject.
        rects.insert(rects.begin(), box->getRect());
        indexes.insert(indexes.begin(), i);
        box->releaseWithoutMinimumInfo();
        // A box leaving the page leaves its groups too, so no group points at it.
        dissolveGroupsOf(box);
        resetSelectedObject(i);
        removed.insert(removed.begin(), takeObjectAt(i));
    }
    // With nothing removed, no empty undo step is left behind and no redraw is needed.
    if (removed.empty())
        return;
    registerUndo([this, removed, rects, indexes] { insertObject(removed, rects, indexes); });
    thumbnailRedraw();
}

} // namespace lumora
