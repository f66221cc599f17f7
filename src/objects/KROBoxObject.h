#pragma once

#include "objects/PictureObject.h"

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
// Inside information (getInsideInformation) adds the placement and the decoration, the sloppy
// colour as ColorRGB::archiveValues() and points as QPointF.
class KROBoxObject : public PictureObject {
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
    bool canResize() const override { return !_hideResizeHandles && PictureObject::canResize(); }

    void removeImage() override;
    std::optional<gfx::Rect> uprightPictureRect() const override;

    // --- attributes, effects, overrides ---
    // Adds the picture's offset and scale.
    QVariantMap attributes() const override;
    void setAttributes(const QVariantMap& attributes) override;
    void releaseWithoutMinimumInfo() override;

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
    void setLayoutBox(const gfx::Rect& slot, double degree);
    // "LeftTop", "RightTop", "LeftBottom", "RightBottom" as QPointF.
    QVariantMap imageRealPointWithRotate(bool withRotate, bool considerRotateOffset, bool withReverse) const;

    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;
    // mode 0 free, 1 proportional, 3 trim.
    void moveImageLocByResizing(long tracker, long mode, const gfx::Rect& rect);
    void startHandringTracekrWith(long tracker) override;
    void cancelHandringTracker() override;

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
    QVariantMap getInsideInformation() const override;
    void setInsideInformation(const QVariantMap& info) override;
    static QVariantMap getDecoration(const QVariantMap& source, const QVariantMap& target);
    // An effect, a sloppy border or a stencil of the information is on.
    static bool isDecoration(const QVariantMap& info);
    std::optional<QVariantMap> allImageFilePath() const override;
    void setAllImageFilePath(const QVariantMap& paths) override;
    void moveToCacheDirectoryForAllImageFile() override;
    void linkAllImageFile() override;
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

    // --- drawing (view rectangles in device pixels) ---
    // False when a part could not be produced (a missing picture, a bitmap or image not made).
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    void prepareOutputDrawing(const gfx::Rect& rect, double displayRatio, double scaleRatio,
                              double paperDPI) override;
    // The whole picture dimmed around the box, for the page's trimming view.
    bool drawObjectInTrimmingArea(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                                  double displayRatio, double scaleRatio, double paperDPI, double opacity);
    // Builds the missing previews and decoration images at the preview pixel size.
    void reloadDrawImage() override;

protected:
    explicit KROBoxObject(NoInit);
    std::unique_ptr<KROBaseObject> newObjectForCopy() const override;
    void copyFieldsTo(KROBaseObject& target) const override;
    void addDrawingState(DrawingState& state) const override;
    // A drop shadow takes the place of a sloppy border; a key line of either decoration.
    void effectTurnedOn(bool dropShadow, bool keyLine) override;
    // An unreadable picture is shown unzoomed and centred.
    void previewNotLoaded() override;

private:
    void initCommon();
    // The picture rectangle turned by the quarter turn (width and height exchanged about its centre).
    gfx::Rect turnedImageRect(bool atOrigin) const;
    gfx::Rect imageRectInBox(const gfx::Rect& boxRect) const;
    struct DrawSources;
    bool drawSourcesForPurpose(DrawSources& out, double neededPixels);
    // The picture's rectangle in the bitmap of `layout`.
    gfx::Rect bitmapPictureRect(const PictureObjectDrawing::Layout& layout, double displayRatio) const;
    // Whether output leaves the box out (an automatically placed box outside test mode).
    bool eliminatedFromOutput() const;
    void drawPlaceholder(gfx::Context& context, const gfx::Rect& rect, bool failed);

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
    bool _isDrawTrackerCase = false;
    bool _hideResizeHandles = false;
};

} // namespace lumora
