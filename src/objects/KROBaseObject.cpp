/*
 * Holds the behaviour that drawing objects share: place and rotation, the selection frame and its
 * handles, handle drags, the effect record, copies and archives. A draw first sets the matrix for
 * the view rectangle, then builds the handle outlines with it; hit tests read those stored
 * outlines, so they answer for the last draw. A drag saves the rectangle and angle at its start,
 * computes from these saved values while it runs, and settles the result at its end. Edits that
 * change how the object looks raise a revision, which enters the digest that tells whether earlier
 * drawings still hold.
 */
#include "objects/KROBaseObject.h"

#include "objects/DrawingState.h"

#include "effects/ImageEffect.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "objects/KROAlbumServices.h"
#include "objects/KROPageServices.h"
#include "platform/Assert.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"

#include <QSize>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;
const QString kAngleKey = QStringLiteral("AppMenuAngle");

// The book's space, or sRGB when the book names no usable profile, so that every object holds one.
gfx::ColorSpacePtr currentBookColorSpace()
{
    gfx::ColorSpacePtr space = KROUtilsColor::copyCurrentBookColorSpace(nullptr);
    return space ? space : gfx::ColorSpace::sRGB();
}

// Takes the longer side of the display size times the quality percentage: 1440 x 900 at 50 gives
// 720. Without services, without a quality setting, or with a ratio that is not a positive number,
// the result is 640.
long initialReadImageSize()
{
    long size = 640;
    AppServices* services = AppServices::instance();
    if (!services)
        return size;
    const QVariantMap settings = services->systemSettingKRODic();
    const QVariant quality = settings.value(QStringLiteral("DOCUMENT_QUALITY"));
    if (!quality.isValid())
        return size;
    bool ok = false;
    const double ratio = quality.toMap().value(QStringLiteral("IMAGERATION")).toString().toDouble(&ok);
    if (!ok || !(ratio > 0))
        return size;
    const QVariant display = settings.value(QStringLiteral("DISPLAY_SIZE"));
    gfx::Size s;
    // A string is left to sizeFromString, whatever conversion the variant offers for it.
    if (display.canConvert<QSizeF>() && display.typeId() != QMetaType::QString)
        s = {display.toSizeF().width(), display.toSizeF().height()};
    else
        s = gfx::sizeFromString(display.toString());
    const double v = std::max(s.width, s.height) * ratio / 100.0;
    if (!std::isfinite(v) || v > 1e12)
        return size;
    return long(v);
}

// Handle points of the unrotated rectangle, by tracker number 1..8.
gfx::Point handlePoint(const gfx::Rect& r, long tracker)
{
    // Numbers run row by row from the minimum corner and skip the centre: 1 2 3, then 4 5, then 6
    // 7 8. A number outside 1 to 8 gives the centre.
    const double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
    switch (tracker) {
    case 1: return {x, y};
    case 2: return {x + w / 2, y};
    case 3: return {x + w, y};
    case 4: return {x, y + h / 2};
    case 5: return {x + w, y + h / 2};
    case 6: return {x, y + h};
    case 7: return {x + w / 2, y + h};
    case 8: return {x + w, y + h};
    default: return {x + w / 2, y + h / 2};
    }
}

