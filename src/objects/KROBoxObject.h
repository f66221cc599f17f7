#pragma once

#include "objects/KROBaseObject.h"
#include "objects/KROGroupObject.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

class QColor;

namespace lumora {

class ColorRGB;
class KeyedArchiver;
class KeyedUnarchiver;

namespace gfx {
class Image;
}

// The image box: a rectangle on the page showing one picture file cropped by the box, placed by
// zoom, offset and quarter turn, with optional effects and one decoration (a sloppy border frame
// around the picture or a stencil mask cutting it).
//
// Paths: a picture has a working path (what is loaded) and an original path (the user's file);
// unless the album's save mode is 2 the working path is the picture cache's copy. An empty text
// stands for "no path".
//
// Inside information (getInsideInformation) carries the effect record as the keyed form of
// ImageEffect::encodeWithCoder(QVariantMap&) and the sloppy colour as ColorRGB::archiveValues();
// rectangles and points as QRectF and QPointF.
class KROBoxObject : public KROBaseObject, public KROGroupObject::PicturePath {
public:
    KROBoxObject();
    // initAsFixedBox:
    explicit KROBoxObject(bool asFixedBox);
    ~KROBoxObject() override;

    static std::unique_ptr<KROBoxObject> initWithImage(const QString& path, bool asFixedBox);
    static std::unique_ptr<KROBoxObject> initWithImageOriginalPath(const QString& path, const QString& originalPath,
                                                                   bool asFixedBox);

    // --- kind and capabilities ---
    long objectType() const override { return kObjectTypeBox; }
    bool canMove() const override { return !_isFixedBox && KROBaseObject::canMove(); }
    bool canResize() const override
    {
        return !_isFixedBox && !_hideResizeHandles && KROBaseObject::canResize();
    }
    bool canRotate() const override { return !_isFixedBox && KROBaseObject::canRotate(); }
    bool canReverse() const override { return !_isFixedBox && KROBaseObject::canReverse(); }
    // The picture of a fixed box can still be moved and zoomed.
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
    void removeImage();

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
    QVariantMap attributes() const override;
    void setAttributes(const QVariantMap& attributes) override;
    void setImageEffect(const ImageEffect& effect) override;
    void setImageEffectParts(const ImageEffect& effect) override;
    void setRealObjectSize(gfx::Size size) override;
    void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) override;
    void releaseWithoutMinimumInfo() override;
    void removeCacheData() override;

