#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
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
constexpr auto kPausePoll = std::chrono::milliseconds(500);

// Waits while the worker is paused; true when it asks to stop.
bool drawingStopRequested(const std::atomic<int32_t>* flag)
{
    while (flag->load() == kThreadStatePause)
        std::this_thread::sleep_for(kPausePoll);
    return flag->load() == kThreadStateStop;
}

void postDrawingProgress(double value)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("IncrementPI"), QVariant(),
                                             {{QStringLiteral("ProgressIndicatorValue"), value}});
}

// The object's view rectangle: whole view units, the rounding taken in single precision.
gfx::Rect objectViewRect(const gfx::Rect& r, gfx::Point origin, double ratio, gfx::Point paperOrigin)
{
    return {double(std::floor(float(origin.x + ratio * r.minX() + paperOrigin.x))),
            double(std::floor(float(origin.y + ratio * r.minY() + paperOrigin.y))),
            double(std::ceil(float(ratio * r.width()))), double(std::ceil(float(ratio * r.height())))};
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
    _isThumbnail = thumbnail;
    _isPreview = preview;
    _isPreviewThumbnail = previewThumbnail;
    _isPreviewSmallThumbnail = previewSmallThumbnail;
    _isExport = exportDraw;
    _isPdf = pdf;
}

bool KROPageObject::isScreenMode() const
{
    return !_isThumbnail && !_isPreview && !_isPreviewThumbnail && !_isPreviewSmallThumbnail && !_isExport && !_isPdf;
}

void KROPageObject::fitPaper(const gfx::Rect& rect, double margin, double* ratio, gfx::Point* origin) const
{
    const gfx::Size area{rect.width() - 2 * margin, rect.height() - 2 * margin};
    *ratio = std::min(area.width / _viewPaperRect.width(), area.height / _viewPaperRect.height());
    *origin = {rect.minX() + margin + (area.width - *ratio * _basePaperRect.width()) / 2,
               rect.minY() + margin + (area.height - *ratio * _basePaperRect.height()) / 2};
}