// Opposite handles add up to 9, so handle 3 is anchored at 6 and handle 2 at 7. Renumbering the
// handles would break this.
long anchorOf(long tracker) { return 9 - tracker; }
bool isCorner(long tracker) { return tracker == 1 || tracker == 3 || tracker == 6 || tracker == 8; }
// Zero counts as positive, so the result can be used as a direction without a special case.
double signOf(double v) { return v < 0 ? -1.0 : 1.0; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

KROBaseObject::KROBaseObject(NoInit) {}

// The full constructor reads the book's colour space and the settings. The NoInit one skips that
// work because decodeBaseFields fills the same fields from an archive.
KROBaseObject::KROBaseObject()
{
    _bookColorSpace = currentBookColorSpace();
    _imageEffect = std::make_unique<ImageEffect>();
    _imageEffect->canSetDropShadow = true;
    _imageEffect->canSetKeyLine = true;
    _imageEffect->canSetInvisible = true;
    _readImageSizeVal = initialReadImageSize();
    _isRedrawDisplay = true;
}

KROBaseObject::~KROBaseObject() = default;

bool KROBaseObject::isEqualObjectType(long aObjectType, long bObjectType)
{
    // The namespace is spelled out so that the free function is called; the bare name would find
    // this method again and recurse.
    return lumora::isEqualObjectType(aObjectType, bObjectType);
}

// The revision makes the next digest differ even when the changed value is not mixed in by itself.
// Code that changes the look of the object without touching a digest value has to come through
// here.
void KROBaseObject::markRedraw()
{
    _isRedrawDisplay = true;
    ++_drawingRevision;
    removeCacheData();
}

std::optional<uint64_t> KROBaseObject::drawingState() const
{
    DrawingState state;
    addDrawingState(state);
    return state.value();
}

// The digest depends on order as well as on values, so this sequence must be the same for the two
// digests being compared.
void KROBaseObject::addDrawingState(DrawingState& state) const
{
    state.integer(objectType());
    state.integer(int64_t(_drawingRevision));
    state.rect(_Rect);
    // Differs from _Rect only while a turned object is being resized on its own; then it is the
    // place where the object appears on the page.
    state.rect(getRealRect());
    state.rect(_RectResizeStart);
    state.number(_RotationDegree);
    state.number(_RotationDegreeStart);
    state.number(rotateDegree());
    state.flag(isHReverse());
    state.flag(isVReverse());
    state.flag(_selected);
    state.flag(_isLocked);
    state.flag(_isInGroup);
    state.flag(_isGroupResize);
    state.flag(_isAutoEliminate);
    state.integer(_handringTrackerNumber);
    state.integer(_readImageSizeVal);
    state.address(_bookColorSpace.get());
    state.effect(_imageEffect.get());
}

// Brings an angle into the range from 0 up to, but not including, 360: -90 gives 270 and 725 gives
// 5. NaN and infinity give 0, which also keeps them out of the loops below.
double KROBaseObject::normalizedDegree(double degree)
{
    if (!std::isfinite(degree))
        return 0;
    if (degree >= 360 || degree < 0) {
        // Whole turns first, so that huge angles do not loop for long; then the exact steps.
        if (std::fabs(degree) > 3600)
            degree = std::fmod(degree, 360.0);
        while (degree >= 360)
            degree -= 360;
        while (degree < 0)
            degree += 360;
        if (degree >= 360) // -tiny + 360 can round up to 360
            degree = 0;
    }
    return degree;
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool KROBaseObject::drawObject(gfx::Context&, const gfx::Rect&, const gfx::Rect&, double, double, double, bool)
{
    return true;
}

// Draws nothing itself; it stores the mode of the coming draw. drawTracker reads the thumbnail
// flag to leave the frame out, so this has to run before it.
void KROBaseObject::drawSelect(bool thumbnail, bool preview, bool previewSmallThumbnail, bool exportDraw,
                               bool draggingObj)
{
    _isThumbnailDraw = thumbnail;
    _isPreviewDraw = preview;
    _isPreviewSmallThumbnailDraw = previewSmallThumbnail;
    _isExportDraw = exportDraw;
    _isDraggingObj = draggingObj;
}

// Rotation comes first and the move to the view rectangle's centre second, so points put through
// the matrix must be given relative to that centre. It has to run again before drawTracker
// whenever the angle or the view rectangle has changed.
void KROBaseObject::createTransformStruct(const gfx::Rect& viewRect)
{
    _pntTranslate = {viewRect.midX(), viewRect.midY()};
    _tATS = gfx::AffineTransform::rotation(_RotationDegree * kPi / 180.0)
                .concat(gfx::AffineTransform::translation(_pntTranslate.x, _pntTranslate.y));
}

// Index 0 is the frame, 1 to 8 are the resize handles and 9 to 12 the rotation areas at the
// corners.
const gfx::Path& KROBaseObject::trackerPath(long tracker) const
{
    LUMORA_ASSERT(tracker >= 0 && tracker < kTrackerCount);
    return _trackerPaths[size_t(tracker)];
}

// Rebuilds the outlines even when nothing is painted, because hitTest depends on them. Painting
// the frame and handles is a second, conditional step.
void KROBaseObject::drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                                bool isDrawTracker)
{
    // The centre is taken off here because _tATS adds it back after turning.
    const double x = rect.minX() - _pntTranslate.x;
    const double y = rect.minY() - _pntTranslate.y;
    const double w = rect.width(), h = rect.height();
    // Resize handles are 8-unit squares centred on their points. Rotation areas are 12 units wide
    // and reach 8 units beyond the corner, so a strip 4 units wide is left outside the handle for
    // starting a rotation.
    const gfx::Rect squares[kTrackerCount] = {
        {x, y, w, h},
        {x - 4, y - 4, 8, 8},         {x + w / 2 - 4, y - 4, 8, 8}, {x + w - 4, y - 4, 8, 8},
        {x - 4, y + h / 2 - 4, 8, 8}, {x + w - 4, y + h / 2 - 4, 8, 8},
        {x - 4, y + h - 4, 8, 8},     {x + w / 2 - 4, y + h - 4, 8, 8}, {x + w - 4, y + h - 4, 8, 8},
        {x - 8, y - 8, 12, 12},       {x + w - 4, y - 8, 12, 12},
        {x - 8, y + h - 4, 12, 12},   {x + w - 4, y + h - 4, 12, 12},
    };
    for (long i = 0; i < kTrackerCount; ++i) {
        // An empty outline replaces the one from an earlier draw; otherwise a handle that the
        // object no longer offers could still be hit.
        if (i >= 1 && i <= 8 && !hasResizeTracker(i)) {
            _trackerPaths[size_t(i)] = gfx::Path();
            continue;
        }
        const gfx::Rect& s = squares[i];
        double px[4] = {s.minX(), s.maxX(), s.maxX(), s.minX()};
        double py[4] = {s.minY(), s.minY(), s.maxY(), s.maxY()};
        for (int k = 0; k < 4; ++k)
            _tATS.apply(px[k], py[k]);
        gfx::Path path;
        path.moveTo(px[0], py[0]);
        path.lineTo(px[1], py[1]);
        path.lineTo(px[2], py[2]);
        path.lineTo(px[3], py[3]);
        path.lineTo(px[0], py[0]);
        path.closeSubpath();
        _trackerPaths[size_t(i)] = std::move(path);
    }

    // Members of a group get a frame only when the caller asks for it, and thumbnails never show
    // one.
    if ((!isInGroup || isDrawTracker) && !_isThumbnailDraw && _selected) {
        double r = 0, g = 0, b = 1; // the platform's blue
        if (_isLocked) {
            r = 1.0;
            g = 0.8705882352941177;
            b = 0;
        }
        // Width 0 is the thinnest line the device draws: one device pixel.
        const gfx::AffineTransform ctm = context.getCTM();
        // The determinant is the factor by which areas grow, and its root the factor for lengths:
        // a zoom of 2 gives 4, then 2, so the width is 0.5 units. A matrix that flattens
        // everything falls back to 1.
        const double det = std::fabs(ctm.a * ctm.d - ctm.b * ctm.c);
        const double hairline = det > 0 ? 1.0 / std::sqrt(det) : 1.0;

        context.saveGState();
        context.setStrokeColor(r, g, b, 1);
        context.setFillColor(1, 1, 1, 1);
        // Dashes mark a selected object in an inactive view; a locked one keeps its solid frame in
        // either case.
        if (!isActive && !_isLocked)
            context.setLineDash(0, {6, 4});
        else
            context.setLineDash(0, {});
        context.setLineWidth(_isLocked ? double(1.1f) : hairline);
        context.beginPath();
        context.addPath(_trackerPaths[0]);
        context.strokePath();
        context.setLineDash(0, {});
        // Handles are filled white first and outlined second, so that the fill does not cover the
        // inner half of the line.
        if (!isInGroup && canResize()) {
            context.setLineWidth(hairline);
            for (long i = 1; i <= 8; ++i) {
                if (!hasResizeTracker(i))
                    continue;
                context.beginPath();
                context.addPath(_trackerPaths[size_t(i)]);
                context.fillPath();
                context.beginPath();
                context.addPath(_trackerPaths[size_t(i)]);
                context.strokePath();
            }
        }
        context.restoreGState();
    }
    // Kept for hitTest, which then offers no handles on a group member.
    _isInGroup = isInGroup;
}

// Returns a handle number from 1 to 12 as mapped by reverceTrackerPoint, 0 for the body and -1 for
// a miss. The point must be in the space of the last drawTracker call. Resize handles are tried
// before rotation areas and win where they overlap: on an unturned object, 2 units diagonally
// outside the first corner is handle 1, and 6 units outside is rotation area 9.
long KROBaseObject::hitTest(gfx::Point point)
{
    if (!_isInGroup) {
        const bool resize = canResize();
        const bool rotate = canRotate();
        for (long i = 1; i <= 12; ++i) {
            if ((i <= 8 && !resize) || (i >= 9 && !rotate))
                continue;
            if (_trackerPaths[size_t(i)].containsPoint(point.x, point.y)) {
                const long mapped = reverceTrackerPoint(i);
                // A handle mapped to -1 ends the search, and the point can then count only as the
                // body or a miss.
                if (mapped == -1)
                    break;
                return mapped;
            }
        }
    }
    return _trackerPaths[0].containsPoint(point.x, point.y) ? 0 : -1;
}

// Directions from the centre to the handles, counted with minimum y as up: handle 5 on the right
// is 0, handle 2 is 90, handle 1 is 135. Rotation areas 9 to 12 repeat the values of corners 1, 3,
// 6 and 8. Numbers outside the table give 0, the same as handle 5.
double KROBaseObject::getTrackerCorrectionAngle(long tracker) const
{
    static const double angles[13] = {0, 135, 90, 45, 180, 0, 225, 270, 315, 135, 45, 225, 315};
    if (tracker < 1 || tracker > 12)
        return 0;
    return angles[tracker];
}

// ---------------------------------------------------------------------------------------------
// Geometry

void KROBaseObject::setRect(const gfx::Rect& rect)
{
    // The drawings an object keeps of itself are placed where it stands: a move keeps them.
    const bool resized = rect.size != _Rect.size;
    // A pure move leaves the revision as it is, yet the digest still changes because the rectangle
    // is one of its values.
    _Rect = rect;
    if (resized)
        markRedraw();
}

// During a resize, _Rect grows along the unturned axes of the start rectangle. Its centre shift is
// therefore turned about the start centre, which keeps the opposite side still on the page. Start
// 100 x 50 at (0, 0), angle 90, widened to 120: the centre shift (10, 0) becomes (0, 10), so the
// result is 120 x 50 at (-10, 10). A group resize uses _Rect as it stands.
gfx::Rect KROBaseObject::getRealRect() const
{
    if (!isResizing() || _isGroupResize)
        return _Rect;
    const double sx = _RectResizeStart.midX(), sy = _RectResizeStart.midY();
    const double dx = _Rect.midX() - sx, dy = _Rect.midY() - sy;
    const double t = _RotationDegree * kPi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const double cx = sx + dx * c - dy * s;
    const double cy = sy + dx * s + dy * c;
    return {cx - _Rect.width() / 2, cy - _Rect.height() / 2, _Rect.width(), _Rect.height()};
}

void KROBaseObject::setRectWithAttributes(const gfx::Rect& rect, const QVariantMap& attributes)
{
    // setAttributes marks a redraw even for an empty map, so this call drops kept drawings even
    // when the rectangle only moves.
    setAttributes(attributes);
    setRect(rect);
}

gfx::Rect KROBaseObject::getRectAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return getRect();
}

