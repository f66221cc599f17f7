#include "objects/PictureObject.h"
#include "objects/DrawingState.h"

#include "effects/ImageEffect.h"
#include "effects/LORCIFilterManager.h"
#include "foundation/AppServices.h"
#include "foundation/codec/Base64.h"
#include "foundation/utils/KROUtilsImage.h"
#include "objects/KROAlbumServices.h"
#include "objects/KROImageCacheServices.h"
#include "objects/PictureScreenDrawing.h"
#include "objects/ScreenPictureCache.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <QCoreApplication>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kThumbnailPixels = 100;
// These keys belong to separate dictionaries: the first two to attributes(), the next six to the
// inside information and the last two to the file path map. The writing and reading methods share
// them, so they must change together.
const QString kAngle = QStringLiteral("AppMenuAngle");
const QString kIsFixed = QStringLiteral("AppMenuIsFixd");
const QString kEffect = QStringLiteral("imageEffect");
const QString kFixed = QStringLiteral("fixed");
const QString kPath = QStringLiteral("path");
const QString kOriginalPath = QStringLiteral("originalPath");
const QString kRect = QStringLiteral("rect");
const QString kDegree = QStringLiteral("degree");
// Differs from kOriginalPath by its capital letter alone. Map keys are case-sensitive, so the two
// cannot stand in for each other.
const QString kFileOriginal = QStringLiteral("OriginalPath");
const QString kFileImage = QStringLiteral("ImagePath");

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

PictureObject::PictureObject(NoInit) : KROBaseObject(NoInit{}) {}

PictureObject::PictureObject()
{
    // Dereferences the effect, so the member has to exist before this body runs.
    allowAllEffectKinds(*_imageEffect);
    // -1 never matches a real ratio, so the first screen drawing rebuilds the cache.
    _oldDisplayRatio = -1.0;
    _oldScaleRatio = -1.0;
    markRedraw();
}

PictureObject::PictureObject(bool asFixedBox) : PictureObject() { _isFixedBox = asFixedBox; }

PictureObject::~PictureObject()
{
    // A decode still running for this object ends with nobody to take it.
    ScreenPreviews::shared().forget(this);
    // The cache knows the object by its address. An entry left behind could be taken for a later
    // object created at the same address.
    ScreenPictureCache::shared().forget(this);
}

// Opens an effect for all five kinds. removeImage has to repeat this because it puts a new default
// effect in place of the old one.
void PictureObject::allowAllEffectKinds(ImageEffect& e)
{
    e.canSetDropShadow = true;
    e.canSetKeyLine = true;
    e.canSetTone = true;
    e.canSetOverlay = true;
    e.canSetInvisible = true;
}

KROAlbumServices* PictureObject::album()
{
    AppServices* services = AppServices::instance();
    return services ? services->getAlbumObject() : nullptr;
}

bool PictureObject::albumLinksFiles()
{
    KROAlbumServices* a = album();
    // Save mode 2 makes the path setters keep the given file instead of asking for a cached one.
    // Without a book the answer is false, so the cache is used.
    return a && a->saveMode() == 2;
}

QString PictureObject::cachedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    if (KROImageCacheServices* cache = KROImageCacheServices::instance()) {
        const QString cached = cache->cachePath(path);
        // When the cache cannot supply a path, the given one is used, so a failed caching does not
        // lose the picture.
        if (!cached.isEmpty())
            return cached;
    }
    return path; // no cache installed (tools, tests): the file is used where it lies
}

