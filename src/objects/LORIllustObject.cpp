/*
 * Implements a picture object whose picture always fills its whole rectangle, so moving, resizing
 * and rotating need no separate picture area. Handle drags are computed from the rectangle kept at
 * the start of the resize, not from the current one. Drawing first picks a picture suited to the
 * purpose (output, thumbnail, page view or preview), then hands it to the shared composing code
 * with a layout that leaves a margin around it. The rest makes objects from image paths or
 * archives and merges the decoration settings of two objects.
 */
#include "objects/LORIllustObject.h"
#include "objects/PictureScreenDrawing.h"

#include "effects/ImageEffect.h"
#include "effects/LORCIFilterManager.h"
#include "objects/PictureObjectDrawing.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

const QString kEffect = QStringLiteral("imageEffect");

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

LORIllustObject::LORIllustObject(NoInit) : PictureObject(NoInit{}) {}

LORIllustObject::LORIllustObject() = default;

LORIllustObject::LORIllustObject(bool asFixedBox) : PictureObject(asFixedBox) {}

LORIllustObject::~LORIllustObject() = default;

// The same path serves as both the file to load and the original path; initWithImageOriginalPath
// is the variant for when the two differ.
std::unique_ptr<LORIllustObject> LORIllustObject::initWithImage(const QString& path, bool asFixedBox)
{
    return makeWithImage<LORIllustObject>(path, path, asFixedBox);
}

std::unique_ptr<LORIllustObject> LORIllustObject::initWithImageOriginalPath(const QString& path,
                                                                            const QString& originalPath,
                                                                            bool asFixedBox)
{
    return makeWithImage<LORIllustObject>(path, originalPath, asFixedBox);
}

// ---------------------------------------------------------------------------------------------
// Geometry

gfx::Rect LORIllustObject::getImageRect(bool atOrigin) const
{
    // The picture area is the object's rectangle itself. With atOrigin only the position is
    // dropped and the size stays, so (30, 40, 200, 100) becomes (0, 0, 200, 100).
    gfx::Rect r = _Rect;
    if (atOrigin)
        r.origin = {0, 0};
    return r;
}

bool LORIllustObject::isZoomPermit() const
{
    if (!canReadImage())
        return false;
    // For sides that are not negative the shorter one cannot exceed the diagonal: 300 by 400
    // compares 300 with 500. The answer therefore rests on canReadImage() above.
    const float hyp = std::hypot(float(_Rect.width()), float(_Rect.height()));
    return std::min(_Rect.width(), _Rect.height()) <= double(hyp);
}

void LORIllustObject::setLayoutBox(const gfx::Rect& slot, double degree)
{
    // fixInLayoutSlot() takes no arguments and works from the object's own state, so the slot and
    // the angle must both be stored before it is called.
    setRect(slot);
    setRotateDegree(degree);
    fixInLayoutSlot();
}

QVariantMap LORIllustObject::imageRealPointWithRotate(bool, bool, bool withReverse) const
{
    // Corners go in the order top left, top right, bottom left, bottom right. The first two flags
    // are ignored, because the picture area and the object's rectangle are the same here.
    const gfx::Rect p = _Rect;
    return cornerPoints({p.minX(), p.minY()}, {p.maxX(), p.minY()}, {p.minX(), p.maxY()}, {p.maxX(), p.maxY()},
                        withReverse);
}

// ---------------------------------------------------------------------------------------------
// Handles

