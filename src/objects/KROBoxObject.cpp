#include "objects/KROBoxObject.h"

#include "effects/ImageEffect.h"
#include "effects/LORCIFilterManager.h"
#include "foundation/AppServices.h"
#include "foundation/codec/Base64.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROAlbumServices.h"
#include "objects/KROImageCacheServices.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <QFileInfo>
#include <QPointF>
#include <QSizeF>

#include <cmath>
#include <mutex>

namespace lumora {

namespace {

const QString kAngle = QStringLiteral("AppMenuAngle");
const QString kIsFixed = QStringLiteral("AppMenuIsFixd");
const QString kImageOffset = QStringLiteral("image_offset");
const QString kImageScale = QStringLiteral("image_scale");

std::shared_ptr<const gfx::Image>& placeholderSlot()
{
    static std::shared_ptr<const gfx::Image> image;
    return image;
}

std::mutex& placeholderMutex()
{
    static std::mutex m;
    return m;
}

void allowAllEffectKinds(ImageEffect& e)
{
    e.canSetDropShadow = true;
    e.canSetKeyLine = true;
    e.canSetTone = true;
    e.canSetOverlay = true;
    e.canSetInvisible = true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

KROBoxObject::KROBoxObject(NoInit) : KROBaseObject(NoInit{}) {}

KROBoxObject::KROBoxObject() { initCommon(); }

KROBoxObject::KROBoxObject(bool asFixedBox)
{
    initCommon();
    _isFixedBox = asFixedBox;
}

KROBoxObject::~KROBoxObject() = default;

void KROBoxObject::initCommon()
{
    allowAllEffectKinds(*_imageEffect);
    sharedPlaceholderImage();
    // -1 never matches a real ratio, so the first screen drawing rebuilds the cache.
    _oldDisplayRatio = -1.0;
    _oldScaleRatio = -1.0;
    _isRedrawDisplay = true;
    _isDrawTrackerCase = true;
}

std::unique_ptr<KROBoxObject> KROBoxObject::initWithImage(const QString& path, bool asFixedBox)
{
    auto box = std::make_unique<KROBoxObject>(asFixedBox);
    box->setImagePath(path);
    return box;
}

std::unique_ptr<KROBoxObject> KROBoxObject::initWithImageOriginalPath(const QString& path,
                                                                      const QString& originalPath, bool asFixedBox)
{
    auto box = std::make_unique<KROBoxObject>(asFixedBox);
    box->setImagePathOriginalPath(path, originalPath);
    return box;
}

std::shared_ptr<const gfx::Image> KROBoxObject::initLayoutBoxImage()
{
    // A light panel with a darker frame and a cross: reads as "drop a picture here" at any size.
    constexpr int w = 128, h = 96;
    std::unique_ptr<gfx::Context> ctx = gfx::Context::createBitmap(w, h);
    if (!ctx || !ctx->isValid())
        return nullptr;
    ctx->setFillColor(0.85, 0.85, 0.85, 1);
    ctx->fillRect(0, 0, w, h);
    ctx->setStrokeColor(0.6, 0.6, 0.6, 1);
    ctx->setLineWidth(2);
    ctx->strokeRect(1, 1, w - 2, h - 2);
    ctx->beginPath();
    ctx->moveTo(w / 2.0 - 12, h / 2.0);
    ctx->lineTo(w / 2.0 + 12, h / 2.0);
    ctx->moveTo(w / 2.0, h / 2.0 - 12);
    ctx->lineTo(w / 2.0, h / 2.0 + 12);
    ctx->strokePath();
    return std::shared_ptr<const gfx::Image>(ctx->makeImage());
}

std::shared_ptr<const gfx::Image> KROBoxObject::sharedPlaceholderImage()
{
    std::lock_guard<std::mutex> lock(placeholderMutex());
    std::shared_ptr<const gfx::Image>& slot = placeholderSlot();
    if (!slot) {
        const QString resource = KROUtilsPaths::appRootFolderPath() + QStringLiteral("/layoutbox.png");
        if (QFileInfo::exists(resource))
            slot = std::shared_ptr<const gfx::Image>(
                KROUtilsImage::newPreviewImage(resource, false, true, std::nullopt, nullptr, nullptr, nullptr));
        if (!slot)
            slot = initLayoutBoxImage();
    }
    return slot;
}

// ---------------------------------------------------------------------------------------------
// Picture paths

bool KROBoxObject::albumLinksFiles()
{
    if (AppServices* services = AppServices::instance())
        if (KROAlbumServices* album = services->getAlbumObject())
            return album->saveMode() == 2;
    return false;
}

QString KROBoxObject::cachedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    if (KROImageCacheServices* cache = KROImageCacheServices::instance()) {
        const QString cached = cache->cachePath(path);
        if (!cached.isEmpty())
            return cached;
    }
    return path; // no cache installed (tools, tests): the file is used where it lies
}

void KROBoxObject::setImagePath(const QString& path) { setImagePathOriginalPath(path, path); }

void KROBoxObject::setImagePathOriginalPath(const QString& path, const QString& originalPath)
{
    int64_t orientation = 0;
    const QSizeF s = KROUtilsImage::getImageSize(path, &orientation);
    gfx::Size size{s.width(), s.height()};
    if (orientation > 4)
        std::swap(size.width, size.height);
    setImagePathOriginalPathImageSize(path, originalPath, size);
}

void KROBoxObject::setImagePathOriginalPathImageSize(const QString& path, const QString& originalPath,
                                                     gfx::Size size)
{
    setImagePathOriginalPathImageSizeIsEncoding(path, originalPath, size, false);
}

void KROBoxObject::setImagePathOriginalPathImageSizeIsEncoding(const QString& path, const QString& originalPath,
                                                               gfx::Size size, bool isEncoding)
{
    setImagePathOriginalPathImageSizeIsEncodingIsLink(path, originalPath, size, isEncoding, albumLinksFiles());
}

void KROBoxObject::setImagePathOriginalPathImageSizeIsEncodingIsLink(const QString& path,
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

bool KROBoxObject::decodeBase64()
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

bool KROBoxObject::canReadImage() const
{
    return hasImage() && !(_imageSizeReal.width == 0 && _imageSizeReal.height == 0);
}

void KROBoxObject::removeImage()
{
    cancelSloppyBorder(!_isFixedBox);
    cancelStencil();
    _imageEffect = std::make_unique<ImageEffect>();
    allowAllEffectKinds(*_imageEffect);
    releasePreviews();
    _imageFilePath.clear();
    _imageOriginalPath.clear();
    _imageOffsetInBox = {0, 0};
    _imageZoomingInBox = 1.0;
    markRedraw();
}

void KROBoxObject::releasePreviews()
{
    _originalPreviewImage.reset();
    _drawPreviewImage.reset();
    _drawPreviewCIImage.reset();
}

void KROBoxObject::rebuildFilteredPreview()
{
    if (_originalPreviewImage)
        _drawPreviewCIImage = std::shared_ptr<gfx::Image>(
            LORCIFilterInterface::newFilterCIImage(_originalPreviewImage, _imageEffect.get()));
}

void KROBoxObject::createPreviewCGImage(const QString& path)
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
    if (!preview) {
        _imageZoomingInBox = 1.0;
        _imageOffsetInBox = {0, 0};
        markRedraw();
        return;
    }
    gfx::Size size{real.width(), real.height()};
    if (orientation > 4)
        std::swap(size.width, size.height);
    _imageSizeReal = size;
    _originalPreviewImage = std::move(preview);
    rebuildFilteredPreview();
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Fixed state, attributes, effects

void KROBoxObject::setFixed(bool fixed)
{
    _isFixedBox = fixed;
    markRedraw();
}

void KROBoxObject::setFixedWithAttributes(bool fixed, const QVariantMap& attributes)
{
    setAttributes(attributes);
    setFixed(fixed);
}

bool KROBoxObject::isFixedAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return isFixed();
}

QVariantMap KROBoxObject::attributes() const
{
    return {
        {kAngle, QVariant(float(_RotationDegree))},
        {kIsFixed, QVariant(_isFixedBox)},
        {kImageOffset, QVariant(QPointF(_imageOffsetInBox.x, _imageOffsetInBox.y))},
        {kImageScale, QVariant(float(_imageZoomingInBox))},
    };
}

void KROBoxObject::setAttributes(const QVariantMap& attributes)
{
    // The rotation test uses the fixed state as it was before this dictionary.
    if (const auto it = attributes.constFind(kAngle); it != attributes.constEnd() && it->isValid() && canRotate())
        _RotationDegree = normalizedDegree(double(it->toFloat()));
    if (const auto it = attributes.constFind(kIsFixed); it != attributes.constEnd() && it->isValid())
        _isFixedBox = it->toBool();
    if (const auto it = attributes.constFind(kImageOffset); it != attributes.constEnd() && it->isValid()) {
        const QPointF p = it->toPointF();
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            _imageOffsetInBox = {p.x(), p.y()};
    }
    if (const auto it = attributes.constFind(kImageScale); it != attributes.constEnd() && it->isValid())
        _imageZoomingInBox = double(it->toFloat());
    markRedraw();
}

void KROBoxObject::removeDecorationForEffect()
{
    if (_imageEffect->isEnableDropShadow == 1)
        cancelSloppyBorder();
    if (_imageEffect->isEnableKeyLine == 1) {
        cancelSloppyBorder();
        cancelStencil();
    }
}

void KROBoxObject::setImageEffect(const ImageEffect& effect)
{
    if (!hasImage())
        return;
    _imageEffect = std::make_unique<ImageEffect>(effect);
    removeDecorationForEffect();
    rebuildFilteredPreview();
    markRedraw();
}

void KROBoxObject::setImageEffectParts(const ImageEffect& e)
{
    if (!hasImage())
        return;
    ImageEffect& mine = *_imageEffect;
    const bool shadowOn = mine.copyKindFrom(e, ImageEffect::DropShadow) && e.isEnableDropShadow == 1;
    const bool keyLineOn = mine.copyKindFrom(e, ImageEffect::KeyLine) && e.isEnableKeyLine == 1;
    mine.copyKindFrom(e, ImageEffect::Tone);
    mine.copyKindFrom(e, ImageEffect::Overlay);
    mine.copyKindFrom(e, ImageEffect::Invisible);
    if (shadowOn)
        cancelSloppyBorder();
    if (keyLineOn) {
        cancelSloppyBorder();
        cancelStencil();
    }
    rebuildFilteredPreview();
    markRedraw();
}

void KROBoxObject::setRealObjectSize(gfx::Size size)
{
    KROBaseObject::setRealObjectSize(size);
    markRedraw();
}

void KROBoxObject::changeColorSpace(const gfx::ColorSpacePtr& colorSpace)
{
    releaseWithoutMinimumInfo();
    KROBaseObject::changeColorSpace(colorSpace);
    markRedraw();
}

void KROBoxObject::releaseWithoutMinimumInfo()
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
    _sloppyImage.reset();
    _sloppyMaskImage.reset();
    _stencilImage.reset();
    KROBaseObject::releaseWithoutMinimumInfo();
}

void KROBoxObject::removeCacheData()
{
    _cachedDrawImage.reset();
    _cachedDropShadowImage.reset();
}

void KROBoxObject::drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                               bool isDrawTracker)
{
    // The base draws handles only for objects that can resize; hide them through that answer.
    _hideResizeHandles = !_isDrawTrackerCase;
    KROBaseObject::drawTracker(context, rect, isActive, isInGroup, isDrawTracker);
    _hideResizeHandles = false;
    _isDrawTrackerCase = true;
}

