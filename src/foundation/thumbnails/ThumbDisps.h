#pragma once

#include <QRectF>

namespace lumora {

// Where a grid draws one item: the small thumbnail and the cell, in grid coordinates (y down).
class ThumbDisps {
public:
    QRectF thumbRect;
    QRectF backRect;
    bool _isCanDrawFileThum = false; // read and set by subclasses

    // A copy carries both rectangles; the file-thumbnail flag starts cleared.
    ThumbDisps copy() const;
};

} // namespace lumora
