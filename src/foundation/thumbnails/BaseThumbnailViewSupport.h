#pragma once

#include <QList>
#include <QRectF>

#include <algorithm>
#include <cmath>

// Small helpers that more than one part of the thumbnail grid's implementation uses.
namespace lumora::thumbnailview {

// The indexes from..to, both included; negative ones left out.
inline QList<qint64> indexRange(qint64 from, qint64 to)
{
    QList<qint64> result;
    for (qint64 i = std::max<qint64>(from, 0); i <= to; ++i)
        result.append(i);
    return result;
}

// Integral rectangle: origin down, far edges up.
inline QRectF integral(const QRectF& r)
{
    const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
    return QRectF(x0, y0, std::ceil(r.right()) - x0, std::ceil(r.bottom()) - y0);
}

} // namespace lumora::thumbnailview
