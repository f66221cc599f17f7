/*
 * Answers questions about one page by scanning its objects and back colours. Most of it only
 * reads, but checkUpdatingthumbnails compares file dates with the page's last linkage time and
 * sets the proof book edit flag at the first newer file. The file checks look at the disk on each
 * call, so their answer can change while the page itself stays the same.
 */
#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "objects/KROBoxObject.h"
#include "objects/KROBoxTemplate.h"
#include "objects/LORIllustObject.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>

namespace lumora {

// A page counts as changed once it holds an object, or once one back colour differs from white in
// a single channel: 255, 255, 254 is enough. With no objects and no back colours the answer is
// false.
bool KROPageObject::isUserChanged() const
{
    if (!_objectArray.empty())
        return true;
    return std::any_of(_backColorArray.begin(), _backColorArray.end(), [](const std::unique_ptr<ColorRGB>& c) {
        return c->selectColorRed() != 255 || c->selectColorGreen() != 255 || c->selectColorBlue() != 255;
    });
}

// Stops at the first box whose image path is not an existing regular file, so missingPath names
// that one and is left untouched when the answer is true.
bool KROPageObject::existAllImageFilePath(QString* missingPath) const
{
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        const auto* box = dynamic_cast<const KROBoxObject*>(object.get());
        if (!box || object->objectType() != kObjectTypeBox || !box->hasImage())
            continue;
        if (!QFileInfo(box->imagePath()).isFile()) {
            if (missingPath)
                *missingPath = box->imagePath();
            return false;
        }
    }
    return true;
}

namespace {

// A file changed after the moment; a file without a modification date never is.
bool changedAfterLinkage(const QString& path, const QDateTime& linkage)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && modified > linkage;
}

} // namespace

bool KROPageObject::isCautionObject() const
{
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        gfx::Rect caution;
        if (object->objectType() == kObjectTypeBox) {
            const auto* box = dynamic_cast<const KROBoxObject*>(object.get());
            if (!box || !box->canReadImage())
                continue;
            caution = calcCautionIconRectBox(object.get());
        } else if (object->objectType() == kObjectTypeIllust) {
            const auto* illust = dynamic_cast<const LORIllustObject*>(object.get());
            if (!illust || !illust->canReadImage())
                continue;
            caution = calcCautionIconRectIllust(object.get());
        } else {
            continue;
        }
        // A default rectangle stands for no caution icon, so any other result settles the answer.
        if (caution != gfx::Rect())
            return true;
    }
    return false;
}

void KROPageObject::checkUpdatingthumbnails()
{
    if (isProofBookEditFlag())
        return;
    // An empty or malformed stamp parses to an invalid date and leaves the page unflagged.
    const QDateTime parsed = QDateTime::fromString(_lastLinkageTime, QStringLiteral("yyyyMMddHHmmss"));
    if (!parsed.isValid())
        return;
    // The parsed value carries local time, so its digits are taken over as UTC: a time part of
    // 093000 means 09:30 UTC in whatever zone the machine runs. Without this the limit would shift
    // by the zone's offset.
    const QDateTime linkage(parsed.date(), parsed.time(), QTimeZone::utc());
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        if (object->objectType() != kObjectTypeBox)
            continue;
        const auto* box = dynamic_cast<const KROBoxObject*>(object.get());
        if (!box)
            continue;
        if ((box->hasImage() && changedAfterLinkage(box->imagePath(), linkage))
            || (box->isAppliedSloppyBorder() && changedAfterLinkage(box->sloppyImagePath(), linkage))
            || (box->isAppliedStencil() && changedAfterLinkage(box->stencilImagePath(), linkage))) {
            setProofBookEditFlag();
            return;
        }
    }
}

QVariantMap KROPageObject::numberOfImageCnt() const
{
    qint64 vertical = 0;
    qint64 horizontal = 0;
    qint64 square = 0;
    for (const KROBoxObject* box : selectingUnlockAndHasImageBoxObject()) {
        const gfx::Rect rect = box->getRect();
        // Squares are taken out first, because the last branch counts whatever remains as
        // horizontal.
        if (KROBoxTemplate::isSquare(rect))
            ++square;
        else if (KROBoxTemplate::isVerticalImageOrBox(rect, box->rotateDegree()))
            ++vertical;
        else
            ++horizontal;
    }
    return {{QStringLiteral("vertical"), vertical},
            {QStringLiteral("horizontal"), horizontal},
            {QStringLiteral("square"), square}};
}

} // namespace lumora
