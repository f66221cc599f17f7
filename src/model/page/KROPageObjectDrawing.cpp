/*
 * Draws one page of a book into a graphics context for the screen, thumbnails, previews, export
 * and the print PDF. Six mode flags kept on the page decide the form of the output, so drawSelect
 * has to run before drawPageView, which reads them. Drawing goes through drawPageLayers: paper,
 * fill areas, board, objects from bottom to top, white-base marks, then trackers. The image
 * functions set the flags, draw the page fitted into a bitmap of their own and return the picture.
 * viewDrawingState draws nothing and instead records what the content of the screen view depends
 * on.
 */
#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "objects/DrawingState.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROObject.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace lumora {

namespace {

constexpr double kPageFrameGrey = 0.33;
constexpr int32_t kThreadStatePause = 1;
constexpr int32_t kThreadStateStop = 2;
// A resume or stop set during a pause is noticed within about this time, since the waiting thread
// sleeps between looks at the flag.
constexpr auto kPausePoll = std::chrono::milliseconds(500);

// Waits while the worker is paused; true when it asks to stop.
bool drawingStopRequested(const std::atomic<int32_t>* flag)
{
    // A stop set while paused also ends this loop, because the value is then no longer the pause
    // value; the second load below reports it. The flag must not be null, so callers test it
    // first.
    while (flag->load() == kThreadStatePause)
        std::this_thread::sleep_for(kPausePoll);
    return flag->load() == kThreadStateStop;
}

void postDrawingProgress(double value)
{
    // The value is a step to add, not a running total: drawPageLayers posts one share for each
    // object drawn.
    NotificationCenter::defaultCenter().post(QStringLiteral("IncrementPI"), QVariant(),
                                             {{QStringLiteral("ProgressIndicatorValue"), value}});
}

// The object's view rectangle: whole view units, the rounding taken in single precision.
gfx::Rect objectViewRect(const gfx::Rect& r, gfx::Point origin, double ratio, gfx::Point paperOrigin)
{
    // Origins round down and sizes round up, each on its own. With origin.x 10, ratio 0.5, minX 21
    // and no paper offset, 20.5 becomes 20; a width of 31 gives 15.5 and becomes 16.
    return {double(std::floor(float(origin.x + ratio * r.minX() + paperOrigin.x))),
            double(std::floor(float(origin.y + ratio * r.minY() + paperOrigin.y))),
            double(std::ceil(float(ratio * r.width()))), double(std::ceil(float(ratio * r.height())))};
}

gfx::Rect unitedRect(const gfx::Rect& a, const gfx::Rect& b)
{
    // An empty rectangle is left out of the union; otherwise its origin would stretch the result
    // towards a place where nothing is drawn.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

// The square that holds the rectangle turned by any angle about `centre`.
gfx::Rect anyTurnAbout(const gfx::Rect& r, gfx::Point centre)
{
    // The farthest corner sets the radius, since no other point of the rectangle swings wider. A 6
    // by 8 rectangle about its own centre has radius 5 and gives a 10 by 10 square.
    double radius = 0;
    for (gfx::Point c : {r.origin, gfx::Point{r.maxX(), r.minY()}, gfx::Point{r.minX(), r.maxY()},
                         gfx::Point{r.maxX(), r.maxY()}})
        radius = std::max(radius, std::hypot(c.x - centre.x, c.y - centre.y));
    return {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

// The view rectangle an object's pixels can reach, from its geometry alone: body and running
// resize, key line and shadow; turned, any turn of those about the body's centre or the shadow's
// own; and room for anti-aliased edges, line widths and glyphs that overhang their frame.
gfx::Rect objectViewReach(const KROObject& object, const gfx::Rect& viewRect, const gfx::Rect& realRect, double d,
                          double s, double dpi)
{
    // The two rectangles differ while a resize is running, so both are covered. An object that is
    // not a KROBaseObject adds no key line or shadow to them.
    gfx::Rect reach = unitedRect(viewRect, realRect);
    std::vector<gfx::Rect> shadows;
    if (const auto* base = dynamic_cast<const KROBaseObject*>(&object)) {
        for (const gfx::Rect& r : {viewRect, realRect}) {
            reach = unitedRect(reach, base->objectDrawRect(r, d, s, dpi));
            const gfx::Rect shadow = base->dropShadowReach(r, d, s, dpi);
            if (!shadow.isEmpty()) {
                reach = unitedRect(reach, shadow);
                shadows.push_back(shadow);
            }
        }
    }
    // Whole turns reduce to zero and skip the widening. A rotation that is not finite makes fmod
    // return NaN and is treated as turned, which gives the larger reach.
    const double degree = std::fmod(object.rotateDegree(), 360.0);
    if (degree != 0 || !std::isfinite(degree)) {
        // During a resize the body has two possible centres, so the turn is taken about both.
        // Shadows are also turned about their own centres, which is why they were collected
        // separately above.
        gfx::Rect turned = anyTurnAbout(reach, {viewRect.midX(), viewRect.midY()});
        turned = unitedRect(turned, anyTurnAbout(reach, {realRect.midX(), realRect.midY()}));
        for (const gfx::Rect& shadow : shadows)
            turned = unitedRect(turned, anyTurnAbout(shadow, {shadow.midX(), shadow.midY()}));
        reach = turned;
    }
    // The room grows with the object: a 200 by 100 view rectangle gets 3 + 0.08 * 200 = 19 units
    // on each side.
    double margin = 3 + 0.08 * std::max(viewRect.width(), viewRect.height());
    // Width over dpi gives inches, 25400 turns those into micrometres, and d scales them to view
    // units. A width of 3 at 300 dpi is 254 micrometres before scaling. The dpi test keeps the
    // division from a zero divisor.
    if (const auto* line = dynamic_cast<const KROLineObject*>(&object); line && dpi > 0)
        margin += line->lineWidth() / dpi * 25400.0 * d;
    // Rounding the origin down can shift the rectangle by almost one unit, so the size gets one
    // more to keep the far edge covered.
    return {std::floor(reach.minX() - margin), std::floor(reach.minY() - margin),
            std::ceil(reach.width() + 2 * margin) + 1, std::ceil(reach.height() + 2 * margin) + 1};
}

// The dimmed picture a selected box shows beyond itself, laid out as drawObjectInTrimmingArea
// lays it: the picture's rectangle turned any way about the box's centre.
gfx::Rect trimmingAreaReach(const KROBoxObject& box, const gfx::Rect& R, double d)
{
    // The image rectangle is relative to the box and in page units, hence the scaling by d and the
    // shift by the origin of R.
    const gfx::Rect ir = box.getImageRect(true);
    const gfx::Rect P(ir.minX() * d + R.minX(), ir.minY() * d + R.minY(), ir.width() * d, ir.height() * d);
    // Distance between the two centres plus half the picture's diagonal reaches its farthest
    // corner at any angle. A 60 by 80 picture whose centre lies 10 from the box's gives 10 + 50 +
    // 3 = 63.
    const double radius =
        std::hypot(P.midX() - R.midX(), P.midY() - R.midY()) + std::hypot(P.width(), P.height()) / 2 + 3;
    if (!std::isfinite(radius))
        return R;
    return {R.midX() - radius, R.midY() - radius, 2 * radius, 2 * radius};
}

bool showsAreaOfTrimming()
{
    return UserDefaults::standard()
        .dictionary(QStringLiteral("DocumentWindowSetting"))
        .value(QStringLiteral("ShowAreaOfTrimming"))
        .toBool();
}

} // namespace

void KROPageObject::drawSelect(bool thumbnail, bool preview, bool previewThumbnail, bool previewSmallThumbnail,
                               bool exportDraw, bool pdf)
{
    // The flags stay set until the next call, so each drawing entry point below sets all six again
    // rather than inherit the mode of the previous drawing.
    _isThumbnail = thumbnail;
    _isPreview = preview;
    _isPreviewThumbnail = previewThumbnail;
    _isPreviewSmallThumbnail = previewSmallThumbnail;
    _isExport = exportDraw;
    _isPdf = pdf;
}

bool KROPageObject::isScreenMode() const
{
    // The screen is the mode with no flag set; a new output mode has to be added here too, or it
    // would get the page frame and trackers.
    return !_isThumbnail && !_isPreview && !_isPreviewThumbnail && !_isPreviewSmallThumbnail && !_isExport && !_isPdf;
}

void KROPageObject::fitPaper(const gfx::Rect& rect, double margin, double* ratio, gfx::Point* origin) const
{
    // The smaller of the two ratios is used so that the paper fits both ways, and the spare room
    // is halved to centre it. With both paper rectangles 100 by 100 and an area of 200 by 100, the
    // ratio is 1 and the origin moves 50 to the right.
    const gfx::Size area{rect.width() - 2 * margin, rect.height() - 2 * margin};
    *ratio = std::min(area.width / _viewPaperRect.width(), area.height / _viewPaperRect.height());
    *origin = {rect.minX() + margin + (area.width - *ratio * _basePaperRect.width()) / 2,
               rect.minY() + margin + (area.height - *ratio * _basePaperRect.height()) / 2};
}

bool KROPageObject::drawPageView(gfx::Context& ctx, const gfx::Rect& rect, bool draggingObj, bool isFit,
                                 const std::atomic<int32_t>* threadStateFlag, double maxPIValue)
{
    return drawPageLayers(ctx, rect, draggingObj, isFit, threadStateFlag, maxPIValue, true, true);
}

bool KROPageObject::drawPageLayers(gfx::Context& ctx, const gfx::Rect& rect, bool draggingObj, bool isFit,
                                   const std::atomic<int32_t>* threadStateFlag, double maxPIValue, bool content,
                                   bool overlay)
{
    // This return comes before the state is saved, so nothing has to be restored. A page whose
    // white base has no size counts as not drawn.
    if (_whiteBaseSize.width == 0 && _whiteBaseSize.height == 0)
        return false;
    ctx.saveGState();
    ctx.clipToRect(rect.minX(), rect.minY(), rect.width(), rect.height());
    // The overlay-only pass leaves before the paper is filled, so content already in the context
    // stays visible under the trackers. Outside screen mode it draws nothing and still returns
    // true.
    if (!content) {
        if (isScreenMode() && overlay)
            drawTrackersAndIcons(ctx, isFit ? gfx::Point{} : _offset, _paperRatio * _scaleRatio);
        ctx.restoreGState();
        return true;
    }

    const bool screen = isScreenMode();
    // On screen one unit is kept free around a fitted page for the frame line; output uses the
    // full rectangle.
    const double margin = screen ? 1 : 0;
    double ratio = _paperRatio * _scaleRatio;
    double scale = _scaleRatio;
    gfx::Point origin = _offset;
    if (isFit) {
        fitPaper(rect, margin, &ratio, &origin);
        // Keeps ratio equal to _paperRatio * scale, as it is without fitting. A fitted ratio of
        // 0.25 with a _paperRatio of 0.5 gives a scale of 0.5.
        scale = ratio / _paperRatio;
    }

    const gfx::Rect paperRect(origin, {ratio * _viewPaperRect.width(), ratio * _viewPaperRect.height()});
    gfx::Rect pageRect = paperRect;
    // View units for one white-base pixel: paper drawn 500 wide for a base of 2000 pixels gives
    // 0.25. Fill areas and white-base marks are placed with it.
    double pixelRatio = pageRect.width() / _whiteBaseSize.width;
    // Only the frame, the white fill and the clip shrink to the finish area. The origin and ratio
    // of the objects stay as they are, so nothing on the page moves.
    if (screen && _isDrawFinishArea) {
        const gfx::Rect finish(pixelsToPageUnits(_finishAreaRect.minX()), pixelsToPageUnits(_finishAreaRect.minY()),
                               pixelsToPageUnits(_finishAreaRect.width()), pixelsToPageUnits(_finishAreaRect.height()));
        pageRect = gfx::Rect({origin.x + ratio * finish.minX(), origin.y + ratio * finish.minY()},
                             {ratio * finish.width(), ratio * finish.height()});
        pixelRatio = pageRect.width() / _finishAreaRect.width();
    }

    // The line runs one unit outside the page, where the white fill below does not cover it.
    // Anti-aliasing is off to keep it sharp and is switched on again for the content.
    if (screen) {
        ctx.setShouldAntialias(false);
        ctx.setStrokeColor(kPageFrameGrey, kPageFrameGrey, kPageFrameGrey, 1);
        ctx.setLineWidth(margin);
        ctx.strokeRect(pageRect.minX() - margin, pageRect.minY() - margin, pageRect.width() + 2 * margin,
                       pageRect.height() + 2 * margin);
        ctx.setShouldAntialias(true);
    }
    ctx.setFillColor(1, 1, 1, 1);
    ctx.fillRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height());

    // This is the second saved state, holding the page clip. Each early return from here until its
    // restore has to restore twice.
    ctx.saveGState();
    ctx.clipToRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height());
    // Areas and colours are paired by index, so the loop ends with the shorter list.
    for (qsizetype i = 0; i < _fillAreaArray.size() && size_t(i) < _backColorArray.size(); ++i) {
        const gfx::Rect area = gfx::rectFromString(_fillAreaArray.at(i));
        const std::optional<gfx::Color> color =
            KROUtils::drawingColorRawColor(_colorsColorSpace, *_backColorArray[size_t(i)]);
        // With no drawable colour the area keeps the white already painted.
        if (!color)
            continue;
        ctx.setFillColor(*color);
        ctx.fillRect(origin.x + pixelRatio * area.minX(), origin.y + pixelRatio * area.minY(),
                     pixelRatio * area.width(), pixelRatio * area.height());
    }
    drawBoardLayer(ctx, paperRect);

    // Texts are always the topmost objects, so leaving them out of the print page is a count.
    std::vector<KROObject*> objects;
    // These are plain pointers; _objectArray keeps the ownership and must not change while the
    // loops below run.
    objects.reserve(_objectArray.size());
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        objects.push_back(object.get());
    qsizetype count = qsizetype(objects.size());
    // Dropping the count drops the end of the list: of 10 objects with 3 texts, the first 7 are
    // drawn.
    if (_isPdf)
        count -= qsizetype(textObjectCount(objects));
    // The steps add up to maxPIValue: 50 over 10 objects posts 5 each. An empty page posts the
    // whole amount in one step after the loop.
    const double share = count > 0 ? maxPIValue / double(count) : maxPIValue;
    const bool trimmingArea = showsAreaOfTrimming();
    // A full-size preview counts as both forms, so its objects are drawn in the export form and it
    // takes part in the read-ahead.
    const bool previewForm = _isPreview || _isPreviewThumbnail;
    const bool exportForm = _isPreview || _isExport;
    bool allDrawn = true;
    // Output reads the pictures of a few objects at a time on the worker pool before drawing
    // them in order; a few, so a page of many pictures does not hold them all at once.
    const qsizetype readAhead = exportForm ? std::min(4, WorkerPool::shared().concurrency()) : 1;
    for (qsizetype i = 0; i < count; ++i) {
        KROObject* object = objects[size_t(i)];
        const gfx::Rect viewRect = objectViewRect(object->getRect(), origin, ratio, _viewPaperRect.origin);
        // A batch starts at each multiple of readAhead: 10 objects in fours give 0 to 3, 4 to 7
        // and 8 to 9. A last object on its own is not handed to the pool, as there would be
        // nothing to run beside it.
        if (readAhead > 1 && i % readAhead == 0 && i + 1 < count) {
            const qsizetype end = std::min(count, i + readAhead);
            // The modes are set on this thread before the pool starts, so that they are in place
            // when prepareOutputDrawing runs.
            for (qsizetype j = i; j < end; ++j)
                objects[size_t(j)]->drawSelect(_isThumbnail, previewForm, _isPreviewSmallThumbnail, exportForm,
                                               draggingObj);
            // The work captures i and the layout by reference, so it has to be finished before the
            // loop moves on. Indexes count from the batch start: b = 2 in the batch at 4 is object
            // 6.
            WorkerPool::shared().parallelFor(int(end - i), 1, [&](int b0, int b1) {
                for (int b = b0; b < b1; ++b) {
                    KROObject* ahead = objects[size_t(i + b)];
                    ahead->prepareOutputDrawing(
                        objectViewRect(ahead->getRect(), origin, ratio, _viewPaperRect.origin), ratio, scale, _dpi);
                }
            });
        }
        // Needed even after the batch above, since without read-ahead this is the only place where
        // the object gets its modes.
        object->drawSelect(_isThumbnail, previewForm, _isPreviewSmallThumbnail, exportForm, draggingObj);
        KROGroupObject* group = groupObject(object);
        if (trimmingArea && object->objectType() == kObjectTypeBox && object->isSelected()) {
            // A box inside a group shows its trimmed part only when the group lists it among its
            // tracker objects. This is drawn before the object itself and so lies beneath it.
            const bool inTracker = !group || std::find(group->drawTrackerObjects().begin(),
                                                       group->drawTrackerObjects().end(),
                                                       object) != group->drawTrackerObjects().end();
            if (auto* box = dynamic_cast<KROBoxObject*>(object); box && inTracker)
                box->drawObjectInTrimmingArea(ctx, objectViewRect(object->getRealRect(), origin, ratio,
                                                                  _viewPaperRect.origin),
                                              rect, ratio, scale, _dpi, 0.3);
        }
        // A failed object does not end the page; the rest is still drawn and the failure shows in
        // the return value.
        if (!object->drawObject(ctx, viewRect, rect, ratio, scale, _dpi, group != nullptr))
            allDrawn = false;
        if (threadStateFlag) {
            // The flag is looked at after each object, so a stop takes effect between objects. It
            // returns false just as a failed object does; a caller that must tell them apart has
            // to look at the flag.
            if (drawingStopRequested(threadStateFlag)) {
                ctx.restoreGState();
                ctx.restoreGState();
                return false;
            }
            postDrawingProgress(share);
        }
    }
    // The loop never ran, so an empty page needs its own look at the flag and its own progress
    // step.
    if (threadStateFlag && count == 0) {
        if (drawingStopRequested(threadStateFlag)) {
            ctx.restoreGState();
            ctx.restoreGState();
            return false;
        }
        postDrawingProgress(maxPIValue);
    }
    ctx.restoreGState();
    // A grey or CMYK book is drawn in sRGB with the colours as picked and converted once for
    // print; every other drawing of it shows that print's proof.
    if (!_isPdf)
        ctx.proofRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height(), _colorsColorSpace);

