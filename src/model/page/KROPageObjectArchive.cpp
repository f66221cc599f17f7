/*
 * Writes a page to a keyed archive, reads it back, and lets a page take over the state of a cached
 * one. Objects are written in list order and groups as indexes into the object and group lists, so
 * reading restores the objects first and links the groups afterwards. Writer and reader agree only
 * through the key strings, which must therefore change on both sides together. A flag local to the
 * thread switches the writer to the cache's form, without thumbnail and with unfinished text
 * included. Reading returns null with a message when the objects or groups do not hold together.
 */
#include "model/page/KROPageObject.h"
#include "model/page/KROPageArchiveParts.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/cache/KROOrganizerData.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "objects/LORIllustObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Image.h"

#include <QBuffer>
#include <QImage>

#include <functional>
#include <unordered_map>

namespace lumora {

namespace {

// Each object of the list names its class, so that the right decoder reads it back.
const QString kArchiveClassKey = QStringLiteral("$class");

// Stored as a nested object with x, y, w and h, the same four names decodePageRect asks for.
void encodePageRect(KeyedArchiver& coder, const gfx::Rect& r, const QString& key)
{
    coder.encodeObjectWith(key, [&](KeyedArchiver& nested) {
        nested.encodeDouble(r.origin.x, QStringLiteral("x"));
        nested.encodeDouble(r.origin.y, QStringLiteral("y"));
        nested.encodeDouble(r.size.width, QStringLiteral("w"));
        nested.encodeDouble(r.size.height, QStringLiteral("h"));
    });
}

gfx::Rect decodePageRect(const KeyedUnarchiver& coder, const QString& key)
{
    const KeyedUnarchiver* nested = coder.decodeObject(key);
    // Without the nested object the result is a default rect, so a missing key does not stop the
    // page from loading.
    if (!nested)
        return {};
    return {nested->decodeDouble(QStringLiteral("x")), nested->decodeDouble(QStringLiteral("y")),
            nested->decodeDouble(QStringLiteral("w")), nested->decodeDouble(QStringLiteral("h"))};
}

void encodePagePoint(KeyedArchiver& coder, gfx::Point p, const QString& key)
{
    // A point is kept as a rect of size zero, which lets points and rects share one stored form;
    // decodePagePoint takes only the origin back.
    encodePageRect(coder, {p, {0, 0}}, key);
}

gfx::Point decodePagePoint(const KeyedUnarchiver& coder, const QString& key)
{
    return decodePageRect(coder, key).origin;
}

// The first cast that succeeds decides, so an object of a derived class goes under the first
// listed class it belongs to, and a class must be tested before any listed parent of its own. What
// matches none is named KROBaseObject. A name added here needs its counterpart in
// decodeArchivedObject, spelled the same.
QString archiveClassName(const KROObject& object)
{
    if (dynamic_cast<const KROBoxObject*>(&object))
        return QStringLiteral("KROBoxObject");
    if (dynamic_cast<const LORIllustObject*>(&object))
        return QStringLiteral("LORIllustObject");
    if (dynamic_cast<const KROTextObject*>(&object))
        return QStringLiteral("KROTextObject");
    if (dynamic_cast<const KROLineObject*>(&object))
        return QStringLiteral("KROLineObject");
    if (dynamic_cast<const KROShapeObject*>(&object))
        return QStringLiteral("KROShapeObject");
    return QStringLiteral("KROBaseObject");
}

std::shared_ptr<KROObject> decodeArchivedObject(const KeyedUnarchiver& coder)
{
    const QString name = coder.decodeString(kArchiveClassKey);
    if (name == QLatin1String("KROBoxObject"))
        return KROBoxObject::initWithCoder(coder);
    if (name == QLatin1String("LORIllustObject"))
        return LORIllustObject::initWithCoder(coder);
    if (name == QLatin1String("KROTextObject"))
        return KROTextObject::initWithCoder(coder);
    if (name == QLatin1String("KROLineObject"))
        return KROLineObject::initWithCoder(coder);
    if (name == QLatin1String("KROShapeObject"))
        return KROShapeObject::initWithCoder(coder);
    if (name == QLatin1String("KROBaseObject"))
        return KROBaseObject::initWithCoder(coder);
    // An unknown name gives null, and initWithCoder then gives up the whole page: dropping one
    // object would shift the indexes the groups rely on.
    return nullptr;
}

QByteArray thumbnailBytes(const std::shared_ptr<const gfx::Image>& image)
{
    // No image becomes an empty byte array, which the reader takes as "no thumbnail".
    if (!image)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image->toQImage().save(&buffer, "PNG");
    return bytes;
}

// The page keeps its guides in single precision while the setters take doubles.
std::vector<double> widenedGuides(const std::vector<float>& guides)
{
    return std::vector<double>(guides.begin(), guides.end());
}

QVariantList guideList(const std::vector<float>& guides)
{
    QVariantList list;
    for (float g : guides)
        list.append(double(g));
    return list;
}

std::vector<double> guidesFromList(const QVariantList& list)
{
    std::vector<double> guides;
    // An entry that is not a number becomes 0, as QVariant converts it, and keeps its place in the
    // list.
    for (const QVariant& v : list)
        guides.push_back(v.toDouble());
    return guides;
}

// A damaged archive could make groups contain one another; walking such groups never ends.
bool groupsFormCycle(const std::vector<std::shared_ptr<KROGroupObject>>& groups)
{
    // A depth-first walk with marks. If group 0 holds group 1 and group 1 holds group 0, the walk
    // marks 0, then 1, and meets 0 still marked 1: a circle. A group reached again after it was
    // finished has mark 2 and is no circle, so two groups may hold the same one.
    std::unordered_map<const KROObject*, int> state; // 1 being walked, 2 done
    std::function<bool(const KROGroupObject*)> walk = [&](const KROGroupObject* group) {
        // A group not seen before gets a new entry of 0, which is neither mark, so the walk goes
        // on into it.
        int& mark = state[group];
        if (mark == 1)
            return true;
        if (mark == 2)
            return false;
        mark = 1;
        for (const KROObject* member : group->containObjects())
            if (member->objectType() == kObjectTypeGroup && walk(static_cast<const KROGroupObject*>(member)))
                return true;
        state[group] = 2;
        return false;
    };
    for (const std::shared_ptr<KROGroupObject>& group : groups)
        if (walk(group.get()))
            return true;
    return false;
}

} // namespace

namespace {
// Set around the page cache's archiving on its own thread: the thumbnail is left for the writer.
thread_local bool tlThumbnailLater = false;
} // namespace

void encodePageWithoutThumbnail(const KROPageObject& page, KeyedArchiver& coder)
{
    // The flag reaches encodeWithCoder without a parameter. Being local to the thread, it leaves a
    // page that another thread encodes at the same moment with its thumbnail.
    tlThumbnailLater = true;
    page.encodeWithCoder(coder);
    tlThumbnailLater = false;
}

void encodePageThumbnail(KeyedArchiver& coder, const std::shared_ptr<const gfx::Image>& thumbnail)
{
    // Uses the key encodeWithCoder uses, so the reader finds the thumbnail in the same place
    // whichever way it was written.
    coder.encodeBytes(thumbnailBytes(thumbnail), QStringLiteral("_thumbnailData"));
}

void KROPageObject::encodeWithCoder(KeyedArchiver& coder) const
{
    // The one flag drives two choices: the thumbnail is left out here, and forRecovery below
    // changes how texts are written.
    const bool withThumbnail = !tlThumbnailLater;
    coder.encodeString(_fileId, QStringLiteral("_fileId"));
    std::vector<KeyedArchiver> objects;
    objects.reserve(_objectArray.size());
    // The recovery cache keeps a text being typed as finishing its editing would: an existing
    // text with what was typed, a new one (not blank) joining the page.
    const bool forRecovery = tlThumbnailLater;
    // The class name is put into the nested archive ahead of the object's own values, under a key
    // the reader looks up before it picks a decoder.
    const auto encodeObject = [&](const KROObject& object) {
        KeyedArchiver nested;
        nested.encodeString(archiveClassName(object), kArchiveClassKey);
        if (const auto* text = forRecovery ? dynamic_cast<const KROTextObject*>(&object) : nullptr)
            text->encodeAsEditingFinished(nested);
        else if (const auto* base = dynamic_cast<const KROBaseObject*>(&object))
            base->encodeWithCoder(nested);
        objects.push_back(std::move(nested));
    };
    // Each object gives exactly one entry, so its place in the archive equals its index in
    // _objectArray. The group tables below depend on that; skipping an object here would make them
    // point at the wrong ones.
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        encodeObject(*object);
    // The new text comes after the page's own objects and so shifts none of their indexes. A text
    // that is no longer being edited, or holds only white space, is not added.
    if (const auto* typed = forRecovery ? dynamic_cast<const KROTextObject*>(_tempTextObject.get()) : nullptr;
        typed && typed->isEditing() && !typed->text().trimmed().isEmpty())
        encodeObject(*typed);
    coder.encodeObjectArray(objects, QStringLiteral("_objectArray"));
    encodePageRect(coder, _presetRect, QStringLiteral("_presetRectForPageObj"));
    // Both ratios are narrowed to single precision, so a page read back may differ from the one in
    // memory in the last digits.
    coder.encodeFloat(float(_paperRatio), QStringLiteral("_paperRatio"));
    coder.encodeBool(_isFitView, QStringLiteral("_isFitView"));
    coder.encodeFloat(float(_scaleRatio), QStringLiteral("_scaleRatio"));
    encodePageRect(coder, _basePaperRect, QStringLiteral("_basePaperRect"));
    encodePagePoint(coder, _offset, QStringLiteral("_offset"));
    coder.encodeBytes(withThumbnail ? thumbnailBytes(_thumbnailData) : QByteArray(), QStringLiteral("_thumbnailData"));
    encodePageRect(coder, {{0, 0}, _thumbnailSize}, QStringLiteral("_thumbnailSize"));
    coder.encodeInt32(_unit, QStringLiteral("_unit"));
    encodePagePoint(coder, _originPoint, QStringLiteral("_originPointForPageObj"));
    coder.encodeVariant(guideList(_guideLineH), QStringLiteral("_guideLineH"));
    coder.encodeVariant(guideList(_guideLineV), QStringLiteral("_guideLineV"));
    coder.encodeBool(_adsorbToGuideLine, QStringLiteral("_adsorbToGuideLine"));
    std::vector<KeyedArchiver> colors;
    for (const std::unique_ptr<ColorRGB>& color : _backColorArray) {
        KeyedArchiver nested;
        color->encodeWithCoder(nested);
        colors.push_back(std::move(nested));
    }
    coder.encodeObjectArray(colors, QStringLiteral("_backColorArray"));
    // The origin goes out under two keys; initWithCoder reads this one.
    encodePagePoint(coder, _originPoint, QStringLiteral("_originPoint"));
    coder.encodeInt64(_pageNum, QStringLiteral("_pageNum"));
    coder.encodeInt64(_oldPageNum, QStringLiteral("_oldPageNum"));
    coder.encodeBool(isEdited(), QStringLiteral("_edited"));
    coder.encodeBool(isProofBookEditFlag(), QStringLiteral("_proofBookEdited"));
    std::vector<KeyedArchiver> organizer;
    for (const std::shared_ptr<KROOrganizerData>& entry : _organizerData) {
        KeyedArchiver nested;
        entry->encodeWithCoder(nested);
        organizer.push_back(std::move(nested));
    }
    coder.encodeObjectArray(organizer, QStringLiteral("_organizerData"));
    // The key exists only for a page with a board, and the reader loads a board image only when it
    // finds a path.
    if (!_boardFilePath.isEmpty())
        coder.encodeString(_boardFilePath, QStringLiteral("_boardFilePath"));

    // Groups by index: a member is a group (its index in the group list) or an object (its index
    // in the object list). Members that are not on the page are left out.
    std::unordered_map<const KROObject*, qint64> objectIndex;
    // The tables turn a member's pointer into its list index, as pointers mean nothing once the
    // archive is read back.
    for (size_t i = 0; i < _objectArray.size(); ++i)
        objectIndex.emplace(_objectArray[i].get(), qint64(i));
    std::unordered_map<const KROObject*, qint64> groupIndex;
    for (size_t i = 0; i < _groupObjects.size(); ++i)
        groupIndex.emplace(_groupObjects[i].get(), qint64(i));
    QVariantMap groups;
    for (size_t i = 0; i < _groupObjects.size(); ++i) {
        const KROGroupObject& group = *_groupObjects[i];
        // The angle lies beside the group dictionary under a key with the group's index, not
        // inside it.
        coder.encodeFloat(float(group.rotateDegree()), QStringLiteral("groupDegree_%1").arg(i));
        QVariantMap members;
        qint64 j = 0;
        for (const KROObject* member : group.containObjects()) {
            const bool isGroup = member->objectType() == kObjectTypeGroup;
            const auto& table = isGroup ? groupIndex : objectIndex;
            const auto found = table.find(member);
            if (found == table.end())
                continue;
            members.insert(QStringLiteral("objectIndex_%1").arg(j), found->second);
            members.insert(QStringLiteral("isGroup_%1").arg(j), isGroup);
            // Counts only the members kept, so the numbers have no holes. With three members of
            // which the second is not on the page, the keys end in 0 and 1; the reader counts four
            // entries, halves them and asks for just these two.
            ++j;
        }
        // A group without members still gets its dictionary, since the reader takes the number of
        // groups from the size of this map.
        groups.insert(QStringLiteral("objectDic_%1").arg(i), members);
    }
    coder.encodeVariant(groups, QStringLiteral("groupObject"));
}

std::unique_ptr<KROPageObject> KROPageObject::initWithCoder(const KeyedUnarchiver& coder, QString* error)
{
    // The message is written only if the caller passed a string for it; the null result alone
    // tells of the failure.
    const auto fail = [error](const QString& why) -> std::unique_ptr<KROPageObject> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!coder.isValid())
        return fail(coder.errorString());