    // Resize handles are left out while the flag is off; every tracker drawing turns it back on.
    void drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                     bool isDrawTracker) override;
    void setDrawTrackerCase(bool draw) { _isDrawTrackerCase = draw; }
    bool isDrawTrackerCase() const { return _isDrawTrackerCase; }

    // --- picture placement ---
    gfx::Rect getImageRect(bool atOrigin) const;
    void setImageOffsetInBox(gfx::Point offset);
    gfx::Point imageOffsetInBox() const { return _imageOffsetInBox; }
    void setImageZoomingInBox(double zoom);
    double imageZoomingInBox() const { return _imageZoomingInBox; }
    void setImageRotationDegreeInBox(double degree);
    double imageRotationDegreeInBox() const { return _imageRotationDegreeInBox; }
    void setOffsetRotateDegree(int64_t degree);
    int64_t offsetRotateDegree() const { return _offsetRotateDegree; }
    void fitImageToBox();
    double fitImageToBoxFactor() const;
    double calcZoomRatioByWidth(double width, const gfx::Rect& boxRect) const;
    double calcZoomRatioByHeight(double height, const gfx::Rect& boxRect) const;
    void setImageWidth(double width);
    void setImageHeight(double height);
    double imageZoomingInBoxByDiagonalRatio() const;
    void setImageZoomingInBoxByDiagonalRatio(double ratio);
    bool isZoomPermit() const;
    bool isLeanTo90() const;
    void setLayoutBox(const gfx::Rect& slot, double degree);
    // "LeftTop", "RightTop", "LeftBottom", "RightBottom" as QPointF.
    QVariantMap imageRealPointWithRotate(bool withRotate, bool considerRotateOffset, bool withReverse) const;

    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;
    // mode 0 free, 1 proportional, 3 trim.
    void moveImageLocByResizing(long tracker, long mode, const gfx::Rect& rect);
    void startHandringTracekrWith(long tracker) override;
    void endHandringTracker() override;
    void cancelHandringTracker() override;
    uint64_t startDraggFit() const { return _startDraggFit; }

    // --- sloppy border and stencil ---
    gfx::Rect sloppyRect(const gfx::Rect& rect) const;
    gfx::Rect boxRectWithoutSloppyBorder(const gfx::Rect& rect) const;
    gfx::Rect boxRectWithoutSloppyBorderSloppyType(const gfx::Rect& rect, long type) const;
    gfx::Rect getRectWithoutSloppyBorder() const { return boxRectWithoutSloppyBorder(_Rect); }
    gfx::Size currentSloppyBorderSize(const gfx::Rect& rect) const;
    static long sloppyType(const gfx::Rect& rect);

    void setSloppyBorder(const QString& basePath, const QString& path, const ColorRGB* color);
    void setSloppyBorderFromPathFromColorChangeBoxSize(const QString& basePath, const QString& path,
                                                       const ColorRGB* color, bool changeBoxSize);
    void setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(const QString& basePath, const QString& path,
                                                                   const QString& originalPath,
                                                                   const ColorRGB* color, bool changeBoxSize);
    void setSloppyBorderFull(const QString& basePath, const QString& path, const QString& originalPath,
                             const ColorRGB* color, bool changeBoxSize, bool isLink);
    void cancelSloppyBorder();
    void cancelSloppyBorder(bool shrink);
    const ColorRGB* sloppyColor() const { return _sloppyColor.get(); }
    QString sloppyImagePath() const { return _sloppyPath; }
    QString sloppyImageOriginalPath() const { return _sloppyOriginalPath; }
    bool isAppliedSloppyBorder() const { return !_sloppyPath.isEmpty(); }
    bool isSloppyTemplateImage() const { return _isSloppyTemplateImage; }
    void setSloppyTemplateImage(bool value) { _isSloppyTemplateImage = value; }

    void setStencil(const QString& path);
    void setStencilOriginalPath(const QString& path, const QString& originalPath);
    void setStencilOriginalPathIsLink(const QString& path, const QString& originalPath, bool isLink);
    void cancelStencil();
    QString stencilImagePath() const { return _stencilPath; }
    QString stencilImageOriginalPath() const { return _stencilOriginalPath; }
    bool isAppliedStencil() const { return !_stencilPath.isEmpty(); }
    bool isStencilTemplateImage() const { return _isStencilTemplateImage; }
    void setStencilTemplateImage(bool value) { _isStencilTemplateImage = value; }

    // Decoration images (built by drawing; kept until the decoration or colour space changes).
    const std::shared_ptr<gfx::Image>& sloppyImage() const { return _sloppyImage; }
    const std::shared_ptr<gfx::Image>& sloppyMaskImage() const { return _sloppyMaskImage; }
    const std::shared_ptr<gfx::Image>& stencilImage() const { return _stencilImage; }
    // Builds what is missing of the decoration images at the preview pixel size.
    void reloadDecorationImages();

    // The pixel rules of the decoration images (non-premultiplied alpha).
    static uint8_t stencilAlpha(int r, int g, int b) { return uint8_t((r + g + b) / 3); }
    static uint8_t sloppyFrameAlpha(int baseAlpha, int grey);
    static uint8_t sloppyMaskAlpha(int baseAlpha, int grey);
    // Stencil mask: black with alpha = mean of the picture's RGB; nothing when unreadable.
    static std::unique_ptr<gfx::Image> initStencilImageWithPath(const QString& path,
                                                                std::optional<double> maxPixelSize);
    // Frame in the colour with the mask handed out; nothing when a picture is unreadable or the
    // two sizes differ.
    static std::unique_ptr<gfx::Image> initSloppyBorderImage(const QString& basePath, const QString& path,
                                                             const ColorRGB& color,
                                                             std::optional<double> maxPixelSize,
                                                             std::unique_ptr<gfx::Image>* maskImage,
                                                             const gfx::ColorSpacePtr& colorSpace);
    // The placeholder of empty boxes, shared by all boxes.
    static std::shared_ptr<const gfx::Image> initLayoutBoxImage();
    static std::shared_ptr<const gfx::Image> sharedPlaceholderImage();

    // --- inside information and picture files ---
    QVariantMap getInsideInformation() const;
    void setInsideInformation(const QVariantMap& info);
    static QVariantMap getDecoration(const QVariantMap& source, const QVariantMap& target);
    static bool isDecoration(const QVariantMap& info);
    void mouseDownEventsSupport();
    QVariantMap mouseUpEventsSupport();
    std::optional<QVariantMap> allImageFilePath() const override;
    void setAllImageFilePath(const QVariantMap& paths) override;
    void moveToCacheDirectoryForAllImageFile() override;
    void linkAllImageFile();
    // Writes the whole picture, fitted into maxSize, as PNG with the watermark text. True when
    // written or when the box has no readable picture; false when the picture cannot be loaded,
    // the book has no colour space or the file cannot be written.
    bool outputImage(const QString& filePath, gfx::Size maxSize, const QString& watermark, const QString& fontName,
                     double fontSize, double fontPercent, const QColor& textColor, const QColor& borderColor,
                     double borderWidth);

    // --- archives ---
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Nothing when the bytes are not a well-formed archive.
    static std::unique_ptr<KROBoxObject> initWithCoder(const KeyedUnarchiver& coder);

    // Previews (drawing builds them).
    const std::shared_ptr<gfx::Image>& originalPreviewImage() const { return _originalPreviewImage; }
    const std::shared_ptr<gfx::Image>& drawPreviewCIImage() const { return _drawPreviewCIImage; }
    // Loads the picture at the preview pixel size into the previews.
    void createPreviewCGImage(const QString& path);

    // --- drawing (view rectangles in device pixels) ---
    // False when a part could not be produced (a missing picture, a bitmap or image not made).
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    bool drawObjectUsingCache(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                              double displayRatio, double scaleRatio, double paperDPI, bool isDrawObj,
                              bool isDrawDropShadow);
    // The whole picture dimmed around the box, for the page's trimming view.
    bool drawObjectInTrimmingArea(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                                  double displayRatio, double scaleRatio, double paperDPI, double opacity);
    // Builds the missing previews and decoration images at the preview pixel size.
    void reloadDrawImage();
    // The screen caches of the finished box and of its shadow.
    const std::shared_ptr<gfx::Image>& cachedDrawImage() const { return _cachedDrawImage; }
    const std::shared_ptr<gfx::Image>& cachedDropShadowImage() const { return _cachedDropShadowImage; }

