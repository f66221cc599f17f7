#include "objects/LORIllustObject.h"

#include "effects/ImageEffect.h"
#include "effects/LORCIFilterManager.h"
#include "foundation/AppServices.h"
#include "foundation/codec/Base64.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsImage.h"
#include "objects/EffectImageMethod.h"
#include "objects/KROAlbumServices.h"
#include "objects/KROBoxObject.h"
#include "objects/KROImageCacheServices.h"
#include "objects/PictureObjectDrawing.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kThumbnailPixels = 100;
const QString kAngle = QStringLiteral("AppMenuAngle");
const QString kIsFixed = QStringLiteral("AppMenuIsFixd");
const QString kEffect = QStringLiteral("imageEffect");
const QString kFixed = QStringLiteral("fixed");
const QString kPath = QStringLiteral("path");
const QString kOriginalPath = QStringLiteral("originalPath");
const QString kRect = QStringLiteral("rect");
const QString kDegree = QStringLiteral("degree");
const QString kFileOriginal = QStringLiteral("OriginalPath");
const QString kFileImage = QStringLiteral("ImagePath");

void allowAllEffectKinds(ImageEffect& e)
{
    e.canSetDropShadow = true;
    e.canSetKeyLine = true;
    e.canSetTone = true;
    e.canSetOverlay = true;
    e.canSetInvisible = true;
}

KROAlbumServices* album()
{
    AppServices* services = AppServices::instance();
    return services ? services->getAlbumObject() : nullptr;
}

QString cachedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    if (KROImageCacheServices* cache = KROImageCacheServices::instance()) {
        const QString cached = cache->cachePath(path);
        if (!cached.isEmpty())
            return cached;
    }
    return path;
}