    auto page = std::make_unique<KROPageObject>();
    page->_fileId = coder.decodeString(QStringLiteral("_fileId"));
    for (const KeyedUnarchiver* nested : coder.decodeObjectArray(QStringLiteral("_objectArray"))) {
        std::shared_ptr<KROObject> object = decodeArchivedObject(*nested);
        if (!object)
            return fail(QStringLiteral("an object of unknown class \"%1\"")
                            .arg(nested->decodeString(kArchiveClassKey)));
        page->_objectArray.push_back(std::move(object));
    }
    if (qint64(page->_objectArray.size()) > kMaxObjectCount)
        return fail(QStringLiteral("more than %1 objects").arg(kMaxObjectCount));
    page->_presetRect = decodePageRect(coder, QStringLiteral("_presetRectForPageObj"));
    page->_paperRatio = double(coder.decodeFloat(QStringLiteral("_paperRatio")));
    page->_isFitView = coder.decodeBool(QStringLiteral("_isFitView"));
    page->_scaleRatio = double(coder.decodeFloat(QStringLiteral("_scaleRatio")));
    page->_basePaperRect = decodePageRect(coder, QStringLiteral("_basePaperRect"));
    page->_offset = decodePagePoint(coder, QStringLiteral("_offset"));
    const QByteArray thumbnail = coder.decodeBytes(QStringLiteral("_thumbnailData"));
    if (!thumbnail.isEmpty()) {
        const QImage image = QImage::fromData(thumbnail, "PNG");
        // A thumbnail that cannot be read as PNG is passed over and the page still loads, as
        // nothing else in the archive refers to it.
        if (!image.isNull())
            page->_thumbnailData = gfx::Image::fromQImage(image, page->_bookColorSpace);
    }
    page->_thumbnailSize = decodePageRect(coder, QStringLiteral("_thumbnailSize")).size;
    page->_unit = coder.decodeInt32(QStringLiteral("_unit"));
    page->setGuideLineH(guidesFromList(coder.decodeVariant(QStringLiteral("_guideLineH")).toList()));
    page->setGuideLineV(guidesFromList(coder.decodeVariant(QStringLiteral("_guideLineV")).toList()));
    page->_adsorbToGuideLine = coder.decodeBool(QStringLiteral("_adsorbToGuideLine"));
    // A colour whose decoder returns null is left out, as is an organizer entry further down;
    // neither fails the page the way an unknown object does.
    for (const KeyedUnarchiver* nested : coder.decodeObjectArray(QStringLiteral("_backColorArray")))
        if (std::unique_ptr<ColorRGB> color = ColorRGB::initWithCoder(*nested))
            page->_backColorArray.push_back(std::move(color));
    page->_originPoint = decodePagePoint(coder, QStringLiteral("_originPoint"));
    page->_pageNum = coder.decodeInt32(QStringLiteral("_pageNum"));
    page->_oldPageNum = coder.decodeInt32(QStringLiteral("_oldPageNum"));
    if (coder.decodeBool(QStringLiteral("_edited")))
        page->setEditFlag();
    else
        page->cancelEditedFlag();
    page->setProofBookEditFlag(coder.decodeBool(QStringLiteral("_proofBookEdited")));
    for (const KeyedUnarchiver* nested : coder.decodeObjectArray(QStringLiteral("_organizerData")))
        if (std::unique_ptr<KROOrganizerData> entry = KROOrganizerData::initWithCoder(*nested))
            page->_organizerData.push_back(std::move(entry));
    const QString board = coder.decodeString(QStringLiteral("_boardFilePath"));
    if (!board.isEmpty()) {
        page->_boardFilePath = board;
        page->_boardImage =
            KROUtils::newPreviewImage(board, false, true, std::nullopt, page->_bookColorSpace, nullptr, nullptr);
    }

