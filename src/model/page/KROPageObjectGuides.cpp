/*
 * Holds the page's guide lines and pulls dragged positions, rects and images onto nearby targets.
 * Guides are two lists of single-precision positions, addressed by their place in the list, so
 * removing one shifts those after it. The snap methods convert a fixed distance in view pixels to
 * layer units and look for targets within it, trying guides before paper edges and book stops
 * before selected objects. They return the adjusted value and store nothing, which leaves applying
 * it to the caller.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROObject.h"

#include <cmath>

namespace lumora {

namespace {

// Snap distance around a target, in view pixels.
constexpr double kSnapViewPixels = 15;

// Both ends are excluded, so a distance of 0 matches nothing, not even an equal value.
bool within(double value, double target, double distance)
{
    return target - distance < value && value < target + distance;
}

// An index out of range gives 0, which is also a possible position, so callers cannot read it as a
// failure.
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

// With a limit, a target counts if it lies above limitVal when underOrOver is true, or below it
// when false. The value comes back unchanged if nothing is in range.
double KROPageObject::getAdsorbValue(double value, bool toH, bool toPageEdge, bool useLimit, double limitVal,
                                     bool underOrOver) const
{
    const gfx::Size snap = getLayerSizeFromViewSize({kSnapViewPixels, kSnapViewPixels});
    const double distance = toH ? snap.height : snap.width;
    if (_adsorbToGuideLine) {
        // The first guide in range wins, not the nearest: with a distance of 5 and guides at 100
        // and 104, the value 103 goes to 100.
        for (const float stored : toH ? _guideLineH : _guideLineV) {
            const double guide = stored;
            const bool candidate = !useLimit || (underOrOver ? limitVal < guide : guide < limitVal);
            if (candidate && within(value, guide, distance))
                return guide;
        }
    }
    if (!toPageEdge)
        return value;

    auto margin = [this](double pixels) {
        return KROUtils::convertUnitFrom(KROUtils::kUnitPixel, KROUtils::kUnitPage, pixels + 0.5, _dpi);
    };
    const double nearEdge = toH ? _basePaperRect.minY() : _basePaperRect.minX();
    const double farEdge = toH ? _basePaperRect.maxY() : _basePaperRect.maxX();
    // Paper edges have their own margins, held in pixels and converted with the dpi, instead of
    // the view distance used for guides.
    const double nearMargin = margin(toH ? _topAdsorb : _leftAdsorb);
    const double farMargin = margin(toH ? _bottomAdsorb : _rightAdsorb);
    if (!useLimit) {
        if (within(value, nearEdge, nearMargin))
            return nearEdge;
        return within(value, farEdge, farMargin) ? farEdge : value;
    }
    // Under a limit one edge is left to test: the far one above the limit, or the near one below
    // it. The other is not tried even when in range.
    if (underOrOver)
        return limitVal < farEdge && within(value, farEdge, farMargin) ? farEdge : value;
    return nearEdge < limitVal && within(value, nearEdge, nearMargin) ? nearEdge : value;
}

void KROPageObject::addGuideLineVArray(const QVariantList& vPositions, const QVariantList& hPositions)
{
    for (const QVariant& position : vPositions)
        addGuideLineV(position.toDouble());
    for (const QVariant& position : hPositions)
        addGuideLineH(position.toDouble());
}

// An index out of range is ignored without notice.
void KROPageObject::modGuideLineV(qint64 index, double position)
{
    if (index >= 0 && size_t(index) < _guideLineV.size())
        _guideLineV[size_t(index)] = float(position);
}

void KROPageObject::modGuideLineH(qint64 index, double position)
{
    if (index >= 0 && size_t(index) < _guideLineH.size())
        _guideLineH[size_t(index)] = float(position);
}

void KROPageObject::removeGuideLineV(qint64 index)
{
    if (index >= 0 && size_t(index) < _guideLineV.size())
        _guideLineV.erase(_guideLineV.begin() + index);
}

void KROPageObject::removeGuideLineH(qint64 index)
{
    if (index >= 0 && size_t(index) < _guideLineH.size())
        _guideLineH.erase(_guideLineH.begin() + index);
}

QVariantMap KROPageObject::getGuideLineInfoDict() const
{
    auto numbers = [](const std::vector<float>& list) {
        QVariantList values;
        for (const float position : list)
            values.append(QVariant(position));
        return values;
    };
    return {{QStringLiteral("posVArray"), numbers(_guideLineV)}, {QStringLiteral("posHArray"), numbers(_guideLineH)}};
}

// Kept apart from the guide lists: setting it neither adds nor moves a guide.
void KROPageObject::setHandringGuideLine(bool handring, bool isH, double position)
{
    _isHandringGuideLine = handring;
    _handringGuideLineIsH = isH;
    _handringGuideLine = position;
}

// A null pointer skips that output.
void KROPageObject::getHandringGuideLine(bool* handring, bool* isH, double* position) const
{
    if (handring)
        *handring = _isHandringGuideLine;
    if (isH)
        *isH = _handringGuideLineIsH;
    if (position)
        *position = _handringGuideLine;
}

bool KROPageObject::guideLineHitTest(gfx::Point viewPoint, bool* isH, qint64* index) const
{
    // A square of 5 view pixels around the point: x = 100 covers 98 to 103, ends included. On a
    // miss the outputs stay unwritten.
    const gfx::Rect r = getLayerRectFromViewRect({viewPoint.x - 2, viewPoint.y - 2, 5, 5});
    // The last match is kept, so of overlapping guides the one later in the list is hit.
    auto lastHit = [](const std::vector<float>& guides, double low, double high) {
        qint64 hit = -1;
        for (size_t i = 0; i < guides.size(); ++i)
            if (low <= guides[i] && guides[i] <= high)
                hit = qint64(i);
        return hit;
    };
    // Vertical guides win where both kinds cross the square.
    qint64 hit = lastHit(_guideLineV, r.minX(), r.maxX());
    bool horizontal = false;
    if (hit < 0) {
        hit = lastHit(_guideLineH, r.minY(), r.maxY());
        horizontal = true;
    }
    if (hit < 0)
        return false;
    if (isH)
        *isH = horizontal;
    if (index)
        *index = hit;
    return true;
}

double KROPageObject::adjustGuideLineStop(double position, bool isH) const
{
    const gfx::Size snap = getLayerSizeFromViewSize({kSnapViewPixels, kSnapViewPixels});
    const double distance = isH ? snap.height : snap.width;
    // Stops of the book definition come before anything the user placed.
    for (const double stop : isH ? _hGuideLineStopArray : _vGuideLineStopArray)
        if (within(position, stop, distance))
            return stop;
    // Selected objects are tested by the box around their rotated shape: near edge, middle, then
    // far edge. The first one in range ends the search, even if a later one is nearer.
    for (const KROObject* unit : selectedGroupObjectArray()) {
        const gfx::Rect r = KROUtils::circumscribedRect(unit->getRect(), unit->rotateDegree());
        const double edges[3] = {isH ? r.minY() : r.minX(), isH ? r.minY() + r.height() * 0.5 : r.minX() + r.width() * 0.5,
                                 isH ? r.minY() + r.height() : r.minX() + r.width()};
        for (const double edge : edges)
            if (within(position, edge, distance))
                return edge;
    }
    return position;
}

// Moves the rect without resizing it. The tests read the original rect and write to a copy, so a
// snap on one axis does not affect the other.
gfx::Rect KROPageObject::getAdsorbRect(const gfx::Rect& rect, bool toPageEdge) const
{
    const gfx::Size snap = getLayerSizeFromViewSize({kSnapViewPixels, kSnapViewPixels});
    gfx::Rect result = rect;
    const double w = rect.width(), h = rect.height();
    bool snappedX = false, snappedY = false;
    if (_adsorbToGuideLine) {
        for (const float stored : _guideLineH) {
            // The near edge is tried first, then the centre, then the far edge. With height 40,
            // top at 57, distance 5 and a guide at 100, the bottom at 97 matches and the top
            // becomes 60.
            const double g = stored;
            if (within(rect.minY(), g, snap.height))
                result.origin.y = g;
            else if (within(rect.minY() + h * 0.5, g, snap.height))
                result.origin.y = g - h * 0.5;
            else if (within(rect.minY() + h, g, snap.height))
                result.origin.y = g - h;
            else
                continue;
            snappedY = true;
            break;
        }
        for (const float stored : _guideLineV) {
            const double g = stored;
            if (within(rect.minX(), g, snap.width))
                result.origin.x = g;
            else if (within(rect.minX() + w * 0.5, g, snap.width))
                result.origin.x = g - w * 0.5;
            else if (within(rect.minX() + w, g, snap.width))
                result.origin.x = g - w;
            else
                continue;
            snappedX = true;
            break;
        }
    }
    if (!toPageEdge)
        return result;
    auto margin = [this](double pixels) {
        return KROUtils::convertUnitFrom(KROUtils::kUnitPixel, KROUtils::kUnitPage, pixels + 0.5, _dpi);
    };
    // A guide hit on an axis rules out the paper edge on that axis. The centre is not snapped to
    // the paper.
    if (!snappedX) {
        if (within(rect.minX(), _basePaperRect.minX(), margin(_leftAdsorb)))
            result.origin.x = _basePaperRect.minX();
        else if (within(rect.minX() + w, _basePaperRect.maxX(), margin(_rightAdsorb)))
            result.origin.x = _basePaperRect.maxX() - w;
    }
    if (!snappedY) {
        if (within(rect.minY(), _basePaperRect.minY(), margin(_topAdsorb)))
            result.origin.y = _basePaperRect.minY();
        else if (within(rect.minY() + h, _basePaperRect.maxY(), margin(_bottomAdsorb)))
            result.origin.y = _basePaperRect.maxY() - h;
    }
    return result;
}

// Returns the whole new offset, not the change, and leaves the box as it is. A null box gives a
// zero point.
gfx::Point KROPageObject::getImageOffsetForAdsorb(const KROBoxObject* box) const
{
    if (!box)
        return {};
    const gfx::Size snap = getLayerSizeFromViewSize({kSnapViewPixels, kSnapViewPixels});
    const gfx::Rect b = box->getRectWithoutSloppyBorder();
    const gfx::Rect p = KROUtils::circumscribedRect(box->getImageRect(false), double(box->offsetRotateDegree()));
    // The nearer edge wins; on a tie the right (bottom) one.
    auto correction = [](double nearDiff, double farDiff, double distance) {
        // With gaps of 3 at the near edge and -2 at the far one and a distance of 5, the image
        // moves by -2. If the smaller gap is out of reach, so is the larger, and 0 leaves the axis
        // alone.
        const double taken = std::fabs(farDiff) <= std::fabs(nearDiff) ? farDiff : nearDiff;
        return std::fabs(taken) < distance ? taken : 0.0;
    };
    const double dx = correction(b.minX() - p.minX(), b.maxX() - p.maxX(), snap.width);
    const double dy = correction(b.minY() - p.minY(), b.maxY() - p.maxY(), snap.height);
    const gfx::Point offset = box->imageOffsetInBox();
    return {offset.x + dx, offset.y + dy};
}

} // namespace lumora
