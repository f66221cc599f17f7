/*
 * Keeps a straight line on the page: creating, drawing, hitting, dragging, and storing it. The two
 * endpoints are the line's real position; the base class's rectangle is their bounding box, and
 * with a diagonal type from 0 to 3 it yields the endpoints again. Rotation is worked into the
 * endpoints and then cleared. drawTracker() must run before hit testing or reading the rotation,
 * since it leaves the on-screen ends and handle squares they use. A drag first copies the
 * endpoints, computes its moves from those copies, and goes back to them on cancel.
 */
#include "objects/KROLineObject.h"
#include "objects/DrawingState.h"

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "objects/ObjectColorArchive.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;
const QString kAngleKey = QStringLiteral("AppMenuAngle");
const QString kWidthKey = QStringLiteral("AppMenuLineWidth");
const QString kColorKey = QStringLiteral("AppMenuColorRGB");
const QString kTypeKey = QStringLiteral("LineDegreeType");

// Angle in degrees of the way from one point to the other: (0,0) to (10,10) gives 45. Two equal
// points give atan2(0, 0), which is 0, so a line without length still has a direction.
double direction(gfx::Point from, gfx::Point to)
{
    return KROBaseObject::normalizedDegree(std::atan2(to.y - from.y, to.x - from.x) * 180.0 / kPi);
}

gfx::Point midpoint(gfx::Point a, gfx::Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Picks the two opposite corners of the rectangle that the line joins. Type 0 starts at the
// minimum corner, 1 at maximum x and minimum y, 2 at the maximum corner, and another value counts
// as 3, starting at minimum x and maximum y.
void pointsForType(const gfx::Rect& r, long type, gfx::Point& s, gfx::Point& e)
{
    const double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
    switch (type) {
    case 0: s = {x, y}; e = {x + w, y + h}; break;
    case 1: s = {x + w, y}; e = {x, y + h}; break;
    case 2: s = {x + w, y + h}; e = {x, y}; break;
    default: s = {x, y + h}; e = {x + w, y}; break;
    }
}

// The reverse of pointsForType(). The comparisons are strict, so flat lines fall to fixed types:
// level to the right is 3, level to the left 2, straight down 1, straight up 2, and no length at
// all 2. If such a line is later given a rectangle with both sides non-zero, that type decides its
// slant.
long typeOf(gfx::Point s, gfx::Point e)
{
    const bool right = e.x > s.x, below = e.y > s.y;
    if (right && below)
        return 0;
    if (below)
        return 1;
    if (!right)
        return 2;
    return 3;
}

// Takes the edges, not an origin and a size.
gfx::Path squarePath(double x0, double x1, double y0, double y1)
{
    gfx::Path p;
    p.addRect(x0, y0, x1 - x0, y1 - y0);
    return p;
}

} // namespace

std::unique_ptr<ImageEffect> KROLineObject::newNoEffect()
{
    auto e = std::make_unique<ImageEffect>();
    e->canSetDropShadow = e->canSetKeyLine = e->canSetTone = e->canSetOverlay = e->canSetInvisible = false;
    return e;
}

KROLineObject::KROLineObject() : KROBaseObject()
{
    _lineColor = KROUtilsColor::colorInSRGBColorSpaceWithRed(0, 0, 0, 1);
    _lineColorRGB = ColorRGB::colorRGBWithRed(0, 0, 0);
    // A line carries no effects: its record allows nothing.
    _imageEffect = newNoEffect();
    _answeredEffect = newNoEffect();
}

// Used by initWithCoder(), which fills in the other fields. The answered record has to exist here
// already because imageEffect() dereferences it.
KROLineObject::KROLineObject(NoInit n) : KROBaseObject(n) { _answeredEffect = newNoEffect(); }

KROLineObject::~KROLineObject() = default;

// Answers a separate record, not _imageEffect. Changes a caller makes to it last until the next
// call, which overwrites them.
ImageEffect* KROLineObject::imageEffect() const
{
    // Reset in place, so that a pointer handed out earlier stays valid.
    *_answeredEffect = *newNoEffect();
    return _answeredEffect.get();
}

// Must follow a change of the endpoints, as the rectangle is derived from them. A level or upright
// line gives a rectangle with a zero height or width.
void KROLineObject::makeShapeRect()
{
    _Rect = {std::fmin(_startPoint.x, _endPoint.x), std::fmin(_startPoint.y, _endPoint.y),
             std::fabs(_endPoint.x - _startPoint.x), std::fabs(_endPoint.y - _startPoint.y)};
    markRedraw();
}

