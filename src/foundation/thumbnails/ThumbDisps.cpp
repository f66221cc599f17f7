/*
 * Copies the two rectangles a grid uses to draw an item.
 */
#include "foundation/thumbnails/ThumbDisps.h"

namespace lumora {

ThumbDisps ThumbDisps::copy() const
{
    ThumbDisps result;
    result.thumbRect = thumbRect;
    result.backRect = backRect;
    return result;
}

} // namespace lumora