void LORIllustObject::resizeObject(gfx::Point mv, long tracker, unsigned long flags, bool horz, gfx::Point center)
{
    if (!canResize())
        return;
    // The handle number is translated before use, so every test below is on the translated number.
    // Anything outside 1 to 8 leaves the object unchanged.
    const long t = reverceTrackerPoint(tracker);
    if (t < 1 || t > 8)
        return;
    // The edges are rebuilt from the start rectangle on each call, so mv must be the whole
    // movement since the drag began. Passing only the last step would make the object jump back
    // towards its start size.
    const gfx::Rect& S = _RectResizeStart;
    const double x0 = S.minX(), y0 = S.minY(), w0 = S.width(), h0 = S.height();
    double left = x0, top = y0, right = x0 + w0, bottom = y0 + h0;
    const double dx = mv.x, dy = mv.y;
    const bool shift = (flags & kShiftKeyMask) != 0;
    const bool corner = t == 1 || t == 3 || t == 6 || t == 8;
    if (corner) {
        // Which corner moves: 1 top left, 3 top right, 6 bottom left, 8 bottom right.
        const bool atLeft = t == 1 || t == 6, atTop = t == 1 || t == 3;
        double mx = dx, my = dy;
        // A start side of 0 has no proportion to keep: the corner then moves freely.
        if (!shift && w0 != 0 && h0 != 0) {
            // The dragged corner stays on the start rectangle's diagonal through the fixed corner.
            const double sign = atLeft == atTop ? 1 : -1;
            // The drag direction picks the leading axis and the other follows in proportion. With
            // a 200 by 100 start and dx = 20, handle 8 gets my = 10 and handle 3 gets my = -10,
            // since its top edge moves up as its right edge moves out; both give 220 by 110.
            if (horz)
                my = sign * h0 * dx / w0;
            else
                mx = sign * w0 * dy / h0;
        }
        (atLeft ? left : right) += mx;
        (atTop ? top : bottom) += my;
    } else if (t == 2) {
        top += dy;
    } else if (t == 7) {
        bottom += dy;
    } else if (t == 4) {
        left += dx;
    } else {
        // Only handle 5 is left here. Side handles move a single edge, so the proportions change
        // whether or not Shift is held.
        right += dx;
    }
    // Dragging an edge past the opposite one swaps their order; taking the minimum and the
    // absolute difference keeps width and height from going negative. With left at 0 and right
    // dragged from 100 to -30, the result starts at -30 and is 30 wide. The centre offset shifts
    // the whole rectangle without changing its size.
    setRect({std::min(left, right) + center.x, std::min(top, bottom) + center.y, std::fabs(right - left),
             std::fabs(bottom - top)});
    markRedraw();
}

gfx::Size LORIllustObject::getRealMoveValueFor(gfx::Point pointer, long tracker, unsigned long modifyFlags,
                                               bool draggDirIsH, const KROPageServices* pageObject)
{
    // The base snaps freely without keys, proportionally with Shift and squarely with Command;
    // an illustration keeps its proportions without keys and is free with Shift.
    const bool shift = (modifyFlags & kShiftKeyMask) != 0;
    const bool command = (modifyFlags & kCommandKeyMask) != 0;
    // Both keys are cleared before one is set, so the base sees at most one of them: no key
    // becomes Shift, Command alone stays Command, and Shift, with or without Command, becomes
    // neither.
    unsigned long flags = modifyFlags & ~(kShiftKeyMask | kCommandKeyMask);
    if (!shift)
        flags |= command ? kCommandKeyMask : kShiftKeyMask;
    return KROBaseObject::getRealMoveValueFor(pointer, tracker, flags, draggDirIsH, pageObject);
}

void LORIllustObject::startHandringTracekrWith(long tracker)
{
    // The base call comes before the isResizing() test so that the test sees the drag just
    // started. The start rectangles are recorded for a resize only; other drags leave them as they
    // were.
    KROBaseObject::startHandringTracekrWith(tracker);
    if (!isResizing())
        return;
    _startDraggRect = getRect();
    _startDraggImageRect = getImageRect(false);
    // The picture fills the rectangle, so every edge starts fitted.
    _startDraggFit = 1 | 2 | 4 | 8;
}

