/*
 * Keeps the lifetime and stored state of an image box: construction, resetting, attribute
 * exchange, copying, archiving and the shared picture shown in empty boxes. Placement (offset and
 * zoom) and decoration (paths, colour, template flags) are the lasting state, and they pass
 * through attribute maps, copies and archives, while the decoration bitmaps are left out of all
 * three. Most overrides let PictureObject do its part and then add the box's own fields. The
 * placeholder is one image for the whole process, created on first use under a mutex.
 */
#include "objects/KROBoxObject.h"
#include "objects/DrawingState.h"

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsPaths.h"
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

// Both attribute methods use these keys, so a map from attributes() can be handed to
// setAttributes(). The archive has its own key names, which are independent of these.
const QString kImageOffset = QStringLiteral("image_offset");
const QString kImageScale = QStringLiteral("image_scale");

// Returns a reference so that the caller can fill the slot in place. The language makes only the
// creation of the static thread-safe; later reads and writes of the pointer need
// placeholderMutex() held.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

KROBoxObject::KROBoxObject(NoInit) : PictureObject(NoInit{}) {}

KROBoxObject::KROBoxObject() { initCommon(); }

KROBoxObject::KROBoxObject(bool asFixedBox) : PictureObject(asFixedBox) { initCommon(); }

KROBoxObject::~KROBoxObject() = default;

// Run by the public constructors only. The NoInit constructor skips it, so initWithCoder has to
// request the placeholder and set the tracker flag itself.
void KROBoxObject::initCommon()
{
    // Called for its side effect: the first box fills the shared slot, and later boxes find it
    // filled.
    sharedPlaceholderImage();
    _isDrawTrackerCase = true;
}

std::unique_ptr<KROBoxObject> KROBoxObject::initWithImage(const QString& path, bool asFixedBox)
{
    // The picture serves as its own original, hence the same path twice.
    return makeWithImage<KROBoxObject>(path, path, asFixedBox);
}

std::unique_ptr<KROBoxObject> KROBoxObject::initWithImageOriginalPath(const QString& path,
                                                                      const QString& originalPath, bool asFixedBox)
{
    return makeWithImage<KROBoxObject>(path, originalPath, asFixedBox);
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
    // The arms reach 12 units either way from the centre (64, 48): x from 52 to 76, then y from 36
    // to 60.
    ctx->moveTo(w / 2.0 - 12, h / 2.0);
    ctx->lineTo(w / 2.0 + 12, h / 2.0);
    ctx->moveTo(w / 2.0, h / 2.0 - 12);
    ctx->lineTo(w / 2.0, h / 2.0 + 12);
    ctx->strokePath();
    return std::shared_ptr<const gfx::Image>(ctx->makeImage());
}

// Tries the picture file first and falls back to the drawn panel. If both give nothing the slot
// stays empty, null is returned and the next call tries again, so callers must accept null.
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
    // The returned pointer is copied before the lock is released, so the caller owns a share and
    // needs no lock to use the image.
    return slot;
}

// ---------------------------------------------------------------------------------------------
// Picture

void KROBoxObject::removeImage()
{
    // Only a box that is not fixed passes true for shrink here.
    cancelSloppyBorder(!_isFixedBox);
    cancelStencil();
    _imageOffsetInBox = {0, 0};
    _imageZoomingInBox = 1.0;
    PictureObject::removeImage();
}

// Resets placement only; decoration and picture paths stay, unlike in removeImage().
void KROBoxObject::previewNotLoaded()
{
    _imageZoomingInBox = 1.0;
    _imageOffsetInBox = {0, 0};
}

// ---------------------------------------------------------------------------------------------
// Attributes, effects

QVariantMap KROBoxObject::attributes() const
{
    QVariantMap m = PictureObject::attributes();
    m.insert(kImageOffset, QVariant(QPointF(_imageOffsetInBox.x, _imageOffsetInBox.y)));
    // Stored as float, so a zoom such as 1.1 comes back from the map slightly changed.
    m.insert(kImageScale, QVariant(float(_imageZoomingInBox)));
    return m;
}

// Partial maps are allowed: a missing or invalid entry leaves the current value alone.
void KROBoxObject::setAttributes(const QVariantMap& attributes)
{
    PictureObject::setAttributes(attributes);
    if (const auto it = attributes.constFind(kImageOffset); it != attributes.constEnd() && it->isValid()) {
        const QPointF p = it->toPointF();
        // One NaN or infinite coordinate rejects the whole point, so the offset never mixes old
        // and new values.
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            _imageOffsetInBox = {p.x(), p.y()};
    }
    if (const auto it = attributes.constFind(kImageScale); it != attributes.constEnd() && it->isValid())
        _imageZoomingInBox = double(it->toFloat());
    markRedraw();
}

// A stencil survives a drop shadow but not a key line. With both arguments false nothing changes.
void KROBoxObject::effectTurnedOn(bool dropShadow, bool keyLine)
{
    if (dropShadow)
        cancelSloppyBorder();
    if (keyLine) {
        cancelSloppyBorder();
        cancelStencil();
    }
}

// Drops the decoration bitmaps but keeps their paths and colour, from which
// reloadDecorationImages() can build them again. Anyone else sharing a bitmap keeps it alive.
void KROBoxObject::releaseWithoutMinimumInfo()
{
    _sloppyImage.reset();
    _sloppyMaskImage.reset();
    _stencilImage.reset();
    PictureObject::releaseWithoutMinimumInfo();
}

