/*
 * Answers two yes-or-no questions about the page's content by scanning its objects and fill
 * colours, changing nothing on the page.
 */
#include "model/KROPageObject.h"

#include "foundation/color/ColorRGB.h"
#include "objects/KROBoxObject.h"

#include <QFileInfo>

#include <algorithm>

namespace lumora {

bool KROPageObject::isUserChanged() const
{
    if (!_objectArray.empty())
        return true;
    // With no fill colours this is false, so an empty page counts as unchanged.
    return std::any_of(_backColorArray.begin(), _backColorArray.end(), [](const std::unique_ptr<ColorRGB>& c) {
        return c->selectColorRed() != 255 || c->selectColorGreen() != 255 || c->selectColorBlue() != 255;
    });
}

// Stops at the first missing file in list order; missingPath is written only then and may be null.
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

} // namespace lumora
