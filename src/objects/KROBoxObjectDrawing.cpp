// Image box drawing for the page view (with its two caches), previews, thumbnails and output.
#include "objects/KROBoxObject.h"
#include "objects/PictureScreenDrawing.h"

#include "effects/ImageEffect.h"
#include "effects/LORCIFilterManager.h"
#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/EffectImageMethod.h"
#include "objects/KROAlbumServices.h"
#include "objects/PictureObjectDrawing.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kThumbnailPixels = 100;

} // namespace

struct KROBoxObject::DrawSources {
    std::shared_ptr<const gfx::Image> picture;
    std::shared_ptr<const gfx::Image> sloppy, sloppyMask, stencil;
    std::function<void(uint32_t*, int)> pictureFilter;
};

void KROBoxObject::reloadDrawImage()
{
    PictureObject::reloadDrawImage();
    reloadDecorationImages();
}

std::optional<gfx::Rect> KROBoxObject::uprightPictureRect() const
{
    if (_offsetRotateDegree % 360 != 0 || isHReverse() || isVReverse())
        return std::nullopt;
    if (!PictureObject::uprightPictureRect())
        return std::nullopt;
    return getImageRect(false);
}

bool KROBoxObject::drawSourcesForPurpose(DrawSources& out, double neededPixels)
{
    const ColorRGB black;
    const ColorRGB& sloppyColor = _sloppyColor ? *_sloppyColor : black;
    if (!decodeBase64())
        return false;

    if (_isExportDraw) {
        // The picture is decoded once, at the scale the output needs.
        std::shared_ptr<const gfx::Image> full = takeOutputPicture(neededPixels);
        if (!full)
            return false;
        // A tone chain of single pixels runs on the picture's rows as they are resampled: at the
        // drawn size, on no copy of the picture. A sharpening chain works at the picture's size.
        if (_imageEffect->isEnableTone == 1)
            out.pictureFilter = LORCIFilterInterface::newPointFilter(_imageEffect.get(), full->colorSpace());
        if (_imageEffect->isEnableTone == 1 && !out.pictureFilter)
            out.picture = std::shared_ptr<const gfx::Image>(
                LORCIFilterInterface::newFilterCIImage(full, _imageEffect.get()));
        else
            out.picture = full;
        if (isAppliedSloppyBorder()) {
            std::unique_ptr<gfx::Image> mask;
            out.sloppy = std::shared_ptr<const gfx::Image>(
                initSloppyBorderImage(KROUtilsPaths::sloppyBorderBaseImagePath(), _sloppyPath, sloppyColor,
                                      std::nullopt, &mask, _bookColorSpace));
            out.sloppyMask = std::move(mask);
        } else if (isAppliedStencil()) {
            out.stencil = std::shared_ptr<const gfx::Image>(initStencilImageWithPath(_stencilPath, std::nullopt));
        }
        return out.picture != nullptr;
    }

    if (_isThumbnailDraw || _isPreviewSmallThumbnailDraw) {
        KROAlbumServices* store = album();
        std::shared_ptr<gfx::Image> thumb = thumbnailPicture();
        if (!thumb)
            return false;
        out.picture = std::shared_ptr<const gfx::Image>(LORCIFilterInterface::newFilterCIImage(thumb, _imageEffect.get()));
        if (isAppliedSloppyBorder()) {
            // The store keeps no mask, so both are built for this drawing; the frame is shared.
            std::unique_ptr<gfx::Image> mask;
            std::shared_ptr<gfx::Image> frame(initSloppyBorderImage(KROUtilsPaths::sloppyBorderBaseImagePath(),
                                                                    _sloppyPath, sloppyColor, kThumbnailPixels,
                                                                    &mask, _bookColorSpace));
            if (frame && store && !store->thumbImage(_sloppyPath))
                store->addThumbImage(frame, _sloppyPath);
            out.sloppy = frame;
            out.sloppyMask = std::move(mask);
        } else if (isAppliedStencil()) {
            std::shared_ptr<gfx::Image> stencil = store ? store->thumbImage(_stencilPath) : nullptr;
            if (!stencil) {
                stencil = std::shared_ptr<gfx::Image>(initStencilImageWithPath(_stencilPath, kThumbnailPixels));
                if (stencil && store)
                    store->addThumbImage(stencil, _stencilPath);
            }
            out.stencil = stencil;
        }
        return out.picture != nullptr;
    }

    // Page view and previews use the box's own previews. Previews are drawn on worker threads:
    // what loading learns about the file is not written back into the object there.
    if (isDrawDocumentView()) {
        out.picture = screenPicture();
        reloadDecorationImages();
    } else {
        const gfx::Size size = _imageSizeReal;
        const double zoom = _imageZoomingInBox;
        const gfx::Point offset = _imageOffsetInBox;
        reloadDrawImage();
        _imageSizeReal = size;
        _imageZoomingInBox = zoom;
        _imageOffsetInBox = offset;
        out.picture = _drawPreviewCIImage;
    }
    if (isAppliedSloppyBorder()) {
        out.sloppy = _sloppyImage;
        out.sloppyMask = _sloppyMaskImage;
    } else if (isAppliedStencil()) {
        out.stencil = _stencilImage;
    }
    return out.picture != nullptr;
}

