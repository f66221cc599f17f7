/*
 * Measures how far two pictures differ, and finds the dark pixels in a region. A comparison first
 * joins the content boxes of both pictures, then counts and ranks pixel differences inside that
 * union only. Sizes must match before anything is measured, and the result carries raw figures
 * that the caller holds against its own limits.
 */
#include "support/ImageCompare.h"

#include <algorithm>
#include <cstdlib>

namespace lumora::testing {

namespace {

int channelDifference(QRgb p, QRgb q)
{
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                     std::abs(qAlpha(p) - qAlpha(q))});
}

QRect contentBox(const QImage& image, QRgb background)
{
    // Starts inside out, so the first content pixel sets all four sides; right still at -1 means
    // none was found.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // On a transparent background the colour bits of a pixel with zero alpha are ignored;
            // otherwise the match must be exact.
            const bool empty = qAlpha(background) == 0 ? qAlpha(p) == 0 : p == background;
            if (empty)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QString ImageComparison::describe() const
{
    if (!sameSize)
        return QStringLiteral("sizes differ");
    return QStringLiteral("area %1,%2 %3x%4: %5 % of pixels over the tolerance, largest difference %6")
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height())
        .arg(overFraction * 100, 0, 'f', 2)
        .arg(largest);
}

ImageComparison compareImages(const QImage& actual, const QImage& reference, QRgb background, int tolerance)
{
    ImageComparison c;
    // Two null pictures have equal sizes, so they are refused separately; sameSize stays false and
    // within() fails.
    if (actual.size() != reference.size() || actual.isNull())
        return c;
    c.sameSize = true;
    // The QRgb row casts here and in contentBox rely on this 32-bit layout.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    // Taking both boxes means an object missing from one picture still counts as a difference.
    c.area = contentBox(a, background) | contentBox(b, background);
    if (c.area.isEmpty())
        return c;
    qint64 over = 0;
    for (int y = c.area.top(); y <= c.area.bottom(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = c.area.left(); x <= c.area.right(); ++x) {
            const int d = channelDifference(ra[x], rb[x]);
            c.largest = std::max(c.largest, d);
            over += d > tolerance;
        }
    }
    // For a 100 x 50 area, 10 pixels over the tolerance give 10 / 5000 = 0.002.
    c.overFraction = double(over) / (double(c.area.width()) * c.area.height());
    return c;
}

QRect inkBox(const QImage& image, const QRect& area, int darkBelow)
{
    QRect box;
    // Clipping keeps pixel() within the picture; without overlap the rectangle is empty and
    // neither loop runs.
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < darkBelow)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace lumora::testing