    // Groups: every group first, then their members, so a group may hold one listed after it.
    const QVariantMap groups = coder.decodeVariant(QStringLiteral("groupObject")).toMap();
    // The keys are built from the index rather than taken from the map, whose text order would put
    // objectDic_10 before objectDic_2.
    const qsizetype groupCount = groups.size();
    std::vector<std::shared_ptr<KROGroupObject>> built;
    for (qsizetype i = 0; i < groupCount; ++i)
        built.push_back(std::make_shared<KROGroupObject>());
    for (qsizetype i = 0; i < groupCount; ++i) {
        const QVariantMap members = groups.value(QStringLiteral("objectDic_%1").arg(i)).toMap();
        std::vector<KROObject*> chosen;
        // Each member was written as two entries, an index and a kind, hence the half.
        for (qsizetype j = 0; j < members.size() / 2; ++j) {
            const QVariant indexValue = members.value(QStringLiteral("objectIndex_%1").arg(j));
            const bool isGroup = members.value(QStringLiteral("isGroup_%1").arg(j)).toBool();
            bool ok = false;
            const qint64 index = indexValue.toLongLong(&ok);
            const qint64 limit = isGroup ? qint64(built.size()) : qint64(page->_objectArray.size());
            // The limit depends on the kind: the same index 4 may be valid among the objects and
            // too high among the groups. A group naming itself is refused at once, longer circles
            // only after all groups are linked.
            if (!ok || index < 0 || index >= limit || (isGroup && index == i))
                return fail(QStringLiteral("group %1 names a member that is not on the page").arg(i));
            // Groups hold plain pointers here; the objects stay owned by _objectArray and the
            // groups by built, which moves into the page below.
            chosen.push_back(isGroup ? static_cast<KROObject*>(built[size_t(index)].get())
                                     : page->_objectArray[size_t(index)].get());
        }
        built[size_t(i)]->setContainObjects(chosen);
        built[size_t(i)]->setRotateDegree(double(coder.decodeFloat(QStringLiteral("groupDegree_%1").arg(i))));
    }
    if (groupsFormCycle(built))
        return fail(QStringLiteral("the groups hold one another in a circle"));
    page->_groupObjects = std::move(built);
    // Asked last, so that an error the decoder noted at any point of the reading discards the
    // page.
    if (coder.hasError())
        return fail(coder.errorString());
    return page;
}