gfx::Rect KROBaseObject::getRealRectAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return getRealRect();
}

void KROBaseObject::setRotateDegree(double degree)
{
    _RotationDegree = normalizedDegree(degree);
    markRedraw();
}

void KROBaseObject::reverceHorz()
{
    // A turned rectangle mirrored left to right is the same rectangle turned the other way: 30
    // becomes 330, and 0 becomes 360, which is normalized to 0.
    if (canReverse())
        setRotateDegree(360 - _RotationDegree);
}

void KROBaseObject::reverceVert()
{
    // An angle of 30 becomes 150; 200 gives -20, which setRotateDegree brings to 340.
    if (canReverse())
        setRotateDegree(180 - _RotationDegree);
}

static bool swapsSides(double degree)
{
    // Tells whether the object lies nearer to a quarter turn than to upright. The lower limits
    // belong to the range and the upper ones do not: 45 swaps, 135 does not.
    const double r = KROBaseObject::normalizedDegree(degree);
    return (r >= 45 && r < 135) || (r >= 225 && r < 315);
}

// The size as it appears on the page, to the nearest quarter turn: 100 x 50 turned by 90 reads as
// 50 x 100.
gfx::Size KROBaseObject::realObjectSize() const
{
    const gfx::Rect r = getRect();
    if (swapsSides(_RotationDegree))
        return {r.height(), r.width()};
    return r.size;
}

