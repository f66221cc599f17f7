/*
 * Keeps the page's vertical and horizontal guide lines and moves a coordinate onto a nearby guide
 * or page edge. Positions are in page units, rounded to single precision when stored, so a snap to
 * a guide gives the stored value. A guide within reach wins over an edge, and a value near neither
 * comes back unchanged.
 */
#include "model/KROPageObject.h"

#include "foundation/utils/KROUtils.h"

namespace lumora {

namespace {

// Snap distance around a target, in view pixels.
constexpr double kSnapViewPixels = 15;

bool within(double value, double target, double distance)
{
    return target - distance < value && value < target + distance;
}

// An index outside the list answers 0, which can also be a real position.
double at(const std::vector<float>& list, qint64 index)
{
    return index >= 0 && size_t(index) < list.size() ? double(list[size_t(index)]) : 0;
}

std::vector<float> singlePrecision(const std::vector<double>& positions)
{
    std::vector<float> stored;
    stored.reserve(positions.size());
    for (const double position : positions)
        stored.push_back(float(position));
    return stored;
}

} // namespace

double KROPageObject::guideLineVAt(qint64 index) const { return at(_guideLineV, index); }
double KROPageObject::guideLineHAt(qint64 index) const { return at(_guideLineH, index); }
void KROPageObject::addGuideLineV(double position) { _guideLineV.push_back(float(position)); }
void KROPageObject::addGuideLineH(double position) { _guideLineH.push_back(float(position)); }

void KROPageObject::setGuideLineV(const std::vector<double>& positions) { _guideLineV = singlePrecision(positions); }
void KROPageObject::setGuideLineH(const std::vector<double>& positions) { _guideLineH = singlePrecision(positions); }

void KROPageObject::removeAllGuideLine()
{
    _guideLineV.clear();
    _guideLineH.clear();
}

double KROPageObject::getAdsorbValue(double value, bool toH, bool toPageEdge, bool useLimit, double limitVal,
                                     bool underOrOver) const
{
    // Converting from view pixels keeps the reach on screen the same at each zoom: zoomed in, it
    // covers fewer page units.
    const gfx::Size snap = getLayerSizeFromViewSize({kSnapViewPixels, kSnapViewPixels});
    const double distance = toH ? snap.height : snap.width;
    if (_adsorbToGuideLine) {
        for (const float stored : toH ? _guideLineH : _guideLineV) {
            const double guide = stored;
            // With useLimit only guides strictly beyond limitVal count, above it when underOrOver
            // is true, else below it: with 3000 and true, a guide at 2000 is skipped and one at
            // 5000 can match.
            const bool candidate = !useLimit || (underOrOver ? limitVal < guide : guide < limitVal);
            if (candidate && within(value, guide, distance))
                return guide;
        }
    }
    if (!toPageEdge)
        return value;

    auto margin = [this](double pixels) {
        // The added half pixel leaves a small reach even for a margin of 0.
        return KROUtils::convertUnitFrom(KROUtils::kUnitPixel, KROUtils::kUnitPage, pixels + 0.5, _dpi);
    };
    const double nearEdge = toH ? _basePaperRect.minY() : _basePaperRect.minX();
    const double farEdge = toH ? _basePaperRect.maxY() : _basePaperRect.maxX();
    const double nearMargin = margin(toH ? _topAdsorb : _leftAdsorb);
    const double farMargin = margin(toH ? _bottomAdsorb : _rightAdsorb);
    if (!useLimit) {
        if (within(value, nearEdge, nearMargin))
            return nearEdge;
        return within(value, farEdge, farMargin) ? farEdge : value;
    }
    // The limit also picks the edge: true can reach only the far one, false only the near one.
    if (underOrOver)
        return limitVal < farEdge && within(value, farEdge, farMargin) ? farEdge : value;
    return nearEdge < limitVal && within(value, nearEdge, nearMargin) ? nearEdge : value;
}

} // namespace lumora