QVariantMap effectMap(const ImageEffect& effect)
{
    QVariantMap m;
    effect.encodeWithCoder(m);
    return m;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

LORIllustObject::LORIllustObject(NoInit) : KROBaseObject(NoInit{}) {}

LORIllustObject::LORIllustObject() { initCommon(); }

LORIllustObject::LORIllustObject(bool asFixedBox)
{
    initCommon();
    _isFixedBox = asFixedBox;
}

LORIllustObject::~LORIllustObject() = default;

void LORIllustObject::initCommon()
{
    allowAllEffectKinds(*_imageEffect);
    _oldDisplayRatio = -1.0;
    _oldScaleRatio = -1.0;
    markRedraw();
}

std::unique_ptr<LORIllustObject> LORIllustObject::initWithImage(const QString& path, bool asFixedBox)
{
    auto o = std::make_unique<LORIllustObject>(asFixedBox);
    o->setImagePath(path);
    return o;
}

std::unique_ptr<LORIllustObject> LORIllustObject::initWithImageOriginalPath(const QString& path,
                                                                            const QString& originalPath,
                                                                            bool asFixedBox)
{
    auto o = std::make_unique<LORIllustObject>(asFixedBox);
    o->setImagePathOriginalPath(path, originalPath);
    return o;
}

// ---------------------------------------------------------------------------------------------
// Picture paths

void LORIllustObject::setImagePath(const QString& path) { setImagePathOriginalPath(path, path); }

void LORIllustObject::setImagePathOriginalPath(const QString& path, const QString& originalPath)
{
    int64_t orientation = 0;
    const QSizeF s = KROUtilsImage::getImageSize(path, &orientation);
    gfx::Size size{s.width(), s.height()};
    if (orientation > 4)
        std::swap(size.width, size.height);
    setImagePathOriginalPathImageSize(path, originalPath, size);
}

void LORIllustObject::setImagePathOriginalPathImageSize(const QString& path, const QString& originalPath,
                                                        gfx::Size size)
{
    setImagePathOriginalPathImageSizeIsEncoding(path, originalPath, size, false);
}

void LORIllustObject::setImagePathOriginalPathImageSizeIsEncoding(const QString& path, const QString& originalPath,
                                                                  gfx::Size size, bool isEncoding)
{
    KROAlbumServices* a = album();
    setImagePathOriginalPathImageSizeIsEncodingIsLink(path, originalPath, size, isEncoding, a && a->saveMode() == 2);
}

void LORIllustObject::setImagePathOriginalPathImageSizeIsEncodingIsLink(const QString& path,
                                                                        const QString& originalPath, gfx::Size size,
                                                                        bool isEncoding, bool isLink)
{
    releasePreviews();
    _imageFilePath = isLink ? path : cachedPath(path);
    _imageOriginalPath = originalPath;
    _imageSizeReal = size;
    _isEncodingBase64 = isEncoding;
    markRedraw();
}

bool LORIllustObject::decodeBase64()
{
    if (!_isEncodingBase64 || !hasImage())
        return true;
    const QString output = KROBase64::getDecodingPath(_imageFilePath);
    if (output.isEmpty() || !KROBase64::DecodeBase64(_imageFilePath, output))
        return false;
    _imageFilePath = output;
    _isEncodingBase64 = false;
    markRedraw();
    return true;
}

bool LORIllustObject::canReadImage() const
{
    return hasImage() && !(_imageSizeReal.width == 0 && _imageSizeReal.height == 0);
}

void LORIllustObject::removeImage()
{
    _imageEffect = std::make_unique<ImageEffect>();
    allowAllEffectKinds(*_imageEffect);
    releasePreviews();
    _imageFilePath.clear();
    _imageOriginalPath.clear();
    markRedraw();
}

void LORIllustObject::releasePreviews()
{
    _originalPreviewImage.reset();
    _drawPreviewImage.reset();
    _drawPreviewCIImage.reset();
}

void LORIllustObject::rebuildFilteredPreview()
{
    if (_originalPreviewImage)
        _drawPreviewCIImage = std::shared_ptr<gfx::Image>(
            LORCIFilterInterface::newFilterCIImage(_originalPreviewImage, _imageEffect.get()));
}

// ---------------------------------------------------------------------------------------------
// Fixed state, attributes, effects

void LORIllustObject::setFixed(bool fixed)
{
    _isFixedBox = fixed;
    markRedraw();
}

void LORIllustObject::setFixedWithAttributes(bool fixed, const QVariantMap& attributes)
{
    setAttributes(attributes);
    setFixed(fixed);
}

bool LORIllustObject::isFixedAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return isFixed();
}

QVariantMap LORIllustObject::attributes() const
{
    return {{kAngle, QVariant(float(_RotationDegree))}, {kIsFixed, QVariant(_isFixedBox)}};
}

void LORIllustObject::setAttributes(const QVariantMap& attributes)
{
    if (const auto it = attributes.constFind(kAngle); it != attributes.constEnd() && it->isValid() && canRotate())
        _RotationDegree = normalizedDegree(double(it->toFloat()));
    if (const auto it = attributes.constFind(kIsFixed); it != attributes.constEnd() && it->isValid())
        _isFixedBox = it->toBool();
    markRedraw();
}

void LORIllustObject::setImageEffect(const ImageEffect& effect)
{
    if (!hasImage())
        return;
    _imageEffect = std::make_unique<ImageEffect>(effect);
    rebuildFilteredPreview();
    markRedraw();
}

void LORIllustObject::setImageEffectParts(const ImageEffect& e)
{
    if (!hasImage())
        return;
    ImageEffect& mine = *_imageEffect;
    for (auto kind : {ImageEffect::DropShadow, ImageEffect::KeyLine, ImageEffect::Tone, ImageEffect::Overlay,
                      ImageEffect::Invisible})
        mine.copyKindFrom(e, kind);
    rebuildFilteredPreview();
    markRedraw();
}

void LORIllustObject::setRealObjectSize(gfx::Size size)
{
    KROBaseObject::setRealObjectSize(size);
    markRedraw();
}

