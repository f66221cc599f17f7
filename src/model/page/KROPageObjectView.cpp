/*
 * Converts between layer coordinates, fixed to the page, and view coordinates on the display. A
 * layer length times _scaleRatio and _paperRatio gives view dots; points are also shifted by
 * _offset and the origin of _viewPaperRect. calcScaleRatio works out this shared state and
 * setScaleRatio picks the zoom or asks for a fit, so calcScaleRatio has to run after either the
 * view or the zoom changes, before converted points are right.
 */
#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// Display dots per micrometre for one dot per inch.
constexpr double kDotsPerMicroMPerDpi = 3.937008061013588e-5;
// What the shell stores when the display cannot be measured.
constexpr double kFallbackDisplayDpi = 72;

double displayDpi()
{
    const AppServices* services = AppServices::instance();
    const QVariant value = services ? services->systemSettingKRODic().value(QStringLiteral("DISPLAY_DPI")) : QVariant();
    bool ok = false;
    const double dpi = value.toDouble(&ok);
    return ok && dpi > 0 && std::isfinite(dpi) ? dpi : kFallbackDisplayDpi;
}

} // namespace

gfx::Point KROPageObject::getViewPointFromLayerPoint(gfx::Point p) const
{
    return {p.x * _scaleRatio * _paperRatio + _offset.x + _viewPaperRect.origin.x,
            p.y * _scaleRatio * _paperRatio + _offset.y + _viewPaperRect.origin.y};
}

gfx::Size KROPageObject::getViewSizeFromLayerSize(gfx::Size s) const
{
    return {s.width * _scaleRatio * _paperRatio, s.height * _scaleRatio * _paperRatio};
}

gfx::Rect KROPageObject::getViewRectFromLayerRect(const gfx::Rect& r) const
{
    return {getViewPointFromLayerPoint(r.origin), getViewSizeFromLayerSize(r.size)};
}

gfx::Point KROPageObject::getLayerPointFromViewPoint(gfx::Point p) const
{
    // The shift comes off before the division, the reverse of getViewPointFromLayerPoint; both
    // ratios must be non-zero.
    return {(p.x - _offset.x - _viewPaperRect.origin.x) / _scaleRatio / _paperRatio,
            (p.y - _offset.y - _viewPaperRect.origin.y) / _scaleRatio / _paperRatio};
}

gfx::Size KROPageObject::getLayerSizeFromViewSize(gfx::Size s) const
{
    return {s.width / _scaleRatio / _paperRatio, s.height / _scaleRatio / _paperRatio};
}

gfx::Rect KROPageObject::getLayerRectFromViewRect(const gfx::Rect& r) const
{
    return {getLayerPointFromViewPoint(r.origin), getLayerSizeFromViewSize(r.size)};
}

gfx::Rect KROPageObject::calcScaleRatio(bool calcViewRatio, const gfx::Rect& viewRect)
{
    _offset = viewRect.origin;
    if (calcViewRatio) {
        const double dpi = displayDpi();
        // Without calcViewRatio, the paper size and ratio already stored stay in use. At 72 dpi
        // the ratio is about 0.002835, so a page 210000 wide spans about 595 dots at scale 1.
        _viewPaperRect = gfx::Rect(0, 0, pixelsToPageUnits(_whiteBaseSize.width),
                                   pixelsToPageUnits(_whiteBaseSize.height));
        _basePaperRect = _viewPaperRect;
        _paperRatio = dpi * kDotsPerMicroMPerDpi;
    }
    const double pageWidth = _basePaperRect.size.width;
    const double pageHeight = _basePaperRect.size.height;
    if (_isFitView) {
        // Keeps two dots of the view free each way. The smaller ratio wins so that the whole page
        // shows, and it is not clamped as in setScaleRatio.
        const double byWidth = (viewRect.size.width - 2) / (pageWidth * _paperRatio);
        const double byHeight = (viewRect.size.height - 2) / (pageHeight * _paperRatio);
        _scaleRatio = std::isnan(byHeight) ? byWidth : std::min(byWidth, byHeight);
    }
    const double viewWidth = pageWidth * _paperRatio * _scaleRatio;
    const double viewHeight = pageHeight * _paperRatio * _scaleRatio;
    // Centres the page in spare room: a view of 600 and a page of 500 add 50.
    if (viewRect.size.width > viewWidth)
        _offset.x += (viewRect.size.width - viewWidth) / 2;
    if (viewRect.size.height > viewHeight)
        _offset.y += (viewRect.size.height - viewHeight) / 2;
    return getViewRectFromLayerRect(_basePaperRect);
}

void KROPageObject::setScaleRatio(double scale)
{
    // A negative scale only switches fitting on; _scaleRatio keeps its old value until
    // calcScaleRatio runs.
    if (scale < 0) {
        _isFitView = true;
        return;
    }
    _isFitView = false;
    _scaleRatio = std::clamp(scale, double(0.15f), 4.0);
}

} // namespace lumora
