/*
 * Carries a box layout through a drag by copying it and by writing it to and reading it from a
 * keyed archive. The item lets its base class go first and then hands its own values to the fields
 * struct, in the same order both ways. Reading reports failure through its return value.
 */
#include "foundation/thumbnails/BoxLayoutDragItem.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void BoxLayoutDragFields::encode(KeyedArchiver& coder) const
{
    coder.encodeBool(verticalReverse, QStringLiteral("_verticalReverse"));
    coder.encodeBool(horizontalReverse, QStringLiteral("_horizontalReverse"));
    coder.encodeBool(dispose, QStringLiteral("_dispose"));
    coder.encodeBool(aspectRatio, QStringLiteral("_aspectRatio"));
    coder.encodeVariant(boxInfoDic, QStringLiteral("_boxInfoDic"));
}

bool BoxLayoutDragFields::decode(const KeyedUnarchiver& coder)
{
    // A missing key leaves the member as it was, so a fresh object keeps its defaults and a reused
    // one keeps its earlier flag.
    const auto flag = [&](const char* key, bool* out) {
        if (coder.containsValueForKey(QLatin1String(key)))
            *out = coder.decodeBool(QLatin1String(key));
    };
    flag("_verticalReverse", &verticalReverse);
    flag("_horizontalReverse", &horizontalReverse);
    flag("_dispose", &dispose);
    flag("_aspectRatio", &aspectRatio);
    boxInfoDic.clear();
    if (coder.containsValueForKey(QStringLiteral("_boxInfoDic"))) {
        const QVariant info = coder.decodeVariant(QStringLiteral("_boxInfoDic"));
        // An invalid value passes here and becomes an empty map, while a list or plain text is
        // refused.
        if (info.isValid() && info.typeId() != QMetaType::QVariantMap)
            return false;
        // Only sections of texts make a layout; anything else in a drag is refused.
        const QVariantMap sections = info.toMap();
        for (auto it = sections.cbegin(); it != sections.cend(); ++it)
            if (it.value().typeId() != QMetaType::QVariantMap)
                return false;
        // Assigned only after every section passed, so a refused layout leaves the map empty
        // rather than half filled.
        boxInfoDic = sections;
    }
    return !coder.hasError();
}

std::unique_ptr<BaseThumbnailItem> BoxLayoutDragItem::copy() const
{
    auto item = std::make_unique<BoxLayoutDragItem>();
    copyInto(*item);
    item->fields_ = fields_;
    return item;
}

void BoxLayoutDragItem::encodeWithCoder(KeyedArchiver& coder) const
{
    BaseThumbnailItem::encodeWithCoder(coder);
    fields_.encode(coder);
}

bool BoxLayoutDragItem::initWithCoder(const KeyedUnarchiver& coder)
{
    return BaseThumbnailItem::initWithCoder(coder) && fields_.decode(coder);
}

} // namespace lumora
