// Picture placement inside the box: picture rectangle, covering rules, fitting, handle resizing.
#include "objects/KROBoxObject.h"

#include "foundation/utils/KROUtilsGeometry.h"
#include "platform/Assert.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// Handles 1 to 3 lie along the top edge, 4 and 5 at the left and right, 6 to 8 along the bottom,
// as resizeObject assigns the edges. These four therefore move two edges at once.
bool isCornerHandle(long t) { return t == 1 || t == 3 || t == 6 || t == 8; }

} // namespace

// Scales the box, less its sloppy border, about its centre by the zoom, then enlarges one side to
// the picture's aspect. Zoom 1 is thus the smallest centred size that covers the box: a square
// picture in a 200 by 100 box becomes 200 by 200 and starts 50 above it.
gfx::Rect KROBoxObject::imageRectInBox(const gfx::Rect& boxRect) const
{
    if (!canReadImage())
        return boxRect;
    const gfx::Rect b = boxRectWithoutSloppyBorder(boxRect);
    // A NaN zoom counts as 1, since it would otherwise spread into the rectangle's coordinates.
    const double z = std::isnan(_imageZoomingInBox) ? 1.0 : _imageZoomingInBox;
    gfx::Rect s(b.minX() - (z - 1) * b.width() / 2, b.minY() - (z - 1) * b.height() / 2, b.width() * z,
                b.height() * z);
    const double f = _imageSizeReal.height / _imageSizeReal.width;
    gfx::Rect p = s;
    if (s.height() / s.width() > f) {
        p.size.width = s.height() / f;
        p.origin.x = s.minX() - (p.width() - s.width()) / 2;
    } else {
        p.size.height = s.width() * f;
        p.origin.y = s.minY() - (p.height() - s.height()) / 2;
    }
    // The offset is added after scaling, so a zoom change alone does not rescale it; setImageWidth
    // and setImageHeight do that themselves.
    p.origin.x += _imageOffsetInBox.x;
    p.origin.y += _imageOffsetInBox.y;
    return p;
}

gfx::Rect KROBoxObject::getImageRect(bool atOrigin) const
{
    gfx::Rect r = _Rect;
    if (atOrigin)
        r.origin = {0, 0};
    return imageRectInBox(r);
}

gfx::Rect KROBoxObject::turnedImageRect(bool atOrigin) const
{
    gfx::Rect p = getImageRect(atOrigin);
    // Adding 180 before the second remainder handles negative turns: -90 gives 90, as do 90 and
    // 270. The swap keeps the centre, which moveImageLocByResizing relies on when it mixes turned
    // and unturned rectangles.
    if (((_offsetRotateDegree % 180) + 180) % 180 == 90)
        p = gfx::Rect(p.midX() - p.height() / 2, p.midY() - p.width() / 2, p.height(), p.width());
    return p;
}

// The new offset is stored first because the picture rectangle is computed from it; gaps at the
// box edges are then closed. With a box from 0 to 100 and a picture from 20 to 140, the offset
// drops by 20 and the picture starts at 0. This presupposes a picture at least as large as the
// box, so set the zoom before the offset.
void KROBoxObject::setImageOffsetInBox(gfx::Point offset)
{
    _imageOffsetInBox = offset;
    if (hasImage()) {
        const gfx::Rect p = turnedImageRect(false);
        const gfx::Rect b = getRectWithoutSloppyBorder();
        if (b.maxX() > p.maxX())
            _imageOffsetInBox.x += b.maxX() - p.maxX();
        if (p.minX() > b.minX())
            _imageOffsetInBox.x -= p.minX() - b.minX();
        if (b.maxY() > p.maxY())
            _imageOffsetInBox.y += b.maxY() - p.maxY();
        if (p.minY() > b.minY())
            _imageOffsetInBox.y -= p.minY() - b.minY();
    }
    markRedraw();
}

// Stores the zoom, measures the turned picture and raises the zoom if a side falls short of the
// box. A 2:1 picture turned by 90 degrees in a 200 by 100 box measures 100 by 200 at zoom 1, so
// the factor is 2. The offset is not touched, hence callers set it afterwards.
void KROBoxObject::setImageZoomingInBox(double zoom)
{
    _imageZoomingInBox = zoom;
    if (hasImage()) {
        const gfx::Rect p = turnedImageRect(false);
        const gfx::Rect b = getRectWithoutSloppyBorder();
        double factor = 1;
        if (b.width() > p.width())
            factor = std::max(b.width() / p.width(), 1.0);
        if (p.height() < b.height())
            factor = std::max(factor, b.height() / p.height());
        _imageZoomingInBox *= factor;
    }
    markRedraw();
}

void KROBoxObject::setImageRotationDegreeInBox(double degree)
{
    if (!hasImage())
        return;
    _imageRotationDegreeInBox = normalizedDegree(degree);
    markRedraw();
}