// Begins as a line without length; draggShapePoint() then moves the end while the start stays put.
void KROLineObject::createLineShape(gfx::Point point)
{
    setSelected(true);
    _startPoint = point;
    _endPoint = point;
    makeShapeRect();
}

void KROLineObject::draggShapePoint(gfx::Point p, unsigned long modifierFlags)
{
    if (modifierFlags & kShiftKeyMask) {
        // Shift turns the line to a multiple of 15 degrees and keeps its length. Adding half a
        // step before cutting off rounds to the nearest: 50 gives 57.5 / 15, cut to 3, so 45; 53
        // gives 60.5 / 15, cut to 4, so 60.
        const double d = direction(_startPoint, p);
        const double snapped = normalizedDegree(std::trunc((d + 7.5) / 15) * 15);
        const double distance = std::hypot(p.x - _startPoint.x, p.y - _startPoint.y);
        const double t = snapped * kPi / 180.0;
        _endPoint = {_startPoint.x + distance * std::cos(t), _startPoint.y + distance * std::sin(t)};
    } else {
        _endPoint = p;
    }
    makeShapeRect();
}

void KROLineObject::setStartPointEndPoint(gfx::Point start, gfx::Point end)
{
    _startPoint = start;
    _endPoint = end;
    makeShapeRect();
}

void KROLineObject::setStartPointEndPointWithAttributes(gfx::Point start, gfx::Point end, const QVariantMap&)
{
    setStartPointEndPoint(start, end);
}

// ---------------------------------------------------------------------------------------------
// Geometry

long KROLineObject::diagonalType() const { return typeOf(_startPoint, _endPoint); }

void KROLineObject::getPointFromRect(const gfx::Rect& rect, gfx::Point* start, gfx::Point* end, long* type) const
{
    // The type comes from the present endpoints and the corners go into locals first, so setRect()
    // can pass the endpoints themselves as outputs. Null outputs are skipped.
    const long t = diagonalType();
    gfx::Point s, e;
    pointsForType(rect, t, s, e);
    if (start)
        *start = s;
    if (end)
        *end = e;
    if (type)
        *type = t;
}

// Keeps the line's direction: one from (0,0) to (10,5), set to a rectangle at (20,20) of 40 by 10,
// then runs from (20,20) to (60,30).
void KROLineObject::setRect(const gfx::Rect& rect)
{
    getPointFromRect(rect, &_startPoint, &_endPoint, nullptr);
    _Rect = rect;
    markRedraw();
}

void KROLineObject::setRectWithAttributes(const gfx::Rect& rect, const QVariantMap& attributes)
{
    setRect(rect);
    setAttributes(attributes);
}

gfx::Rect KROLineObject::getRectAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return getRect();
}

void KROLineObject::setRectWithOption(const gfx::Rect& rect, const QVariantMap& option)
{
    // The rectangle alone can't tell which diagonal the line takes, so the option may name it. A
    // missing, non-numeric or out-of-range type leaves the line's present one in force.
    long type = diagonalType();
    const QVariant v = option.value(kTypeKey);
    bool ok = false;
    const long given = v.isValid() ? long(v.toLongLong(&ok)) : -1;
    if (ok && given >= 0 && given <= 3)
        type = given;
    pointsForType(rect, type, _startPoint, _endPoint);
    _Rect = rect;
    markRedraw();
}

gfx::Rect KROLineObject::getRectAndOption(QVariantMap* option) const
{
    // Adds to the caller's map and leaves its other entries, unlike getRectAndAttributes(), which
    // replaces the map. setRectWithOption() reads the entry back.
    if (option)
        option->insert(kTypeKey, QVariant(qlonglong(diagonalType())));
    return getRect();
}

void KROLineObject::setRealObjectSize(gfx::Size size)
{
    // Resizes about the present centre, so the midpoint of the line stays where it is.
    const gfx::Rect r(_Rect.midX() - size.width / 2, _Rect.midY() - size.height / 2, size.width, size.height);
    setRect(r);
}

// ---------------------------------------------------------------------------------------------
// Rotation

double KROLineObject::rotateDegree() const { return direction(_trackerStart, _trackerEnd); }

