#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace lumora::testing {

// How a render differs from its reference, counted only over the pixels that matter: the
// bounding box of everything that is not background in either picture. A mean over the whole
// picture lets a colour cast or a shift of a small object vanish into the empty space around it.
struct ImageComparison {
    bool sameSize = false;
    QRect area;             // compared rectangle; empty when both pictures are background only
    int largest = 0;        // largest channel difference of any pixel in the area (alpha included)
    double overFraction = 0; // share of area pixels whose largest channel difference exceeds the tolerance

    // At most `allowedFraction` of the pixels above the tolerance, and no pixel above `ceiling`.
    bool within(double allowedFraction, int ceiling) const
    {
        return sameSize && overFraction <= allowedFraction && largest <= ceiling;
    }
    QString describe() const;
};

// `background` is what empty space holds (transparent, white...). Both pictures are compared as
// ARGB32 (not premultiplied).
ImageComparison compareImages(const QImage& actual, const QImage& reference, QRgb background, int tolerance);

// The limits every reference comparison uses: anti-aliasing noise passes, a cast or a shift fails.
constexpr int kReferenceTolerance = 6;
constexpr double kReferenceAllowedFraction = 0.002;
constexpr int kReferenceCeiling = 40;
inline bool matchesReference(const ImageComparison& c)
{
    return c.within(kReferenceAllowedFraction, kReferenceCeiling);
}

// The box of the pixels within `area` whose grey is below `darkBelow`; empty when there are none.
QRect inkBox(const QImage& image, const QRect& area, int darkBelow);

} // namespace lumora::testing