// Reverses the swap made by realObjectSize and grows about the centre. For 100 x 50 at (0, 0)
// turned by 90, a size of 60 x 120 becomes 120 x 60 at (-10, -5), and the centre stays at (50,
// 25).
void KROBaseObject::setRealObjectSize(gfx::Size size)
{
    if (swapsSides(_RotationDegree))
        std::swap(size.width, size.height);
    const gfx::Rect old = _Rect;
    const gfx::Rect r(old.minX() - (size.width - old.width()) / 2, old.minY() - (size.height - old.height()) / 2,
                      size.width, size.height);
    setRect(r);
}

// ---------------------------------------------------------------------------------------------
// Handle drags

void KROBaseObject::startHandringTracekrWith(long tracker)
{
    // The saved rectangle and angle are the base for the whole drag, so repeated mouse moves
    // replace each other's result instead of adding up.
    _handringTrackerNumber = tracker;
    _RectResizeStart = _Rect;
    _RotationDegreeStart = _RotationDegree;
}

void KROBaseObject::endHandringTracker()
{
    if (_handringTrackerNumber == -1)
        return;
    // This has to come before _isGroupResize is cleared: with the flag down, getRealRect would
    // also turn the centre shift of a group resize.
    if (isResizing())
        _Rect = getRealRect();
    _handringTrackerNumber = -1;
    _isGroupResize = false;
    markRedraw();
}

void KROBaseObject::cancelHandringTracker()
{
    if (_handringTrackerNumber == -1)
        return;
    // A rotation drag writes _RotationDegree directly, so giving it up means putting the saved
    // angle back.
    if (isRotated())
        _RotationDegree = _RotationDegreeStart;
    _handringTrackerNumber = -1;
    _isGroupResize = false;
    markRedraw();
}

void KROBaseObject::rotateObject(double deltaDegree, unsigned long modifyFlags)
{
    // Lines can be turned even when canRotate denies it.
    if (!canRotate() && objectType() != kObjectTypeLine)
        return;
    // The delta counts from the start of the drag, not from the previous call.
    double a = _RotationDegreeStart + deltaDegree;
    // Shift restricts the angle to multiples of 15: 50 gives 57.5 / 15, cut to 3, so 45; 53 gives
    // 60.5 / 15, cut to 4, so 60.
    if (modifyFlags & kShiftKeyMask)
        a = std::trunc((a + 7.5) / 15) * 15;
    _RotationDegree = normalizedDegree(a);
    markRedraw();
}

void KROBaseObject::resizeObject(gfx::Point, long, unsigned long, bool, gfx::Point) {}

