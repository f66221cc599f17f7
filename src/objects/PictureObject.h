#pragma once

#include "objects/KROBaseObject.h"
#include "objects/KROGroupObject.h"
#include "objects/PictureObjectDrawing.h"
#include "objects/ScreenPreviews.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

namespace lumora {

class KROAlbumServices;
class KeyedArchiver;
class KeyedUnarchiver;

namespace gfx {
class Image;
}

// What the image box and the illustration share: one picture file shown with the effect record,
// its previews and the two screen caches, the fixed state, inside information with the restore
// after a mouse drag, the picture files as a set and the steps of drawing the picture.
//
// Paths: a picture has a working path (what is loaded) and an original path (the user's file);
// unless the album's save mode is 2 the working path is the picture cache's copy. An empty text
// stands for "no path".
//
// Inside information carries the effect record as the keyed form of
// ImageEffect::encodeWithCoder(QVariantMap&) and the rectangle as QRectF.
//
// The page view's preview is decoded on a worker when its frame is drawn inside
// ScreenPreviews::Deferring (see screenPicture); every other drawing loads it where it draws.
class PictureObject : public KROBaseObject, public KROGroupObject::PicturePath, public ScreenPreviews::Owner {
public:
    ~PictureObject() override;

    // --- capabilities ---
    bool canMove() const override { return !_isFixedBox && KROBaseObject::canMove(); }
    bool canResize() const override { return !_isFixedBox && KROBaseObject::canResize(); }
    bool canRotate() const override { return !_isFixedBox && KROBaseObject::canRotate(); }
    bool canReverse() const override { return !_isFixedBox && KROBaseObject::canReverse(); }
    // The picture of a fixed object can still be moved and zoomed.
    bool canControlInternalImage() const { return !_isLocked; }

    // --- picture paths ---
    void setImagePath(const QString& path) override;
    void setImagePathOriginalPath(const QString& path, const QString& originalPath);
    void setImagePathOriginalPathImageSize(const QString& path, const QString& originalPath, gfx::Size size);
    void setImagePathOriginalPathImageSizeIsEncoding(const QString& path, const QString& originalPath,
                                                     gfx::Size size, bool isEncoding);
    void setImagePathOriginalPathImageSizeIsEncodingIsLink(const QString& path, const QString& originalPath,
                                                           gfx::Size size, bool isEncoding, bool isLink);
    // Decodes a Base64 picture file next to it; false when that fails (nothing changes).
    bool decodeBase64();
    bool isEncoding() const { return _isEncodingBase64; }
    QString imagePath() const override { return _imageFilePath; }
    QString imageOriginalPath() const { return _imageOriginalPath; }
    bool hasImage() const { return !_imageFilePath.isEmpty(); }
    bool canReadImage() const;
    gfx::Size imageSizeReal() const { return _imageSizeReal; }
    // Drops the picture and gives the object a fresh effect record.
    virtual void removeImage();

    // --- fixed and saved state ---
    void setFixed(bool fixed);
    bool isFixed() const { return _isFixedBox; }
    void setFixedWithAttributes(bool fixed, const QVariantMap& attributes);
    bool isFixedAndAttributes(QVariantMap* outAttributes) const;
    void setBeforeFixed(bool beforeFixed) { _isBeforeFixedBox = beforeFixed; }
    bool isBeforeFixed() const { return _isBeforeFixedBox; }
    void setBeforeRect() { _beforeRect = _Rect; }
    gfx::Rect getBeforeRect() const { return _beforeRect; }
    void setTemplateImage(bool templateImage) { _isTemplateImage = templateImage; }
    bool isTemplateImage() const { return _isTemplateImage; }
    bool showDropPointer() const { return _showDropPointer; }
    bool showOperationPointer() const { return _showOperationPointer; }

    // --- attributes, effects, overrides ---
    // The angle and the fixed state.
    QVariantMap attributes() const override;
    void setAttributes(const QVariantMap& attributes) override;
    void setImageEffect(const ImageEffect& effect) override;
    void setImageEffectParts(const ImageEffect& effect) override;
    void setRealObjectSize(gfx::Size size) override;
    void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) override;
    void releaseWithoutMinimumInfo() override;
    void removeCacheData() override;
    bool isLeanTo90() const;
    void endHandringTracker() override;
    uint64_t startDraggFit() const { return _startDraggFit; }