    // Every context here is a bitmap shown or written as a picture; the print PDF takes its
    // marks from the export modes, which leave the white-base marks out.
    if (!_isExport && !_isPdf) {
        ctx.saveGState();
        ctx.clipToRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height());
        ctx.setShouldAntialias(false);
        drawWhiteBaseMarks(ctx, origin, pixelRatio);
        ctx.restoreGState();
    }
    // Trackers come after the page clip is gone, so handles beyond the page edge still show within
    // rect.
    if (screen && overlay)
        drawTrackersAndIcons(ctx, origin, ratio);
    ctx.restoreGState();
    return allDrawn;
}

void KROPageObject::drawInRect(gfx::Context& ctx, const gfx::Rect& rect, bool draggingObj)
{
    // Only the size is compared; a rectangle of the same size at another origin keeps the present
    // layout.
    if (rect.size.width != _presetRect.size.width || rect.size.height != _presetRect.size.height)
        presetDrawingRect(rect);
    drawSelect(false, false, false, false, false, false);
    drawPageView(ctx, rect, draggingObj, false);
}

void KROPageObject::drawContentInRect(gfx::Context& ctx, const gfx::Rect& rect, bool draggingObj)
{
    // Unlike drawInRect, this does not preset the rectangle, so the page is drawn with the ratio
    // and offset as they stand. The null flag below means no stop test and no progress.
    drawSelect(false, false, false, false, false, false);
    drawPageLayers(ctx, rect, draggingObj, false, nullptr, 0, true, false);
}