// ---------------------------------------------------------------------------------------------
// Copies

std::unique_ptr<KROBaseObject> KROBoxObject::newObjectForCopy() const { return std::make_unique<KROBoxObject>(); }

void KROBoxObject::copyFieldsTo(KROBaseObject& target) const
{
    KROBaseObject::copyFieldsTo(target);
    auto& c = static_cast<KROBoxObject&>(target);
    c._offsetRotateDegree = _offsetRotateDegree;
    c._isFixedBox = _isFixedBox;
    c._isBeforeFixedBox = _isBeforeFixedBox;
    c._imageFilePath = _imageFilePath;
    c._imageOriginalPath = _imageOriginalPath;
    c._imageSizeReal = _imageSizeReal;
    c._showDropPointer = _showDropPointer;
    c._showOperationPointer = _showOperationPointer;
    c._imageOffsetInBox = _imageOffsetInBox;
    c._imageZoomingInBox = _imageZoomingInBox;
    c._readImageSizeVal = _readImageSizeVal;
    if (_originalPreviewImage)
        c._originalPreviewImage = std::shared_ptr<gfx::Image>(_originalPreviewImage->copy());
    c._sloppyPath = _sloppyPath;
    c._sloppyOriginalPath = _sloppyOriginalPath;
    c._sloppyColor = _sloppyColor ? _sloppyColor->copy() : nullptr;
    c._isSloppyTemplateImage = _isSloppyTemplateImage;
    c._stencilPath = _stencilPath;
    c._stencilOriginalPath = _stencilOriginalPath;
    c._isStencilTemplateImage = _isStencilTemplateImage;
    c._isEncodingBase64 = _isEncodingBase64;
    c._isTemplateImage = _isTemplateImage;
    c._isRedrawDisplay = true;
}