void LORIllustObject::cancelHandringTracker()
{
    // With a tracker number of -1 there is nothing to cancel, so neither the base call nor a
    // redraw happens.
    if (_handringTrackerNumber == -1)
        return;
    KROBaseObject::cancelHandringTracker();
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool LORIllustObject::drawObject(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect& dirtyRect, double d,
                                 double s, double dpi, bool isInGroup)
{
    const bool fullSize = _isExportDraw || _isPreviewDraw;
    bool bodyVisible = false, shadowVisible = false;
    // A true result means nothing is left to draw here, and it is reported as success. Otherwise
    // the two visibility flags are passed on to the layout and the composing step.
    if (beginDrawing(ctx, R, dirtyRect, d, s, dpi, isInGroup, &bodyVisible, &shadowVisible))
        return true;

    // The picture for the purpose: thumbnails share 100-pixel pictures through the album, output
    // decodes the file at the size it needs, the page view and previews use the object's preview.
    const PictureObjectDrawing::Layout layout =
        PictureScreenDrawing::layout(*this, R, d, s, dpi, fullSize, shadowVisible,
                                     isDrawDocumentView() ? PictureScreenDrawing::deviceScale(ctx) : 1.0);
    // The layout size includes the margin on all four sides, so the picture area is inset by it
    // twice: a 120 by 120 layout with a margin of 10 leaves a 100 by 100 picture at (10, 10).
    const double k = double(layout.keyLineMargin);
    const gfx::Rect A(k, k, layout.width - 2 * k, layout.height - 2 * k);
    std::shared_ptr<const gfx::Image> picture;
    if (hasImage() && decodeBase64()) {
        if (_isExportDraw) {
            // The longer side of the picture area, rounded up to a whole number, is the size asked
            // for, so a fraction of a pixel never makes the request too small.
            if (std::shared_ptr<const gfx::Image> full = outputPicture(std::ceil(std::max(A.width(), A.height()))))
                picture = std::shared_ptr<const gfx::Image>(
                    LORCIFilterInterface::newFilterCIImage(full, _imageEffect.get()));
        } else if (_isThumbnailDraw || _isPreviewSmallThumbnailDraw) {
            if (std::shared_ptr<gfx::Image> thumb = thumbnailPicture())
                picture = std::shared_ptr<const gfx::Image>(
                    LORCIFilterInterface::newFilterCIImage(thumb, _imageEffect.get()));
        } else if (isDrawDocumentView()) {
            picture = screenPicture();
        } else {
            // Previews run on worker threads: what loading learns is not written back there.
            const gfx::Size size = _imageSizeReal;
            // Reloading can change _imageSizeReal, so the value saved before it is put back
            // straight after.
            reloadDrawImage();
            _imageSizeReal = size;
            picture = _drawPreviewCIImage;
        }
    }
    if (!picture) {
        // Output and previews leave a missing picture out and report it; the page view and
        // thumbnails show where it is missing.
        if (fullSize)
            return false;
        PictureObjectDrawing::strokeObjectRect(ctx, *this, R, 1, 0, 0, true);
        return true;
    }

    PictureObjectDrawing::Sources src;
    src.picture = picture.get();
    // The source refers to the picture by a plain pointer; the holders list carries shared
    // ownership beside it, so the pixels stay alive as long as the list does.
    src.holders = {picture};
    return drawComposedPicture(ctx, layout, A, 0, src, R, d, s, dpi, bodyVisible, shadowVisible);
}

bool LORIllustObject::drawObjectInTrimmingArea(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect&, double,
                                               double, double, double opacity)
{
    // Without a preview nothing is drawn, and the call still counts as handled.
    if (!reloadTrimmingPreview())
        return true;
    // The picture fills the object, so nothing of it lies outside: the layer ends up clear.
    const gfx::Point centre{R.midX(), R.midY()};
    // The clearing must act on a layer of its own. Without it, the turned rectangle would also be
    // wiped out of whatever the context already holds below.
    ctx.beginTransparencyLayer();
    drawDimmedPreview(ctx, centre, _RotationDegree, R.size, opacity);
    clearTurnedRect(ctx, centre, _RotationDegree, R.size);
    ctx.endTransparencyLayer();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Inside information

QVariantMap LORIllustObject::getDecoration(const QVariantMap& source, const QVariantMap& target)
{
    // The result starts as the target, so a key the source lacks keeps the target's value. The
    // four picture placement keys are copied whenever the source has them, whatever the decoration
    // state of either side.
    QVariantMap result = target;
    for (const char* key : {"image_degree", "image_offset", "image_scale", "image_scale_factor"})
        if (source.contains(QLatin1String(key)))
            result.insert(QLatin1String(key), source.value(QLatin1String(key)));
    // Effect and outline settings move over only from a decorated source to an undecorated target,
    // so a target's own decoration is not overwritten.
    if (isDecoration(source) && !isDecoration(target)) {
        const QString sloppyPath = QStringLiteral("sloppy_path"), sloppyColor = QStringLiteral("sloppy_color"),
                      stencilPath = QStringLiteral("stencil_path");
        if (source.contains(kEffect))
            result.insert(kEffect, source.value(kEffect));
        if (source.contains(sloppyPath)) {
            result.insert(sloppyPath, source.value(sloppyPath));
            if (source.contains(sloppyColor))
                result.insert(sloppyColor, source.value(sloppyColor));
            result.remove(stencilPath);
        }
        // A sloppy path and a stencil path exclude each other in the result. This block runs last,
        // so when the source has both, the stencil path stays and the sloppy path and its colour
        // are removed again.
        if (source.contains(stencilPath)) {
            result.insert(stencilPath, source.value(stencilPath));
            result.remove(sloppyPath);
            result.remove(sloppyColor);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Copies and archives

std::unique_ptr<KROBaseObject> LORIllustObject::newObjectForCopy() const
{
    // Makes a default object of this class so that a copy keeps its type; no field is copied here.
    return std::make_unique<LORIllustObject>();
}

std::unique_ptr<LORIllustObject> LORIllustObject::initWithCoder(const KeyedUnarchiver& coder)
{
    std::unique_ptr<LORIllustObject> o(new LORIllustObject(NoInit{}));
    // When the picture cannot be decoded, the half-built object is destroyed on return and the
    // caller gets null, which it must check for.
    if (!o->decodePicture(coder))
        return nullptr;
    return o;
}

} // namespace lumora