void KROPageObject::drawOverlayInRect(gfx::Context& ctx, const gfx::Rect& rect)
{
    if (rect.size.width != _presetRect.size.width || rect.size.height != _presetRect.size.height)
        presetDrawingRect(rect);
    drawSelect(false, false, false, false, false, false);
    drawPageLayers(ctx, rect, false, false, nullptr, 0, false, true);
}

KROPageObject::ViewState KROPageObject::viewDrawingState(bool draggingObj) const
{
    // What drawPageLayers reads for the content has to be entered here as well; an input left out
    // could change without the state showing it. Page-wide values go into one number, while each
    // object gets its own state and reach.
    ViewState out;
    DrawingState page;
    page.address(this);
    page.flag(draggingObj);
    for (double v : {_paperRatio, _scaleRatio, _dpi})
        page.number(v);
    page.point(_offset);
    for (const gfx::Rect& r : {_basePaperRect, _viewPaperRect, _finishAreaRect})
        page.rect(r);
    page.number(_whiteBaseSize.width);
    page.number(_whiteBaseSize.height);
    page.flag(_isDrawFinishArea);
    page.address(_bookColorSpace.get());
    page.address(_colorsColorSpace.get());
    // The reduced board follows from the board and the page size, both above.
    page.address(_boardImage.get());
    for (const std::unique_ptr<ColorRGB>& color : _backColorArray)
        page.color(color.get());
    const bool trimmingArea = showsAreaOfTrimming();
    page.flag(trimmingArea);
    const AppServices* services = AppServices::instance();
    page.flag(services && services->isTestMode());
    out.fillAreas = _fillAreaArray;
    out.whiteBaseLines = _wbLineArray;
    out.whiteBaseQuads = _wbQuadArray;

    const double ratio = _paperRatio * _scaleRatio;
    out.objects.reserve(_objectArray.size());
    for (const std::shared_ptr<KROObject>& shared : _objectArray) {
        KROObject* object = shared.get();
        ViewObjectState o;
        o.object = object;
        o.state = object->drawingState();
        KROGroupObject* group = groupObject(object);
        // A selected box shows its picture beyond the box, dimmed, under itself.
        const auto* box = trimmingArea && object->objectType() == kObjectTypeBox && object->isSelected()
                              ? dynamic_cast<const KROBoxObject*>(object)
                              : nullptr;
        // The same choice as in drawPageLayers, and the two have to stay in step, or the reach
        // would not match what is drawn.
        if (box && group &&
            std::find(group->drawTrackerObjects().begin(), group->drawTrackerObjects().end(), object) ==
                group->drawTrackerObjects().end())
            box = nullptr;
        // The group and trimming flags change how drawPageLayers draws an object, so they are
        // mixed into its state. An object that gives no state keeps none.
        if (o.state) {
            DrawingState s;
            s.integer(int64_t(*o.state));
            s.flag(group != nullptr);
            s.flag(box != nullptr);
            o.state = s.value();
        }
        // Uses the page's own offset and ratio, so the reach holds for the view drawn without
        // fitting.
        const gfx::Rect realRect = objectViewRect(object->getRealRect(), _offset, ratio, _viewPaperRect.origin);
        o.reach = objectViewReach(*object, objectViewRect(object->getRect(), _offset, ratio, _viewPaperRect.origin),
                                  realRect, ratio, _scaleRatio, _dpi);
        if (box)
            o.reach = unitedRect(o.reach, trimmingAreaReach(*box, realRect, ratio));
        out.objects.push_back(o);
    }
    out.page = page.value();
    return out;
}