void LORIllustObject::changeColorSpace(const gfx::ColorSpacePtr& colorSpace)
{
    releaseWithoutMinimumInfo();
    KROBaseObject::changeColorSpace(colorSpace);
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Geometry

gfx::Rect LORIllustObject::getImageRect(bool atOrigin) const
{
    gfx::Rect r = _Rect;
    if (atOrigin)
        r.origin = {0, 0};
    return r;
}

bool LORIllustObject::isZoomPermit() const
{
    if (!canReadImage())
        return false;
    const float hyp = std::hypot(float(_Rect.width()), float(_Rect.height()));
    return std::min(_Rect.width(), _Rect.height()) <= double(hyp);
}

bool LORIllustObject::isLeanTo90() const
{
    const double r = normalizedDegree(_RotationDegree);
    return (r >= 45 && r <= 135) || (r >= 225 && r < 315);
}

void LORIllustObject::setLayoutBox(const gfx::Rect& slot, double degree)
{
    setRect(slot);
    setRotateDegree(degree);
    // A missing setting reads as off, which fixes the illustration in its slot.
    if (!UserDefaults::standard().dictionary(QStringLiteral("Box")).value(QStringLiteral("FixBox")).toBool())
        setFixed(true);
}

QVariantMap LORIllustObject::imageRealPointWithRotate(bool, bool, bool withReverse) const
{
    const gfx::Rect p = _Rect;
    gfx::Point lt{p.minX(), p.minY()}, rt{p.maxX(), p.minY()}, lb{p.minX(), p.maxY()}, rb{p.maxX(), p.maxY()};
    if (withReverse) {
        if (isHReverse()) {
            for (gfx::Point* q : {&lt, &rt, &lb, &rb})
                q->x = 2 * _Rect.midX() - q->x;
            std::swap(lt, rt);
            std::swap(lb, rb);
        }
        if (isVReverse()) {
            for (gfx::Point* q : {&lt, &rt, &lb, &rb})
                q->y = 2 * _Rect.midY() - q->y;
            std::swap(lt, lb);
            std::swap(rt, rb);
        }
    }
    const auto v = [](gfx::Point q) { return QVariant(QPointF(q.x, q.y)); };
    return {{QStringLiteral("LeftTop"), v(lt)},
            {QStringLiteral("RightTop"), v(rt)},
            {QStringLiteral("LeftBottom"), v(lb)},
            {QStringLiteral("RightBottom"), v(rb)}};
}

// ---------------------------------------------------------------------------------------------
// Handles

void LORIllustObject::resizeObject(gfx::Point mv, long tracker, unsigned long flags, bool horz, gfx::Point center)
{
    if (!canResize())
        return;
    const long t = reverceTrackerPoint(tracker);
    if (t < 1 || t > 8)
        return;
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
        right += dx;
    }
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
    unsigned long flags = modifyFlags & ~(kShiftKeyMask | kCommandKeyMask);
    if (!shift)
        flags |= command ? kCommandKeyMask : kShiftKeyMask;
    return KROBaseObject::getRealMoveValueFor(pointer, tracker, flags, draggDirIsH, pageObject);
}

void LORIllustObject::startHandringTracekrWith(long tracker)
{
    KROBaseObject::startHandringTracekrWith(tracker);
    if (!isResizing())
        return;
    _startDraggRect = getRect();
    _startDraggImageRect = getImageRect(false);
    // The picture fills the rectangle, so every edge starts fitted.
    _startDraggFit = 1 | 2 | 4 | 8;
}

void LORIllustObject::endHandringTracker()
{
    if (_handringTrackerNumber == -1)
        return;
    KROBaseObject::endHandringTracker();
    _isBeforeFixedBox = false;
    markRedraw();
}