    // --- previews and drawing ---
    const std::shared_ptr<gfx::Image>& originalPreviewImage() const { return _originalPreviewImage; }
    const std::shared_ptr<gfx::Image>& drawPreviewCIImage() const { return _drawPreviewCIImage; }
    // Loads the picture at the preview pixel size into the previews.
    void createPreviewCGImage(const QString& path);
    // Builds what is missing of the previews at the preview pixel size.
    virtual void reloadDrawImage();
    // The picture the page view draws: the filtered preview. Inside ScreenPreviews::Deferring a
    // missing one is decoded on a worker and, until it arrives, what is at hand stands in (the
    // album's thumbnail of the picture, else a plain grey); elsewhere it is loaded at once.
    // Nothing when the picture cannot be loaded.
    std::shared_ptr<const gfx::Image> screenPicture();
    // Queues the decode of the preview for a page about to be shown, unless it is there or coming.
    void decodeScreenPreviewAhead();
    // What the page view shows of the picture until its preview arrives when the album holds no
    // thumbnail of it: the page cache's picture of the page cut to where the picture lies.
    void offerScreenStandIn(std::shared_ptr<const gfx::Image> image);
    // Where the whole picture lies on the page (layer units) when it is drawn upright, unturned
    // and unmirrored; nothing otherwise.
    virtual std::optional<gfx::Rect> uprightPictureRect() const;
    // The page view's trimming drawing shows the preview: reloads it, false when there is none
    // or the drawing goes elsewhere.
    bool reloadTrimmingPreview();
    bool drawObjectUsingCache(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                              double displayRatio, double scaleRatio, double paperDPI, bool isDrawObj,
                              bool isDrawDropShadow);
    // The screen caches of the finished object and of its shadow.
    const std::shared_ptr<gfx::Image>& cachedDrawImage() const { return _cachedDrawImage; }
    const std::shared_ptr<gfx::Image>& cachedDropShadowImage() const { return _cachedDropShadowImage; }

    // --- inside information and picture files ---
    virtual QVariantMap getInsideInformation() const;
    virtual void setInsideInformation(const QVariantMap& info);
    // An effect of the information is on.
    static bool isDecoration(const QVariantMap& info);
    // Mouse down keeps the inside information; mouse up restores it and hands out what was current.
    void mouseDownEventsSupport();
    QVariantMap mouseUpEventsSupport();
    std::optional<QVariantMap> allImageFilePath() const override;
    void setAllImageFilePath(const QVariantMap& paths) override;
    void moveToCacheDirectoryForAllImageFile() override;
    virtual void linkAllImageFile();

    // --- archives ---
    // The picture keys in archive order: head, "_StartDraggFit", tail.
    void encodeWithCoder(KeyedArchiver& coder) const override;

protected:
    PictureObject();
    // initAsFixedBox:
    explicit PictureObject(bool asFixedBox);
    explicit PictureObject(NoInit);

    template <typename T>
    static std::unique_ptr<T> makeWithImage(const QString& path, const QString& originalPath, bool asFixedBox)
    {
        auto object = std::make_unique<T>(asFixedBox);
        object->setImagePathOriginalPath(path, originalPath);
        return object;
    }

    static void allowAllEffectKinds(ImageEffect& effect);
    static KROAlbumServices* album();
    // The album's save mode 2 links files where they lie instead of copying them into the cache.
    static bool albumLinksFiles();
    // The picture cache's copy of the file; the path itself when there is no cache.
    static QString cachedPath(const QString& path);
    static QVariantMap effectMap(const ImageEffect& effect);

    void releasePreviews();
    // Drops the page view's previews and unregisters their file from the folder watch.
    void dropObservedPreviews();
    void rebuildFilteredPreview();
    // The preview of a file at the preview pixel size in a colour space, with the file's pixel
    // size (turned as shown); any thread.
    static std::unique_ptr<gfx::Image> decodePreview(const QString& path, double maxPixels,
                                                     const gfx::ColorSpacePtr& space, gfx::Size* realSize);
    // An effect record that turns on the drop shadow or the key line has just been taken.
    virtual void effectTurnedOn(bool /*dropShadow*/, bool /*keyLine*/) {}
    // createPreviewCGImage could not load the picture.
    virtual void previewNotLoaded() {}
    // A missing "FixBox" setting reads as off, which fixes the object in the slot it was laid into.
    void fixInLayoutSlot();
    // The four corner points as "LeftTop", "RightTop", "LeftBottom", "RightBottom", mirrored
    // about the object's centre where it is reversed when asked.
    QVariantMap cornerPoints(gfx::Point lt, gfx::Point rt, gfx::Point lb, gfx::Point rb, bool withReverse) const;

