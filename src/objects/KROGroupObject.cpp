/*
 * Treats several page objects as one selection frame that can be drawn, hit, resized and turned.
 * The frame is worked out from the members on request, while the group itself stores an angle, a
 * rectangle taken at the start of a drag and the handle outlines. A drag begins by storing the
 * start state; the resize and rotate steps then compute from that state rather than from the
 * previous step, and ending or cancelling settles the angle. Geometry changes go to the flattened
 * non-group members, and nested groups mostly just have their angles brought along. Hit testing
 * reads the outlines left by the last tracker drawing.
 */
#include "objects/KROGroupObject.h"

#include "foundation/utils/KROUtilsGeometry.h"
#include "objects/KROBaseObject.h"
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Context.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumora {

namespace {

const QString kAppMenuAngle = QStringLiteral("AppMenuAngle");

// Numbers 1, 3, 6 and 8 are the corners at left/top, right/top, left/bottom and right/bottom,
// where top means the smaller y. The drag code rejects other trackers through this test.
bool isCornerHandle(long tracker)
{
    return tracker == 1 || tracker == 3 || tracker == 6 || tracker == 8;
}

// Turns p about c in the sense of the platform's affine rotation (the geometry utility turns the
// other way).
gfx::Point turned(gfx::Point p, double degree, gfx::Point c)
{
    return KROUtilsGeometry::rotatePoint(p, -degree, c);
}

gfx::Point centreOf(const gfx::Rect& r)
{
    return {r.midX(), r.midY()};
}

gfx::Rect rectAround(gfx::Point centre, gfx::Size size)
{
    return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

// True when the angle is nearer to a quarter turn than to upright, so that width and height trade
// places on the page. The lower bounds belong to the range and the upper ones do not: 45 swaps,
// 135 does not.
bool swapsSides(double degree)
{
    const double r = KROBaseObject::normalizedDegree(degree);
    return (r >= 45 && r < 135) || (r >= 225 && r < 315);
}

// A start extent of 0 has no scale; the axis keeps its size.
double scaleOf(double now, double start)
{
    return start != 0 ? now / start : 1.0;
}

} // namespace

KROGroupObject::KROGroupObject() = default;

KROGroupObject::KROGroupObject(const std::vector<KROObject*>& objects)
{
    setContainObjects(objects);
}

KROGroupObject::~KROGroupObject() = default;

// Both the reported type and the actual class must match; otherwise, and for null, the result is
// null, so callers can use it as a test.
KROGroupObject* KROGroupObject::asGroup(KROObject* object)
{
    if (!object || object->objectType() != kObjectTypeGroup)
        return nullptr;
    return dynamic_cast<KROGroupObject*>(object);
}

// A line member has to implement LineEnds besides the object contract, which is why this is a cast
// across to another base. An object that reports the line type without that interface gives null
// and is then handled by its rectangle.
const KROGroupObject::LineEnds* KROGroupObject::asLine(const KROObject* object)
{
    if (!object || object->objectType() != kObjectTypeLine)
        return nullptr;
    return dynamic_cast<const LineEnds*>(object);
}

KROGroupObject::LineEnds* KROGroupObject::asLine(KROObject* object)
{
    if (!object || object->objectType() != kObjectTypeLine)
        return nullptr;
    return dynamic_cast<LineEnds*>(object);
}

// ---------------------------------------------------------------------------------------------
// Capabilities

bool KROGroupObject::canMove() const
{
    // Nested groups count through their members, since the list is flattened. An empty group
    // passes, as it does in the other capability checks.
    const auto all = allObjects();
    return std::all_of(all.begin(), all.end(), [](const KROObject* o) { return o->canMove(); });
}

bool KROGroupObject::canResize() const
{
    const auto all = allObjects();
    return std::all_of(all.begin(), all.end(), [](const KROObject* o) { return o->canResize(); });
}

// Lines are let through even if they refuse rotation themselves, because the group turns them by
// moving their end points and does not call their rotateObject.
bool KROGroupObject::canRotate() const
{
    const auto all = allObjects();
    return std::all_of(all.begin(), all.end(),
                       [](const KROObject* o) { return o->canRotate() || o->objectType() == kObjectTypeLine; });
}

bool KROGroupObject::canReverse() const
{
    const auto all = allObjects();
    return std::all_of(all.begin(), all.end(), [](const KROObject* o) { return o->canReverse(); });
}

// ---------------------------------------------------------------------------------------------
// Drawing, handles and hit testing

bool KROGroupObject::drawObject(gfx::Context&, const gfx::Rect&, const gfx::Rect&, double, double, double, bool)
{
    return true;
}

// Goes to the direct members, not the flattened list: a nested group passes the call on to its own
// members, so a flattened walk is not needed here.
void KROGroupObject::drawSelect(bool thumbnail, bool preview, bool previewSmallThumbnail, bool exportDraw,
                                bool draggingObj)
{
    for (KROObject* o : _containObjects)
        o->drawSelect(thumbnail, preview, previewSmallThumbnail, exportDraw, draggingObj);
}

// Rebuilds the handle outlines before looking at isDrawTracker, so a call that paints nothing
// still refreshes what hitTest uses. The rectangle is the unrotated frame; the group's angle is
// applied here.
void KROGroupObject::drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool, bool isDrawTracker)
{
    const double x = rect.minX(), y = rect.minY(), w = rect.width(), h = rect.height();
    // A group has no edge handles: 2, 4, 5 and 7 stay empty.
    const gfx::Rect none;
    // Indexed by tracker number: 0 is the body, 1 to 8 the resize handles and 9 to 12 the rotation
    // zones. With x = 100, handle 1 spans 96 to 104 and zone 9 spans 92 to 104, so a zone reaches
    // 4 further out than its handle and overlaps it.
    const gfx::Rect squares[kTrackerCount] = {
        {x, y, w, h},
        {x - 4, y - 4, 8, 8},       none, {x + w - 4, y - 4, 8, 8},
        none,                       none,
        {x - 4, y + h - 4, 8, 8},   none, {x + w - 4, y + h - 4, 8, 8},
        {x - 8, y - 8, 12, 12},     {x + w - 4, y - 8, 12, 12},
        {x - 8, y + h - 4, 12, 12}, {x + w - 4, y + h - 4, 12, 12},
    };
    const gfx::Point centre = centreOf(rect);
    for (long i = 0; i < kTrackerCount; ++i) {
        gfx::Path path;
        const gfx::Rect& s = squares[i];
        if (!(i == 2 || i == 4 || i == 5 || i == 7)) {
            gfx::Point p[4];
            // The squares are turned about the centre of the frame, not about their own centres,
            // which keeps the handles on the corners of a turned group.
            KROUtilsGeometry::getRotatePointFromRect(s, -_rotateDegree, centre, p);
            path.moveTo(p[0].x, p[0].y);
            path.lineTo(p[1].x, p[1].y);
            path.lineTo(p[2].x, p[2].y);
            path.lineTo(p[3].x, p[3].y);
            path.lineTo(p[0].x, p[0].y);
            path.closeSubpath();
        }
        _trackerPaths[size_t(i)] = std::move(path);
    }
    if (!isDrawTracker)
        return;

    // Width 0 is the thinnest line the device draws: one device pixel.
    const gfx::AffineTransform ctm = context.getCTM();
    // The determinant is the area scale of the transform and its square root the length scale. At
    // a scale of 2 the determinant is 4 and the width becomes 0.5 units, which is one device
    // pixel. A zero determinant falls back to 1 to avoid dividing by zero.
    const double det = std::fabs(ctm.a * ctm.d - ctm.b * ctm.c);
    const double hairline = det > 0 ? 1.0 / std::sqrt(det) : 1.0;
    context.saveGState();
    context.setStrokeColor(0, 0, 1, 1); // the platform's blue
    context.setFillColor(1, 1, 1, 1);
    context.setLineWidth(hairline);
    // An active group gets a solid frame, an inactive one a dashed frame. The dash is cleared
    // again before the handles are stroked.
    context.setLineDash(0, isActive ? std::vector<double>{} : std::vector<double>{6, 4});
    context.beginPath();
    context.addPath(_trackerPaths[0]);
    context.strokePath();
    context.setLineDash(0, {});
    // Stops at 8, so the rotation zones react to the pointer but are not painted.
    for (long i = 1; i <= 8; ++i) {
        if (_trackerPaths[size_t(i)].isEmpty())
            continue;
        context.beginPath();
        context.addPath(_trackerPaths[size_t(i)]);
        context.fillPath();
        context.beginPath();
        context.addPath(_trackerPaths[size_t(i)]);
        context.strokePath();
    }
    context.restoreGState();
}

// Works on the outlines from the last drawTracker call; before the first one they are empty and
// the answer is kTrackerNone. Going upwards from 1 lets a resize handle win over the rotation zone
// that overlaps it, and the body comes last because it overlaps the handles too.
long KROGroupObject::hitTest(gfx::Point point)
{
    const bool resize = canResize();
    const bool rotate = canRotate();
    for (long i = 1; i <= 12; ++i) {
        if ((i <= 8 && !resize) || (i >= 9 && !rotate))
            continue;
        const gfx::Path& path = _trackerPaths[size_t(i)];
        if (!path.isEmpty() && path.containsPoint(point.x, point.y))
            return i;
    }
    if (!_trackerPaths[0].isEmpty() && _trackerPaths[0].containsPoint(point.x, point.y))
        return kTrackerBody;
    return kTrackerNone;
}

// An unknown number gets a shared static empty path, so the returned reference stays valid.
const gfx::Path& KROGroupObject::trackerPath(long tracker) const
{
    static const gfx::Path empty;
    if (tracker < 0 || tracker >= kTrackerCount)
        return empty;
    return _trackerPaths[size_t(tracker)];
}

// A corner's resize handle and rotation zone share one angle. It is counted from the right through
// the top: 45 for right/top, 135 for left/top, and so on round.
double KROGroupObject::getTrackerCorrectionAngle(long tracker) const
{
    switch (tracker) {
    case 1:
    case 9:
        return 135;
    case 3:
    case 10:
        return 45;
    case 6:
    case 11:
        return 225;
    case 8:
    case 12:
        return 315;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

gfx::Rect KROGroupObject::getRealRect() const
{
    const std::vector<KROObject*> all = allObjects();
    // Extremes in the group's own axes: every point is turned back by the group's rotation.
    const gfx::AffineTransform t = gfx::AffineTransform::rotation(-_rotateDegree * std::numbers::pi / 180.0);
    bool first = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Collects extremes in the turned-back axes. The first point sets all four limits, so the
    // initial zeros cannot stretch the frame towards the origin.
    const auto take = [&](gfx::Point p) {
        t.apply(p.x, p.y);
        if (first) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            first = false;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    for (const KROObject* o : all) {
        if (const LineEnds* line = asLine(o)) {
            take(line->getStartPoint());
            take(line->getEndPoint());
            continue;
        }
        const gfx::Rect r = o->getRealRect();
        gfx::Point corners[4];
        // The corners are turned by the group's angle and take turns them back, so a member adds
        // its own width and height around its turned-back centre.
        KROUtilsGeometry::getRotatePointFromRect(r, -_rotateDegree, centreOf(r), corners);
        for (const gfx::Point& c : corners)
            take(c);
    }
    // No point was taken, as in an empty group, so the result is the zero rectangle.
    if (first)
        return {};
    // The middle of the extremes is still in the group's axes and has to be turned forward to page
    // axes. The size stays in the group's axes, so the result is the frame before rotation, placed
    // about its true centre.
    double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    t.inverted().apply(cx, cy);
    return rectAround({cx, cy}, {maxX - minX, maxY - minY});
}

gfx::Rect KROGroupObject::getRectAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return getRect();
}

gfx::Rect KROGroupObject::getRealRectAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return getRealRect();
}

// Scales the members' centres and sizes from the old frame to the new one. If x goes from 0 to 10
// and the width from 100 to 200, a member centred at 25 moves to 10 + 25 * 2 = 60 and doubles its
// width.
void KROGroupObject::setRect(const gfx::Rect& rect)
{
    const gfx::Rect old = getRect();
    if (rect == old)
        return;
    const double sx = scaleOf(rect.width(), old.width());
    const double sy = scaleOf(rect.height(), old.height());
    // The old frame was read before this loop because getRect is computed from the members and
    // changes as soon as one of them moves.
    for (KROObject* o : allObjects()) {
        const gfx::Rect m = o->getRect();
        const gfx::Point c{rect.minX() + (m.midX() - old.minX()) * sx, rect.minY() + (m.midY() - old.minY()) * sy};
        o->setRect(rectAround(c, {m.width() * sx, m.height() * sy}));
    }
}

// The size as it appears on the page, to the nearest quarter turn: a 100 by 50 frame at 90 degrees
// reports 50 by 100.
gfx::Size KROGroupObject::realObjectSize() const
{
    const gfx::Rect r = getRect();
    if (swapsSides(_rotateDegree))
        return {r.height(), r.width()};
    return r.size;
}

void KROGroupObject::setRealObjectSize(gfx::Size size)
{
    // Undoes the swap of realObjectSize, so that a size read there can be passed back here.
    if (swapsSides(_rotateDegree))
        std::swap(size.width, size.height);
    const gfx::Rect old = getRect();
    // Grows or shrinks about the centre: going from width 100 to 140 moves the left edge by -20.
    setRect({old.minX() - (size.width - old.width()) / 2, old.minY() - (size.height - old.height()) / 2, size.width,
             size.height});
}

// ---------------------------------------------------------------------------------------------
// Drags

gfx::Size KROGroupObject::getRealMoveValueFor(gfx::Point pointer, long tracker, unsigned long modifyFlags,
                                              bool draggDirIsH, const KROPageServices* pageObject)
{
    if (!isCornerHandle(tracker))
        return {0, 0};
    // The base object's computation on the group's start rectangle and rotation.
    KROBaseObject proxy;
    proxy.setRect(_rectResizeStart);
    proxy.setRotateDegree(_rotateDegree);
    proxy.startHandringTracekrWith(tracker);
    return proxy.getRealMoveValueFor(pointer, tracker, modifyFlags, draggDirIsH, pageObject);
}

// Must run before resizeObject and rotateObject, which compute from the rectangle and angle stored
// here. Nested groups are started too. A plain member is not started by the group; one already
// resizing is just told that it is part of a group resize.
void KROGroupObject::startHandringTracekrWith(long tracker)
{
    _rectResizeStart = getRect();
    _rotateDegreeStart = _rotateDegree;
    for (KROObject* o : _containObjects) {
        if (KROGroupObject* g = asGroup(o))
            g->startHandringTracekrWith(tracker);
        else if (o->isResizing())
            o->setGroupResize(true);
    }
}

// Makes the current angle the start for the next turn. Deeper groups are reached more than once,
// since the list is already recursive, but repeating the assignment changes nothing.
void KROGroupObject::endHandringTracker()
{
    _rotateDegreeStart = _rotateDegree;
    for (KROGroupObject* g : involveObjectArray())
        g->endHandringTracker();
}

// Brings back the angles of this group and its nested groups; the rectangles of the members are
// not touched here.
void KROGroupObject::cancelHandringTracker()
{
    _rotateDegree = _rotateDegreeStart;
    for (KROGroupObject* g : involveObjectArray())
        g->cancelHandringTracker();
}

// Computes from the start rectangle, so moveValue is the whole displacement since the drag began,
// not the latest step. Example with handle 8, a start of (0, 0, 100, 50) and a horizontal move of
// 20: the new size is 120 by 60 and the scale 1.2. A member at (10, 10, 20, 10) becomes 24 by 12
// at (12, 12), receiving the value (4, 2) and an anchor shift of (2, 2).
void KROGroupObject::resizeObject(gfx::Point moveValue, long tracker, unsigned long, bool draggDirIsH, gfx::Point)
{
    const gfx::Rect s = _rectResizeStart;
    // A zero start rectangle means that no drag was started or that the group was empty.
    if (s == gfx::Rect() || !isCornerHandle(tracker))
        return;
    const bool left = tracker == 1 || tracker == 6;
    const bool top = tracker == 1 || tracker == 3;
    const double w = s.width(), h = s.height();
    // Proportions always kept: the drag's main axis decides, the other follows.
    double nw = 0, nh = 0;
    if (draggDirIsH) {
        if (w == 0)
            return;
        // At a left handle a move to the right shrinks the frame, hence the minus sign; the top
        // handles do the same with y.
        nw = left ? w - moveValue.x : w + moveValue.x;
        nh = nw * h / w;
    } else {
        if (h == 0)
            return;
        nh = top ? h - moveValue.y : h + moveValue.y;
        nw = nh * w / h;
    }
    // Local corner positions: the anchor stays, the dragged corner goes.
    const gfx::Point anchor{left ? s.maxX() : s.minX(), top ? s.maxY() : s.minY()};
    const gfx::Point corner{left ? s.minX() : s.maxX(), top ? s.minY() : s.maxY()};
    const gfx::Point moved{left ? anchor.x - nw : anchor.x + nw, top ? anchor.y - nh : anchor.y + nh};
    // Dragging past the anchor makes nw and nh negative. The corner then lies on the far side, and
    // the size is made positive again.
    const gfx::Size newSize{std::fabs(moved.x - anchor.x), std::fabs(moved.y - anchor.y)};
    const double sx = scaleOf(newSize.width, w);
    const double sy = scaleOf(newSize.height, h);

    // Half the corner's displacement, turned into page axes, moves the centre.
    const gfx::Point shift = turned({(moved.x - corner.x) / 2, (moved.y - corner.y) / 2}, _rotateDegree, {0, 0});
    const gfx::Rect placed = rectAround({s.midX() + shift.x, s.midY() + shift.y}, newSize);

    for (KROObject* o : allObjects()) {
        const gfx::Rect m = o->getRectResizeStart();
        const double dw = (sx - 1) * m.width();
        const double dh = (sy - 1) * m.height();
        const gfx::Size ms{m.width() + dw, m.height() + dh};
        // Keeps the member's centre at the same fraction of the frame, then steps back half the
        // new size to get its corner. A frame with no width has no fraction, so the plain offset
        // is used.
        const double ox = (w != 0 ? (m.midX() - s.minX()) / w * newSize.width : m.midX() - s.minX())
            + placed.minX() - ms.width / 2;
        const double oy = (h != 0 ? (m.midY() - s.minY()) / h * newSize.height : m.midY() - s.minY())
            + placed.minY() - ms.height / 2;
        // The member's own anchor is the corner opposite the handle.
        const gfx::Point startAnchor{left ? m.maxX() : m.minX(), top ? m.maxY() : m.minY()};
        const gfx::Point newAnchor{left ? ox + ms.width : ox, top ? oy + ms.height : oy};
        // The signs follow the handle's convention, in which a left or top handle grows the member
        // through a negative move.
        const gfx::Point value{left ? -dw : dw, top ? -dh : dh};
        o->resizeObject(value, tracker, 0, draggDirIsH,
                        {newAnchor.x - startAnchor.x, newAnchor.y - startAnchor.y});
    }
}

// The delta counts from the start of the drag, and members are placed from their own start state,
// so repeated calls do not add up.
void KROGroupObject::rotateObject(double deltaDegree, unsigned long modifyFlags)
{
    if (!canRotate())
        return;
    double target = _rotateDegreeStart + deltaDegree;
    double applied = deltaDegree;
    if (modifyFlags & kShiftKeyMask) {
        // With Shift the resulting angle snaps to steps of 15, not the delta: a total of 50 gives
        // 57.5 / 15, cut to 3, so 45, while 53 gives 60.
        target = KROBaseObject::normalizedDegree(std::trunc((target + 7.5) / 15) * 15);
        // Members must turn by what the group really turned after snapping, or they would drift
        // out of the frame.
        applied = target - _rotateDegreeStart;
    } else {
        target = KROBaseObject::normalizedDegree(target);
    }
    _rotateDegree = target;

    const gfx::Point p = centreOf(_rectResizeStart);
    for (KROObject* o : allObjects()) {
        if (LineEnds* line = asLine(o)) {
            line->setStartPointEndPoint(turned(line->getStartPointResizeStart(), applied, p),
                                        turned(line->getEndPointResizeStart(), applied, p));
            continue;
        }
        const gfx::Rect m = o->getRectResizeStart();
        o->setRect(rectAround(turned(centreOf(m), applied, p), m.size));
        // The member turns in place once its centre has been moved. Flags are 0 so that Shift does
        // not make it snap a second time by its own angle.
        o->rotateObject(applied, 0);
    }
    for (KROGroupObject* g : involveObjectArray())
        g->setRotateDegree(g->rotateDegreeStart() + applied);
}

void KROGroupObject::setRotateDegree(double degree)
{
    _rotateDegree = KROBaseObject::normalizedDegree(degree);
}

// Unlike rotateObject this works from the current positions and needs no drag. The start angles
// are updated as well, so a later drag begins from the new angle.
void KROGroupObject::setRotateDegreeAndObjectMove(double degree)
{
    const double angle = KROBaseObject::normalizedDegree(degree);
    // May be the long way round, which ends in the same place: from 350 to 10 the delta is -340,
    // equal to a turn of 20.
    const double delta = angle - _rotateDegree;
    // The centre before the change: the rectangle depends on the rotation.
    const gfx::Point c = centreOf(getRect());
    _rotateDegree = angle;
    _rotateDegreeStart = angle;
    for (KROObject* o : allObjects()) {
        if (LineEnds* line = asLine(o)) {
            line->setStartPointEndPoint(turned(line->getStartPoint(), delta, c), turned(line->getEndPoint(), delta, c));
            continue;
        }
        const gfx::Rect m = o->getRect();
        o->setRect(rectAround(turned(centreOf(m), delta, c), m.size));
        o->setRotateDegree(o->rotateDegree() + delta);
    }
    for (KROGroupObject* g : involveObjectArray()) {
        const double r = g->rotateDegree() + delta;
        g->setRotateDegree(r);
        g->setRotateDegreeStart(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Effect record and attributes

ImageEffect* KROGroupObject::imageEffect() const
{
    KROObject* last = lastSelectObject();
    return last ? last->imageEffect() : nullptr;
}

void KROGroupObject::setImageEffect(const ImageEffect& effect)
{
    if (KROObject* last = lastSelectObject())
        last->setImageEffect(effect);
}

void KROGroupObject::setImageEffectParts(const ImageEffect& effect)
{
    if (KROObject* last = lastSelectObject())
        last->setImageEffectParts(effect);
}

// Stores the angle without turning the members, and ignores it if some member cannot rotate. Other
// keys are passed over.
void KROGroupObject::setAttributes(const QVariantMap& attributes)
{
    const auto it = attributes.constFind(kAppMenuAngle);
    if (it != attributes.constEnd() && canRotate())
        setRotateDegree(it->toFloat());
}

// The angle goes out as a float, so a value read here and set again may lose the precision of the
// stored double.
QVariantMap KROGroupObject::attributes() const
{
    return {{kAppMenuAngle, QVariant::fromValue(float(_rotateDegree))}};
}

void KROGroupObject::setAttribute(const QVariant& value, const QString& key)
{
    if (key == kAppMenuAngle && value.isValid() && canRotate())
        setRotateDegree(value.toDouble());
}

QVariant KROGroupObject::attribute(const QString& key) const
{
    if (key == kAppMenuAngle)
        return QVariant::fromValue(float(_rotateDegree));
    return {};
}

// ---------------------------------------------------------------------------------------------
// Copies

std::unique_ptr<KROObject> KROGroupObject::copy() const
{
    auto group = std::make_unique<KROGroupObject>();
    for (const KROObject* o : _containObjects) {
        std::unique_ptr<KROObject> c = o->copy();
        if (!c)
            continue;
        // The raw pointer has to be taken before the next line moves the ownership away.
        group->_containObjects.push_back(c.get());
        group->_ownedObjects.push_back(std::move(c));
    }
    group->_rotateDegree = _rotateDegree;
    group->_rotateDegreeStart = _rotateDegreeStart;
    group->_trackerPaths = _trackerPaths;
    group->_isSelected = _isSelected;
    group->_rectResizeStart = _rectResizeStart;
    return group;
}

// The group goes on pointing at the released objects, so the receiver must keep them alive for as
// long as the group uses them.
std::vector<std::unique_ptr<KROObject>> KROGroupObject::releaseOwnedObjects()
{
    return std::exchange(_ownedObjects, {});
}

// ---------------------------------------------------------------------------------------------
// Membership and selection order

void KROGroupObject::setContainObjects(const std::vector<KROObject*>& objects)
{
    _containObjects.clear();
    for (KROObject* o : objects) {
        // A group holding itself would send allObjects into endless recursion, so it is dropped
        // along with nulls.
        if (o && o != this)
            _containObjects.push_back(o);
    }
}

std::vector<KROObject*> KROGroupObject::allObjects() const
{
    std::vector<KROObject*> out;
    for (KROObject* o : _containObjects) {
        if (KROGroupObject* g = asGroup(o)) {
            const std::vector<KROObject*> inner = g->allObjects();
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(o);
        }
    }
    return out;
}

std::vector<KROGroupObject*> KROGroupObject::involveObjectArray() const
{
    std::vector<KROGroupObject*> out;
    for (KROObject* o : _containObjects) {
        if (KROGroupObject* g = asGroup(o)) {
            const std::vector<KROGroupObject*> inner = g->involveObjectArray();
            out.insert(out.end(), inner.begin(), inner.end());
            out.push_back(g);
        }
    }
    return out;
}

// The recursive search looks through non-group members, so a nested group is found only by the
// direct search.
bool KROGroupObject::isContainGroup(const KROObject* object, bool isRecursive) const
{
    if (isRecursive) {
        const std::vector<KROObject*> all = allObjects();
        return std::find(all.begin(), all.end(), object) != all.end();
    }
    return std::find(_containObjects.begin(), _containObjects.end(), object) != _containObjects.end();
}

KROObject* KROGroupObject::lastSelectObject() const
{
    if (_containObjects.empty())
        return nullptr;
    KROObject* last = _containObjects.back();
    if (KROGroupObject* g = asGroup(last))
        return g->lastSelectObject();
    return last;
}

bool KROGroupObject::setLastSelectObject(const KROObject* object)
{
    auto it = std::find(_containObjects.begin(), _containObjects.end(), object);
    if (it == _containObjects.end()) {
        // The search has a side effect: the nested group holding the object reorders itself first,
        // and then that group is moved here. Both are needed for lastSelectObject to reach the
        // object on its way down.
        it = std::find_if(_containObjects.begin(), _containObjects.end(), [object](KROObject* o) {
            KROGroupObject* g = asGroup(o);
            return g && g->setLastSelectObject(object);
        });
        if (it == _containObjects.end())
            return false;
    }
    // Rotating by one place moves this entry to the end and keeps the order of the others.
    std::rotate(it, it + 1, _containObjects.end());
    return true;
}

bool KROGroupObject::setFirstSelectObject(const KROObject* object)
{
    auto it = std::find(_containObjects.begin(), _containObjects.end(), object);
    if (it == _containObjects.end()) {
        it = std::find_if(_containObjects.begin(), _containObjects.end(), [object](KROObject* o) {
            KROGroupObject* g = asGroup(o);
            return g && g->setFirstSelectObject(object);
        });
        if (it == _containObjects.end())
            return false;
    }
    std::rotate(_containObjects.begin(), it, it + 1);
    return true;
}

// Takes an object held at some depth, once; others are ignored.
void KROGroupObject::addDrawTrackerObject(KROObject* object)
{
    if (!isContainGroup(object, true))
        return;
    if (std::find(_drawTrackerObjects.begin(), _drawTrackerObjects.end(), object) == _drawTrackerObjects.end())
        _drawTrackerObjects.push_back(object);
}

void KROGroupObject::removeDrawTrackerObject(KROObject* object)
{
    if (!isContainGroup(object, true))
        return;
    _drawTrackerObjects.erase(std::remove(_drawTrackerObjects.begin(), _drawTrackerObjects.end(), object),
                              _drawTrackerObjects.end());
}

bool KROGroupObject::reloadImageIfHeic()
{
    bool reloaded = false;
    for (KROObject* o : _containObjects) {
        if (KROGroupObject* g = asGroup(o)) {
            // The call stands left of the "or" so that it still runs after an earlier reload; the
            // other way round, later groups would be skipped.
            reloaded = g->reloadImageIfHeic() || reloaded;
            continue;
        }
        if (o->objectType() != kObjectTypeBox)
            continue;
        auto* box = dynamic_cast<PicturePath*>(o);
        if (!box)
            continue;
        const QString path = box->imagePath();
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.compare(QLatin1String("heic"), Qt::CaseInsensitive) == 0
            || suffix.compare(QLatin1String("heif"), Qt::CaseInsensitive) == 0) {
            // Setting the path the box already has is what asks it to load the picture again.
            box->setImagePath(path);
            reloaded = true;
        }
    }
    return reloaded;
}

} // namespace lumora