// Turns a mouse position into the handle's displacement along the object's own unturned axes. The
// position is first bound by the modifier keys, then snapped in page coordinates, and at the end
// turned back. It measures from _RectResizeStart, so a drag must have been started. Numbers that
// are not resize handles give no movement.
gfx::Size KROBaseObject::getRealMoveValueFor(gfx::Point p, long tracker, unsigned long modifyFlags,
                                             bool draggDirIsH, const KROPageServices* page)
{
    if (tracker < 1 || tracker > 8)
        return {0, 0};

    const gfx::Rect& S = _RectResizeStart;
    const gfx::Point M{S.midX(), S.midY()};
    const double r = _RotationDegree;
    // Local (unrotated) point to page, and page vector to local axes.
    const auto toPage = [&](gfx::Point local) { return KROUtilsGeometry::rotatePoint(local, -r, M); };
    // A vector is turned about the origin, so the object's centre does not enter.
    const auto toLocal = [&](gfx::Point v) { return KROUtilsGeometry::rotatePoint(v, r, {0, 0}); };

    const bool shift = (modifyFlags & kShiftKeyMask) != 0;
    const bool command = (modifyFlags & kCommandKeyMask) != 0;
    // Mode 1 (Shift) keeps the proportions, mode 2 (Command) makes the sides equal, and 0 is free;
    // both keys together are free as well. A start rectangle without width or height is always
    // free, since the constrained paths divide by its sides.
    int mode = shift && !command ? 1 : (command && !shift ? 2 : 0);
    if (S.width() == 0 || S.height() == 0)
        mode = 0;

    // H is the dragged handle at the start of the drag and O the opposite one, which stays in
    // place.
    const gfx::Point localH = handlePoint(S, tracker);
    const gfx::Point localO = handlePoint(S, anchorOf(tracker));
    const gfx::Point H = toPage(localH);
    const gfx::Point O = toPage(localO);
    gfx::Point X = p;
    const gfx::Point d = toLocal({p.x - H.x, p.y - H.y});

    if (isCorner(tracker) && mode != 0) {
        const double ax = localH.x - localO.x, ay = localH.y - localO.y; // start corner from the anchor
        gfx::Point c = localH;
        if (mode == 1) {
            // The drag direction chooses the leading side and the other follows. For 100 x 50 held
            // at handle 8 with d.x = 20, y grows by 20 * 50 / 100 = 10, giving 120 x 60.
            if (draggDirIsH) {
                c.x += d.x;
                c.y += d.x * ay / ax;
            } else {
                c.y += d.y;
                c.x += d.y * ax / ay;
            }
        } else {
            // t is the leading side's new length, positive towards the side where the handle
            // started. The same 100 x 50 drag with d.x = 20 gives t = 120 and a 120 x 120 square.
            const double t = draggDirIsH ? (localH.x + d.x - localO.x) * signOf(ax)
                                         : (localH.y + d.y - localO.y) * signOf(ay);
            c = {localO.x + t * signOf(ax), localO.y + t * signOf(ay)};
        }
        X = toPage(c);
    }

    // Moves the other coordinate of X along the line through O and X.
    const auto followX = [&](double snappedX) {
        // Snapping x alone would break the proportion, so y slides along the line from the anchor:
        // O (0, 0), X (120, 60), snapped to 130, gives y = 65. When both points share the same x
        // there is no slope to follow, and y is kept.
        if (X.x != O.x)
            X.y = O.y + (snappedX - O.x) / (X.x - O.x) * (X.y - O.y);
        X.x = snappedX;
    };
    const auto followY = [&](double snappedY) {
        if (X.y != O.y)
            X.x = O.x + (snappedY - O.y) / (X.y - O.y) * (X.x - O.x);
        X.y = snappedY;
    };
    const auto snap = [&](double value, bool toH, double limit, bool over) {
        // Without a page the value comes back unchanged, so the comparisons below see no snap.
        return page ? page->getAdsorbValue(value, toH, true, true, limit, over) : value;
    };

    // At these angles the sides run parallel to the page axes, so a corner can snap in x and y
    // independently. Other angles need the separate path below.
    const bool exact = r == 0 || r == 90 || r == 180 || r == 270;
    const double theta = r * kPi / 180.0;
    const double ct = std::cos(theta), st = std::sin(theta);

    if (exact) {
        // At 90 and 270 the object's width lies along the page's y axis, which exchanges the
        // extents and the moving coordinates below.
        const bool quarter = r == 90 || r == 270;
        if (isCorner(tracker)) {
            const double sx = snap(X.x, false, O.x, H.x > O.x);
            const double sy = snap(X.y, true, O.y, H.y > O.y);
            if (mode == 0) {
                X = {sx, sy};
            } else {
                const bool cx = sx != X.x, cy = sy != X.y;
                // A constrained corner can meet only one of two snaps, and the smaller one
                // relative to its side wins. For an upright 100 x 50 object, 4 in x is 0.04 and 3
                // in y is 0.06, so x is followed.
                if (cx && cy) {
                    const double extentX = quarter ? S.height() : S.width();
                    const double extentY = quarter ? S.width() : S.height();
                    const double relX = std::fabs(sx - X.x) / extentX;
                    const double relY = std::fabs(sy - X.y) / extentY;
                    if (relX <= relY)
                        followX(sx);
                    else
                        followY(sy);
                } else if (cx) {
                    followX(sx);
                } else if (cy) {
                    followY(sy);
                }
            }
        } else {
            // The coordinate the edge moves in.
            const bool movesY = ((tracker == 2 || tracker == 7) != quarter);
            // An edge snaps only across its own direction: handle 2 moves in y when upright and in
            // x after a quarter turn.
            if (movesY)
                X.y = snap(p.y, true, O.y, H.y > O.y);
            else
                X.x = snap(p.x, false, O.x, H.x > O.x);
        }
    } else {
        // At 30 degrees q is 0, so corners 1 and 8 snap in y and corners 3 and 6 in x; at 120 q is
        // 1 and the pairs change places.
        const int q = r < 90 ? 0 : (r < 180 ? 1 : (r < 270 ? 2 : 3));
        // The coordinate in which a corner is the outermost point of the turned rectangle.
        const auto snapsY = [q](long corner) { return ((corner == 1 || corner == 8) == (q % 2 == 0)); };
        if (isCorner(tracker)) {
            if (snapsY(tracker)) {
                const double sy = snap(X.y, true, O.y, H.y > O.y);
                if (mode == 0)
                    X.y = sy;
                else if (sy != X.y)
                    followY(sy);
            } else {
                const double sx = snap(X.x, false, O.x, H.x > O.x);
                if (mode == 0)
                    X.x = sx;
                else if (sx != X.x)
                    followX(sx);
            }
        } else {
            // A slanted edge has no single page coordinate to snap, so its two end corners are
            // tried instead. Their snaps are converted into distances along the edge's normal, the
            // only direction in which the edge moves.
            gfx::Point normal; // outward, local
            long ends[2];
            switch (tracker) {
            case 2: normal = {0, -1}; ends[0] = 1; ends[1] = 3; break;
            case 4: normal = {-1, 0}; ends[0] = 1; ends[1] = 6; break;
            case 5: normal = {1, 0}; ends[0] = 3; ends[1] = 8; break;
            default: normal = {0, 1}; ends[0] = 6; ends[1] = 8; break;
            }
            // The part of the mouse movement that pushes the edge outwards; negative when the edge
            // moves inwards.
            const double n = d.x * normal.x + d.y * normal.y;
            const gfx::Point pageNormal = KROUtilsGeometry::rotatePoint(normal, -r, {0, 0});
            bool have = false;
            double extra = 0;
            for (long corner : ends) {
                const gfx::Point lc = handlePoint(S, corner);
                // The place this corner would reach without snapping.
                const gfx::Point pc = toPage({lc.x + n * normal.x, lc.y + n * normal.y});
                const gfx::Point oc = toPage(handlePoint(S, anchorOf(corner)));
                const gfx::Point startC = toPage(lc);
                double shift = 0;
                bool snapped = false;
                if (snapsY(corner)) {
                    const double sy = snap(pc.y, true, oc.y, startC.y > oc.y);
                    // A page gap becomes a distance along the normal: a gap of 3 with a normal
                    // component of 0.5 needs a shift of 6. A component of 0 can never close the
                    // gap and would divide by zero.
                    if (sy != pc.y && pageNormal.y != 0) {
                        shift = (sy - pc.y) / pageNormal.y;
                        snapped = true;
                    }
                } else {
                    const double sx = snap(pc.x, false, oc.x, startC.x > oc.x);
                    if (sx != pc.x && pageNormal.x != 0) {
                        shift = (sx - pc.x) / pageNormal.x;
                        snapped = true;
                    }
                }
                // The corner that needs the smaller correction wins; on a tie the first one stays.
                if (snapped && (!have || std::fabs(shift) < std::fabs(extra))) {
                    extra = shift;
                    have = true;
                }
            }
            // Movement along the edge is passed on unsnapped. For handle 2 with d.y = -10 and an
            // extra of 2, n is 10 and nn is 12, so the returned height is -12.
            const double along = normal.x == 0 ? d.x : d.y;
            const double nn = n + extra;
            if (normal.x == 0)
                return {along, nn * normal.y};
            return {nn * normal.x, along};
        }
    }

    // Turns the page displacement back into the object's axes, the reverse of the turn in
    // getRealRect: at 90 degrees (0, 10) becomes (10, 0).
    const double vx = X.x - H.x, vy = X.y - H.y;
    return {vx * ct + vy * st, -vx * st + vy * ct};
}