void KROLineObject::setRotateDegree(double degree)
{
    // The turn left in _RotationDegree goes straight into the endpoints, whereas rotateDegree()
    // reads the angle from the last drawn ends and so follows at the next drawTracker().
    KROBaseObject::setRotateDegree(degree);
    calcPointByResetDegree();
}

// Both ends turn about the same midpoint, which is taken before either moves. Clearing the degree
// at the end keeps the same turn from being applied again by the next call.
void KROLineObject::calcPointByResetDegree()
{
    const gfx::Point m = midpoint(_startPoint, _endPoint);
    const double r = _RotationDegree;
    _startPoint = KROUtilsGeometry::rotatePoint(_startPoint, -r, m);
    _endPoint = KROUtilsGeometry::rotatePoint(_endPoint, -r, m);
    makeShapeRect();
    _RotationDegree = 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing and handles

void KROLineObject::createTransformStruct(const gfx::Rect& viewRect)
{
    // A pending turn is worked into the endpoints first. The rotation in the matrix below is then
    // 0, so the line isn't turned twice, and the transform comes down to a shift to the centre of
    // viewRect.
    if (_RotationDegree != 0)
        calcPointByResetDegree();
    _pntTranslate = {viewRect.midX(), viewRect.midY()};
    _tATS = gfx::AffineTransform::scaling(1, 1)
                .concat(gfx::AffineTransform::rotation(_RotationDegree * kPi / 180.0))
                .concat(gfx::AffineTransform::translation(_pntTranslate.x, _pntTranslate.y));
}

bool KROLineObject::drawObject(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect&, double d, double,
                               double dpi, bool isInGroup)
{
    // While the line itself is being resized, the earlier transform stays. The line still lands in
    // R, because the offset subtracted from the corners below is the one the transform adds back.
    if (!(isResizing() && !isInGroup))
        createTransformStruct(R);
    gfx::Point s, e;
    pointsForType(R, diagonalType(), s, e);
    s = {s.x - _pntTranslate.x, s.y - _pntTranslate.y};
    e = {e.x - _pntTranslate.x, e.y - _pntTranslate.y};
    // The width is kept in output pixels; drawn in view units.
    const float inches = float(_lineWidth / dpi);
    const float micrometres = float(inches * 25.4f) * 1000.0f;
    const float w = float(double(micrometres) * d);
    ctx.saveGState();
    ctx.concatCTM(_tATS);
    ctx.setStrokeColor(_lineColor);
    // A dpi of 0 makes the width infinite or not a number; it then falls back to 1, which is also
    // the thinnest line drawn.
    ctx.setLineWidth(std::isfinite(w) ? std::max(1.0, double(w)) : 1.0);
    ctx.beginPath();
    ctx.moveTo(s.x, s.y);
    ctx.lineTo(e.x, e.y);
    ctx.strokePath();
    ctx.restoreGState();
    return true;
}

void KROLineObject::drawTracker(gfx::Context& ctx, const gfx::Rect& R, bool isActive, bool isInGroup,
                                bool isDrawTracker)
{
    // Uses the offset and transform of the last createTransformStruct(), so drawObject() has to
    // come first. The ends and handle squares are stored even when nothing is painted, since
    // hitTest() and rotateDegree() read them.
    gfx::Point s, e;
    pointsForType(R, diagonalType(), s, e);
    double sx = s.x - _pntTranslate.x, sy = s.y - _pntTranslate.y;
    double ex = e.x - _pntTranslate.x, ey = e.y - _pntTranslate.y;
    _tATS.apply(sx, sy);
    _tATS.apply(ex, ey);
    _trackerStart = {sx, sy};
    _trackerEnd = {ex, ey};
    const gfx::Point S = _trackerStart, E = _trackerEnd;

    // Squares 4 and 5 sit centred on the ends, 8 units wide. Squares 9 and 10 are 12 wide and
    // reach 4 further out, away from the other end: with the start at (100,100) and the end at
    // (200,200), square 4 covers 96 to 104 on both axes and square 9 covers 92 to 104.
    _trackerPaths[4] = squarePath(S.x - 4, S.x + 4, S.y - 4, S.y + 4);
    _trackerPaths[5] = squarePath(E.x - 4, E.x + 4, E.y - 4, E.y + 4);
    _trackerPaths[9] = squarePath(E.x > S.x ? S.x - 8 : S.x - 4, E.x > S.x ? S.x + 4 : S.x + 8,
                                  E.y > S.y ? S.y - 8 : S.y - 4, E.y > S.y ? S.y + 4 : S.y + 8);
    _trackerPaths[10] = squarePath(E.x > S.x ? E.x - 4 : E.x - 8, E.x > S.x ? E.x + 8 : E.x + 4,
                                   E.y > S.y ? E.y - 4 : E.y - 8, E.y > S.y ? E.y + 8 : E.y + 4);

    if ((!isInGroup || isDrawTracker) && !_isThumbnailDraw && _selected) {
        double r = 0, g = 0, b = 1; // the platform's blue
        if (_isLocked) {
            r = 1;
            g = 222.0 / 255.0;
            b = 0;
        }
        // Width 0 is the thinnest line the device draws: one device pixel.
        const gfx::AffineTransform ctm = ctx.getCTM();
        const double det = std::fabs(ctm.a * ctm.d - ctm.b * ctm.c);
        const double hairline = det > 0 ? 1.0 / std::sqrt(det) : 1.0;
        ctx.saveGState();
        ctx.setStrokeColor(r, g, b, 1);
        ctx.setFillColor(1, 1, 1, 1);
        // Dashes mark a selected line that is neither active nor locked. The pattern is cleared
        // again below so that the handles get solid outlines.
        ctx.setLineDash(0, !isActive && !_isLocked ? std::vector<double>{6, 4} : std::vector<double>{});
        ctx.setLineWidth(_isLocked ? double(1.1f) : hairline);
        ctx.beginPath();
        ctx.moveTo(S.x, S.y);
        ctx.lineTo(E.x, E.y);
        ctx.strokePath();
        ctx.setLineDash(0, {});
        if (!isInGroup && canResize()) {
            ctx.setLineWidth(hairline);
            for (long i : {4L, 5L}) {
                ctx.beginPath();
                ctx.addPath(_trackerPaths[size_t(i)]);
                ctx.fillPath();
                ctx.beginPath();
                ctx.addPath(_trackerPaths[size_t(i)]);
                ctx.strokePath();
            }
        }
        ctx.restoreGState();
    }
    _isInGroup = isInGroup;
}

// Turns an end handle into the rectangle corner under it, where 1 is top left, 3 top right, 6
// bottom left and 8 bottom right. For type 1 the start is top right, so 4 becomes 3 and 5 becomes
// 6. Other numbers pass unchanged, so resizeObject() can convert a number that hitTest() has
// converted already.
long KROLineObject::reverceTrackerPoint(long tracker) const
{
    static const long startCorner[4] = {1, 3, 8, 6};
    static const long endCorner[4] = {8, 6, 1, 3};
    if (tracker == 4)
        return startCorner[diagonalType()];
    if (tracker == 5)
        return endCorner[diagonalType()];
    return tracker;
}

// Tests against what drawTracker() last stored. Answers a corner for an end handle, 9 or 10 for
// the outer squares, 0 for the line itself and -1 for a miss.
long KROLineObject::hitTest(gfx::Point p)
{
    if (!_isLocked) {
        const bool resize = canResize();
        // The order matters: the outer squares overlap the end squares, and the lower numbers win
        // where both contain the point. Without resizing, numbers up to 8 are passed over and the
        // outer squares still answer.
        for (long i = 1; i <= 12; ++i) {
            if (i <= 8 && !resize)
                continue;
            if (!_trackerPaths[size_t(i)].containsPoint(p.x, p.y))
                continue;
            if (i == 4 || i == 5)
                return reverceTrackerPoint(i);
            if (i == 9 || i == 10)
                return i;
            return -1;
        }
    }
    // A thin line is hard to hit exactly, so up to 3 units from the segment counts, beyond its
    // ends as well. A locked line can still be hit this way.
    const double distance =
        GetDistanceFromLineSegment(p.x, p.y, _trackerStart.x, _trackerStart.y, _trackerEnd.x, _trackerEnd.y);
    return distance <= 3 ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Drags

void KROLineObject::startHandringTracekrWith(long tracker)
{
    KROBaseObject::startHandringTracekrWith(tracker);
    // The moves of the drag are computed from these copies, not from the previous move, so
    // rounding doesn't build up. The flat points are the same line turned level about its
    // midpoint, from which rotateObject() starts.
    _startPointResizeStart = _startPoint;
    _endPointResizeStart = _endPoint;
    _degreeFlat = direction(_startPoint, _endPoint);
    const gfx::Point m = midpoint(_startPoint, _endPoint);
    _startPointFlat = KROUtilsGeometry::rotatePoint(_startPoint, _degreeFlat, m);
    _endPointFlat = KROUtilsGeometry::rotatePoint(_endPoint, _degreeFlat, m);
}

void KROLineObject::rotateObject(double deltaDegree, unsigned long modifyFlags)
{
    if (_isLocked)
        return;
    // The midpoint of the copied ends is the one the flat points were made about, so the centre
    // doesn't wander during the drag.
    const gfx::Point q = midpoint(_startPointResizeStart, _endPointResizeStart);
    // The base starts from the line's own angle, so the degree it leaves is the full angle, not a
    // step. For a line at 30 that the base brings to 45, the level points are turned by 45. The
    // degree is cleared afterwards because the endpoints now hold it.
    _RotationDegreeStart = _degreeFlat;
    KROBaseObject::rotateObject(deltaDegree, modifyFlags);
    const double r = _RotationDegree;
    _startPoint = KROUtilsGeometry::rotatePoint(_startPointFlat, -r, q);
    _endPoint = KROUtilsGeometry::rotatePoint(_endPointFlat, -r, q);
    makeShapeRect();
    _RotationDegree = 0;
}

void KROLineObject::resizeObject(gfx::Point mv, long tracker, unsigned long flags, bool horz, gfx::Point center)
{
    if (!canResize())
        return;
    tracker = reverceTrackerPoint(tracker);
    // mv is the whole movement since the drag began, since it is added to the edges of the
    // starting rectangle.
    const gfx::Rect& S = _RectResizeStart;
    const double x = S.minX(), y = S.minY(), w = S.width(), h = S.height();
    double left = x, top = y, right = x + w, bottom = y + h;
    const double dx = mv.x, dy = mv.y;
    // Taken from the copied ends, because the present ones may already have crossed over during
    // this drag.
    const long type = typeOf(_startPointResizeStart, _endPointResizeStart);
    const bool shift = (flags & kShiftKeyMask) != 0;
    const bool command = (flags & kCommandKeyMask) != 0;
    // Shift wins when both keys are held.
    const int mode = shift ? 1 : (command ? 2 : 0); // 1 proportional, 2 square

    switch (tracker) {
    case 2: top += dy; break;
    case 4: left += dx; break;
    case 5: right += dx; break;
    case 7: bottom += dy; break;
    case 1:
    case 3:
    case 6:
    case 8: {
        const bool movesLeft = tracker == 1 || tracker == 6;
        const bool movesTop = tracker == 1 || tracker == 3;
        double& v = movesLeft ? left : right;          // moving vertical edge
        double& hz = movesTop ? top : bottom;          // moving horizontal edge
        const double fixedV = movesLeft ? right : left;
        const double fixedH = movesTop ? bottom : top;
        const double targetV = v + dx, targetH = hz + dy;
        const double outV = movesLeft ? -1 : 1, outH = movesTop ? -1 : 1; // outward directions
        if (mode == 0) {
            v = targetV;
            hz = targetH;
        } else if (mode == 2) {
            // horz picks the edge that sets the side; the other is placed at the same distance
            // from its fixed edge. For 100 by 50 at the origin, moving corner 8 by (20,0) with
            // horz set gives 120 by 120.
            const double side = horz ? (targetV - fixedV) * outV : (targetH - fixedH) * outH;
            v = fixedV + outV * side;
            hz = fixedH + outH * side;
        } else {
            // Both sides grow in the starting ratio: 100 by 50 with corner 8 moved 20 to the right
            // becomes 120 by 60. The ratio divides by the leading side, so a zero side passes the
            // lead to the other, and when both are zero nothing is changed.
            bool byV = horz;
            if (byV && w == 0)
                byV = false;
            else if (!byV && h == 0)
                byV = true;
            if (w == 0 && h == 0)
                return;
            if (byV) {
                v = targetV;
                hz += outH * (dx * outV) * h / w; // outwards when the vertical edge moves outwards
            } else {
                hz = targetH;
                v += outV * (dy * outH) * w / h;
            }
        }
        break;
    }
    default: return;
    }

    // A non-zero center shifts the whole result after its edges are put in order. With (0,0) the
    // edges stay as dragged, even crossed.
    if (center.x != 0 || center.y != 0) {
        const double nl = std::fmin(left, right), nt = std::fmin(top, bottom);
        const double nw = std::fabs(right - left), nh = std::fabs(bottom - top);
        left = nl + center.x;
        top = nt + center.y;
        right = left + nw;
        bottom = top + nh;
    }
    // Crossed edges flip the line here: for type 0, an end dragged left past the start has right
    // smaller than left. makeShapeRect() then orders the rectangle again.
    switch (type) {
    case 0: _startPoint = {left, top}; _endPoint = {right, bottom}; break;
    case 1: _startPoint = {right, top}; _endPoint = {left, bottom}; break;
    case 2: _startPoint = {right, bottom}; _endPoint = {left, top}; break;
    default: _startPoint = {left, bottom}; _endPoint = {right, top}; break;
    }
    makeShapeRect();
}

void KROLineObject::endHandringTracker()
{
    if (_handringTrackerNumber == -1)
        return;
    // Asked before the tracker number and the group flag are cleared, while they still describe
    // the drag.
    const bool wasResizing = isResizing();
    _handringTrackerNumber = -1;
    _isGroupResize = false;
    if (wasResizing) {
        const gfx::Point c{_RectResizeStart.midX(), _RectResizeStart.midY()};
        // Moves the starting centre to the origin, turns, and moves it back, so a degree still
        // pending after a resize is applied about that centre.
        const gfx::AffineTransform t = gfx::AffineTransform::translation(-c.x, -c.y)
                                           .concat(gfx::AffineTransform::rotation(_RotationDegree * kPi / 180.0))
                                           .concat(gfx::AffineTransform::translation(c.x, c.y));
        t.apply(_startPoint.x, _startPoint.y);
        t.apply(_endPoint.x, _endPoint.y);
    }
    makeShapeRect();
}

void KROLineObject::cancelHandringTracker()
{
    if (_handringTrackerNumber == -1)
        return;
    KROBaseObject::cancelHandringTracker();
    _startPoint = _startPointResizeStart;
    _endPoint = _endPointResizeStart;
    // A degree left by the base would be worked into the restored endpoints at the next drawing
    // and turn the line.
    _RotationDegree = 0;
    makeShapeRect();
}

// ---------------------------------------------------------------------------------------------
// Attributes

void KROLineObject::takeAttribute(const QString& key, const QVariant& value)
{
    // An absent value changes nothing, which lets setAttributes() pass on keys that its map may
    // not hold.
    if (!value.isValid() || value.isNull())
        return;
    if (key == kWidthKey) {
        bool ok = false;
        const float v = value.toFloat(&ok);
        // Held between 1 and 100, so 250 becomes 100; text that is no number, or an infinite
        // value, leaves the width alone.
        if (ok && std::isfinite(v))
            _lineWidth = double(std::clamp(v, 1.0f, 100.0f));
    } else if (key == kColorKey) {
        objectcolor::takeColorAttribute(value, _bookColorSpace, _lineColor, _lineColorRGB);
    }
}

void KROLineObject::setAttributes(const QVariantMap& attributes)
{
    KROBaseObject::setAttributes(attributes);
    takeAttribute(kWidthKey, attributes.value(kWidthKey));
    takeAttribute(kColorKey, attributes.value(kColorKey));
}

QVariantMap KROLineObject::attributes() const
{
    // The angle is the turn not yet worked into the endpoints, usually 0, and not the slope that
    // rotateDegree() gives.
    QVariantMap map{{kAngleKey, QVariant(float(_RotationDegree))}, {kWidthKey, QVariant(float(_lineWidth))}};
    if (_lineColorRGB)
        map.insert(kColorKey, objectcolor::colorRGBAttribute(_lineColorRGB.get()));
    return map;
}

void KROLineObject::setAttribute(const QVariant& value, const QString& key)
{
    KROBaseObject::setAttribute(value, key);
    takeAttribute(key, value);
}

QVariant KROLineObject::attribute(const QString& key) const
{
    if (key == kAngleKey)
        return QVariant(float(_RotationDegree));
    if (key == kWidthKey)
        return QVariant(float(_lineWidth));
    if (key == kColorKey)
        return objectcolor::colorRGBAttribute(_lineColorRGB.get());
    return {};
}

void KROLineObject::changeColorSpace(const gfx::ColorSpacePtr& colorSpace)
{
    // The base gets the new space first, because the conversion below works with _bookColorSpace.
    KROBaseObject::changeColorSpace(colorSpace);
    objectcolor::convertIntoSpace(_bookColorSpace, _lineColor, _lineColorRGB);
}

// ---------------------------------------------------------------------------------------------
// Copies and archives

std::unique_ptr<KROBaseObject> KROLineObject::newObjectForCopy() const { return std::make_unique<KROLineObject>(); }

void KROLineObject::copyFieldsTo(KROBaseObject& target) const
{
    KROBaseObject::copyFieldsTo(target);
    // The target must be a line, as newObjectForCopy() makes it; the cast doesn't check. The
    // colour record is duplicated so that the two lines don't share one. The flat points are left
    // out, as the next drag start sets them.
    auto& c = static_cast<KROLineObject&>(target);
    c._startPoint = _startPoint;
    c._endPoint = _endPoint;
    c._startPointResizeStart = _startPointResizeStart;
    c._endPointResizeStart = _endPointResizeStart;
    c._lineColor = _lineColor;
    c._lineColorRGB = _lineColorRGB ? _lineColorRGB->copy() : nullptr;
    c._lineWidth = _lineWidth;
    c._trackerStart = _trackerStart;
    c._trackerEnd = _trackerEnd;
}

// The key names and value forms must match those initWithCoder() reads, or stored lines lose the
// field.
void KROLineObject::encodeWithCoder(KeyedArchiver& coder) const
{
    KROBaseObject::encodeWithCoder(coder);
    coder.encodeString(gfx::stringFromPoint(_startPoint), QStringLiteral("_startPoint"));
    coder.encodeString(gfx::stringFromPoint(_endPoint), QStringLiteral("_endPoint"));
    coder.encodeString(gfx::stringFromPoint(_startPointResizeStart), QStringLiteral("_startPointResizeStart"));
    coder.encodeString(gfx::stringFromPoint(_endPointResizeStart), QStringLiteral("_endPointResizeStart"));
    objectcolor::encodeColor(coder, _lineColor, QStringLiteral("_lineColor"));
    objectcolor::encodeColorRGB(coder, _lineColorRGB.get(), QStringLiteral("_lineColorRGB"));
    coder.encodeFloat(float(_lineWidth), QStringLiteral("_lineWidth"));
    coder.encodeString(gfx::stringFromPoint(_trackerStart), QStringLiteral("_trackerStart"));
    coder.encodeString(gfx::stringFromPoint(_trackerEnd), QStringLiteral("_trackerEnd"));
}

std::unique_ptr<KROLineObject> KROLineObject::initWithCoder(const KeyedUnarchiver& coder)
{
    std::unique_ptr<KROLineObject> o(new KROLineObject(NoInit{}));
    o->decodeBaseFields(coder);
    // Whatever record the archive holds, a line has no effects.
    o->_imageEffect = newNoEffect();
    const auto point = [&](const char* key) { return gfx::pointFromString(coder.decodeString(QString::fromLatin1(key))); };
    o->_startPoint = point("_startPoint");
    o->_endPoint = point("_endPoint");
    o->_startPointResizeStart = point("_startPointResizeStart");
    o->_endPointResizeStart = point("_endPointResizeStart");
    o->_lineColor = objectcolor::decodeColor(coder, QStringLiteral("_lineColor"),
                                             KROUtilsColor::colorInSRGBColorSpaceWithRed(0, 0, 0, 1));
    o->_lineColorRGB = objectcolor::decodeColorRGB(coder, QStringLiteral("_lineColorRGB"));
    objectcolor::drawInPixels(o->_lineColor, o->_lineColorRGB.get());
    const float width = coder.decodeFloat(QStringLiteral("_lineWidth"));
    // The width isn't clamped here as in takeAttribute(). One that is not finite becomes 0, which
    // drawObject() still draws 1 unit wide.
    o->_lineWidth = std::isfinite(width) ? double(width) : 0;
    o->_trackerStart = point("_trackerStart");
    o->_trackerEnd = point("_trackerEnd");
    // The endpoints decide: the rectangle is rebuilt from them, whatever the base fields held.
    o->makeShapeRect();
    return o;
}

void KROLineObject::addDrawingState(DrawingState& state) const
{
    KROBaseObject::addDrawingState(state);
    for (gfx::Point p : {_startPoint, _endPoint, _startPointFlat, _endPointFlat})
        state.point(p);
    state.number(_degreeFlat);
    state.number(_lineWidth);
    state.color(_lineColor);
    state.color(_lineColorRGB.get());
}

} // namespace lumora