// Only the angle changes here; fitImageToBox adapts zoom and offset to the turned picture.
void KROBoxObject::setOffsetRotateDegree(int64_t degree)
{
    _offsetRotateDegree = degree;
    markRedraw();
}

// Gives the multiplier for the current zoom, which may be below 1 and so shrink the picture. A 200
// by 200 picture over a 100 by 50 box gives -0.5 for the width and -0.75 for the height, hence
// 0.5.
double KROBoxObject::fitImageToBoxFactor() const
{
    if (!canReadImage())
        return 1.0;
    const gfx::Rect b = getRectWithoutSloppyBorder();
    const gfx::Rect p = turnedImageRect(false);
    const double a = p.width() / p.height();
    const double dw = (b.width() - p.width()) / p.width();
    double dh = (b.height() - p.height()) / p.height();
    double horizontal;
    // The axis that needs the larger scale enters unweighted, so the factor does not fall below
    // what covering that axis takes.
    if (a <= b.width() / b.height()) {
        horizontal = dw;
        dh *= a;
    } else {
        horizontal = dw / a;
    }
    return 1 + std::max(horizontal, dh);
}

void KROBoxObject::fitImageToBox()
{
    if (!canReadImage())
        return;
    // The zoom must change before the offset is set again, because the setter closes edge gaps
    // against the rescaled picture. It also requests the redraw.
    _imageZoomingInBox *= fitImageToBoxFactor();
    setImageOffsetInBox(_imageOffsetInBox);
}

// Inverts imageRectInBox for the unturned picture. If the box is relatively wider than the
// picture, zoom 1 makes the picture as wide as the box; otherwise it makes it as high. A square
// picture in a 200 by 100 box needs 300 / 200 = 1.5 to become 300 wide.
double KROBoxObject::calcZoomRatioByWidth(double width, const gfx::Rect& boxRect) const
{
    const double r = _imageSizeReal.width / _imageSizeReal.height;
    const double w = boxRect.width(), h = boxRect.height();
    if (w / h >= r)
        return width / w;
    return width / r / h;
}

double KROBoxObject::calcZoomRatioByHeight(double height, const gfx::Rect& boxRect) const
{
    const double r = _imageSizeReal.width / _imageSizeReal.height;
    const double w = boxRect.width(), h = boxRect.height();
    // Here the picture is width / r high at zoom 1, so a square one in a 200 by 100 box needs 300
    // / 200 = 1.5 to become 300 high.
    if (w / h >= r)
        return r * height / w;
    return height / h;
}

void KROBoxObject::setImageWidth(double width)
{
    if (!canReadImage())
        return;
    const double z0 = _imageZoomingInBox;
    const gfx::Point offset = _imageOffsetInBox;
    setImageZoomingInBox(calcZoomRatioByWidth(width, getRectWithoutSloppyBorder()));
    // Read back rather than reused, because the setter may have raised the zoom to cover the box.
    const double z = _imageZoomingInBox;
    if (z < 1)
        setImageZoomingInBox(1);
    else if (z > 100)
        setImageZoomingInBox(100);
    // Scaling the offset with the picture keeps the same picture point at the box centre: 10 at
    // zoom 1 becomes 20 at zoom 2, unless an edge gap has to be closed.
    setImageOffsetInBox({offset.x * z / z0, offset.y * z / z0});
}

void KROBoxObject::setImageHeight(double height)
{
    if (!canReadImage())
        return;
    const double z0 = _imageZoomingInBox;
    const gfx::Point offset = _imageOffsetInBox;
    setImageZoomingInBox(calcZoomRatioByHeight(height, getRectWithoutSloppyBorder()));
    const double z = _imageZoomingInBox;
    if (z < 1)
        setImageZoomingInBox(1);
    else if (z > 100)
        setImageZoomingInBox(100);
    setImageOffsetInBox({offset.x * z / z0, offset.y * z / z0});
}

double KROBoxObject::imageZoomingInBoxByDiagonalRatio() const
{
    if (!canReadImage())
        return 1.0;
    // Only the sizes enter the ratio, so it does not matter that one rectangle is at the origin
    // and the other is not.
    const gfx::Rect p = turnedImageRect(true);
    const gfx::Rect b = getRectWithoutSloppyBorder();
    const float picture = std::hypot(float(p.width()), float(p.height()));
    const float box = std::hypot(float(b.width()), float(b.height()));
    return double(picture) / double(box);
}

void KROBoxObject::setImageZoomingInBoxByDiagonalRatio(double ratio)
{
    if (!hasImage())
        return;
    const double z = std::isnan(_imageZoomingInBox) ? 1.0 : _imageZoomingInBox;
    // The diagonal grows in proportion to the zoom: at zoom 1 with a ratio of 1.5, asking for 3
    // gives zoom 2. The setter may still raise it to cover the box.
    setImageZoomingInBox(z * ratio / imageZoomingInBoxByDiagonalRatio());
}