void KROBoxObject::drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                               bool isDrawTracker)
{
    // The base draws handles only for objects that can resize; hide them through that answer.
    _hideResizeHandles = !_isDrawTrackerCase;
    // canResize() reads _hideResizeHandles, so the flag must be set before this call and cleared
    // after it, or the box would go on reporting that it cannot resize. Calling
    // setDrawTrackerCase(false) therefore affects just the next drawing.
    KROBaseObject::drawTracker(context, rect, isActive, isInGroup, isDrawTracker);
    _hideResizeHandles = false;
    _isDrawTrackerCase = true;
}

// ---------------------------------------------------------------------------------------------
// Copies

std::unique_ptr<KROBaseObject> KROBoxObject::newObjectForCopy() const { return std::make_unique<KROBoxObject>(); }

// The target must be a KROBoxObject, since the cast is unchecked; newObjectForCopy() supplies one.
// Decoration bitmaps are not copied.
void KROBoxObject::copyFieldsTo(KROBaseObject& target) const
{
    PictureObject::copyFieldsTo(target);
    auto& c = static_cast<KROBoxObject&>(target);
    c._offsetRotateDegree = _offsetRotateDegree;
    c._imageOffsetInBox = _imageOffsetInBox;
    c._imageZoomingInBox = _imageZoomingInBox;
    c._sloppyPath = _sloppyPath;
    c._sloppyOriginalPath = _sloppyOriginalPath;
    // The colour has a single owner, so the copy gets its own instance, or null when there is
    // none.
    c._sloppyColor = _sloppyColor ? _sloppyColor->copy() : nullptr;
    c._isSloppyTemplateImage = _isSloppyTemplateImage;
    c._stencilPath = _stencilPath;
    c._stencilOriginalPath = _stencilOriginalPath;
    c._isStencilTemplateImage = _isStencilTemplateImage;
}

// ---------------------------------------------------------------------------------------------
// Archives

void KROBoxObject::encodeWithCoder(KeyedArchiver& coder) const
{
    encodePictureHead(coder);
    coder.encodeString(gfx::stringFromPoint(_imageOffsetInBox), QStringLiteral("_imageOffsetInBox"));
    coder.encodeFloat(float(_imageZoomingInBox), QStringLiteral("_imageZoomingInBox"));
    // Without a colour the key is left out, and initWithCoder then leaves the colour null.
    if (_sloppyColor)
        coder.encodeObjectWith(QStringLiteral("_sloppyColor"),
                               [&](KeyedArchiver& nested) { _sloppyColor->encodeWithCoder(nested); });
    coder.encodeString(_sloppyPath, QStringLiteral("_sloppyPath"));
    coder.encodeString(_sloppyOriginalPath, QStringLiteral("_sloppyOriginalPath"));
    coder.encodeBool(_isSloppyTemplateImage, QStringLiteral("_isSloppyTemplateImage"));
    coder.encodeString(_stencilPath, QStringLiteral("_stencilPath"));
    coder.encodeString(_stencilOriginalPath, QStringLiteral("_stencilOriginalPath"));
    coder.encodeBool(_isStencilTemplateImage, QStringLiteral("_isStencilTemplateImage"));
    // This key starts with a capital S, unlike the field. Reading uses the same spelling, so both
    // must change together.
    coder.encodeInt64(qint64(_startDraggFit), QStringLiteral("_StartDraggFit"));
    coder.encodeInt64(_offsetRotateDegree, QStringLiteral("_offsetRotateDegree"));
    encodePictureTail(coder);
}

// Builds the box without the usual setup, then fills it from the archive. The caller gets a
// complete box or null, never a partly read one.
std::unique_ptr<KROBoxObject> KROBoxObject::initWithCoder(const KeyedUnarchiver& coder)
{
    if (!coder.isValid())
        return nullptr;
    // The constructor is protected, so std::make_unique cannot reach it.
    std::unique_ptr<KROBoxObject> box(new KROBoxObject(NoInit{}));
    box->decodePictureHead(coder);
    const gfx::Point offset = gfx::pointFromString(coder.decodeString(QStringLiteral("_imageOffsetInBox")));
    // A non-finite offset is ignored and the box keeps its default one.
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
    box->decodePictureTail(coder);
    // One check after the last read covers the whole decoding; on an error the half-filled box is
    // destroyed on return.
    if (coder.hasError())
        return nullptr;
    // A box from an archive starts with the flag off, so its first tracker drawing omits the
    // resize handles and turns the flag on for later ones. A newly constructed box starts with it
    // on.
    box->_isDrawTrackerCase = false;
    sharedPlaceholderImage();
    return box;
}

void KROBoxObject::addDrawingState(DrawingState& state) const
{
    PictureObject::addDrawingState(state);
    state.integer(_offsetRotateDegree);
    state.point(_imageOffsetInBox);
    state.number(_imageRotationDegreeInBox);
    state.number(_imageZoomingInBox);
    state.point(_startImageOffsetInBox);
    state.number(_startImageRotationDegreeInBox);
    state.number(_startImageZoomingInBox);
    state.color(_sloppyColor.get());
    state.text(_sloppyPath);
    state.text(_stencilPath);
    // Bitmaps are recorded by address, not by content, so building or dropping one alters the
    // state even while the paths stay the same.
    for (const void* p : {static_cast<const void*>(_sloppyImage.get()), static_cast<const void*>(_sloppyMaskImage.get()),
                          static_cast<const void*>(_stencilImage.get())})
        state.address(p);
    for (bool v : {_isSloppyTemplateImage, _isStencilTemplateImage, _isDrawTrackerCase, _hideResizeHandles})
        state.flag(v);
}

} // namespace lumora