void LORIllustObject::cancelHandringTracker()
{
    if (_handringTrackerNumber == -1)
        return;
    KROBaseObject::cancelHandringTracker();
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void LORIllustObject::reloadDrawImage()
{
    if (hasImage() && !_drawPreviewCIImage && decodeBase64()) {
        createPreviewCGImage(_imageFilePath);
        if (_drawPreviewCIImage)
            addObservedPath(_imageFilePath);
    }
}

void LORIllustObject::createPreviewCGImage(const QString& path)
{
    _imageFilePath = path;
    if (path.isEmpty()) {
        _imageSizeReal = {0, 0};
        releasePreviews();
        markRedraw();
        return;
    }
    QSizeF real;
    int64_t orientation = 0;
    std::unique_ptr<gfx::Image> preview = KROUtilsImage::newPreviewImage(
        path, false, true, double(_readImageSizeVal > 0 ? _readImageSizeVal : 640), _bookColorSpace, &real,
        &orientation);
    if (preview) {
        gfx::Size size{real.width(), real.height()};
        if (orientation > 4)
            std::swap(size.width, size.height);
        _imageSizeReal = size;
        _originalPreviewImage = std::move(preview);
        rebuildFilteredPreview();
    }
    markRedraw();
}

void LORIllustObject::releaseWithoutMinimumInfo()
{
    _originalPreviewImage.reset();
    if (_drawPreviewImage) {
        _drawPreviewImage.reset();
        removeObservedPath(_imageFilePath);
    }
    if (_drawPreviewCIImage) {
        _drawPreviewCIImage.reset();
        removeObservedPath(_imageFilePath);
    }
    KROBaseObject::releaseWithoutMinimumInfo();
}

void LORIllustObject::removeCacheData()
{
    _cachedDrawImage.reset();
    _cachedDropShadowImage.reset();
}

bool LORIllustObject::drawObject(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect& dirtyRect, double d,
                                 double s, double dpi, bool isInGroup)
{
    const bool documentView = isDrawDocumentView();
    const bool fullSize = _isExportDraw || _isPreviewDraw;
    if (R.width() == 0 || R.height() == 0)
        return true;
    if (documentView && (d != _oldDisplayRatio || s != _oldScaleRatio)) {
        markRedraw();
        _oldDisplayRatio = d;
        _oldScaleRatio = s;
    }
    if (isInGroup || !isResizing())
        createTransformStruct(R);
    bool bodyVisible = false, shadowVisible = false;
    PictureObjectDrawing::visibleParts(*this, R, dirtyRect, d, s, dpi, &bodyVisible, &shadowVisible);
    if (!bodyVisible && !shadowVisible)
        return true;
    if (documentView && !_isRedrawDisplay) {
        if ((bodyVisible && !_cachedDrawImage) || (shadowVisible && !_cachedDropShadowImage)) {
            markRedraw();
        } else {
            drawObjectUsingCache(ctx, R, dirtyRect, d, s, dpi, bodyVisible, shadowVisible);
            return true;
        }
    }

    // The picture for the purpose: thumbnails share 100-pixel pictures through the album, output
    // decodes the file at the size it needs, the page view and previews use the object's preview.
    const PictureObjectDrawing::Layout layout =
        PictureObjectDrawing::layout(*this, R, d, s, dpi, fullSize, shadowVisible);
    const double k = double(layout.keyLineMargin);
    const gfx::Rect A(k, k, layout.width - 2 * k, layout.height - 2 * k);
    std::shared_ptr<const gfx::Image> picture;
    if (hasImage() && decodeBase64()) {
        if (_isExportDraw) {
            const double needed = std::ceil(std::max(A.width(), A.height()));
            const double longer = std::max(_imageSizeReal.width, _imageSizeReal.height);
            const std::optional<double> limit =
                needed > 0 && needed < longer ? std::optional<double>(needed) : std::nullopt;
            std::shared_ptr<const gfx::Image> full(KROUtilsImage::newPreviewImage(
                _imageFilePath, false, true, limit, _bookColorSpace, nullptr, nullptr));
            if (full)
                picture = std::shared_ptr<const gfx::Image>(
                    LORCIFilterInterface::newFilterCIImage(full, _imageEffect.get()));
        } else if (_isThumbnailDraw || _isPreviewSmallThumbnailDraw) {
            KROAlbumServices* store = album();
            std::shared_ptr<gfx::Image> thumb = store ? store->thumbImage(_imageFilePath) : nullptr;
            if (!thumb) {
                thumb = std::shared_ptr<gfx::Image>(KROUtilsImage::newPreviewImage(
                    _imageFilePath, false, true, kThumbnailPixels, _bookColorSpace, nullptr, nullptr));
                if (thumb && store)
                    store->addThumbImage(thumb, _imageFilePath);
            }
            if (thumb)
                picture = std::shared_ptr<const gfx::Image>(
                    LORCIFilterInterface::newFilterCIImage(thumb, _imageEffect.get()));
        } else if (documentView) {
            reloadDrawImage();
            picture = _drawPreviewCIImage;
        } else {
            // Previews run on worker threads: what loading learns is not written back there.
            const gfx::Size size = _imageSizeReal;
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
    if (layout.width <= 0 || layout.height <= 0)
        return true;

    PictureObjectDrawing::Sources src;
    src.picture = picture.get();
    std::unique_ptr<gfx::Context> bitmap = PictureObjectDrawing::composeBitmap(*this, layout, A, 0, src);
    if (!bitmap)
        return false;
    const bool ok = PictureObjectDrawing::drawComposed(ctx, *this, *bitmap, R, d, s, dpi, bodyVisible, shadowVisible,
                                                       documentView ? &_cachedDrawImage : nullptr,
                                                       documentView ? &_cachedDropShadowImage : nullptr);
    if (documentView)
        _isRedrawDisplay = false;
    return ok;
}

bool LORIllustObject::drawObjectUsingCache(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect&, double d,
                                           double s, double dpi, bool isDrawObj, bool isDrawDropShadow)
{
    PictureObjectDrawing::drawCached(ctx, *this, R, d, s, dpi, _cachedDrawImage.get(), _cachedDropShadowImage.get(),
                                     isDrawObj, isDrawDropShadow);
    return true;
}

bool LORIllustObject::drawObjectInTrimmingArea(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect&, double,
                                               double, double, double opacity)
{
    if (!isDrawDocumentView())
        return true;
    reloadDrawImage();
    if (!_drawPreviewCIImage)
        return true;
    const gfx::Rect Pc(-R.width() / 2, -R.height() / 2, R.width(), R.height());
    ctx.beginTransparencyLayer();
    ctx.saveGState();
    ctx.translateCTM(R.midX(), R.midY());
    ctx.rotateCTM(_RotationDegree * kPi / 180.0);
    ctx.setInterpolationQuality(gfx::InterpolationQuality::High);
    KROUtilsImage::drawReverseObjectOnOS10_11(ctx, *_drawPreviewCIImage, Pc.minX(), Pc.minY(), Pc.width(), Pc.height());
    ctx.setBlendMode(gfx::BlendMode::DestinationIn);
    ctx.setFillColor(0, 0, 0, opacity);
    ctx.fillRect(Pc.minX(), Pc.minY(), Pc.width(), Pc.height());
    ctx.setBlendMode(gfx::BlendMode::Copy);
    ctx.setFillColor(0, 0, 0, 0);
    ctx.fillRect(Pc.minX(), Pc.minY(), Pc.width(), Pc.height());
    ctx.restoreGState();
    ctx.endTransparencyLayer();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Inside information and picture files

QVariantMap LORIllustObject::getInsideInformation() const
{
    QVariantMap m;
    if (_imageEffect)
        m.insert(kEffect, effectMap(*_imageEffect));
    m.insert(kFixed, _isFixedBox);
    if (!_imageFilePath.isEmpty())
        m.insert(kPath, _imageFilePath);
    if (!_imageOriginalPath.isEmpty())
        m.insert(kOriginalPath, _imageOriginalPath);
    m.insert(kRect, QRectF(_Rect.minX(), _Rect.minY(), _Rect.width(), _Rect.height()));
    m.insert(kDegree, float(_RotationDegree));
    return m;
}

void LORIllustObject::setInsideInformation(const QVariantMap& info)
{
    const QString path = info.value(kPath).toString();
    const QString originalPath = info.value(kOriginalPath).toString();
    const QRectF rect = info.value(kRect).toRectF();
    setFixed(info.value(kFixed).toBool());
    // Identity, not text: the object's own path instance means the picture is unchanged.
    if (path.constData() != _imageFilePath.constData()) {
        if (_imageOriginalPath.constData() == originalPath.constData())
            setImagePath(path);
        else
            setImagePathOriginalPath(path, originalPath);
    }
    setRect(gfx::Rect(rect.x(), rect.y(), rect.width(), rect.height()));
    setRotateDegree(double(info.value(kDegree).toFloat()));
    if (info.contains(kEffect)) {
        const QVariantMap wanted = info.value(kEffect).toMap();
        if (!_imageEffect || effectMap(*_imageEffect) != wanted)
            if (std::unique_ptr<ImageEffect> effect = ImageEffect::initWithCoder(wanted))
                setImageEffect(*effect);
    }
    markRedraw();
}

bool LORIllustObject::isDecoration(const QVariantMap& info)
{
    const QVariantMap effect = info.value(kEffect).toMap();
    for (const char* key : {"_isEnableDropShadow", "_isEnableKeyLine", "_isEnableTone", "_isEnableOverlay",
                            "_isEnableInvisible"})
        if (effect.value(QLatin1String(key)).toBool())
            return true;
    return false;
}

QVariantMap LORIllustObject::getDecoration(const QVariantMap& source, const QVariantMap& target)
{
    QVariantMap result = target;
    for (const char* key : {"image_degree", "image_offset", "image_scale", "image_scale_factor"})
        if (source.contains(QLatin1String(key)))
            result.insert(QLatin1String(key), source.value(QLatin1String(key)));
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
        if (source.contains(stencilPath)) {
            result.insert(stencilPath, source.value(stencilPath));
            result.remove(sloppyPath);
            result.remove(sloppyColor);
        }
    }
    return result;
}

void LORIllustObject::mouseDownEventsSupport() { previousInsideInfo = getInsideInformation(); }

QVariantMap LORIllustObject::mouseUpEventsSupport()
{
    const QVariantMap current = getInsideInformation();
    if (!previousInsideInfo.isEmpty())
        setInsideInformation(previousInsideInfo);
    previousInsideInfo.clear();
    return current;
}

std::optional<QVariantMap> LORIllustObject::allImageFilePath() const
{
    QVariantMap m;
    if (!_imageOriginalPath.isEmpty())
        m.insert(kFileOriginal, _imageOriginalPath);
    if (!_imageFilePath.isEmpty())
        m.insert(kFileImage, _imageFilePath);
    return m;
}

void LORIllustObject::setAllImageFilePath(const QVariantMap& paths)
{
    releaseWithoutMinimumInfo();
    _imageOriginalPath = paths.value(kFileOriginal).toString();
    _imageFilePath = paths.value(kFileImage).toString();
    markRedraw();
}

void LORIllustObject::moveToCacheDirectoryForAllImageFile()
{
    releaseWithoutMinimumInfo();
    if (!_imageFilePath.isEmpty())
        _imageFilePath = cachedPath(_imageFilePath);
    markRedraw();
}

void LORIllustObject::linkAllImageFile()
{
    releaseWithoutMinimumInfo();
    if (!_imageOriginalPath.isEmpty())
        _imageFilePath = _imageOriginalPath;
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Copies and archives

std::unique_ptr<KROBaseObject> LORIllustObject::newObjectForCopy() const
{
    return std::make_unique<LORIllustObject>();
}

void LORIllustObject::copyFieldsTo(KROBaseObject& target) const
{
    KROBaseObject::copyFieldsTo(target);
    auto& c = static_cast<LORIllustObject&>(target);
    c._isFixedBox = _isFixedBox;
    c._isBeforeFixedBox = _isBeforeFixedBox;
    c._imageFilePath = _imageFilePath;
    c._imageOriginalPath = _imageOriginalPath;
    c._imageSizeReal = _imageSizeReal;
    c._showDropPointer = _showDropPointer;
    c._showOperationPointer = _showOperationPointer;
    c._readImageSizeVal = _readImageSizeVal;
    if (_originalPreviewImage)
        c._originalPreviewImage = std::shared_ptr<gfx::Image>(_originalPreviewImage->copy());
    c._isEncodingBase64 = _isEncodingBase64;
    c._isTemplateImage = _isTemplateImage;
    c._isRedrawDisplay = true;
}

void LORIllustObject::encodeWithCoder(KeyedArchiver& coder) const
{
    KROBaseObject::encodeWithCoder(coder);
    coder.encodeBool(_isFixedBox, QStringLiteral("_isFixedBox"));
    coder.encodeString(_imageFilePath, QStringLiteral("_imageFilePath"));
    coder.encodeString(_imageOriginalPath, QStringLiteral("_imageOriginalPath"));
    coder.encodeString(gfx::stringFromSize(_imageSizeReal), QStringLiteral("_imageSizeReal"));
    coder.encodeBool(_showDropPointer, QStringLiteral("_showDropPointer"));
    coder.encodeBool(_showOperationPointer, QStringLiteral("_showOperationPointer"));
    coder.encodeInt64(qint64(_startDraggFit), QStringLiteral("_StartDraggFit"));
    coder.encodeBool(_isEncodingBase64, QStringLiteral("_isEncodingBase64"));
    coder.encodeBool(_isTemplateImage, QStringLiteral("_isTemplateImage"));
}

std::unique_ptr<LORIllustObject> LORIllustObject::initWithCoder(const KeyedUnarchiver& coder)
{
    if (!coder.isValid())
        return nullptr;
    std::unique_ptr<LORIllustObject> o(new LORIllustObject(NoInit{}));
    o->decodeBaseFields(coder);
    o->_isFixedBox = coder.decodeBool(QStringLiteral("_isFixedBox"));
    o->_imageFilePath = coder.decodeString(QStringLiteral("_imageFilePath"));
    o->_imageOriginalPath = coder.decodeString(QStringLiteral("_imageOriginalPath"));
    const gfx::Size size = gfx::sizeFromString(coder.decodeString(QStringLiteral("_imageSizeReal")));
    // A picture size must be a finite, non-negative pixel count; anything else reads as unknown.
    if (std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0)
        o->_imageSizeReal = size;
    o->_showDropPointer = coder.decodeBool(QStringLiteral("_showDropPointer"));
    o->_showOperationPointer = coder.decodeBool(QStringLiteral("_showOperationPointer"));
    o->_startDraggFit = uint64_t(uint32_t(coder.decodeInt32(QStringLiteral("_StartDraggFit"))));
    o->_isEncodingBase64 = coder.decodeBool(QStringLiteral("_isEncodingBase64"));
    o->_isTemplateImage = coder.decodeBool(QStringLiteral("_isTemplateImage"));
    if (coder.hasError())
        return nullptr;
    o->_oldDisplayRatio = -1.0;
    o->_oldScaleRatio = -1.0;
    o->_isRedrawDisplay = true;
    return o;
}

} // namespace lumora