std::unique_ptr<gfx::Image> KROPageObject::previewImageInRect(const gfx::Rect& rect, bool isFullSize)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes; both values are divisors below.
    if (!(_finishAreaRect.width() > 0) || !(_finishAreaRect.height() > 0))
        return nullptr;
    const gfx::Rect fitted = KROUtils::CalcFittingRect(gfx::Rect(0, 0, rect.width(), rect.height()),
                                                       gfx::Rect(0, 0, _finishAreaRect.width(),
                                                                 _finishAreaRect.height()));
    const gfx::Size size = fitted.size;
    // The bitmap is rounded up to whole pixels while the scales use the exact size: a fitted width
    // of 150.4 gets 151 pixels.
    std::unique_ptr<gfx::Context> ctx =
        gfx::Context::createBitmap(int(std::ceil(size.width)), int(std::ceil(size.height)), _bookColorSpace);
    if (!ctx || !ctx->isValid())
        return nullptr;
    ctx->concatYFlip();
    const double fx = size.width / _finishAreaRect.width();
    const double fy = size.height / _finishAreaRect.height();
    drawSelect(true, isFullSize, !isFullSize, false, false, false);
    ctx->saveGState();
    ctx->clipToRect(0, 0, size.width, size.height);
    // The rectangle is that of the whole white base, shifted so that the finish area lands at the
    // bitmap's corner. A finish area starting at 30 and 600 wide, drawn 300 wide, has fx 0.5, so
    // the rectangle starts at -15 and the clip cuts off what lies before it.
    drawPageView(*ctx, gfx::Rect(-_finishAreaRect.minX() * fx, -_finishAreaRect.minY() * fy,
                                 _whiteBaseSize.width * fx, _whiteBaseSize.height * fy),
                 false, true);
    ctx->restoreGState();
    const AppServices* services = AppServices::instance();
    if (services && services->shownPageNumber() >= 0)
        releaseWithoutMinimumInfo();
    return ctx->makeImage();
}

