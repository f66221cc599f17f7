/*
 * Works out how large the picture of a box or illustration is drawn on its page, as a percentage
 * of its real size.
 */
#include "model/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/LORIllustObject.h"

namespace lumora {

double KROPageObject::magnificationBox(const KROObject* object) const
{
    gfx::Rect picture;
    gfx::Size real;
    if (const auto* box = dynamic_cast<const KROBoxObject*>(object)) {
        if (!box->canReadImage())
            return 0;
        picture = box->getImageRect(false);
        real = box->imageSizeReal();
    } else if (const auto* illust = dynamic_cast<const LORIllustObject*>(object)) {
        if (!illust->canReadImage())
            return 0;
        picture = illust->getImageRect(false);
        real = illust->imageSizeReal();
    } else {
        return 0;
    }
    const double realWidth = pixelsToPageUnits(real.width);
    const double realHeight = pixelsToPageUnits(real.height);
    // The negated tests also refuse NaN, so the division below has a positive divisor.
    if (!(realWidth > 0) || !(realHeight > 0))
        return 0;
    // The mean of both axes in percent: ratios of 0.5 and 0.7 give 50 * 1.2 = 60.
    return 50 * (picture.height() / realHeight + picture.width() / realWidth);
}

} // namespace lumora
