/*
 * Edits the page's object list, `_objectArray`, in which an object's index is also its z-order.
 * Single objects enter and leave through insertObjectAt and takeObjectAt, while the edits built on
 * them check limits, adjust rects, redraw the thumbnail and register the opposite edit as the
 * undo. A removal is undone by insertObject or restoreRemoveOperation, which register a removal in
 * their turn, so both sides have to agree on how indexes are recorded and replayed. The undo
 * closures hold shared pointers, which keep objects alive while they are off the page. Groups and
 * the selection are detached when an object leaves.
 */
#include "model/page/KROPageObject.h"

#include "foundation/color/ColorRGB.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"

#include <algorithm>

namespace lumora {

namespace {

const QString kRemoveType = QStringLiteral("REMOVE_TYPE");
const QString kObjectIndex = QStringLiteral("OBJECT_INDEX");
// Both values are above zero because a record without the REMOVE_TYPE key reads as 0 through
// toInt(), and restoreRemoveOperation skips that value.
constexpr int kRemovedFromList = 1;
constexpr int kPictureRemoved = 2;

using Colors = std::vector<std::unique_ptr<ColorRGB>>;

// Undo closures must be copyable, so colour lists travel shared.
std::shared_ptr<Colors> copyColors(const Colors& colors)
{
    // A null entry becomes white instead of being dropped, so colour n of the copy still belongs
    // to position n of the source.
    auto copy = std::make_shared<Colors>();
    for (const std::unique_ptr<ColorRGB>& color : colors)
        copy->push_back(color ? color->copy() : ColorRGB::whiteColorRGB());
    return copy;
}

// The result owns nothing: its pointers are good only while something else, such as the shared
// list passed in, keeps the objects alive.
std::vector<KROObject*> rawObjects(const std::vector<std::shared_ptr<KROObject>>& objects)
{
    std::vector<KROObject*> raw;
    raw.reserve(objects.size());
    for (const std::shared_ptr<KROObject>& object : objects)
        raw.push_back(object.get());
    return raw;
}

// Tests the object type alone. Whether the box holds a picture at the moment plays no part, so
// empty boxes count towards the box limit too.
bool isImageBox(const KROObject* object) { return object && object->objectType() == kObjectTypeBox; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Order, limits and lookup

int KROPageObject::objectOverStatus(qint64 objects, qint64 kindObjects, long kind) const
{
    // The page limit is tested first, so 1 (page full) wins over 2 (kind full) when both are
    // exceeded; 0 means that the objects fit.
    if (totalObjectCount() + objects > kMaxObjectCount)
        return 1;
    // Any kind other than illust is measured by the box count, and both cases are held to the same
    // limit, kMaxBoxObjectCount.
    const qint64 present = kind == kObjectTypeIllust ? illustObjectCount() : boxObjectCount();
    return present + kindObjects > kMaxBoxObjectCount ? 2 : 0;
}

// Both counts are taken before the addition: a page with kMaxObjectCount - 1 objects still accepts
// one, a page with kMaxObjectCount does not. The box limit matters only if the new object is
// itself a box.
bool KROPageObject::canAddOneMore(qint64 objects, qint64 boxes, bool isBox)
{
    return !(isBox && boxes > kMaxBoxObjectCount - 1) && !(objects > kMaxObjectCount - 1);
}

qint64 KROPageObject::objectCount(long type) const
{
    return std::count_if(_objectArray.begin(), _objectArray.end(),
                         [type](const std::shared_ptr<KROObject>& o) { return o->objectType() == type; });
}

qint64 KROPageObject::textObjectCount(const std::vector<KROObject*>& objects)
{
    return std::count_if(objects.begin(), objects.end(),
                         [](const KROObject* o) { return o && o->objectType() == kObjectTypeText; });
}

// Compares addresses, not content, so a copy of a listed object is not found.
qint64 KROPageObject::getObjectIndex(const KROObject* object) const
{
    for (size_t i = 0; i < _objectArray.size(); ++i)
        if (_objectArray[i].get() == object)
            return qint64(i);
    return kNotFound;
}

// A null object yields an invalid QVariant rather than no entry, so value n always belongs to
// object n.
QVariantList KROPageObject::objectAttributes(const std::vector<KROObject*>& objects, const QString& key)
{
    QVariantList values;
    for (const KROObject* object : objects)
        values.append(object ? object->attribute(key) : QVariant());
    return values;
}

std::vector<KROObject*> KROPageObject::sortObjectByZOrder(const std::vector<KROObject*>& objects,
                                                          bool isAscending) const
{
    // Each index is looked up once and kept beside its object; otherwise every comparison of the
    // sort would search the page list again.
    std::vector<std::pair<qint64, KROObject*>> indexed;
    for (KROObject* object : objects)
        indexed.emplace_back(getObjectIndex(object), object);
    // Equal indexes (objects not on the page) keep their given order.
    std::stable_sort(indexed.begin(), indexed.end(), [isAscending](const auto& a, const auto& b) {
        return isAscending ? a.first < b.first : a.first > b.first;
    });
    std::vector<KROObject*> sorted;
    for (const auto& entry : indexed)
        sorted.push_back(entry.second);
    return sorted;
}

// Texts are kept together at the end of the list, above everything else. With five objects of
// which two are texts, a new text goes to index 5 and any other object to 5 - 2 = 3, just below
// the first text. The subtraction relies on the texts being contiguous at the end.
qint64 KROPageObject::orderedInsertIndex(const KROObject* object) const
{
    const qint64 count = totalObjectCount();
    if (object && object->objectType() == kObjectTypeText)
        return count;
    return count - textObjectCount();
}

// ---------------------------------------------------------------------------------------------
// List primitives

std::shared_ptr<KROObject> KROPageObject::takeObjectAt(qint64 index)
{
    // An index out of range, kNotFound from a failed lookup included if it is negative, gives null
    // and changes nothing.
    if (index < 0 || index >= totalObjectCount())
        return nullptr;
    // This copy of the shared pointer keeps the object alive across the erase, so that its address
    // can still be used to clear the selection and the caller receives it as owner.
    std::shared_ptr<KROObject> object = _objectArray[size_t(index)];
    _objectArray.erase(_objectArray.begin() + index);
    removeFromSelection(object.get());
    return object;
}

void KROPageObject::insertObjectAt(std::shared_ptr<KROObject> object, qint64 index)
{
    // An index outside the list is pulled to the nearest end: in a list of four, -1 becomes 0 and
    // 9 becomes 4. A replayed index may be out of range if the list has become shorter since it
    // was recorded.
    const qint64 at = std::clamp<qint64>(index, 0, totalObjectCount());
    _objectArray.insert(_objectArray.begin() + at, std::move(object));
}

void KROPageObject::dissolveGroupsOf(const KROObject* object)
{
    // Repeats until no group contains the object. The loop ends only because removeGroup takes
    // away the group that groupObject has just found.
    while (KROGroupObject* group = groupObject(object))
        removeGroup(group);
}

void KROPageObject::registerUndo(std::function<void()> action) { _undoMan->registerUndo(this, std::move(action)); }

// ---------------------------------------------------------------------------------------------
// Adding

bool KROPageObject::addObject(std::shared_ptr<KROObject> object)
{
    if (!object || !canAddOneMore(totalObjectCount(), boxObjectCount(), isImageBox(object.get())))
        return false;
    object->setRect(movingObjectRange(object.get()));
    insertObjectAt(object, orderedInsertIndex(object.get()));
    thumbnailRedraw();
    // The closure captures the shared pointer and derives the raw one when it runs, so the object
    // still exists by then even if nothing else holds it.
    registerUndo([this, object] { removeObjectAbsolutely({object.get()}); });
    return true;
}

bool KROPageObject::addObjects(const std::vector<std::shared_ptr<KROObject>>& objects)
{
    // First pass: the counts are advanced as if each object had been added, so a list that breaks
    // a limit halfway, or holds a null, is refused before the page is touched.
    qint64 count = totalObjectCount();
    qint64 boxes = boxObjectCount();
    for (const std::shared_ptr<KROObject>& object : objects) {
        if (!object || !canAddOneMore(count, boxes, isImageBox(object.get())))
            return false;
        ++count;
        boxes += isImageBox(object.get()) ? 1 : 0;
    }
    if (objects.empty())
        return true;
    for (const std::shared_ptr<KROObject>& object : objects) {
        // The index is worked out afresh for each object, because the previous insertion has moved
        // the texts up. Adding boxes A and B to a page with one text gives indexes 0 and 1, which
        // keeps A below B and the text on top.
        const qint64 index = orderedInsertIndex(object.get());
        object->setRect(movingObjectRange(object.get()));
        insertObjectAt(object, index);
    }
    thumbnailRedraw();
    registerUndo([this, objects] { removeObjectAbsolutely(rawObjects(objects)); });
    return true;
}

void KROPageObject::addObjectNotUpdate(std::shared_ptr<KROObject> object)
{
    if (!object)
        return;
    // The index has to be read before the move, which leaves `object` null. Limits, rect,
    // thumbnail and undo are all left to the caller.
    const qint64 index = orderedInsertIndex(object.get());
    insertObjectAt(std::move(object), index);
}

bool KROPageObject::insertObject(const std::vector<std::shared_ptr<KROObject>>& objects,
                                 const std::vector<gfx::Rect>& rects, const std::vector<qint64>& indexes,
                                 const std::vector<std::shared_ptr<KROGroupObject>>& groups)
{
    // The three lists are parallel; entries beyond the shortest one are ignored. As in addObjects,
    // the limits are checked for the whole set before anything changes, and a refusal registers no
    // undo.
    const size_t count = std::min({objects.size(), rects.size(), indexes.size()});
    qint64 boxes = boxObjectCount();
    const qint64 total = totalObjectCount();
    for (size_t j = 0; j < count; ++j) {
        if (!objects[j] || !canAddOneMore(total + qint64(j), boxes, isImageBox(objects[j].get())))
            return false;
        boxes += isImageBox(objects[j].get()) ? 1 : 0;
    }
    const std::vector<std::shared_ptr<KROObject>> inserted(objects.begin(), objects.begin() + qsizetype(count));
    resetSelectedObjects();
    // The insertions must run from first to last, since each index was recorded for a list that
    // already contains the objects before it.
    for (size_t j = 0; j < count; ++j) {
        objects[j]->setRect(rects[j]);
        insertObjectAt(objects[j], indexes[j]);
        selectObject(getObjectIndex(objects[j].get()), true);
    }
    // Groups are added after the loop because their members have to be on the page first. The
    // range correction below comes later still, so that groupObjectArray sees the new groups.
    for (const std::shared_ptr<KROGroupObject>& group : groups)
        addGroupWithGroupObject(group);
    for (KROObject* unit : groupObjectArray(rawObjects(inserted)))
        unit->setRect(movingObjectRange(unit));
    thumbnailRedraw();
    registerUndo([this, inserted] { removeObjectAbsolutely(rawObjects(inserted)); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Removing

void KROPageObject::removeObjectAbsolutely(const std::vector<KROObject*>& objects)
{
    std::vector<std::shared_ptr<KROObject>> removed;
    std::vector<gfx::Rect> rects;
    std::vector<qint64> indexes;
    // Last to first here and first to last in the restore: each object returns to its index
    // whatever the order of the list.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        KROObject* object = *it;
        // The index is read before the groups are dissolved and used again afterwards, so
        // removeGroup must leave the order of the object list alone.
        const qint64 index = getObjectIndex(object);
        if (index == kNotFound)
            continue;
        // Example with page A, B, C and the request {C, A}: A goes first from index 0, then C from
        // index 1, giving indexes {1, 0}. The restore puts C at 1 in the list holding B, then A at
        // 0, and the page reads A, B, C again.
        indexes.insert(indexes.begin(), index);
        rects.insert(rects.begin(), object->getRect());
        object->releaseWithoutMinimumInfo();
        dissolveGroupsOf(object);
        resetSelectedObject(index);
        removed.insert(removed.begin(), takeObjectAt(index));
    }
    thumbnailRedraw();
    registerUndo([this, removed, rects, indexes] { insertObject(removed, rects, indexes); });
}

void KROPageObject::removeObject(const std::vector<KROObject*>& objects)
{
    std::vector<std::shared_ptr<KROObject>> affected;
    std::vector<QVariantMap> records;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        KROObject* object = *it;
        // Locked objects stay on the page here, unlike in removeObjectAbsolutely, which does not
        // look at the lock.
        if (!object || object->isLocked())
            continue;
        const qint64 index = getObjectIndex(object);
        if (index == kNotFound)
            continue;
        auto* box = dynamic_cast<KROBoxObject*>(object);
        if (isImageBox(object) && box && box->isFixed() && box->hasImage()) {
            // A fixed box is part of the layout: it stays and only gives up its picture.
            QVariantMap record = box->getInsideInformation();
            // The record was taken before removeImage() because it has to describe the picture
            // that is about to go. The added type tells the restore to refill the box rather than
            // insert it.
            record.insert(kRemoveType, kPictureRemoved);
            box->removeImage();
            box->setIsAutoEliminate(false);
            affected.insert(affected.begin(), sharedObject(object));
            records.insert(records.begin(), record);
            continue;
        }
        // This index counts only what is still in the list, as objects later in the request have
        // already left. The restore therefore has to go through the records from the front.
        records.insert(records.begin(),
                       QVariantMap{{kRemoveType, kRemovedFromList}, {kObjectIndex, QVariant(qulonglong(index))}});
        object->releaseWithoutMinimumInfo();
        dissolveGroupsOf(object);
        resetSelectedObject(index);
        affected.insert(affected.begin(), takeObjectAt(index));
    }
    // If everything was null, locked or not on the page, no undo step is registered, so the user
    // does not meet one that does nothing.
    if (affected.empty())
        return;
    thumbnailRedraw();
    registerUndo([this, affected, records] { restoreRemoveOperation(affected, records); });
}

void KROPageObject::restoreRemoveOperation(const std::vector<std::shared_ptr<KROObject>>& objects,
                                           const std::vector<QVariantMap>& records)
{
    resetSelectedObjects();
    const size_t count = std::min(objects.size(), records.size());
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<KROObject>& object = objects[i];
        if (!object)
            continue;
        const QVariantMap& record = records[i];
        switch (record.value(kRemoveType).toInt()) {
        case kPictureRemoved:
            if (auto* box = dynamic_cast<KROBoxObject*>(object.get())) {
                // The box was not taken off the list, so it gets its picture information back in
                // place and is then selected like the reinserted objects.
                box->setInsideInformation(record);
                selectObject(getObjectIndex(box), true);
            }
            break;
        case kRemovedFromList:
            // Limits are not checked, as these objects were on the page before.
            insertObjectAt(object, record.value(kObjectIndex).toLongLong());
            selectObject(getObjectIndex(object.get()), true);
            break;
        default:
            break;
        }
    }
    thumbnailRedraw();
    registerUndo([this, objects] { removeObject(rawObjects(objects)); });
}

// ---------------------------------------------------------------------------------------------
// Replacing the whole content

void KROPageObject::replaceObjectsAtPositionAtZOder(const std::vector<std::shared_ptr<KROObject>>& objects,
                                                    const std::optional<std::vector<gfx::Rect>>& rects,
                                                    const std::vector<qint64>& indexes)
{
    // The null colour list leaves the background colours as they are, whereas the missing board is
    // applied: the page ends up without one.
    replaceObjectsAtPositionAtZOderBackColorBoard(objects, rects, indexes, nullptr, std::nullopt);
}

void KROPageObject::replaceObjectsAtPositionAtZOderBackColor(const std::vector<std::shared_ptr<KROObject>>& objects,
                                                             const std::optional<std::vector<gfx::Rect>>& rects,
                                                             const std::vector<qint64>& indexes,
                                                             const Colors* colors)
{
    replaceObjectsAtPositionAtZOderBackColorBoard(objects, rects, indexes, colors, std::nullopt);
}

void KROPageObject::replaceObjectsAtPositionAtZOderBackColorBoard(
    const std::vector<std::shared_ptr<KROObject>>& objects, const std::optional<std::vector<gfx::Rect>>& rects,
    const std::vector<qint64>& indexes, const Colors* colors, const std::optional<QString>& board)
{
    // Groups point at their members without owning them: none may outlive its members' stay.
    for (const std::shared_ptr<KROObject>& object : std::vector(_objectArray))
        dissolveGroupsOf(object.get());
    resetSelectedObjects();

    // This copy holds the objects while the loop below empties the page, and later serves the
    // undo.
    const std::vector<std::shared_ptr<KROObject>> formerObjects = _objectArray;
    std::vector<gfx::Rect> formerRects;
    std::vector<qint64> formerIndexes;
    // Walking from the end keeps every remaining index valid: with three objects the loop takes 2,
    // 1, 0, each the last at that moment, and the recorded indexes come out as 0, 1, 2.
    for (qint64 n = totalObjectCount() - 1; n >= 0; --n) {
        KROObject* object = _objectArray[size_t(n)].get();
        formerIndexes.insert(formerIndexes.begin(), n);
        formerRects.insert(formerRects.begin(), object->getRect());
        object->releaseWithoutMinimumInfo();
        resetSelectedObject(n);
        takeObjectAt(n);
    }

    const size_t count = std::min(objects.size(), indexes.size());
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<KROObject>& object = objects[i];
        if (!object)
            continue;
        // Without rects, or with fewer rects than objects, an object keeps the rect it has. The
        // next line then brings either one into the permitted range.
        object->setRect(rects && i < rects->size() ? (*rects)[i] : object->getRect());
        object->setRect(movingObjectRange(object.get()));
        insertObjectAt(object, indexes[i]);
        selectObject(getObjectIndex(object.get()), true);
    }

    std::shared_ptr<Colors> formerColors;
    // The former colours are saved only if they are replaced. Otherwise formerColors stays null,
    // and the undo leaves the colours alone as well. The incoming list is copied, so the caller
    // keeps its own.
    if (colors) {
        formerColors = copyColors(_backColorArray);
        _backColorArray = std::move(*copyColors(*colors));
    }
    // Read before setBoard() changes the path. An empty path is turned into nullopt, the form in
    // which this method takes "no board".
    const std::optional<QString> formerBoard =
        _boardFilePath.isEmpty() ? std::nullopt : std::optional<QString>(_boardFilePath);
    setBoard(board);

    thumbnailRedraw();
    registerUndo([this, formerObjects, formerRects, formerIndexes, formerColors, formerBoard] {
        replaceObjectsAtPositionAtZOderBackColorBoard(formerObjects, formerRects, formerIndexes, formerColors.get(),
                                                      formerBoard);
    });
}

void KROPageObject::pastePageObjects(const std::vector<std::shared_ptr<KROObject>>& objects,
                                     const std::vector<double>& guideLineV, const std::vector<double>& guideLineH,
                                     const QString& boardPath, const Colors& backColors, gfx::Point originPoint,
                                     double /*scaleRatio*/, bool /*fitRatio*/, const QString& fileId,
                                     const std::vector<std::shared_ptr<KROGroupObject>>& groups)
{
    for (const std::shared_ptr<KROObject>& object : std::vector(_objectArray))
        dissolveGroupsOf(object.get());
    resetSelectedObjects();

    // Everything the undo needs is gathered before the first change; keptObjects also keeps the
    // old objects alive once the list is cleared.
    const QString keptBoard = getBoardPath();
    const std::shared_ptr<Colors> keptColors = copyColors(_backColorArray);
    const std::vector<std::shared_ptr<KROObject>> keptObjects = _objectArray;
    const double keptScale = getScaleRatio();
    const bool keptFit = isFitRatio();
    const QString keptFileId = _fileId;

    // Must come before the clear, since it reaches the objects through `_objectArray`.
    releaseWithoutMinimumInfo();
    _objectArray.clear();
    // Objects are appended in the order given, not by orderedInsertIndex, so the caller has to
    // supply texts last. Nulls are skipped, and no limit is checked.
    for (const std::shared_ptr<KROObject>& object : objects) {
        if (!object)
            continue;
        object->setRect(movingObjectRange(object.get()));
        _objectArray.push_back(object);
    }

    setGuideLineV(guideLineV);
    setGuideLineH(guideLineH);
    setOriginPoint(originPoint);
    setBackColorArray(backColors);
    setBoard(boardPath.isEmpty() ? std::nullopt : std::optional<QString>(boardPath));
    setFileId(fileId);

    thumbnailRedraw();
    registerUndo([=, this] {
        pastePageObjects(keptObjects, guideLineV, guideLineH, keptBoard, *keptColors, originPoint, keptScale, keptFit,
                         keptFileId, groups);
    });
}

void KROPageObject::clearPage()
{
    removeAllGuideLine();
    _originPoint = _descriptionOriginPoint;
    resetSelectedObjects();
    // One white entry per fill area, so a page with three areas gets three whites.
    std::vector<std::unique_ptr<ColorRGB>> white;
    for (qsizetype i = 0; i < _fillAreaArray.size(); ++i)
        white.push_back(ColorRGB::whiteColorRGB());
    // With no objects to insert, this empties the page, and it drops the board too, because that
    // overload passes none.
    replaceObjectsAtPositionAtZOderBackColor({}, std::vector<gfx::Rect>{}, {}, &white);
}

} // namespace lumora