std::unique_ptr<gfx::Image> KROPageObject::thumbnailImageInRect(const gfx::Rect& rect)
{
    const int width = int(std::ceil(rect.width()));
    const int height = int(std::ceil(rect.height()));
    std::unique_ptr<gfx::Context> ctx = gfx::Context::createBitmap(width, height, _bookColorSpace);
    if (!ctx || !ctx->isValid())
        return nullptr;
    // The bitmap's user space points up; the page is drawn with y pointing down.
    ctx->concatYFlip();
    // Fitting is on, so the thumbnail does not depend on the view's offset or zoom.
    drawSelect(true, false, false, false, false, false);
    drawPageView(*ctx, gfx::Rect(0, 0, rect.width(), rect.height()), false, true);
    const AppServices* services = AppServices::instance();
    // The page now on show is spared the release; without services there is no such page, and the
    // release is done.
    if (!services || services->shownPageNumber() != _pageNum)
        releaseWithoutMinimumInfo();
    return ctx->makeImage();
}

std::unique_ptr<gfx::Image> KROPageObject::previewSmallThumbnailImageInRect(const gfx::Rect& rect)
{
    const int width = int(std::ceil(rect.width()));
    const int height = int(std::ceil(rect.height()));
    std::unique_ptr<gfx::Context> ctx = gfx::Context::createBitmap(width, height, _bookColorSpace);
    if (!ctx || !ctx->isValid())
        return nullptr;
    ctx->concatYFlip();
    drawSelect(false, false, false, true, false, false);
    if (_finishAreaRect.width() > 0 && _finishAreaRect.height() > 0) {
        // The finish area, as the preview's other views show the page: the margin cut off in
        // binding is no part of the book, nor the marks that show it.
        const double fx = rect.width() / _finishAreaRect.width();
        // The two scales may differ, but fitPaper takes the smaller ratio for both directions, so
        // the page is not stretched.
        const double fy = rect.height() / _finishAreaRect.height();
        ctx->saveGState();
        ctx->clipToRect(0, 0, rect.width(), rect.height());
        drawPageView(*ctx, gfx::Rect(-_finishAreaRect.minX() * fx, -_finishAreaRect.minY() * fy,
                                     _whiteBaseSize.width * fx, _whiteBaseSize.height * fy),
                     false, true);
        ctx->restoreGState();
    } else {
        drawPageView(*ctx, gfx::Rect(0, 0, rect.width(), rect.height()), false, true);
    }
    const AppServices* services = AppServices::instance();
    if (!services || services->shownPageNumber() != _pageNum)
        releaseWithoutMinimumInfo();
    return ctx->makeImage();
}

double KROPageObject::getPageResolution(double pixels) const
{
    // Zero stands for an unusable dpi, NaN included, and avoids the division.
    if (!(_dpi > 0))
        return 0;
    // Goes from pixels to inches, millimetres, micrometres and then view units, rounding to single
    // precision at each of the first three steps. 300 pixels at 300 dpi are 25400 micrometres;
    // with a _paperRatio of 0.01 and a _scaleRatio of 2 the result is about 508.
    const float inches = float(pixels / _dpi);
    const float millimetres = float(inches * 25.4);
    const float micrometres = float(millimetres * 1000.0);
    return double(micrometres) * _paperRatio * _scaleRatio;
}

} // namespace lumora
