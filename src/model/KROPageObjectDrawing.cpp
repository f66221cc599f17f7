/*
 * Paints the page's white base and fill-area colours into a context, either at the view's current
 * scale and offset or fitted into a rectangle. The mode flags are page state: drawSelect sets all
 * six at once and they hold until its next call, so the mode has to be chosen before drawing. A
 * thumbnail takes the same path into an off-screen bitmap and leaves the page in thumbnail mode.
 */
#include "model/KROPageObject.h"

#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {
constexpr double kPageFrameGrey = 0.33;
}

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

bool KROPageObject::drawPageView(gfx::Context& ctx, const gfx::Rect& rect, bool draggingObj, bool isFit)
{
    (void)draggingObj;
    if (_whiteBaseSize.width == 0 && _whiteBaseSize.height == 0)
        return false;
    ctx.saveGState();
    ctx.clipToRect(rect.minX(), rect.minY(), rect.width(), rect.height());

    // Only the page editing view, with every mode off, gets the frame and can be cut down to the
    // finish area.
    const bool screen = !_isThumbnail && !_isPreview && !_isPreviewThumbnail && !_isPreviewSmallThumbnail
                        && !_isExport && !_isPdf;
    const double margin = screen ? 1 : 0;
    double ratio = _paperRatio * _scaleRatio;
    gfx::Point origin = _offset;
    if (isFit) {
        const gfx::Size area{rect.width() - 2 * margin, rect.height() - 2 * margin};
        // The smaller ratio keeps the whole page inside: a 200000 x 100000 page in a 200 x 200
        // area without margin gives min(0.001, 0.002) = 0.001, and centring leaves 50 above and
        // below.
        ratio = std::min(area.width / _viewPaperRect.width(), area.height / _viewPaperRect.height());
        origin = {rect.minX() + margin + (area.width - ratio * _basePaperRect.width()) / 2,
                  rect.minY() + margin + (area.height - ratio * _basePaperRect.height()) / 2};
    }

    gfx::Rect pageRect(origin, {ratio * _viewPaperRect.width(), ratio * _viewPaperRect.height()});
    // Target units per page pixel, needed for the fill areas: a page 2000 pixels wide drawn 200
    // wide gives 0.1.
    double pixelRatio = pageRect.width() / _whiteBaseSize.width;
    if (screen && _isDrawFinishArea) {
        const gfx::Rect finish(pixelsToPageUnits(_finishAreaRect.minX()), pixelsToPageUnits(_finishAreaRect.minY()),
                               pixelsToPageUnits(_finishAreaRect.width()), pixelsToPageUnits(_finishAreaRect.height()));
        // Only pageRect narrows to the finish area; origin stays at the page's corner, so fill
        // areas keep their place and the clip below trims them.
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
    }
    ctx.setFillColor(1, 1, 1, 1);
    ctx.fillRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height());

    ctx.saveGState();
    ctx.clipToRect(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height());
    // Ends with the shorter list; an area without a colour, or with one that gives no result, is
    // not painted.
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
    ctx.restoreGState();
    ctx.restoreGState();
    return true;
}

std::unique_ptr<gfx::Image> KROPageObject::thumbnailImageInRect(const gfx::Rect& rect)
{
    // Rounded up so that a fractional size fits whole: 133.4 makes a bitmap of 134, while the page
    // is fitted to 133.4.
    const int width = int(std::ceil(rect.width()));
    const int height = int(std::ceil(rect.height()));
    std::unique_ptr<gfx::Context> ctx = gfx::Context::createBitmap(width, height, _bookColorSpace);
    if (!ctx || !ctx->isValid())
        return nullptr;
    // The bitmap's user space points up; the page is drawn with y pointing down.
    ctx->concatYFlip();
    drawSelect(true, false, false, false, false, false);
    drawPageView(*ctx, gfx::Rect(0, 0, rect.width(), rect.height()), false, true);
    // A page other than the shown one drops its cached pictures once drawn; without services, any
    // page does.
    const AppServices* services = AppServices::instance();
    if (!services || services->shownPageNumber() != _pageNum)
        releaseWithoutMinimumInfo();
    return ctx->makeImage();
}

} // namespace lumora