// ---------------------------------------------------------------------------------------------
// Effect record, attributes, colour space

void KROBaseObject::setImageEffect(const ImageEffect& effect)
{
    // Replaces the whole record, tone and overlay included. The former record is freed here, so
    // pointers to it must not be kept across this call.
    _imageEffect = std::make_unique<ImageEffect>(effect);
    markRedraw();
}

void KROBaseObject::setImageEffectParts(const ImageEffect& e)
{
    // Tone and overlay belong to the classes that may set them.
    ImageEffect& mine = *_imageEffect;
    mine.copyKindFrom(e, ImageEffect::DropShadow);
    mine.copyKindFrom(e, ImageEffect::KeyLine);
    mine.copyKindFrom(e, ImageEffect::Invisible);
    markRedraw();
}

void KROBaseObject::setAttributes(const QVariantMap& attributes)
{
    const auto it = attributes.constFind(kAngleKey);
    // An absent or invalid angle leaves the present one in place, as does an object that cannot be
    // turned. The value is read as a float, the type that attributes() hands out.
    if (it != attributes.constEnd() && it->isValid() && canRotate())
        _RotationDegree = normalizedDegree(double(it->toFloat()));
    markRedraw();
}

QVariantMap KROBaseObject::attributes() const
{
    return {{kAngleKey, QVariant(float(_RotationDegree))}};
}

void KROBaseObject::setAttribute(const QVariant& value, const QString& key)
{
    // A null value is ignored instead of being read as 0 degrees. The redraw is marked for unknown
    // keys too.
    if (key == kAngleKey && value.isValid() && !value.isNull() && canRotate())
        _RotationDegree = normalizedDegree(value.toDouble());
    markRedraw();
}

QVariant KROBaseObject::attribute(const QString& key) const
{
    if (key == kAngleKey)
        return QVariant(float(_RotationDegree));
    return {};
}

void KROBaseObject::changeColorSpace(const gfx::ColorSpacePtr& colorSpace)
{
    // init and decoding always give the object a space (sRGB when the book has none).
    LUMORA_ASSERT(_bookColorSpace != nullptr);
    // A book without a usable profile works in sRGB rather than stopping the program.
    gfx::ColorSpacePtr next = colorSpace ? colorSpace : gfx::ColorSpace::sRGB();
    // The effect's colours are converted from the old space to the new one, so this must run
    // before _bookColorSpace is overwritten and before next is moved from.
    _imageEffect->changeColorSpace(_bookColorSpace, next);
    _bookColorSpace = std::move(next);
    markRedraw();
}

