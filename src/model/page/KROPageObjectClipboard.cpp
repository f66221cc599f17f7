/*
 * Copies the selection into a clipboard map and pastes such a map into a page, possibly at another
 * resolution. Copying writes ungrouped objects and group members as two sets of parallel lists
 * (object, pixel frame, source index), with the group copies in a list of their own. Pasting
 * checks the object limits, works out stacking positions, rebuilds the groups around fresh copies
 * and hands the result to insertObject. A separate path applies the effect, sloppy and stencil
 * settings of a single copied box to the current selection. Stored objects are copied again on
 * paste, so the map keeps its own.
 */
#include "model/page/KROPageObject.h"

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"

#include <QRectF>

#include <algorithm>
#include <map>
#include <set>

namespace lumora {

namespace {

const QString kCopyArray = QStringLiteral("copyArray");
const QString kRectArray = QStringLiteral("rectArray");
const QString kZorderArray = QStringLiteral("zorderArray");
const QString kCopyGroupArray = QStringLiteral("copyGroupArray");
const QString kContainCopyArray = QStringLiteral("containCopyArray");
const QString kContainRectOldArray = QStringLiteral("containRectOldArray");
const QString kContainZorderOldArray = QStringLiteral("containZorderOldArray");
const QString kCopyImageEffect = QStringLiteral("copyImageEffect");
const QString kSloppyDic = QStringLiteral("sloppyDic");
const QString kStencilDic = QStringLiteral("stencilDic");
const QString kSloppyColor = QStringLiteral("sloppyColor");
const QString kSloppyImagePath = QStringLiteral("sloppyImagePath");
const QString kSloppyImageOriginalPath = QStringLiteral("sloppyImageOriginalPath");
const QString kStencilImagePath = QStringLiteral("stencilImagePath");
const QString kStencilImageOriginalPath = QStringLiteral("stencilImageOriginalPath");

using ClipboardObject = KROPageObject::ClipboardObject;
using ClipboardEffect = KROPageObject::ClipboardEffect;

// One copied object with where it came from.
struct ClipboardEntry {
    // Index in the source page's object list, used for ordering and not as a position on the
    // target page.
    qint64 zorder = 0;
    // The object's own rectangle in pixels at the source page's dpi, without its rotation applied.
    gfx::Rect frame;
    ClipboardObject object;
};

// Page units to pixels as the clipboard keeps them, so that a paste at another resolution keeps
// the pixel sizes.
double clipboardPixels(double units, double dpi) { return double(float(float(units * dpi) / 1000.0f)) / 25.4; }

// Position and size go through the same conversion: at 300 dpi a width of 25400 units gives 25400
// * 300 / 1000 / 25.4 = 300 pixels.
gfx::Rect clipboardPixelRect(const gfx::Rect& r, double dpi)
{
    return {clipboardPixels(r.minX(), dpi), clipboardPixels(r.minY(), dpi), clipboardPixels(r.width(), dpi),
            clipboardPixels(r.height(), dpi)};
}

// An empty rectangle is not ignored here: its corner still stretches the result, so callers that
// want it left out must skip it themselves.
gfx::Rect unionOfRects(const gfx::Rect& a, const gfx::Rect& b)
{
    const double x0 = std::min(a.minX(), b.minX());
    const double y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

// Compares addresses, so an equal copy of the object does not count as held.
bool clipboardHolds(const std::vector<KROObject*>& list, const KROObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

KROGroupObject* clipboardGroup(KROObject* object)
{
    return object && object->objectType() == kObjectTypeGroup ? dynamic_cast<KROGroupObject*>(object) : nullptr;
}

// Stable by source index: a clipboard keeps the stacking order its objects had.
void sortByZorder(std::vector<ClipboardEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.zorder < b.zorder; });
}

// Writes three lists of equal length in which the same index describes the same object.
// readEntries depends on that pairing, so the lists must be filled together.
void storeEntries(QVariantMap& clipboard, const std::vector<ClipboardEntry>& entries, const QString& objectsKey,
                  const QString& rectsKey, const QString& zorderKey)
{
    QVariantList objects, rects, zorders;
    for (const ClipboardEntry& entry : entries) {
        objects.append(QVariant::fromValue(entry.object));
        rects.append(QRectF(entry.frame.minX(), entry.frame.minY(), entry.frame.width(), entry.frame.height()));
        zorders.append(QVariant(qulonglong(entry.zorder)));
    }
    clipboard.insert(objectsKey, objects);
    clipboard.insert(rectsKey, rects);
    clipboard.insert(zorderKey, zorders);
}

// The entries of one kind of the clipboard; entries without an object are left out.
std::vector<ClipboardEntry> readEntries(const QVariantMap& clipboard, const QString& objectsKey,
                                        const QString& rectsKey, const QString& zorderKey)
{
    const QVariantList objects = clipboard.value(objectsKey).toList();
    const QVariantList rects = clipboard.value(rectsKey).toList();
    const QVariantList zorders = clipboard.value(zorderKey).toList();
    std::vector<ClipboardEntry> entries;
    // The shortest list sets the end, so a map with missing or uneven lists yields fewer entries,
    // or none, and no read goes past an end.
    for (qsizetype i = 0; i < objects.size() && i < rects.size() && i < zorders.size(); ++i) {
        ClipboardEntry entry;
        entry.object = objects[i].value<ClipboardObject>();
        const QRectF r = rects[i].toRectF();
        entry.frame = {r.x(), r.y(), r.width(), r.height()};
        entry.zorder = qint64(zorders[i].toULongLong());
        if (entry.object)
            entries.push_back(std::move(entry));
    }
    return entries;
}

// Hands the copies owned by a fresh group copy to shared owners: every drawing object by its
// address, every nested group into `nested`.
void adoptGroupMembers(KROGroupObject& group, std::map<const KROObject*, ClipboardObject>& leaves,
                       std::vector<std::shared_ptr<KROGroupObject>>& nested)
{
    // The group gives up ownership here but still refers to its members by address. The caller
    // must therefore keep the leaves and nested groups alive for as long as it uses the group.
    for (std::unique_ptr<KROObject>& owned : group.releaseOwnedObjects()) {
        if (KROGroupObject* inner = clipboardGroup(owned.get())) {
            std::shared_ptr<KROGroupObject> shared(static_cast<KROGroupObject*>(owned.release()));
            // Recursing before the push puts inner groups ahead of the group around them. The
            // reference stays valid because the shared pointer already owns the object.
            adoptGroupMembers(*inner, leaves, nested);
            nested.push_back(shared);
        } else {
            // The address is taken before the move, which empties the owning pointer.
            const KROObject* raw = owned.get();
            leaves[raw] = ClipboardObject(std::move(owned));
        }
    }
}

// Keeps in the group only the drawing objects that are pasted and the nested groups still holding
// any; false when nothing is left.
bool pruneGroup(KROGroupObject& group, const std::set<const KROObject*>& pasted, std::set<const KROObject*>& pruned)
{
    // Works from the innermost groups outwards. A nested group left with no members goes into the
    // pruned set, as do the groups inside it, while the group passed in is reported by the return
    // value alone.
    std::vector<KROObject*> kept;
    for (KROObject* member : group.containObjects()) {
        if (KROGroupObject* inner = clipboardGroup(member)) {
            if (pruneGroup(*inner, pasted, pruned))
                kept.push_back(member);
            else
                pruned.insert(inner);
        } else if (pasted.count(member)) {
            kept.push_back(member);
        }
    }
    group.setContainObjects(kept);
    return !kept.empty();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rectangles of units

gfx::Rect KROPageObject::boundingRectOfUnit(const KROObject* unit)
{
    if (!unit)
        return {};
    // Lines are measured by their plain rectangle, with no turning by an angle.
    if (unit->objectType() == kObjectTypeLine)
        return unit->getRect();
    return KROUtils::circumscribedRect(unit->getRect(), unit->rotateDegree());
}

// Encloses the rectangles given, not the ones the objects currently have, and takes just the angle
// from each object. This lets a paste measure new places before they are set. A missing or null
// object counts as unturned, and no rectangles give an empty result.
gfx::Rect KROPageObject::getArrayRect(const std::vector<KROObject*>& objects, const std::vector<gfx::Rect>& rects)
{
    std::optional<gfx::Rect> all;
    for (size_t i = 0; i < rects.size(); ++i) {
        const double angle = i < objects.size() && objects[i] ? objects[i]->rotateDegree() : 0;
        const gfx::Rect turned = KROUtils::circumscribedRect(rects[i], angle);
        all = all ? unionOfRects(*all, turned) : turned;
    }
    return all.value_or(gfx::Rect());
}

gfx::Rect KROPageObject::makeBesiegeObjectsRect(const std::vector<KROObject*>& units)
{
    if (units.empty())
        return {};
    std::optional<gfx::Rect> all;
    for (const KROObject* unit : units) {
        // Bounds with no width or no height are left out of the union. If that leaves nothing, the
        // first unit's bounds are returned, so a lone flat line still yields its position.
        const gfx::Rect r = boundingRectOfUnit(unit);
        if (r.width() == 0 || r.height() == 0)
            continue;
        all = all ? unionOfRects(*all, r) : r;
    }
    return all.value_or(boundingRectOfUnit(units.front()));
}

// ---------------------------------------------------------------------------------------------
// Copying

QVariantMap KROPageObject::getSelectedSortObjectDict(bool skipLocked) const
{
    // The list is walked from the back and each result inserted at the front, which keeps the
    // selection's order. The stable sorts below then fall back on that order where two source
    // indexes are equal.
    const std::vector<KROObject*> walk = selectedObjectAndGroupArray();

    std::vector<ClipboardEntry> plain, members;
    std::vector<ClipboardObject> groups;
    std::vector<const KROGroupObject*> met;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        KROObject* object = *it;
        if (KROGroupObject* group = groupObject(object)) {
            // A group may turn up more than once in the walk, and a second copy of it would
            // duplicate its members.
            if (std::find(met.begin(), met.end(), group) != met.end())
                continue;
            met.push_back(group);
            const ClipboardObject groupCopy(group->copy());
            const KROGroupObject* copied = clipboardGroup(groupCopy.get());
            if (!copied)
                continue;
            const std::vector<KROObject*> sources = group->allObjects();
            const std::vector<KROObject*> copies = copied->allObjects();
            // Sources and copies are matched by position, which relies on a group copy listing its
            // members in the same order as the original. Locked members are left off the member
            // list when skipLocked is set, though they remain inside the group copy. The paste
            // later prunes them from it.
            for (size_t j = sources.size(); j-- > 0;) {
                if (j >= copies.size() || (skipLocked && sources[j]->isLocked()))
                    continue;
                // The member shares its group copy's ownership: the copy owns its members.
                members.insert(members.begin(), {getObjectIndex(sources[j]),
                                                 clipboardPixelRect(sources[j]->getRect(), _dpi),
                                                 ClipboardObject(groupCopy, copies[j])});
            }
            groups.insert(groups.begin(), groupCopy);
        } else {
            if (skipLocked && object->isLocked())
                continue;
            plain.insert(plain.begin(),
                         {getObjectIndex(object), clipboardPixelRect(object->getRect(), _dpi), object->copy()});
        }
    }
    sortByZorder(plain);
    sortByZorder(members);

    QVariantMap clipboard;
    // Effect and decoration are recorded just for a selection of exactly one ungrouped box, since
    // with several boxes there would be no single source to apply. Being locked does not prevent
    // this, even when skipLocked keeps the box itself off the lists.
    if (_selectedObjectArray.size() == 1 && !groupObject(_selectedObjectArray.front()) &&
        _selectedObjectArray.front()->objectType() == kObjectTypeBox) {
        if (const auto* box = dynamic_cast<const KROBoxObject*>(_selectedObjectArray.front())) {
            if (const ImageEffect* effect = box->imageEffect())
                clipboard.insert(kCopyImageEffect, QVariant::fromValue(ClipboardEffect(effect->copyWithZone())));
            // An absent value ends each dictionary: the keys after it are left out too.
            QVariantMap sloppy;
            if (box->sloppyColor()) {
                sloppy.insert(kSloppyColor, box->sloppyColor()->archiveValues());
                if (!box->sloppyImagePath().isEmpty()) {
                    sloppy.insert(kSloppyImagePath, box->sloppyImagePath());
                    if (!box->sloppyImageOriginalPath().isEmpty())
                        sloppy.insert(kSloppyImageOriginalPath, box->sloppyImageOriginalPath());
                }
            }
            QVariantMap stencil;
            if (!box->stencilImagePath().isEmpty()) {
                stencil.insert(kStencilImagePath, box->stencilImagePath());
                if (!box->stencilImageOriginalPath().isEmpty())
                    stencil.insert(kStencilImageOriginalPath, box->stencilImageOriginalPath());
            }
            // Both dictionaries are stored even when empty, so a box without decoration still
            // leaves its keys in the map.
            clipboard.insert(kSloppyDic, sloppy);
            clipboard.insert(kStencilDic, stencil);
        }
    }
    // With nothing copied the object lists are left out altogether, and a paste then finds zero
    // objects and returns early.
    if (!plain.empty() || !groups.empty()) {
        storeEntries(clipboard, plain, kCopyArray, kRectArray, kZorderArray);
        QVariantList groupList;
        for (const ClipboardObject& group : groups)
            groupList.append(QVariant::fromValue(group));
        clipboard.insert(kCopyGroupArray, groupList);
        storeEntries(clipboard, members, kContainCopyArray, kContainRectOldArray, kContainZorderOldArray);
    }
    return clipboard;
}

// ---------------------------------------------------------------------------------------------
// Pasting

void KROPageObject::pasteObjects(const QVariantMap& clipboard, gfx::Point mousePoint, const gfx::Rect& /*visibleRect*/,
                                 bool menuFlag, int* objOverStatus)
{
    // The two kinds stay apart until their positions and rectangles are known, because members
    // must be joined to a rebuilt group while ungrouped copies stand alone.
    const std::vector<ClipboardEntry> plain = readEntries(clipboard, kCopyArray, kRectArray, kZorderArray);
    const std::vector<ClipboardEntry> members =
        readEntries(clipboard, kContainCopyArray, kContainRectOldArray, kContainZorderOldArray);
    std::vector<ClipboardObject> storedGroups;
    for (const QVariant& value : clipboard.value(kCopyGroupArray).toList())
        if (const ClipboardObject group = value.value<ClipboardObject>(); clipboardGroup(group.get()))
            storedGroups.push_back(group);

    // Groups themselves are not counted, just the drawing objects in and out of them.
    const qint64 n = qint64(plain.size() + members.size());
    qint64 boxes = 0;
    for (const auto* list : {&plain, &members})
        for (const ClipboardEntry& entry : *list)
            boxes += entry.object->objectType() == kObjectTypeBox ? 1 : 0;
    int status = 0;
    // The limits apply to the paste as a whole: either everything fits or nothing is inserted.
    // Status 1 means too many objects and 2 too many boxes, and the first one wins when both
    // apply. Reaching a limit exactly is allowed.
    if (totalObjectCount() + n > kMaxObjectCount)
        status = 1;
    else if (boxObjectCount() + boxes > kMaxBoxObjectCount)
        status = 2;
    if (objOverStatus)
        *objOverStatus = status;
    if (status != 0 || n == 0)
        return;

    // New places: the copies keep their relative order, objects other than texts go just below
    // the page's texts and texts on top of everything.
    std::vector<qint64> plainPositions(plain.size()), memberPositions(members.size());
    {
        // Positions are handed out from the top down. Take a page of 10 objects with 3 texts on
        // top, and a copied box below a copied text. The text gets 10 + 1 = 11, then base drops to
        // 7 and the box gets 7 + 0 = 7, just under the old texts.
        qint64 base = totalObjectCount();
        qint64 k = n - 1;
        bool belowTexts = false;
        qint64 i = qint64(plain.size()) - 1;
        qint64 j = qint64(members.size()) - 1;
        while (i >= 0 || j >= 0) {
            // Merges the two lists from their highest source index, which needs both in rising
            // order, as the copy left them. On equal indexes the member goes above.
            const bool takeMember = j >= 0 && (i < 0 || members[size_t(j)].zorder >= plain[size_t(i)].zorder);
            const ClipboardEntry& entry = takeMember ? members[size_t(j)] : plain[size_t(i)];
            // The drop happens once, at the first object that is not a text, and holds for the
            // rest. A text copied from beneath a box therefore stays beneath it.
            if (!belowTexts && entry.object->objectType() != kObjectTypeText) {
                base -= textObjectCount();
                belowTexts = true;
            }
            (takeMember ? memberPositions[size_t(j--)] : plainPositions[size_t(i--)]) = base + k;
            --k;
        }
    }

    // Fresh objects: ungrouped copies arrive unlocked and free, members keep their states.
    std::vector<ClipboardObject> plainObjects;
    std::vector<gfx::Rect> plainRects;
    for (const ClipboardEntry& entry : plain) {
        ClipboardObject object(entry.object->copy());
        object->setLocked(false);
        if (auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object.get()) : nullptr)
            box->setFixed(false);
        plainObjects.push_back(object);
        // Converted with this page's dpi, not the source's: 300 pixels are 25400 units at 300 dpi
        // but 50800 at 150 dpi.
        plainRects.push_back(KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, entry.frame, _dpi));
    }