// ---------------------------------------------------------------------------------------------
// Archives

void KROBoxObject::encodeWithCoder(KeyedArchiver& coder) const
{
    KROBaseObject::encodeWithCoder(coder);
    coder.encodeBool(_isFixedBox, QStringLiteral("_isFixedBox"));
    coder.encodeString(_imageFilePath, QStringLiteral("_imageFilePath"));
    coder.encodeString(_imageOriginalPath, QStringLiteral("_imageOriginalPath"));
    coder.encodeString(gfx::stringFromSize(_imageSizeReal), QStringLiteral("_imageSizeReal"));
    coder.encodeBool(_showDropPointer, QStringLiteral("_showDropPointer"));
    coder.encodeBool(_showOperationPointer, QStringLiteral("_showOperationPointer"));
    coder.encodeString(gfx::stringFromPoint(_imageOffsetInBox), QStringLiteral("_imageOffsetInBox"));
    coder.encodeFloat(float(_imageZoomingInBox), QStringLiteral("_imageZoomingInBox"));
    if (_sloppyColor)
        coder.encodeObjectWith(QStringLiteral("_sloppyColor"),
                               [&](KeyedArchiver& nested) { _sloppyColor->encodeWithCoder(nested); });
    coder.encodeString(_sloppyPath, QStringLiteral("_sloppyPath"));
    coder.encodeString(_sloppyOriginalPath, QStringLiteral("_sloppyOriginalPath"));
    coder.encodeBool(_isSloppyTemplateImage, QStringLiteral("_isSloppyTemplateImage"));
    coder.encodeString(_stencilPath, QStringLiteral("_stencilPath"));
    coder.encodeString(_stencilOriginalPath, QStringLiteral("_stencilOriginalPath"));
    coder.encodeBool(_isStencilTemplateImage, QStringLiteral("_isStencilTemplateImage"));
    coder.encodeInt64(qint64(_startDraggFit), QStringLiteral("_StartDraggFit"));
    coder.encodeInt64(_offsetRotateDegree, QStringLiteral("_offsetRotateDegree"));
    coder.encodeBool(_isEncodingBase64, QStringLiteral("_isEncodingBase64"));
    coder.encodeBool(_isTemplateImage, QStringLiteral("_isTemplateImage"));
}