void KROBaseObject::releaseWithoutMinimumInfo() { markRedraw(); }

void KROBaseObject::addObservedPath(const QString& path)
{
    // Without services or an open album the request is dropped silently.
    if (AppServices* services = AppServices::instance())
        if (KROAlbumServices* album = services->getAlbumObject())
            album->addObservedPath(path);
}

void KROBaseObject::removeObservedPath(const QString& path)
{
    if (AppServices* services = AppServices::instance())
        if (KROAlbumServices* album = services->getAlbumObject())
            album->removeObservedPath(path);
}

// ---------------------------------------------------------------------------------------------
// Copies

std::unique_ptr<KROBaseObject> KROBaseObject::newObjectForCopy() const
{
    return std::make_unique<KROBaseObject>();
}

// Fields not listed here keep what the new object was built with, among them its colour space and
// drawing revision.
void KROBaseObject::copyFieldsTo(KROBaseObject& c) const
{
    c._selected = _selected;
    c._isThumbnailDraw = _isThumbnailDraw;
    c._isExportDraw = _isExportDraw;
    c._Rect = _Rect;
    c._RectResizeStart = _RectResizeStart;
    c._RotationDegree = _RotationDegree;
    c._tATS = _tATS;
    c._pntTranslate = _pntTranslate;
    c._readImageSizeVal = _readImageSizeVal;
    c._isLocked = _isLocked;
    c._isAutoEliminate = _isAutoEliminate;
    c._handringTrackerNumber = _handringTrackerNumber;
    c._trackerPaths = _trackerPaths;
    // The copy gets its own record, so replacing or editing the effect of one object leaves the
    // other alone.
    c._imageEffect = std::make_unique<ImageEffect>(*_imageEffect);
}

std::unique_ptr<KROObject> KROBaseObject::copy() const
{
    // newObjectForCopy decides the type and copyFieldsTo fills it; a field added to the class
    // reaches copies only through the latter.
    std::unique_ptr<KROBaseObject> c = newObjectForCopy();
    copyFieldsTo(*c);
    return c;
}

// ---------------------------------------------------------------------------------------------
// Archives

namespace {

void encodeRect(KeyedArchiver& coder, const gfx::Rect& r, const QString& key)
{
    coder.encodeString(gfx::stringFromRect(r), key);
}

gfx::Rect decodeRect(const KeyedUnarchiver& coder, const QString& key)
{
    return gfx::rectFromString(coder.decodeString(key));
}

} // namespace

// Writes two parallel streams: one byte for each operation, and the coordinates as raw doubles in
// the machine's byte order. The counts per operation must match those in decodePath. A handle
// square (one move, four lines, one close) takes 6 operation bytes and 10 doubles.
void KROBaseObject::encodePath(const gfx::Path& path, KeyedArchiver& coder)
{
    QByteArray ops;
    QByteArray coords;
    for (const gfx::Path::Element& e : path.elements()) {
        ops.append(char(e.op));
        const int n = e.op == gfx::Path::Op::CurveTo ? 6 : (e.op == gfx::Path::Op::Close ? 0 : 2);
        for (int i = 0; i < n; ++i) {
            const double v = e.pts[i];
            coords.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    coder.encodeBytes(ops, QStringLiteral("ops"));
    coder.encodeBytes(coords, QStringLiteral("points"));
}

// A missing archive gives an empty path. So do an unknown operation, too few coordinates or a
// value that is not finite: a damaged path is dropped whole instead of being kept in part.
gfx::Path KROBaseObject::decodePath(const KeyedUnarchiver* coder)
{
    gfx::Path path;
    if (!coder)
        return path;
    const QByteArray ops = coder->decodeBytes(QStringLiteral("ops"));
    const QByteArray coords = coder->decodeBytes(QStringLiteral("points"));
    qsizetype at = 0;
    double v[6];
    // Reads the next n doubles into v and moves on. The length is checked first: with 8 bytes
    // left, a request for 2 fails because it needs 16. memcpy is used because the bytes need not
    // be aligned for doubles.
    const auto take = [&](int n) {
        if (at + qsizetype(n * sizeof(double)) > coords.size())
            return false;
        std::memcpy(v, coords.constData() + at, n * sizeof(double));
        at += n * sizeof(double);
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(v[i]))
                return false;
        return true;
    };
    for (char op : ops) {
        switch (gfx::Path::Op(op)) {
        case gfx::Path::Op::MoveTo:
            if (!take(2)) return {};
            path.moveTo(v[0], v[1]);
            break;
        case gfx::Path::Op::LineTo:
            if (!take(2)) return {};
            path.lineTo(v[0], v[1]);
            break;
        case gfx::Path::Op::CurveTo:
            if (!take(6)) return {};
            path.curveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case gfx::Path::Op::Close: path.closeSubpath(); break;
        default: return {};
        }
    }
    return path;
}

// The key strings form the archive format and must stay the same as those in decodeBaseFields. The
// colour space is not written, since decoding takes it from the current book.
void KROBaseObject::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeBool(_selected, QStringLiteral("_selected"));
    coder.encodeBool(_isThumbnailDraw, QStringLiteral("_isThumbnailDraw"));
    coder.encodeBool(_isExportDraw, QStringLiteral("_isExportDraw"));
    encodeRect(coder, _Rect, QStringLiteral("_Rect"));
    encodeRect(coder, _RectResizeStart, QStringLiteral("_RectResizeStart"));
    coder.encodeFloat(float(_RotationDegree), QStringLiteral("_RotationDegree"));
    coder.encodeFloat(float(_RotationDegreeStart), QStringLiteral("_RotationDegreeStart"));
    coder.encodeFloat(float(_tATS.a), QStringLiteral("_tATS.m11"));
    coder.encodeFloat(float(_tATS.b), QStringLiteral("_tATS.m12"));
    coder.encodeFloat(float(_tATS.c), QStringLiteral("_tATS.m21"));
    coder.encodeFloat(float(_tATS.d), QStringLiteral("_tATS.m22"));
    coder.encodeFloat(float(_tATS.tx), QStringLiteral("_tATS.tX"));
    coder.encodeFloat(float(_tATS.ty), QStringLiteral("_tATS.tY"));
    coder.encodeString(gfx::stringFromPoint(_pntTranslate), QStringLiteral("_pntTranslate"));
    // Each path gets a nested archive of its own, because encodePath uses the same two keys every
    // time.
    for (long i = 0; i < kTrackerCount; ++i)
        coder.encodeObjectWith(QStringLiteral("_trackerPaths%1").arg(i),
                               [&](KeyedArchiver& nested) { encodePath(_trackerPaths[size_t(i)], nested); });
    coder.encodeInt64(_handringTrackerNumber, QStringLiteral("_handringTrackerNumber"));
    coder.encodeObjectWith(QStringLiteral("_imageEffect"),
                           [&](KeyedArchiver& nested) { _imageEffect->encodeWithCoder(nested); });
    coder.encodeInt64(_readImageSizeVal, QStringLiteral("_readImageSizeVal"));
    coder.encodeBool(_isLocked, QStringLiteral("_isLocked"));
    coder.encodeBool(_isAutoEliminate, QStringLiteral("_isAutoEliminate"));
}