    std::vector<ClipboardObject> memberObjects(members.size());
    std::vector<gfx::Rect> memberRects;
    for (const ClipboardEntry& entry : members)
        memberRects.push_back(KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, entry.frame, _dpi));
    std::vector<std::shared_ptr<KROGroupObject>> newGroups;
    std::vector<bool> groupUsed(storedGroups.size(), false);
    // The first member met of a group brings in the whole group and fills the slots of its other
    // members, which the check at the top then skips.
    for (size_t m = members.size(); m-- > 0;) {
        if (memberObjects[m])
            continue;
        const KROObject* stored = members[m].object.get();
        size_t g = 0;
        // Each stored group is used at most once, so the search passes over groups already
        // rebuilt.
        for (; g < storedGroups.size(); ++g)
            if (!groupUsed[g] && clipboardHolds(clipboardGroup(storedGroups[g].get())->allObjects(), stored))
                break;
        if (g == storedGroups.size()) {
            // A member without its group comes as an object of its own.
            memberObjects[m] = ClipboardObject(stored->copy());
            continue;
        }
        groupUsed[g] = true;
        const KROGroupObject* source = clipboardGroup(storedGroups[g].get());
        // The cast relies on storedGroups holding groups alone, which was checked when the list
        // was read.
        std::shared_ptr<KROGroupObject> fresh(static_cast<KROGroupObject*>(source->copy().release()));
        std::map<const KROObject*, ClipboardObject> leaves;
        std::vector<std::shared_ptr<KROGroupObject>> nested;
        // Members move to shared owners before anything is pruned, so dropping one from the group
        // cannot leave a pasted object without an owner.
        adoptGroupMembers(*fresh, leaves, nested);
        const std::vector<KROObject*> sourceMembers = source->allObjects();
        const std::vector<KROObject*> freshMembers = fresh->allObjects();
        std::set<const KROObject*> pasted;
        // Finds each clipboard member's place in the stored group and takes the fresh object at
        // the same place. With stored members A, B, C and just A and C on the clipboard, places 0
        // and 2 are pasted and place 1 is pruned.
        for (size_t other = 0; other < members.size(); ++other) {
            const auto at = std::find(sourceMembers.begin(), sourceMembers.end(), members[other].object.get());
            const size_t position = size_t(at - sourceMembers.begin());
            if (at == sourceMembers.end() || position >= freshMembers.size() || memberObjects[other])
                continue;
            memberObjects[other] = leaves[freshMembers[position]];
            pasted.insert(freshMembers[position]);
        }
        // Members left out of the clipboard (locked ones of a Cut) are no part of the pasted group.
        std::set<const KROObject*> pruned;
        if (!pruneGroup(*fresh, pasted, pruned))
            continue;
        newGroups.push_back(fresh);
        // Nested groups emptied by the pruning are not registered, as no remaining group refers to
        // them.
        for (const std::shared_ptr<KROGroupObject>& inner : nested)
            if (!pruned.count(inner.get()))
                newGroups.push_back(inner);
    }

    // With menuFlag the point is an offset added to the copied coordinates. Otherwise it is the
    // target for the top left corner of the copies.
    if (menuFlag) {
        for (auto* rects : {&plainRects, &memberRects})
            for (gfx::Rect& r : *rects)
                r.origin = {r.minX() + mousePoint.x, r.minY() + mousePoint.y};
    } else {
        const auto placeAt = [&](const std::vector<ClipboardObject>& objects, std::vector<gfx::Rect>& rects) {
            if (rects.empty())
                return;
            std::vector<KROObject*> raw;
            for (const ClipboardObject& object : objects)
                raw.push_back(object.get());
            // The bounds include rotation, so the visible corner lands on the point. With bounds
            // starting at x 100 and the point at x 500, a rectangle at 140 moves to 540 and the
            // spacing is kept.
            const gfx::Rect all = getArrayRect(raw, rects);
            for (gfx::Rect& r : rects)
                r.origin = {r.minX() + mousePoint.x - all.minX(), r.minY() + mousePoint.y - all.minY()};
        };
        // Ungrouped copies and group members are each measured by their own bounds, so each set
        // has its corner at the point.
        placeAt(plainObjects, plainRects);
        placeAt(memberObjects, memberRects);
    }

    // Ties position, object and rectangle together, so that sorting cannot separate them.
    struct Placed {
        qint64 position;
        bool member;
        ClipboardObject object;
        gfx::Rect rect;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < plainObjects.size(); ++i)
        placed.push_back({plainPositions[i], false, plainObjects[i], plainRects[i]});
    for (size_t i = 0; i < memberObjects.size(); ++i)
        placed.push_back({memberPositions[i], true, memberObjects[i], memberRects[i]});
    // Rising order restores one bottom-to-top sequence from the two kinds, whose positions may
    // interleave.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.position != b.position ? a.position < b.position : (a.member && !b.member);
    });
    // The sorted records are split into parallel lists again, where the same index must describe
    // the same copy in all three.
    std::vector<ClipboardObject> objects;
    std::vector<gfx::Rect> rects;
    std::vector<qint64> indexes;
    for (const Placed& p : placed) {
        objects.push_back(p.object);
        rects.push_back(p.rect);
        indexes.push_back(p.position);
    }
    insertObject(objects, rects, indexes, newGroups);
}

