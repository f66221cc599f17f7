/*
 * Holds an organizer picture's paths and rotation, and moves them to and from a keyed archive.
 * Measuring reads the cached copy, not the user's original. Writing and reading share the key
 * constants below, so changing one makes archives already written unreadable for that value.
 */
#include "model/cache/KROOrganizerData.h"

#include "foundation/utils/KROUtils.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <algorithm>
#include <utility>

namespace lumora {

namespace {
const QString kOrganizerOriginalPath = QStringLiteral("_originalPath");
const QString kOrganizerCachePath = QStringLiteral("_cachePath");
const QString kOrganizerRotation = QStringLiteral("_rotation");
const QString kOrganizerExifRotation = QStringLiteral("_isUsedExifRotation");
} // namespace

void KROOrganizerData::setRotation(qint64 degree)
{
    // One step for any whole number of turns, however large the angle.
    degree %= 360;
    // The remainder keeps the sign of the angle: -450 gives -90 and becomes 270, while -720 gives
    // 0 and stays.
    if (degree < 0)
        degree += 360;
    _rotation = degree;
}

gfx::Rect KROOrganizerData::imageSize() const
{
    int64_t orientation = 0;
    const QSizeF size = KROUtils::getImageSize(_cachePath, &orientation);
    // An unreadable picture has no size.
    double width = std::max(0.0, size.width());
    double height = std::max(0.0, size.height());
    // With tag 6, a copy stored as 400 by 300 is answered as 300 by 400.
    if (orientation > 4)
        std::swap(width, height);
    return {0, 0, width, height};
}

void KROOrganizerData::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(_originalPath, kOrganizerOriginalPath);
    coder.encodeString(_cachePath, kOrganizerCachePath);
    coder.encodeInt64(_rotation, kOrganizerRotation);
    coder.encodeBool(_isUsedExifRotation, kOrganizerExifRotation);
}

std::unique_ptr<KROOrganizerData> KROOrganizerData::initWithCoder(const KeyedUnarchiver& coder)
{
    if (!coder.isValid())
        return nullptr;
    auto data = std::make_unique<KROOrganizerData>();
    data->_originalPath = coder.decodeString(kOrganizerOriginalPath);
    data->_cachePath = coder.decodeString(kOrganizerCachePath);
    // Goes through the setter so that an archived angle outside [0, 360) is normalized as well.
    data->setRotation(coder.decodeInt32(kOrganizerRotation));
    data->_isUsedExifRotation = coder.decodeBool(kOrganizerExifRotation);
    return data;
}

} // namespace lumora