// Objects and groups are shared with the cached page, not copied. They have to be taken over
// together, because the groups' members point into that same set of objects. The thumbnail and the
// organizer entries are copied.
void KROPageObject::setCashInfo(const KROPageObject& cached)
{
    _fileId = cached._fileId;
    _objectArray = cached._objectArray;
    _presetRect = cached._presetRect;
    _paperRatio = cached._paperRatio;
    _isFitView = cached._isFitView;
    _scaleRatio = cached._scaleRatio;
    _basePaperRect = cached._basePaperRect;
    _offset = cached._offset;
    setBackColorArray(cached._backColorArray);
    setGuideLineV(widenedGuides(cached._guideLineV));
    setGuideLineH(widenedGuides(cached._guideLineH));
    _adsorbToGuideLine = cached._adsorbToGuideLine;
    _originPoint = cached._originPoint;
    // If the cached page has no thumbnail, this page keeps the one it has.
    if (cached._thumbnailData)
        _thumbnailData = std::shared_ptr<const gfx::Image>(cached._thumbnailData->copy());
    _thumbnailSize = cached._thumbnailSize;
    _unit = cached._unit;
    _pageNum = cached._pageNum;
    _oldPageNum = cached._oldPageNum;
    if (cached.isEdited())
        setEditFlag();
    else
        cancelEditedFlag();
    setProofBookEditFlag(cached.isProofBookEditFlag());
    _boardFilePath = cached._boardFilePath;
    // The image is made before the lock is taken, so a draw waiting for the mutex does not wait
    // for the file too. Under the lock the board and its reduced form change together, and no draw
    // holding the mutex sees a mixed pair.
    std::shared_ptr<const gfx::Image> board;
    if (!_boardFilePath.isEmpty())
        board = KROUtils::newPreviewImage(_boardFilePath, false, true, std::nullopt, _bookColorSpace, nullptr, nullptr);
    // The reduced board is made again, at its first draw, at this page's size: the cached page
    // had no geometry, and without it the recovered page would draw no board.
    {
        std::lock_guard lock(_drawBoardMutex);
        _boardImage = std::move(board);
        _drawBoardImage.reset();
    }
    _organizerData.clear();
    for (const std::shared_ptr<KROOrganizerData>& entry : cached._organizerData)
        _organizerData.push_back(entry->copy());
    _groupObjects = cached._groupObjects;
    // The former selection belongs to the objects just replaced, so it must not outlive them.
    _selectedObjectArray.clear();
}

} // namespace lumora