void KROPageObject::pasteCopyInfoDic(const QVariantMap& clipboard)
{
    // Absent keys read as a null effect and empty maps, so a map without these settings passes
    // blank values on for the whole selection instead of skipping the call.
    const ClipboardEffect effect = clipboard.value(kCopyImageEffect).value<ClipboardEffect>();
    const QVariantMap sloppy = clipboard.value(kSloppyDic).toMap();
    const QVariantMap stencil = clipboard.value(kStencilDic).toMap();
    std::shared_ptr<const ColorRGB> color;
    if (sloppy.contains(kSloppyColor))
        color = ColorRGB::fromArchiveValues(sloppy.value(kSloppyColor).toMap());

    std::vector<KROObject*> objects;
    QStringList sloppyPaths, sloppyOriginalPaths, stencilPaths, stencilOriginalPaths;
    DecorationColors colors;
    DecorationEffects effects;
    for (KROObject* object : _selectedObjectArray) {
        objects.push_back(object);
        // Each object gets its own effect copy, so a later edit of one does not reach the others
        // or the clipboard. The colour is const and can be shared.
        effects.push_back(effect ? ClipboardEffect(effect->copyWithZone()) : nullptr);
        sloppyPaths.append(sloppy.value(kSloppyImagePath).toString());
        colors.push_back(color);
        sloppyOriginalPaths.append(sloppy.value(kSloppyImageOriginalPath).toString());
        stencilPaths.append(stencil.value(kStencilImagePath).toString());
        stencilOriginalPaths.append(stencil.value(kStencilImageOriginalPath).toString());
    }
    setDecorateAndEffect(objects, sloppyPaths, sloppyOriginalPaths, colors, stencilPaths, stencilOriginalPaths,
                         effects);
}

} // namespace lumora