bool KROPageObject::drawPageView(gfx::Context& ctx, const gfx::Rect& rect, bool draggingObj, bool isFit,
                                 const std::atomic<int32_t>* threadStateFlag, double maxPIValue)
{
    if (_whiteBaseSize.width == 0 && _whiteBaseSize.height == 0)
        return false;
    ctx.saveGState();
    ctx.clipToRect(rect.minX(), rect.minY(), rect.width(), rect.height());

    const bool screen = isScreenMode();
    const double margin = screen ? 1 : 0;
    double ratio = _paperRatio * _scaleRatio;
    double scale = _scaleRatio;
    gfx::Point origin = _offset;
    if (isFit) {
        fitPaper(rect, margin, &ratio, &origin);
        scale = ratio / _paperRatio;
    }

    const gfx::Rect paperRect(origin, {ratio * _viewPaperRect.width(), ratio * _viewPaperRect.height()});
    gfx::Rect pageRect = paperRect;
    double pixelRatio = pageRect.width() / _whiteBaseSize.width;
    if (screen && _isDrawFinishArea) {
        const gfx::Rect finish(pixelsToPageUnits(_finishAreaRect.minX()), pixelsToPageUnits(_finishAreaRect.minY()),
                               pixelsToPageUnits(_finishAreaRect.width()), pixelsToPageUnits(_finishAreaRect.height()));
        pageRect = gfx::Rect({origin.x + ratio * finish.minX(), origin.y + ratio * finish.minY()},
                             {ratio * finish.width(), ratio * finish.height()});
        pixelRatio = pageRect.width() / _finishAreaRect.width();
    }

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

    ctx.saveGState();
    ctx.clipToRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height());
    for (qsizetype i = 0; i < _fillAreaArray.size() && size_t(i) < _backColorArray.size(); ++i) {
        const gfx::Rect area = gfx::rectFromString(_fillAreaArray.at(i));
        const std::optional<gfx::Color> color =
            KROUtils::colorWithColorSpaceRawColor(_bookColorSpace, *_backColorArray[size_t(i)]);
        if (!color)
            continue;
        ctx.setFillColor(color->component(0), color->component(1), color->component(2), 1);
        ctx.fillRect(origin.x + pixelRatio * area.minX(), origin.y + pixelRatio * area.minY(),
                     pixelRatio * area.width(), pixelRatio * area.height());
    }
    drawBoardLayer(ctx, paperRect);

    // Texts are always the topmost objects, so leaving them out of the print page is a count.
    std::vector<KROObject*> objects;
    objects.reserve(_objectArray.size());
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        objects.push_back(object.get());
    qsizetype count = qsizetype(objects.size());
    if (_isPdf)
        count -= qsizetype(textObjectCount(objects));
    const double share = count > 0 ? maxPIValue / double(count) : maxPIValue;
    const bool trimmingArea = showsAreaOfTrimming();
    const bool previewForm = _isPreview || _isPreviewThumbnail;
    const bool exportForm = _isPreview || _isExport;
    bool allDrawn = true;
    // Output reads the pictures of a few objects at a time on the worker pool before drawing
    // them in order; a few, so a page of many pictures does not hold them all at once.
    const qsizetype readAhead = exportForm ? std::min(4, WorkerPool::shared().concurrency()) : 1;
    for (qsizetype i = 0; i < count; ++i) {
        KROObject* object = objects[size_t(i)];
        const gfx::Rect viewRect = objectViewRect(object->getRect(), origin, ratio, _viewPaperRect.origin);
        if (readAhead > 1 && i % readAhead == 0 && i + 1 < count) {
            const qsizetype end = std::min(count, i + readAhead);
            for (qsizetype j = i; j < end; ++j)
                objects[size_t(j)]->drawSelect(_isThumbnail, previewForm, _isPreviewSmallThumbnail, exportForm,
                                               draggingObj);
            WorkerPool::shared().parallelFor(int(end - i), 1, [&](int b0, int b1) {
                for (int b = b0; b < b1; ++b) {
                    KROObject* ahead = objects[size_t(i + b)];
                    ahead->prepareOutputDrawing(
                        objectViewRect(ahead->getRect(), origin, ratio, _viewPaperRect.origin), ratio, scale, _dpi);
                }
            });
        }
        object->drawSelect(_isThumbnail, previewForm, _isPreviewSmallThumbnail, exportForm, draggingObj);
        KROGroupObject* group = groupObject(object);
        if (trimmingArea && object->objectType() == kObjectTypeBox && object->isSelected()) {
            const bool inTracker = !group || std::find(group->drawTrackerObjects().begin(),
                                                       group->drawTrackerObjects().end(),
                                                       object) != group->drawTrackerObjects().end();
            if (auto* box = dynamic_cast<KROBoxObject*>(object); box && inTracker)
                box->drawObjectInTrimmingArea(ctx, objectViewRect(object->getRealRect(), origin, ratio,
                                                                  _viewPaperRect.origin),
                                              rect, ratio, scale, _dpi, 0.3);
        }
        if (!object->drawObject(ctx, viewRect, rect, ratio, scale, _dpi, group != nullptr))
            allDrawn = false;
        if (threadStateFlag) {
            if (drawingStopRequested(threadStateFlag)) {
                ctx.restoreGState();
                ctx.restoreGState();
                return false;
            }
            postDrawingProgress(share);
        }
    }
    if (threadStateFlag && count == 0) {
        if (drawingStopRequested(threadStateFlag)) {
            ctx.restoreGState();
            ctx.restoreGState();
            return false;
        }
        postDrawingProgress(maxPIValue);
    }
    ctx.restoreGState();

    // Every context here is a bitmap shown or written as a picture; the print PDF takes its
    // marks from the export modes, which leave the white-base marks out.
    if (!_isExport && !_isPdf) {
        ctx.saveGState();
        ctx.clipToRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height());
        ctx.setShouldAntialias(false);
        drawWhiteBaseMarks(ctx, origin, pixelRatio);
        ctx.restoreGState();
    }
    if (screen)
        drawTrackersAndIcons(ctx, origin, ratio);
    ctx.restoreGState();
    return allDrawn;
}

void KROPageObject::drawInRect(gfx::Context& ctx, const gfx::Rect& rect, bool draggingObj)
{
    if (rect.size.width != _presetRect.size.width || rect.size.height != _presetRect.size.height)
        presetDrawingRect(rect);
    drawSelect(false, false, false, false, false, false);
    drawPageView(ctx, rect, draggingObj, false);
}

std::unique_ptr<gfx::Image> KROPageObject::previewImageInRect(const gfx::Rect& rect, bool isFullSize)
{
    if (!(_finishAreaRect.width() > 0) || !(_finishAreaRect.height() > 0))
        return nullptr;
    const gfx::Rect fitted = KROUtils::CalcFittingRect(gfx::Rect(0, 0, rect.width(), rect.height()),
                                                       gfx::Rect(0, 0, _finishAreaRect.width(),
                                                                 _finishAreaRect.height()));
    const gfx::Size size = fitted.size;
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
    drawSelect(true, false, false, false, false, false);
    drawPageView(*ctx, gfx::Rect(0, 0, rect.width(), rect.height()), false, true);
    const AppServices* services = AppServices::instance();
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
    drawPageView(*ctx, gfx::Rect(0, 0, rect.width(), rect.height()), false, true);
    const AppServices* services = AppServices::instance();
    if (!services || services->shownPageNumber() != _pageNum)
        releaseWithoutMinimumInfo();
    return ctx->makeImage();
}

double KROPageObject::getPageResolution(double pixels) const
{
    if (!(_dpi > 0))
        return 0;
    const float inches = float(pixels / _dpi);
    const float millimetres = float(inches * 25.4);
    const float micrometres = float(millimetres * 1000.0);
    return double(micrometres) * _paperRatio * _scaleRatio;
}

} // namespace lumora