bool KROBoxObject::isZoomPermit() const
{
    if (!canReadImage())
        return false;
    const gfx::Rect b = getRectWithoutSloppyBorder();
    const gfx::Rect p = getImageRect(true);
    return std::min(b.width(), b.height()) <= std::hypot(p.width(), p.height());
}

void KROBoxObject::setLayoutBox(const gfx::Rect& slot, double degree)
{
    // The rectangle must be set first, since fitImageToBox measures the new box.
    setRect(slot);
    setRotateDegree(degree);
    fitImageToBox();
    fixInLayoutSlot();
}

QVariantMap KROBoxObject::imageRealPointWithRotate(bool, bool considerRotateOffset, bool withReverse) const
{
    const gfx::Rect p = getImageRect(false);
    gfx::Point lt{p.minX(), p.minY()}, rt{p.maxX(), p.minY()}, lb{p.minX(), p.maxY()}, rb{p.maxX(), p.maxY()};
    if (considerRotateOffset) {
        // Corners turn about the picture's own centre, so the turn does not move the picture as a
        // whole.
        const gfx::Point c{p.midX(), p.midY()};
        const double d = -double(_offsetRotateDegree);
        lt = KROUtilsGeometry::rotatePoint(lt, d, c);
        rt = KROUtilsGeometry::rotatePoint(rt, d, c);
        lb = KROUtilsGeometry::rotatePoint(lb, d, c);
        rb = KROUtilsGeometry::rotatePoint(rb, d, c);
    }
    return cornerPoints(lt, rt, lb, rb, withReverse);
}

void KROBoxObject::resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                                gfx::Point moveValueToCenter)
{
    if (!canResize())
        return;
    const long t = reverceTrackerPoint(tracker);
    // The range test is repeated as a plain return, so a bad handle number stops here even where
    // the assertion lets it pass.
    LUMORA_ASSERT(t >= 1 && t <= 8);
    if (t < 1 || t > 8)
        return;
    const bool shift = (modifyFlags & kShiftKeyMask) != 0;
    const bool command = (modifyFlags & kCommandKeyMask) != 0;
    const bool oneModifier = shift != command;
    const bool both = shift && command;
    // Mode 0 resizes freely, mode 1 keeps the box's aspect, and both enlarge the picture if
    // needed. Mode 3 crops: the picture stays put and the box cannot leave it. Corners crop only
    // with both modifiers, edge handles only with none.
    long mode;
    if (isCornerHandle(t))
        mode = both ? 3 : (oneModifier ? 1 : 0);
    else
        mode = (shift || command) ? 0 : 3;

    // Edges are computed from the rectangle at the start of the drag, so moveValue must be the
    // total movement since then, not the last step.
    const gfx::Rect& s = _RectResizeStart;
    double left = s.minX(), top = s.minY(), right = s.maxX(), bottom = s.maxY();
    const bool movesLeft = t == 1 || t == 4 || t == 6;
    const bool movesRight = t == 3 || t == 5 || t == 8;
    const bool movesTop = t == 1 || t == 2 || t == 3;
    const bool movesBottom = t == 6 || t == 7 || t == 8;
    if (movesLeft)
        left += moveValue.x;
    if (movesRight)
        right += moveValue.x;
    if (movesTop)
        top += moveValue.y;
    if (movesBottom)
        bottom += moveValue.y;
    // The side across the drag direction follows from the other, and the corner opposite the
    // handle stays fixed. From 200 by 100, dragging handle 8 to a height of 150 gives a width of
    // 300. A zero side has no aspect and is left out.
    if (mode == 1 && isCornerHandle(t) && s.width() != 0 && s.height() != 0) {
        const double aspect = s.width() / s.height();
        if (!draggDirIsH) {
            const double h = bottom - top;
            const double w = h * aspect;
            if (movesLeft)
                left = right - w;
            else
                right = left + w;
        } else {
            const double w = right - left;
            const double h = w / aspect;
            if (movesTop)
                top = bottom - h;
            else
                bottom = top + h;
        }
    }
    // An edge dragged past its opposite still gives a positive size: left at 120 and right at 100
    // become x 100, width 20.
    gfx::Rect r(std::min(left, right), std::min(top, bottom), std::fabs(right - left), std::fabs(bottom - top));
    r.origin.x += moveValueToCenter.x;
    r.origin.y += moveValueToCenter.y;
    moveImageLocByResizing(t, mode, r);
}