void KROBoxObject::drawPlaceholder(gfx::Context& ctx, const gfx::Rect& R, bool failed)
{
    const gfx::Rect at(R.minX() - _pntTranslate.x, R.minY() - _pntTranslate.y, R.width(), R.height());
    if (std::shared_ptr<const gfx::Image> placeholder = sharedPlaceholderImage()) {
        ctx.saveGState();
        ctx.concatCTM(_tATS);
        ctx.setBlendMode(gfx::BlendMode::Normal);
        ctx.setAlpha(0.8);
        KROUtilsImage::drawReverseObjectOnOS10_11(ctx, *placeholder, at.minX(), at.minY(), at.width(), at.height());
        ctx.restoreGState();
    }
    if (failed)
        PictureObjectDrawing::strokeObjectRect(ctx, *this, R, 1, 0, 0, true);
    else
        PictureObjectDrawing::strokeObjectRect(ctx, *this, R, 1.0 / 3, 1.0 / 3, 1.0 / 3, false);
}

bool KROBoxObject::eliminatedFromOutput() const
{
    if (!(_isAutoEliminate && (_isExportDraw || _isPreviewDraw || _isPreviewSmallThumbnailDraw)))
        return false;
    AppServices* services = AppServices::instance();
    return !(services && services->isTestMode());
}

gfx::Rect KROBoxObject::bitmapPictureRect(const PictureObjectDrawing::Layout& layout, double d) const
{
    const double scale = d * layout.reduction;
    const double k = double(layout.keyLineMargin);
    const gfx::Rect ir = getImageRect(true);
    return {ir.minX() * scale + k, ir.minY() * scale + k, ir.width() * scale, ir.height() * scale};
}

void KROBoxObject::prepareOutputDrawing(const gfx::Rect& R, double d, double s, double dpi)
{
    // Only what drawObject would decode for output: a picture stored in the file is written out
    // first there, so it is left to the drawing.
    if (!_isExportDraw || eliminatedFromOutput() || !hasImage() || _isEncodingBase64 || R.isEmpty())
        return;
    // At full size the layout does not depend on the shadow's visibility.
    const PictureObjectDrawing::Layout layout = PictureObjectDrawing::layout(*this, R, d, s, dpi, true, false);
    const gfx::Rect P = bitmapPictureRect(layout, d);
    prepareOutputPicture(std::ceil(std::max(P.width(), P.height())));
}

bool KROBoxObject::drawObject(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect& dirtyRect, double d, double s,
                              double dpi, bool isInGroup)
{
    const bool fullSize = _isExportDraw || _isPreviewDraw;
    // A picture decoded ahead is this drawing's or nobody's.
    struct DropPrepared {
        std::shared_ptr<const gfx::Image>& picture;
        ~DropPrepared() { picture.reset(); }
    } dropPrepared{_preparedOutputPicture};
    if (eliminatedFromOutput())
        return true;
    bool bodyVisible = false, shadowVisible = false;
    if (beginDrawing(ctx, R, dirtyRect, d, s, dpi, isInGroup, &bodyVisible, &shadowVisible))
        return true;

    if (!hasImage()) {
        if (_isExportDraw || _isPreviewDraw || _isPreviewSmallThumbnailDraw)
            return true;
        drawPlaceholder(ctx, R, false);
        return true;
    }

    const PictureObjectDrawing::Layout layout =
        PictureScreenDrawing::layout(*this, R, d, s, dpi, fullSize, shadowVisible,
                                     isDrawDocumentView() ? PictureScreenDrawing::deviceScale(ctx) : 1.0);
    const gfx::Rect P = bitmapPictureRect(layout, d);

    DrawSources sources;
    if (!drawSourcesForPurpose(sources, std::ceil(std::max(P.width(), P.height())))) {
        // Output and previews leave a missing picture out (the answer reports it); the page view
        // and thumbnails show where it is missing.
        if (!fullSize)
            drawPlaceholder(ctx, R, true);
        return false;
    }

    PictureObjectDrawing::Sources src;
    src.picture = sources.picture.get();
    src.sloppy = sources.sloppy.get();
    src.sloppyMask = sources.sloppyMask.get();
    src.stencil = sources.stencil.get();
    src.pictureFilter = sources.pictureFilter ? &sources.pictureFilter : nullptr;
    src.holders = {sources.picture, sources.sloppy, sources.sloppyMask, sources.stencil};
    return drawComposedPicture(ctx, layout, P, double(_offsetRotateDegree), src, R, d, s, dpi, bodyVisible,
                               shadowVisible);
}

bool KROBoxObject::drawObjectInTrimmingArea(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect&, double d,
                                            double, double, double opacity)
{
    if (!reloadTrimmingPreview())
        return true;
    const gfx::Rect ir = getImageRect(true);
    const gfx::Rect P(ir.minX() * d + R.minX(), ir.minY() * d + R.minY(), ir.width() * d, ir.height() * d);
    const gfx::Point boxCentre{R.midX(), R.midY()};
    const gfx::Point centre = KROUtilsGeometry::rotatePoint({P.midX(), P.midY()}, -_RotationDegree, boxCentre);

    ctx.beginTransparencyLayer();
    drawDimmedPreview(ctx, centre, double(_offsetRotateDegree) + _RotationDegree, P.size, opacity);
    // The box itself stays clear: only the picture outside it is shown dimmed.
    const gfx::Rect inner = boxRectWithoutSloppyBorder(_Rect);
    const gfx::Rect I((inner.minX() - _Rect.minX()) * d + R.minX(), (inner.minY() - _Rect.minY()) * d + R.minY(),
                      inner.width() * d, inner.height() * d);
    clearTurnedRect(ctx, {I.midX(), I.midY()}, _RotationDegree, I.size);
    ctx.endTransparencyLayer();
    return true;
}

} // namespace lumora