protected:
    explicit KROBoxObject(NoInit);
    std::unique_ptr<KROBaseObject> newObjectForCopy() const override;
    void copyFieldsTo(KROBaseObject& target) const override;

private:
    void initCommon();
    void releasePreviews();
    void rebuildFilteredPreview();
    // The picture rectangle turned by the quarter turn (width and height exchanged about its centre).
    gfx::Rect turnedImageRect(bool atOrigin) const;
    gfx::Rect imageRectInBox(const gfx::Rect& boxRect) const;
    void removeDecorationForEffect();
    static QString cachedPath(const QString& path);
    struct DrawSources;
    bool drawSourcesForPurpose(DrawSources& out, double neededPixels);
    void drawPlaceholder(gfx::Context& context, const gfx::Rect& rect, bool failed);
    static bool albumLinksFiles();

    bool _isFixedBox = false;
    bool _isBeforeFixedBox = false;
    gfx::Rect _beforeRect;
    QString _imageFilePath;
    QString _imageOriginalPath;
    gfx::Size _imageSizeReal;
    bool _isEncodingBase64 = false;
    bool _showDropPointer = false;
    bool _showOperationPointer = false;
    int64_t _offsetRotateDegree = 0;
    gfx::Point _imageOffsetInBox;
    double _imageRotationDegreeInBox = 0;
    double _imageZoomingInBox = 1.0;
    gfx::Point _startImageOffsetInBox;
    double _startImageRotationDegreeInBox = 0;
    double _startImageZoomingInBox = 1.0;
    std::unique_ptr<ColorRGB> _sloppyColor;
    QString _sloppyPath;
    QString _sloppyOriginalPath;
    std::shared_ptr<gfx::Image> _sloppyImage;
    std::shared_ptr<gfx::Image> _sloppyMaskImage;
    bool _isSloppyTemplateImage = false;
    QString _stencilPath;
    QString _stencilOriginalPath;
    std::shared_ptr<gfx::Image> _stencilImage;
    bool _isStencilTemplateImage = false;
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
    std::shared_ptr<gfx::Image> _cachedDrawImage;
    std::shared_ptr<gfx::Image> _cachedDropShadowImage;
    bool _isDrawTrackerCase = false;
    bool _hideResizeHandles = false;
};

} // namespace lumora