void KROBoxObject::moveImageLocByResizing(long tracker, long mode, const gfx::Rect& rect)
{
    (void)tracker;
    LUMORA_ASSERT(mode == 0 || mode == 1 || mode == 3);
    // Both rectangles must be taken before setRect, because they are derived from the current box.
    const gfx::Rect p0 = turnedImageRect(false);
    const gfx::Rect p0Unturned = getImageRect(false);
    if (mode == 0 || mode == 1) {
        setRect(rect);
        gfx::Rect p1 = turnedImageRect(false);
        gfx::Rect b = getRectWithoutSloppyBorder();
        // The picture is measured again after each zoom change, since enlarging it for the width
        // may already have made it high enough.
        if (hasImage() && b.width() > p1.width()) {
            setImageZoomingInBox(calcZoomRatioByWidth(b.width(), b));
            p1 = turnedImageRect(false);
        }
        if (hasImage() && b.height() > p1.height()) {
            setImageZoomingInBox(calcZoomRatioByHeight(b.height(), b));
            p1 = turnedImageRect(false);
        }
        gfx::Point off = _imageOffsetInBox;
        if (p1.minY() > b.minY())
            off.y -= p1.minY() - b.minY();
        if (b.maxY() > p1.maxY())
            off.y += b.maxY() - p1.maxY();
        if (p1.minX() > b.minX())
            off.x -= p1.minX() - b.minX();
        if (b.maxX() > p1.maxX())
            off.x += b.maxX() - p1.maxX();
        setImageOffsetInBox(off);
    } else if (mode == 3) {
        gfx::Rect cut = rect;
        if (canReadImage()) {
            // The box is cut to its overlap with the old picture. If they do not meet, the size
            // becomes 0 instead of negative.
            const double l = std::max(rect.minX(), p0.minX()), r = std::min(rect.maxX(), p0.maxX());
            const double t = std::max(rect.minY(), p0.minY()), b = std::min(rect.maxY(), p0.maxY());
            cut = gfx::Rect(l, t, std::max(0.0, r - l), std::max(0.0, b - t));
        }
        setRect(cut);
        // An empty box is skipped, as the zoom calculation divides by its sides. Otherwise the old
        // picture width gives the new zoom, and the offset takes up the shift of the centre: if
        // that went from 100 to 120, the offset drops by 20.
        if (canReadImage() && cut.width() > 0 && cut.height() > 0) {
            setImageZoomingInBox(calcZoomRatioByWidth(p0Unturned.width(), getRectWithoutSloppyBorder()));
            const gfx::Rect p2 = getImageRect(false);
            setImageOffsetInBox({_imageOffsetInBox.x + (p0.midX() - p2.midX()),
                                 _imageOffsetInBox.y + (p0.midY() - p2.midY())});
        }
    }
    markRedraw();
}

void KROBoxObject::startHandringTracekrWith(long tracker)
{
    KROBaseObject::startHandringTracekrWith(tracker);
    _startImageOffsetInBox = _imageOffsetInBox;
    _startImageZoomingInBox = _imageZoomingInBox;
    _startImageRotationDegreeInBox = 0;
    if (!isResizing())
        return;
    const gfx::Rect inner = getRectWithoutSloppyBorder();
    _startDraggRect = inner;
    _startDraggImageRect = getImageRect(false);
    _startDraggOffset = _imageOffsetInBox;
    _startDraggZoomingRatio = _imageZoomingInBox;
    // The edges of the picture's corner points, wherever the quarter turn and mirroring put them.
    const QVariantMap pts = imageRealPointWithRotate(true, false, true);
    // The first point seeds the bounds; starting from the zeros would pull the origin into them.
    double l = 0, t = 0, r = 0, b = 0;
    bool first = true;
    for (const QVariant& v : pts) {
        const QPointF q = v.toPointF();
        if (first) {
            l = r = q.x();
            t = b = q.y();
            first = false;
        }
        l = std::min(l, q.x());
        r = std::max(r, q.x());
        t = std::min(t, q.y());
        b = std::max(b, q.y());
    }
    // Bits 1, 2, 4 and 8 stand for left, top, right and bottom. The test is one-sided: a picture
    // edge beyond the box gives a negative difference and sets its bit, as does one less than 1000
    // inside.
    uint64_t fit = 0;
    if (l - inner.minX() < 1000)
        fit |= 1;
    if (t - inner.minY() < 1000)
        fit |= 2;
    if (inner.maxX() - r < 1000)
        fit |= 4;
    if (inner.maxY() - b < 1000)
        fit |= 8;
    _startDraggFit = fit;
}

void KROBoxObject::cancelHandringTracker()
{
    // Without an active handle the saved start values belong to no current drag and must not be
    // restored.
    if (_handringTrackerNumber == -1)
        return;
    KROBaseObject::cancelHandringTracker();
    // Offset and zoom are written back directly as a pair, without the setters, which could adjust
    // one against the other's changed value.
    _imageOffsetInBox = _startImageOffsetInBox;
    _imageZoomingInBox = _startImageZoomingInBox;
    markRedraw();
}

} // namespace lumora
