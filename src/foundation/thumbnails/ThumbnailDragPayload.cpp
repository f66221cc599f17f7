/*
 * Packs dragged paths or thumbnail items into a keyed archive and unpacks them on drop. Both
 * encoders write the same header of token, drag type and kind, followed by the content under one
 * root key. The decoder checks size, archive validity and header before it reads the content, and
 * the first failed check ends it with a reason. It returns either a complete result or nothing,
 * never a partial list.
 */
#include "foundation/thumbnails/ThumbnailDragPayload.h"

#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QRandomGenerator>

namespace lumora {

namespace {

const QString kSourceKey = QStringLiteral("source");
const QString kTypeKey = QStringLiteral("dragType");
const QString kKindKey = QStringLiteral("kind");
const QString kRootKey = QStringLiteral("root");
// These numbers are written into the archive and choose the branch in decode, so both sides must
// keep the same meaning for them.
constexpr qint32 kKindPaths = 0;
constexpr qint32 kKindItems = 1;

void header(KeyedArchiver& archive, const QString& draggingType, qint32 kind)
{
    archive.encodeBytes(ThumbnailDragPayload::sourceToken(), kSourceKey);
    archive.encodeString(draggingType, kTypeKey);
    archive.encodeInt32(kind, kKindKey);
}

std::optional<ThumbnailDragPayload::Decoded> refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

QString ThumbnailDragPayload::mimeType(const QString& draggingType)
{
    return QStringLiteral("application/x-lumora-") + draggingType;
}

QByteArray ThumbnailDragPayload::sourceToken()
{
    // Drawn once per process and then kept, so data encoded by an earlier run or a second running
    // instance does not match in decode.
    static const QByteArray token = [] {
        QByteArray bytes(16, '\0');
        // Four 32-bit values fill exactly the 16 bytes allocated above.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
        return bytes;
    }();
    return token;
}

QByteArray ThumbnailDragPayload::encodePaths(const QString& draggingType, const QStringList& paths)
{
    KeyedArchiver archive;
    header(archive, draggingType, kKindPaths);
    archive.encodeVariant(QVariant(paths), kRootKey);
    return archive.encodedData();
}

QByteArray ThumbnailDragPayload::encodeItems(const QString& draggingType,
                                             const QList<const BaseThumbnailItem*>& items)
{
    KeyedArchiver archive;
    header(archive, draggingType, kKindItems);
    std::vector<KeyedArchiver> objects;
    objects.reserve(size_t(items.size()));
    for (const BaseThumbnailItem* item : items) {
        KeyedArchiver object;
        // A null item still adds an empty archive, so the array keeps one entry per input item.
        if (item)
            item->encodeWithCoder(object);
        objects.push_back(std::move(object));
    }
    archive.encodeObjectArray(objects, kRootKey);
    return archive.encodedData();
}

std::optional<ThumbnailDragPayload::Decoded> ThumbnailDragPayload::decode(const QString& draggingType,
                                                                          const QByteArray& data,
                                                                          const ItemFactory& factory,
                                                                          QString* error)
{
    if (data.isEmpty())
        return refuse(error, QStringLiteral("empty drag data"));
    // Checked before the archive is parsed, so oversized data costs no parsing.
    if (data.size() > kMaxBytes)
        return refuse(error, QStringLiteral("drag data too large"));
    const KeyedUnarchiver archive(data);
    if (!archive.isValid())
        return refuse(error, QStringLiteral("drag data is no archive: ") + archive.errorString());
    if (archive.decodeBytes(kSourceKey) != sourceToken())
        return refuse(error, QStringLiteral("drag data from outside the application"));
    if (archive.decodeString(kTypeKey) != draggingType)
        return refuse(error, QStringLiteral("drag data of another drag type"));
    // Both keys must exist before the kind is read, since 0 is itself a valid kind and could not
    // signal a missing one.
    if (!archive.containsValueForKey(kKindKey) || !archive.containsValueForKey(kRootKey))
        return refuse(error, QStringLiteral("drag data incomplete"));
    const qint32 kind = archive.decodeInt32(kKindKey);
    Decoded result;
    if (kind == kKindPaths) {
        const QVariant root = archive.decodeVariant(kRootKey);
        // encodePaths stores a string list, but only the generic list type is accepted here, so
        // the archive must return the paths in that form.
        if (root.typeId() != QMetaType::QVariantList)
            return refuse(error, QStringLiteral("drag data holds no path list"));
        const QVariantList list = root.toList();
        if (list.size() > kMaxEntries)
            return refuse(error, QStringLiteral("drag data holds too many entries"));
        for (const QVariant& value : list) {
            if (value.typeId() != QMetaType::QString)
                return refuse(error, QStringLiteral("drag data holds a path that is no text"));
            const QString path = value.toString();
            // One empty, overlong or NUL-containing path refuses the whole drag rather than being
            // skipped.
            if (path.isEmpty() || path.size() > kMaxPathLength || path.contains(QChar(0)))
                return refuse(error, QStringLiteral("drag data holds an unusable path"));
            result.paths.append(path);
        }
    } else if (kind == kKindItems) {
        if (!factory)
            return refuse(error, QStringLiteral("items cannot be received here"));
        const std::vector<const KeyedUnarchiver*> objects = archive.decodeObjectArray(kRootKey);
        // An empty array alone is accepted as a drag without items; only together with an archive
        // error does it count as a missing list.
        if (objects.empty() && archive.hasError())
            return refuse(error, QStringLiteral("drag data holds no item list"));
        if (qsizetype(objects.size()) > kMaxEntries)
            return refuse(error, QStringLiteral("drag data holds too many entries"));
        result.isPaths = false;
        for (const KeyedUnarchiver* object : objects) {
            // The factory picks the concrete class, and initWithCoder then fills it from its own
            // nested archive.
            std::unique_ptr<BaseThumbnailItem> item = factory();
            if (!object || !item || !item->initWithCoder(*object))
                return refuse(error, QStringLiteral("drag data holds a damaged item"));
            result.items.push_back(std::move(item));
        }
    } else {
        return refuse(error, QStringLiteral("drag data of an unknown kind"));
    }
    // Catches read errors that the calls above left in the archive without stopping.
    if (archive.hasError())
        return refuse(error, QStringLiteral("drag data damaged: ") + archive.errorString());
    return result;
}

} // namespace lumora