    // --- drawing steps (view rectangles in device pixels) ---
    // What every drawing starts with: an empty rectangle draws nothing, the page view notices a
    // changed ratio, the transform is made and the visible parts found; the page view draws from its
    // caches while they hold. True when that completed the drawing.
    bool beginDrawing(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                      double displayRatio, double scaleRatio, double paperDPI, bool isInGroup, bool* bodyVisible,
                      bool* shadowVisible);
    // The picture decoded for output at the pixels it needs (never above its own size), unfiltered.
    std::shared_ptr<const gfx::Image> outputPicture(double neededPixels) const;
    // Decodes the output picture ahead (see prepareOutputDrawing); takeOutputPicture hands it
    // over when the file and size still match, else decodes as outputPicture does.
    void prepareOutputPicture(double neededPixels);
    std::shared_ptr<const gfx::Image> takeOutputPicture(double neededPixels);
    // The unfiltered thumbnail picture, shared through the album.
    std::shared_ptr<gfx::Image> thumbnailPicture() const;
    // Composes the sources into the bitmap and draws it with its shadow; the page view keeps the
    // results as its caches. False when an image cannot be made.
    bool drawComposedPicture(gfx::Context& context, const PictureObjectDrawing::Layout& layout,
                             const gfx::Rect& pictureRect, double quarterTurn,
                             const PictureObjectDrawing::Sources& sources, const gfx::Rect& rect,
                             double displayRatio, double scaleRatio, double paperDPI, bool bodyVisible,
                             bool shadowVisible);
    // The filtered preview centred at `centre`, turned by `degree`, faded to `opacity`.
    void drawDimmedPreview(gfx::Context& context, gfx::Point centre, double degree, gfx::Size size,
                           double opacity) const;
    // Makes a turned rectangle transparent.
    static void clearTurnedRect(gfx::Context& context, gfx::Point centre, double degree, gfx::Size size);

    // --- archives (classes with keys of their own put them between head and tail) ---
    // The base keys, then the fixed state, paths, size and pointer flags.
    void encodePictureHead(KeyedArchiver& coder) const;
    void decodePictureHead(const KeyedUnarchiver& coder);
    // The Base64 and template flags; decoding also readies the object for its first drawing.
    void encodePictureTail(KeyedArchiver& coder) const;
    void decodePictureTail(const KeyedUnarchiver& coder);
    // Decodes what encodeWithCoder wrote into an object made with the plain initialiser; false
    // when the bytes are not a well-formed archive.
    bool decodePicture(const KeyedUnarchiver& coder);
    void copyFieldsTo(KROBaseObject& target) const override;
    void addDrawingState(DrawingState& state) const override;

    bool _isFixedBox = false;
    bool _isBeforeFixedBox = false;
    gfx::Rect _beforeRect;
    QString _imageFilePath;
    QString _imageOriginalPath;
    gfx::Size _imageSizeReal;
    bool _isEncodingBase64 = false;
    bool _showDropPointer = false;
    bool _showOperationPointer = false;
    std::shared_ptr<gfx::Image> _drawPreviewImage;
    std::shared_ptr<gfx::Image> _originalPreviewImage;
    std::shared_ptr<gfx::Image> _drawPreviewCIImage;
    uint64_t _startDraggFit = 0;
    gfx::Rect _startDraggRect;
    gfx::Rect _startDraggImageRect;
    gfx::Point _startDraggOffset;
    double _startDraggZoomingRatio = 1.0;
    QVariantMap previousInsideInfo;
    bool _isTemplateImage = false;
    // The output picture decoded ahead, with the file and size it was decoded for.
    std::shared_ptr<const gfx::Image> _preparedOutputPicture;
    QString _preparedOutputPath;
    double _preparedOutputPixels = 0;
    std::shared_ptr<gfx::Image> _cachedDrawImage;
    std::shared_ptr<gfx::Image> _cachedDropShadowImage;

private:
    bool takeScreenPreview(ScreenPreviews::Preview&& preview) override;
    void dropScreenPreview() override;
    void requestScreenPreview(bool ahead);
    double previewPixels() const { return double(_readImageSizeVal > 0 ? _readImageSizeVal : 640); }
    // What the page view draws while the preview is decoded, and what was offered for it.
    std::shared_ptr<const gfx::Image> _screenStandIn;
    std::shared_ptr<const gfx::Image> _offeredStandIn;
    // The file whose preview a worker could not load: not asked for again until the picture changes.
    QString _previewFailedPath;
};

} // namespace lumora