std::unique_ptr<KROBoxObject> KROBoxObject::initWithCoder(const KeyedUnarchiver& coder)
{
    if (!coder.isValid())
        return nullptr;
    std::unique_ptr<KROBoxObject> box(new KROBoxObject(NoInit{}));
    box->decodeBaseFields(coder);
    box->_isFixedBox = coder.decodeBool(QStringLiteral("_isFixedBox"));
    box->_imageFilePath = coder.decodeString(QStringLiteral("_imageFilePath"));
    box->_imageOriginalPath = coder.decodeString(QStringLiteral("_imageOriginalPath"));
    const gfx::Size size = gfx::sizeFromString(coder.decodeString(QStringLiteral("_imageSizeReal")));
    // A picture size must be a finite, non-negative pixel count; anything else reads as unknown.
    if (std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0)
        box->_imageSizeReal = size;
    box->_showDropPointer = coder.decodeBool(QStringLiteral("_showDropPointer"));
    box->_showOperationPointer = coder.decodeBool(QStringLiteral("_showOperationPointer"));
    const gfx::Point offset = gfx::pointFromString(coder.decodeString(QStringLiteral("_imageOffsetInBox")));
    if (std::isfinite(offset.x) && std::isfinite(offset.y))
        box->_imageOffsetInBox = offset;
    box->_imageZoomingInBox = double(coder.decodeFloat(QStringLiteral("_imageZoomingInBox")));
    if (const KeyedUnarchiver* color = coder.decodeObject(QStringLiteral("_sloppyColor")))
        box->_sloppyColor = ColorRGB::initWithCoder(*color);
    box->_sloppyPath = coder.decodeString(QStringLiteral("_sloppyPath"));
    box->_sloppyOriginalPath = coder.decodeString(QStringLiteral("_sloppyOriginalPath"));
    box->_isSloppyTemplateImage = coder.decodeBool(QStringLiteral("_isSloppyTemplateImage"));
    box->_stencilPath = coder.decodeString(QStringLiteral("_stencilPath"));
    box->_stencilOriginalPath = coder.decodeString(QStringLiteral("_stencilOriginalPath"));
    box->_isStencilTemplateImage = coder.decodeBool(QStringLiteral("_isStencilTemplateImage"));
    box->_startDraggFit = uint64_t(uint32_t(coder.decodeInt32(QStringLiteral("_StartDraggFit"))));
    box->_offsetRotateDegree = coder.decodeInt32(QStringLiteral("_offsetRotateDegree"));
    box->_isEncodingBase64 = coder.decodeBool(QStringLiteral("_isEncodingBase64"));
    box->_isTemplateImage = coder.decodeBool(QStringLiteral("_isTemplateImage"));
    if (coder.hasError())
        return nullptr;
    box->_oldDisplayRatio = -1.0;
    box->_oldScaleRatio = -1.0;
    box->_isRedrawDisplay = true;
    box->_isDrawTrackerCase = false;
    sharedPlaceholderImage();
    return box;
}

} // namespace lumora