// Also serves to compare two effects by content: takeScreenPreview and setInsideInformation use
// the maps to avoid filtering again for an equal effect.
QVariantMap PictureObject::effectMap(const ImageEffect& effect)
{
    QVariantMap m;
    effect.encodeWithCoder(m);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Picture paths

void PictureObject::setImagePath(const QString& path) { setImagePathOriginalPath(path, path); }

void PictureObject::setImagePathOriginalPath(const QString& path, const QString& originalPath)
{
    int64_t orientation = 0;
    const QSizeF s = KROUtilsImage::getImageSize(path, &orientation);
    gfx::Size size{s.width(), s.height()};
    // EXIF orientations above 4 include a quarter turn, so the stored sides trade places: a 4000 x
    // 3000 file with orientation 6 is kept as 3000 x 4000.
    if (orientation > 4)
        std::swap(size.width, size.height);
    setImagePathOriginalPathImageSize(path, originalPath, size);
}

void PictureObject::setImagePathOriginalPathImageSize(const QString& path, const QString& originalPath,
                                                      gfx::Size size)
{
    setImagePathOriginalPathImageSizeIsEncoding(path, originalPath, size, false);
}

void PictureObject::setImagePathOriginalPathImageSizeIsEncoding(const QString& path, const QString& originalPath,
                                                                gfx::Size size, bool isEncoding)
{
    setImagePathOriginalPathImageSizeIsEncodingIsLink(path, originalPath, size, isEncoding, albumLinksFiles());
}

// The shorter setters all end here, each having filled in one more argument. Nothing is decoded:
// the old previews go, and the new picture is loaded when it is next needed. The size is stored as
// given, so it must already be the upright one.
void PictureObject::setImagePathOriginalPathImageSizeIsEncodingIsLink(const QString& path,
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

// True means the path can be read as a picture file now, also when there was nothing to decode. On
// failure the path and the flag stay as they were, so a later call tries again.
bool PictureObject::decodeBase64()
{
    if (!_isEncodingBase64 || !hasImage())
        return true;
    const QString output = KROBase64::getDecodingPath(_imageFilePath);
    if (output.isEmpty() || !KROBase64::DecodeBase64(_imageFilePath, output))
        return false;
    // From here on the object refers to the decoded file. Clearing the flag with it keeps the file
    // from being decoded twice.
    _imageFilePath = output;
    _isEncodingBase64 = false;
    markRedraw();
    return true;
}

bool PictureObject::canReadImage() const
{
    // A size of 0 x 0 stands for a picture that has not been measured. One zero side alone does
    // not count as that.
    return hasImage() && !(_imageSizeReal.width == 0 && _imageSizeReal.height == 0);
}

void PictureObject::removeImage()
{
    // The effect goes with the picture, so the next picture does not inherit the shadow or key
    // line of this one.
    _imageEffect = std::make_unique<ImageEffect>();
    allowAllEffectKinds(*_imageEffect);
    releasePreviews();
    _imageFilePath.clear();
    _imageOriginalPath.clear();
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Previews

void PictureObject::releasePreviews()
{
    ScreenPreviews::shared().forget(this);
    _screenStandIn.reset();
    _offeredStandIn.reset();
    // Forgetting the failure lets the next request try the file again, even if the path is the
    // same.
    _previewFailedPath.clear();
    _originalPreviewImage.reset();
    _drawPreviewImage.reset();
    _drawPreviewCIImage.reset();
}

// Filters the kept unfiltered preview again, so an effect change needs no new decode. With none
// loaded there is nothing to do: the effect is applied when the preview arrives.
void PictureObject::rebuildFilteredPreview()
{
    // A stand-in filtered for the old effect is made again when next needed.
    _screenStandIn.reset();
    if (_originalPreviewImage)
        _drawPreviewCIImage = std::shared_ptr<gfx::Image>(
            LORCIFilterInterface::newFilterCIImage(_originalPreviewImage, _imageEffect.get()));
}

// Loads on the calling thread, in contrast to requestScreenPreview. An empty path clears the size
// and the previews; a file that cannot be decoded is reported through previewNotLoaded.
void PictureObject::createPreviewCGImage(const QString& path)
{
    _imageFilePath = path;
    if (path.isEmpty()) {
        _imageSizeReal = {0, 0};
        releasePreviews();
        markRedraw();
        return;
    }
    // Loaded here: a decode queued for the page view is not wanted any more.
    ScreenPreviews::shared().cancel(this);
    // Filled in only by a successful decode, so a failure does not replace the known picture size.
    gfx::Size size;
    std::unique_ptr<gfx::Image> preview = decodePreview(path, previewPixels(), _bookColorSpace, &size);
    if (preview) {
        _imageSizeReal = size;
        _originalPreviewImage = std::move(preview);
        rebuildFilteredPreview();
        _screenStandIn.reset();
        _offeredStandIn.reset();
    } else {
        previewNotLoaded();
    }
    markRedraw();
}

// Uses its arguments alone and no object state, which is what lets the background worker call it.
// The reported size is the upright one, with the sides swapped for orientations above 4, and is
// left untouched when decoding fails.
std::unique_ptr<gfx::Image> PictureObject::decodePreview(const QString& path, double maxPixels,
                                                         const gfx::ColorSpacePtr& space, gfx::Size* realSize)
{
    QSizeF real;
    int64_t orientation = 0;
    std::unique_ptr<gfx::Image> preview =
        KROUtilsImage::newPreviewImage(path, false, true, maxPixels, space, &real, &orientation);
    if (preview && realSize) {
        *realSize = {real.width(), real.height()};
        if (orientation > 4)
            std::swap(realSize->width, realSize->height);
    }
    return preview;
}

namespace {

// Counts whole rows with their padding: a stride of 4096 over 768 rows is 3,145,728 bytes. A
// missing image counts 0. screenPicture adds the unfiltered preview only when it is a different
// image from the filtered one.
size_t previewBytes(const gfx::Image* image)
{
    return image ? size_t(image->stride()) * size_t(image->height()) : 0;
}

// The page view's stand-in for a picture whose preview is on its way and that has no thumbnail yet.
std::shared_ptr<const gfx::Image> plainStandIn()
{
    // Built once and shared, because offerScreenStandIn recognises the grey by its address. A new
    // image on each call would break that test.
    static const std::shared_ptr<const gfx::Image> grey = [] {
        std::shared_ptr<gfx::Image> image(gfx::Image::create(2, 2));
        if (image) {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    image->setPixel(x, y, 0xFFD9D9D9u);
            image->markKnownOpaque();
        }
        return std::shared_ptr<const gfx::Image>(std::move(image));
    }();
    return grey;
}

} // namespace

std::shared_ptr<const gfx::Image> PictureObject::screenPicture()
{
    if (!hasImage())
        return nullptr;
    if (!_drawPreviewCIImage) {
        // A Base64 file must be decoded first, which changes this object's path and flag. That
        // cannot be left to the worker, which does not touch the object.
        if (!ScreenPreviews::defers() || _isEncodingBase64) {
            reloadDrawImage();
        } else {
            // A file that failed is remembered by its path; without this, each redraw would queue
            // the same hopeless decode again.
            if (_previewFailedPath == _imageFilePath)
                return nullptr;
            requestScreenPreview(false);
            if (!_screenStandIn) {
                KROAlbumServices* store = album();
                if (std::shared_ptr<gfx::Image> thumb = store ? store->thumbImage(_imageFilePath) : nullptr)
                    _screenStandIn = std::shared_ptr<const gfx::Image>(
                        LORCIFilterInterface::newFilterCIImage(thumb, _imageEffect.get()));
                if (!_screenStandIn)
                    _screenStandIn = _offeredStandIn ? _offeredStandIn : plainStandIn();
            }
            return _screenStandIn;
        }
    }
    // Only the window's drawing counts: the limit gives back previews of other objects.
    if (_drawPreviewCIImage && isMainThread())
        ScreenPreviews::shared().used(this, previewBytes(_drawPreviewCIImage.get()) +
                                                (_originalPreviewImage != _drawPreviewCIImage
                                                     ? previewBytes(_originalPreviewImage.get())
                                                     : 0));
    return _drawPreviewCIImage;
}

void PictureObject::offerScreenStandIn(std::shared_ptr<const gfx::Image> image)
{
    if (_drawPreviewCIImage || !image)
        return;
    _offeredStandIn = std::move(image);
    // A plain grey gives way to it.
    if (_screenStandIn == plainStandIn())
        _screenStandIn.reset();
}

std::optional<gfx::Rect> PictureObject::uprightPictureRect() const
{
    // Any turn rules the rectangle out, even one of 180 degrees, where the outline would be the
    // same but the picture would not.
    if (_RotationDegree != 0 || isHReverse() || isVReverse())
        return std::nullopt;
    return _Rect;
}

void PictureObject::decodeScreenPreviewAhead()
{
    // Skips the cases screenPicture does not defer either: a picture already loaded, a Base64 file
    // and a file that failed before.
    if (hasImage() && !_drawPreviewCIImage && !_isEncodingBase64 && _previewFailedPath != _imageFilePath &&
        QCoreApplication::instance())
        requestScreenPreview(true);
}

void PictureObject::requestScreenPreview(bool ahead)
{
    // The worker is handed copies: it never reads the object, which may go before it ends.
    auto effect = std::make_shared<const ImageEffect>(*_imageEffect);
    ScreenPreviews::shared().request(
        this,
        [path = _imageFilePath, pixels = previewPixels(), space = _bookColorSpace, effect] {
            // The path, colour space and effect travel back with the result, so takeScreenPreview
            // can tell whether the object still wants what was decoded.
            ScreenPreviews::Preview preview;
            preview.path = path;
            preview.space = space;
            preview.effect = effect;
            preview.original = std::shared_ptr<gfx::Image>(decodePreview(path, pixels, space, &preview.realSize));
            if (preview.original)
                preview.filtered =
                    std::shared_ptr<gfx::Image>(LORCIFilterInterface::newFilterCIImage(preview.original, effect.get()));
            return preview;
        },
        ahead);
}

// False means the result is out of date: the path or colour space has changed, or a preview was
// loaded in the meantime. True means it was used, which includes a failed decode, since that is
// recorded too.
bool PictureObject::takeScreenPreview(ScreenPreviews::Preview&& preview)
{
    if (preview.path != _imageFilePath || preview.space != _bookColorSpace || _drawPreviewCIImage)
        return false;
    if (!preview.original) {
        // Recorded before the redraw is asked for, so the drawing that follows finds the failure
        // and does not request the file again.
        _previewFailedPath = preview.path;
        _screenStandIn.reset();
        previewNotLoaded();
        markRedraw();
        return true;
    }
    _imageSizeReal = preview.realSize;
    _originalPreviewImage = std::move(preview.original);
    // The effect may have changed while the worker filtered.
    if (preview.filtered && effectMap(*preview.effect) == effectMap(*_imageEffect))
        _drawPreviewCIImage = std::move(preview.filtered);
    else
        rebuildFilteredPreview();
    _screenStandIn.reset();
    _offeredStandIn.reset();
    if (_drawPreviewCIImage)
        addObservedPath(_imageFilePath);
    markRedraw();
    return true;
}

// Both removals use _imageFilePath, so this has to run while the path is still the one the
// previews were loaded from.
void PictureObject::dropObservedPreviews()
{
    // Each preview registered its file with the folder watch when it was loaded.
    if (_drawPreviewImage) {
        _drawPreviewImage.reset();
        removeObservedPath(_imageFilePath);
    }
    if (_drawPreviewCIImage) {
        _drawPreviewCIImage.reset();
        removeObservedPath(_imageFilePath);
    }
}

// Gives back the decoded pixels but keeps the path, size and effect, so the next screenPicture
// call can load the preview again.
void PictureObject::dropScreenPreview()
{
    _originalPreviewImage.reset();
    dropObservedPreviews();
    // The screen's drawing holds the preview too.
    ScreenPictureCache::shared().forget(this);
    markRedraw();
}

void PictureObject::reloadDrawImage()
{
    // The order of the tests matters: decodeBase64 may replace _imageFilePath, and the next line
    // must read the new path. A failed decoding ends here with no preview loaded.
    if (hasImage() && !_drawPreviewCIImage && decodeBase64()) {
        createPreviewCGImage(_imageFilePath);
        // Only a loaded preview is registered: its release is what unregisters the path.
        if (_drawPreviewCIImage)
            addObservedPath(_imageFilePath);
    }
}

// True promises that _drawPreviewCIImage is set. drawDimmedPreview dereferences it without a test
// of its own, so this has to succeed first.
bool PictureObject::reloadTrimmingPreview()
{
    if (!isDrawDocumentView())
        return false;
    reloadDrawImage();
    return _drawPreviewCIImage != nullptr;
}

// Drops what can be made again from the file and keeps the paths, size and effect. The methods
// that change the path call it first, because unregistering from the folder watch needs the old
// path.
void PictureObject::releaseWithoutMinimumInfo()
{
    ScreenPreviews::shared().forget(this);
    _screenStandIn.reset();
    _previewFailedPath.clear();
    _originalPreviewImage.reset();
    _preparedOutputPicture.reset();
    dropObservedPreviews();
    ScreenPictureCache::shared().forget(this);
    KROBaseObject::releaseWithoutMinimumInfo();
}

// Clears just the finished drawings, not the previews. beginDrawing notices a missing one and has
// it composed again.
void PictureObject::removeCacheData()
{
    _cachedDrawImage.reset();
    _cachedDropShadowImage.reset();
}

// ---------------------------------------------------------------------------------------------
// Fixed state, attributes, effects

void PictureObject::setFixed(bool fixed)
{
    _isFixedBox = fixed;
    markRedraw();
}

void PictureObject::setFixedWithAttributes(bool fixed, const QVariantMap& attributes)
{
    // The dictionary goes first so that the explicit argument wins over an "AppMenuIsFixd" entry
    // in it, and so that the rotation is judged by the old fixed state.
    setAttributes(attributes);
    setFixed(fixed);
}

bool PictureObject::isFixedAndAttributes(QVariantMap* outAttributes) const
{
    if (outAttributes)
        *outAttributes = attributes();
    return isFixed();
}

QVariantMap PictureObject::attributes() const
{
    return {{kAngle, QVariant(float(_RotationDegree))}, {kIsFixed, QVariant(_isFixedBox)}};
}

// An entry that is missing or invalid leaves its value alone, so a dictionary with just one of the
// two keys is fine.
void PictureObject::setAttributes(const QVariantMap& attributes)
{
    // The rotation test uses the fixed state as it was before this dictionary.
    if (const auto it = attributes.constFind(kAngle); it != attributes.constEnd() && it->isValid() && canRotate())
        _RotationDegree = normalizedDegree(double(it->toFloat()));
    if (const auto it = attributes.constFind(kIsFixed); it != attributes.constEnd() && it->isValid())
        _isFixedBox = it->toBool();
    markRedraw();
}

void PictureObject::setImageEffect(const ImageEffect& effect)
{
    // An effect needs a picture to act on; without one the call changes nothing, so a caller that
    // sets both has to set the path first.
    if (!hasImage())
        return;
    _imageEffect = std::make_unique<ImageEffect>(effect);
    effectTurnedOn(_imageEffect->isEnableDropShadow == 1, _imageEffect->isEnableKeyLine == 1);
    rebuildFilteredPreview();
    markRedraw();
}

void PictureObject::setImageEffectParts(const ImageEffect& e)
{
    if (!hasImage())
        return;
    ImageEffect& mine = *_imageEffect;
    // The copy stands left of &&, so a kind that is switched off in the source is copied as well.
    // Testing the switch first would leave the old shadow in place.
    const bool shadowOn = mine.copyKindFrom(e, ImageEffect::DropShadow) && e.isEnableDropShadow == 1;
    const bool keyLineOn = mine.copyKindFrom(e, ImageEffect::KeyLine) && e.isEnableKeyLine == 1;
    mine.copyKindFrom(e, ImageEffect::Tone);
    mine.copyKindFrom(e, ImageEffect::Overlay);
    mine.copyKindFrom(e, ImageEffect::Invisible);
    effectTurnedOn(shadowOn, keyLineOn);
    rebuildFilteredPreview();
    markRedraw();
}

void PictureObject::setRealObjectSize(gfx::Size size)
{
    KROBaseObject::setRealObjectSize(size);
    markRedraw();
}

void PictureObject::changeColorSpace(const gfx::ColorSpacePtr& colorSpace)
{
    // The previews were decoded for the old space, so they go before the base class takes the new
    // one. A background result for the old space is turned away by takeScreenPreview.
    releaseWithoutMinimumInfo();
    KROBaseObject::changeColorSpace(colorSpace);
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Geometry and handles

bool PictureObject::isLeanTo90() const
{
    const double r = normalizedDegree(_RotationDegree);
    // True when the object lies nearer to its side than upright: 90 and 270 degrees give true, 0
    // and 180 false. Of the limits, 45, 135 and 225 belong to the true range and 315 does not.
    return (r >= 45 && r <= 135) || (r >= 225 && r < 315);
}

void PictureObject::fixInLayoutSlot()
{
    // The object gets fixed unless "FixBox" is switched on. A missing setting reads as false, so
    // it fixes too. An object that is already fixed is not released here.
    if (!UserDefaults::standard().dictionary(QStringLiteral("Box")).value(QStringLiteral("FixBox")).toBool())
        setFixed(true);
}

QVariantMap PictureObject::cornerPoints(gfx::Point lt, gfx::Point rt, gfx::Point lb, gfx::Point rb,
                                        bool withReverse) const
{
    if (withReverse) {
        if (isHReverse()) {
            // Mirrors the points about the middle of the object rectangle, then swaps the names so
            // that "left" is still the left one. In a rectangle from 0 to 100, corners at x 10 and
            // 60 move to 90 and 40; after the swap LeftTop has 40 and RightTop 90.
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

void PictureObject::endHandringTracker()
{
    // -1 means no handle is held. Ending twice is therefore harmless, and the remembered fixed
    // state is cleared only at the end of a real drag.
    if (_handringTrackerNumber == -1)
        return;
    KROBaseObject::endHandringTracker();
    _isBeforeFixedBox = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing steps

bool PictureObject::beginDrawing(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect& dirtyRect, double d,
                                 double s, double dpi, bool isInGroup, bool* bodyVisible, bool* shadowVisible)
{
    // True tells the caller that the drawing is done, either because nothing is to be seen or
    // because the cached images were used. False means the object still has to be composed, with
    // the two visibility flags filled in.
    const bool documentView = isDrawDocumentView();
    if (R.width() == 0 || R.height() == 0)
        return true;
    // Cached drawings fit one pair of ratios, so any difference makes them stale. Other outputs
    // skip this and leave the remembered screen ratios alone.
    if (documentView && (d != _oldDisplayRatio || s != _oldScaleRatio)) {
        markRedraw();
        _oldDisplayRatio = d;
        _oldScaleRatio = s;
    }
    // Outside a group, an object being resized keeps the transform it already has; inside a group
    // it is made anew on each draw.
    if (isInGroup || !isResizing())
        createTransformStruct(R);
    PictureObjectDrawing::visibleParts(*this, R, dirtyRect, d, s, dpi, bodyVisible, shadowVisible);
    if (!*bodyVisible && !*shadowVisible)
        return true;
    // A view the screen cache serves is drawn through it, moved objects included.
    if (documentView && !_isRedrawDisplay && !PictureScreenDrawing::servesView(ctx)) {
        // A part that was out of view when the cache was filled may be visible now. If its image
        // is missing, the object is marked for composing and the function falls through.
        if ((*bodyVisible && !_cachedDrawImage) || (*shadowVisible && !_cachedDropShadowImage)) {
            markRedraw();
        } else {
            drawObjectUsingCache(ctx, R, dirtyRect, d, s, dpi, *bodyVisible, *shadowVisible);
            return true;
        }
    }
    return false;
}

std::shared_ptr<const gfx::Image> PictureObject::outputPicture(double neededPixels) const
{
    // Decoded at the size drawn (never above the picture's own): the drawing resamples it once.
    const double longer = std::max(_imageSizeReal.width, _imageSizeReal.height);
    // 0 asks for the picture without reduction. For a 4000 x 3000 picture, 1200 is passed on as it
    // is, while 5000 becomes 0. An unknown size has a longer side of 0 and so gives 0 as well.
    const double needed = neededPixels > 0 && neededPixels < longer ? neededPixels : 0;
    return std::shared_ptr<const gfx::Image>(KROUtilsImage::newOutputImage(_imageFilePath, needed, _bookColorSpace));
}

// Decodes ahead of the drawing. The path and pixel count are kept beside the picture so that
// takeOutputPicture can tell whether it still fits.
void PictureObject::prepareOutputPicture(double neededPixels)
{
    _preparedOutputPicture = outputPicture(neededPixels);
    _preparedOutputPath = _imageFilePath;
    _preparedOutputPixels = neededPixels;
}

std::shared_ptr<const gfx::Image> PictureObject::takeOutputPicture(double neededPixels)
{
    // Moved out, so a prepared picture is used once and its memory does not stay with the object.
    // The pixel count must match exactly; any other value leads to a new decode.
    std::shared_ptr<const gfx::Image> prepared = std::move(_preparedOutputPicture);
    _preparedOutputPicture.reset();
    if (prepared && _preparedOutputPath == _imageFilePath && _preparedOutputPixels == neededPixels)
        return prepared;
    return outputPicture(neededPixels);
}

// Thumbnails are shared through the book, stored under the picture's path. Without a book, each
// call decodes a new one of at most kThumbnailPixels.
std::shared_ptr<gfx::Image> PictureObject::thumbnailPicture() const
{
    KROAlbumServices* store = album();
    std::shared_ptr<gfx::Image> thumb = store ? store->thumbImage(_imageFilePath) : nullptr;
    if (!thumb) {
        thumb = std::shared_ptr<gfx::Image>(KROUtilsImage::newPreviewImage(
            _imageFilePath, false, true, kThumbnailPixels, _bookColorSpace, nullptr, nullptr));
        if (thumb && store)
            store->addThumbImage(thumb, _imageFilePath);
    }
    return thumb;
}

// Tries the cheapest way first: straight into the context, then straight with the shadow left out
// if the body hides it, then through the screen cache, and last by composing a bitmap. A layout
// without area counts as drawn.
bool PictureObject::drawComposedPicture(gfx::Context& ctx, const PictureObjectDrawing::Layout& layout,
                                        const gfx::Rect& pictureRect, double quarterTurn,
                                        const PictureObjectDrawing::Sources& sources, const gfx::Rect& R, double d,
                                        double s, double dpi, bool bodyVisible, bool shadowVisible)
{
    if (layout.width <= 0 || layout.height <= 0)
        return true;
    if (bodyVisible && PictureObjectDrawing::drawsDirectly(*this, sources, shadowVisible)) {
        PictureObjectDrawing::drawDirect(ctx, *this, layout, pictureRect, quarterTurn, sources, R, d, s, dpi);
        return true;
    }
    const std::optional<gfx::Rect> opaque = PictureObjectDrawing::opaqueBitmapPart(
        ctx, *this, layout, pictureRect, quarterTurn, sources, shadowVisible);
    if (opaque && bodyVisible) {
        // A shadow the opaque body hides whole leaves the picture alone: drawn straight in.
        const std::optional<gfx::Rect> cover =
            PictureObjectDrawing::bodyCover(*this, layout.width, layout.height, *opaque, R, d, s, dpi);
        if (cover && PictureObjectDrawing::hidesShadow(ctx, *this, *cover, R, d, s, dpi)) {
            ctx.setInterpolationQuality(gfx::InterpolationQuality::High);
            PictureObjectDrawing::drawDirect(ctx, *this, layout, pictureRect, quarterTurn, sources, R, d, s, dpi);
            return true;
        }
    }
    const bool documentView = isDrawDocumentView();
    // The page view copies the object as last drawn at this size and zoom, wherever it moved.
    if (documentView) {
        // An empty answer means the cache did not take this drawing, and composing goes on below.
        // A value is final, even when it is false.
        if (const std::optional<bool> drawn =
                PictureScreenDrawing::drawThroughCache(ctx, *this, this, layout, pictureRect, quarterTurn, sources, R,
                                                       d, s, dpi, &_cachedDrawImage, &_cachedDropShadowImage)) {
            _isRedrawDisplay = false;
            return *drawn;
        }
    }
    std::unique_ptr<gfx::Context> bitmap =
        PictureObjectDrawing::composeBitmap(*this, layout, pictureRect, quarterTurn, sources);
    // Returns with the redraw mark still set, so the next screen drawing composes again instead of
    // trusting the cached images.
    if (!bitmap)
        return false;
    // Only the page view hands over the two cache slots. Other outputs pass null and so cannot
    // overwrite images made for the screen.
    const bool ok = PictureObjectDrawing::drawComposed(ctx, *this, *bitmap, R, d, s, dpi, bodyVisible, shadowVisible,
                                                       documentView ? &_cachedDrawImage : nullptr,
                                                       documentView ? &_cachedDropShadowImage : nullptr,
                                                       opaque ? &*opaque : nullptr);
    if (documentView)
        _isRedrawDisplay = false;
    return ok;
}

bool PictureObject::drawObjectUsingCache(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect&, double d,
                                         double s, double dpi, bool isDrawObj, bool isDrawDropShadow)
{
    // Relies on beginDrawing having checked that an image exists for each part asked for.
    PictureObjectDrawing::drawCached(ctx, *this, R, d, s, dpi, _cachedDrawImage.get(), _cachedDropShadowImage.get(),
                                     isDrawObj, isDrawDropShadow);
    return true;
}

void PictureObject::drawDimmedPreview(gfx::Context& ctx, gfx::Point centre, double degree, gfx::Size size,
                                      double opacity) const
{
    // The rectangle is centred on the origin, which has been moved to the given centre, so the
    // rotation turns the picture about its own middle.
    const gfx::Rect Pc(-size.width / 2, -size.height / 2, size.width, size.height);
    ctx.saveGState();
    ctx.translateCTM(centre.x, centre.y);
    ctx.rotateCTM(degree * kPi / 180.0);
    ctx.setInterpolationQuality(gfx::InterpolationQuality::High);
    KROUtilsImage::drawReverseObjectOnOS10_11(ctx, *_drawPreviewCIImage, Pc.minX(), Pc.minY(), Pc.width(), Pc.height());
    // DestinationIn keeps what is already there and multiplies it by the fill's alpha: an opaque
    // pixel drawn with opacity 0.3 ends at 0.3. It fades whatever lies inside the rectangle, so
    // the picture must be drawn before it.
    ctx.setBlendMode(gfx::BlendMode::DestinationIn);
    ctx.setFillColor(0, 0, 0, opacity);
    ctx.fillRect(Pc.minX(), Pc.minY(), Pc.width(), Pc.height());
    ctx.restoreGState();
}

void PictureObject::clearTurnedRect(gfx::Context& ctx, gfx::Point centre, double degree, gfx::Size size)
{
    ctx.saveGState();
    ctx.translateCTM(centre.x, centre.y);
    ctx.rotateCTM(degree * kPi / 180.0);
    // Copy replaces the pixels with the transparent fill. With normal blending, a colour of alpha
    // 0 would leave them as they are.
    ctx.setBlendMode(gfx::BlendMode::Copy);
    ctx.setFillColor(0, 0, 0, 0);
    ctx.fillRect(-size.width / 2, -size.height / 2, size.width, size.height);
    ctx.restoreGState();
}

// ---------------------------------------------------------------------------------------------
// Inside information and picture files

QVariantMap PictureObject::getInsideInformation() const
{
    QVariantMap m;
    if (_imageEffect)
        m.insert(kEffect, effectMap(*_imageEffect));
    m.insert(kFixed, _isFixedBox);
    // The string goes in as a shared copy with the same data pointer. setInsideInformation relies
    // on that to see that the picture has not changed.
    if (!_imageFilePath.isEmpty())
        m.insert(kPath, _imageFilePath);
    if (!_imageOriginalPath.isEmpty())
        m.insert(kOriginalPath, _imageOriginalPath);
    m.insert(kRect, QRectF(_Rect.minX(), _Rect.minY(), _Rect.width(), _Rect.height()));
    m.insert(kDegree, float(_RotationDegree));
    return m;
}

void PictureObject::setInsideInformation(const QVariantMap& info)
{
    const QString path = info.value(kPath).toString();
    const QString originalPath = info.value(kOriginalPath).toString();
    const QRectF rect = info.value(kRect).toRectF();
    setFixed(info.value(kFixed).toBool());
    // Identity, not text: the object's own path instance means the picture is unchanged, so it is
    // not read again.
    if (path.constData() != _imageFilePath.constData()) {
        // A new path next to the object's own original path instance means that no other original
        // was named, so the new file becomes its own original.
        if (_imageOriginalPath.constData() == originalPath.constData())
            setImagePath(path);
        else
            setImagePathOriginalPath(path, originalPath);
    }
    setRect(gfx::Rect(rect.x(), rect.y(), rect.width(), rect.height()));
    setRotateDegree(double(info.value(kDegree).toFloat()));
    // Comes after the path, because setImageEffect ignores an object without a picture. An equal
    // effect is skipped, which saves filtering the preview again.
    if (info.contains(kEffect)) {
        const QVariantMap wanted = info.value(kEffect).toMap();
        if (!_imageEffect || effectMap(*_imageEffect) != wanted)
            if (std::unique_ptr<ImageEffect> effect = ImageEffect::initWithCoder(wanted))
                setImageEffect(*effect);
    }
    markRedraw();
}

bool PictureObject::isDecoration(const QVariantMap& info)
{
    // A missing effect gives an empty map, in which each switch reads as false.
    const QVariantMap effect = info.value(kEffect).toMap();
    for (const char* key : {"_isEnableDropShadow", "_isEnableKeyLine", "_isEnableTone", "_isEnableOverlay",
                            "_isEnableInvisible"})
        if (effect.value(QLatin1String(key)).toBool())
            return true;
    return false;
}

void PictureObject::mouseDownEventsSupport() { previousInsideInfo = getInsideInformation(); }

// Returns the state reached by the drag and puts the object back to where it was at mouse down, so
// the caller can apply the change as one step. Without a recorded mouse down the object is left as
// it is.
QVariantMap PictureObject::mouseUpEventsSupport()
{
    const QVariantMap current = getInsideInformation();
    if (!previousInsideInfo.isEmpty())
        setInsideInformation(previousInsideInfo);
    previousInsideInfo.clear();
    return current;
}

std::optional<QVariantMap> PictureObject::allImageFilePath() const
{
    // An object without a picture gives an empty map, not an empty optional.
    QVariantMap m;
    if (!_imageOriginalPath.isEmpty())
        m.insert(kFileOriginal, _imageOriginalPath);
    if (!_imageFilePath.isEmpty())
        m.insert(kFileImage, _imageFilePath);
    return m;
}

void PictureObject::setAllImageFilePath(const QVariantMap& paths)
{
    // Has to come before the paths change, since it unregisters the old file. A key missing from
    // the map leaves that path empty.
    releaseWithoutMinimumInfo();
    _imageOriginalPath = paths.value(kFileOriginal).toString();
    _imageFilePath = paths.value(kFileImage).toString();
    markRedraw();
}

void PictureObject::moveToCacheDirectoryForAllImageFile()
{
    releaseWithoutMinimumInfo();
    // The original path is left alone, so linkAllImageFile can go back to it later.
    if (!_imageFilePath.isEmpty())
        _imageFilePath = cachedPath(_imageFilePath);
    markRedraw();
}

void PictureObject::linkAllImageFile()
{
    releaseWithoutMinimumInfo();
    // Without a known original the object keeps its present file instead of losing the picture.
    if (!_imageOriginalPath.isEmpty())
        _imageFilePath = _imageOriginalPath;
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Copies and archives

void PictureObject::copyFieldsTo(KROBaseObject& target) const
{
    KROBaseObject::copyFieldsTo(target);
    // The cast is unchecked, so the target must be a PictureObject; a plain base object would be
    // written past its end.
    auto& c = static_cast<PictureObject&>(target);
    c._isFixedBox = _isFixedBox;
    c._isBeforeFixedBox = _isBeforeFixedBox;
    c._imageFilePath = _imageFilePath;
    c._imageOriginalPath = _imageOriginalPath;
    c._imageSizeReal = _imageSizeReal;
    c._showDropPointer = _showDropPointer;
    c._showOperationPointer = _showOperationPointer;
    c._readImageSizeVal = _readImageSizeVal;
    // The pixels are duplicated, so the two objects do not share a preview. The filtered preview
    // and the cached drawings are not carried over here, which is why the copy is marked for
    // redrawing below.
    if (_originalPreviewImage)
        c._originalPreviewImage = std::shared_ptr<gfx::Image>(_originalPreviewImage->copy());
    c._isEncodingBase64 = _isEncodingBase64;
    c._isTemplateImage = _isTemplateImage;
    c._isRedrawDisplay = true;
}

// The head and tail are separate so that other fields can be written between them. The key strings
// are the archive format: decodePictureHead must use the same ones.
void PictureObject::encodePictureHead(KeyedArchiver& coder) const
{
    KROBaseObject::encodeWithCoder(coder);
    coder.encodeBool(_isFixedBox, QStringLiteral("_isFixedBox"));
    coder.encodeString(_imageFilePath, QStringLiteral("_imageFilePath"));
    coder.encodeString(_imageOriginalPath, QStringLiteral("_imageOriginalPath"));
    coder.encodeString(gfx::stringFromSize(_imageSizeReal), QStringLiteral("_imageSizeReal"));
    coder.encodeBool(_showDropPointer, QStringLiteral("_showDropPointer"));
    coder.encodeBool(_showOperationPointer, QStringLiteral("_showOperationPointer"));
}

void PictureObject::decodePictureHead(const KeyedUnarchiver& coder)
{
    decodeBaseFields(coder);
    _isFixedBox = coder.decodeBool(QStringLiteral("_isFixedBox"));
    _imageFilePath = coder.decodeString(QStringLiteral("_imageFilePath"));
    _imageOriginalPath = coder.decodeString(QStringLiteral("_imageOriginalPath"));
    const gfx::Size size = gfx::sizeFromString(coder.decodeString(QStringLiteral("_imageSizeReal")));
    // A picture size must be a finite, non-negative pixel count; anything else reads as unknown.
    if (std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0)
        _imageSizeReal = size;
    _showDropPointer = coder.decodeBool(QStringLiteral("_showDropPointer"));
    _showOperationPointer = coder.decodeBool(QStringLiteral("_showOperationPointer"));
}

void PictureObject::encodeWithCoder(KeyedArchiver& coder) const
{
    encodePictureHead(coder);
    coder.encodeInt64(qint64(_startDraggFit), QStringLiteral("_StartDraggFit"));
    encodePictureTail(coder);
}

bool PictureObject::decodePicture(const KeyedUnarchiver& coder)
{
    // An invalid archive is turned away before any field is read. Errors met while reading show up
    // only in the last test, when fields have already been set, so an object that gets false
    // should be thrown away.
    if (!coder.isValid())
        return false;
    decodePictureHead(coder);
    // The step through uint32_t widens without carrying the sign: a decoded -1 becomes 4294967295
    // and not the largest 64-bit value.
    _startDraggFit = uint64_t(uint32_t(coder.decodeInt32(QStringLiteral("_StartDraggFit"))));
    decodePictureTail(coder);
    return !coder.hasError();
}

void PictureObject::encodePictureTail(KeyedArchiver& coder) const
{
    coder.encodeBool(_isEncodingBase64, QStringLiteral("_isEncodingBase64"));
    coder.encodeBool(_isTemplateImage, QStringLiteral("_isTemplateImage"));
}

void PictureObject::decodePictureTail(const KeyedUnarchiver& coder)
{
    _isEncodingBase64 = coder.decodeBool(QStringLiteral("_isEncodingBase64"));
    _isTemplateImage = coder.decodeBool(QStringLiteral("_isTemplateImage"));
    // The same start values as in the default constructor, whose body does not run for an object
    // made with NoInit. They make the first screen drawing compose anew.
    _oldDisplayRatio = -1.0;
    _oldScaleRatio = -1.0;
    _isRedrawDisplay = true;
}

// Collects the values that tell one look of the object from another. A new field that changes the
// drawing has to be added here, or a change to it will not show in the state. Previews count by
// address, not by their pixels.
void PictureObject::addDrawingState(DrawingState& state) const
{
    KROBaseObject::addDrawingState(state);
    for (bool v : {_isFixedBox, _isBeforeFixedBox, _showDropPointer, _showOperationPointer, _isTemplateImage})
        state.flag(v);
    state.rect(_beforeRect);
    state.integer(int64_t(_startDraggFit));
    state.rect(_startDraggRect);
    state.rect(_startDraggImageRect);
    state.point(_startDraggOffset);
    state.number(_startDraggZoomingRatio);
    state.text(_imageFilePath);
    state.text(_imageOriginalPath);
    state.number(_imageSizeReal.width);
    state.number(_imageSizeReal.height);
    // A picture that arrives or an effect that finishes replaces one of these.
    for (const void* p : {static_cast<const void*>(_drawPreviewImage.get()), static_cast<const void*>(_originalPreviewImage.get()),
                          static_cast<const void*>(_drawPreviewCIImage.get())})
        state.address(p);
}

} // namespace lumora