// Completes an object made by the NoInit constructor. The effect record and colour space must both
// be set by the end, because copying and colour space changes use them without a null check.
void KROBaseObject::decodeBaseFields(const KeyedUnarchiver& coder)
{
    // "_selected" is not read: a decoded object is unselected.
    _isThumbnailDraw = coder.decodeBool(QStringLiteral("_isThumbnailDraw"));
    _isExportDraw = coder.decodeBool(QStringLiteral("_isExportDraw"));
    _Rect = decodeRect(coder, QStringLiteral("_Rect"));
    _RectResizeStart = decodeRect(coder, QStringLiteral("_RectResizeStart"));
    _RotationDegree = double(coder.decodeFloat(QStringLiteral("_RotationDegree")));
    _RotationDegreeStart = double(coder.decodeFloat(QStringLiteral("_RotationDegreeStart")));
    _tATS.a = double(coder.decodeFloat(QStringLiteral("_tATS.m11")));
    _tATS.b = double(coder.decodeFloat(QStringLiteral("_tATS.m12")));
    _tATS.c = double(coder.decodeFloat(QStringLiteral("_tATS.m21")));
    _tATS.d = double(coder.decodeFloat(QStringLiteral("_tATS.m22")));
    _tATS.tx = double(coder.decodeFloat(QStringLiteral("_tATS.tX")));
    _tATS.ty = double(coder.decodeFloat(QStringLiteral("_tATS.tY")));
    _pntTranslate = gfx::pointFromString(coder.decodeString(QStringLiteral("_pntTranslate")));
    for (long i = 0; i < kTrackerCount; ++i)
        _trackerPaths[size_t(i)] = decodePath(coder.decodeObject(QStringLiteral("_trackerPaths%1").arg(i)));
    _handringTrackerNumber = coder.decodeInt32(QStringLiteral("_handringTrackerNumber"));
    if (_handringTrackerNumber < -1 || _handringTrackerNumber > 12) // not a tracker: no drag runs
        _handringTrackerNumber = -1;
    if (const KeyedUnarchiver* effect = coder.decodeObject(QStringLiteral("_imageEffect")))
        _imageEffect = ImageEffect::initWithCoder(*effect);
    if (!_imageEffect) // an archive without a record still gives a drawable object
        _imageEffect = std::make_unique<ImageEffect>();
    // A negative size in the archive is raised to 0.
    _readImageSizeVal = std::max<long>(0, coder.decodeInt32(QStringLiteral("_readImageSizeVal")));
    _isLocked = coder.decodeBool(QStringLiteral("_isLocked"));
    _isAutoEliminate = coder.decodeBool(QStringLiteral("_isAutoEliminate"));
    _bookColorSpace = currentBookColorSpace();
    _isRedrawDisplay = true;
    removeCacheData();
}

std::unique_ptr<KROBaseObject> KROBaseObject::initWithCoder(const KeyedUnarchiver& coder)
{
    // The NoInit constructor avoids reading settings and building an effect record that decoding
    // would replace straight away.
    std::unique_ptr<KROBaseObject> object(new KROBaseObject(NoInit{}));
    object->decodeBaseFields(coder);
    return object;
}

} // namespace lumora
