#pragma once

#include <QRect>

namespace lumora {

// The step layouts are given from the bottom-left corner of the step's view, y up; widgets are
// placed from the top-left, y down. The one conversion between the two.
inline QRect fromBottomLeft(int viewHeight, int x, int y, int width, int height)
{
    return QRect(x, viewHeight - y - height, width, height);
}

} // namespace lumora
