#pragma once

#include "objects/KROBaseObject.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

namespace gfx {
class Image;
}

// An illustration on a page: one picture filling the whole object rectangle (no zoom, offset,
// quarter turn, sloppy border or stencil), with the effects, previews and drawing caches of the
// image box. Corner drags keep the proportions unless Shift is held.
class LORIllustObject : public KROBaseObject {
public:
    LORIllustObject();
    // initAsFixedBox:
    explicit LORIllustObject(bool asFixedBox);
    ~LORIllustObject() override;

    static std::unique_ptr<LORIllustObject> initWithImage(const QString& path, bool asFixedBox);
    static std::unique_ptr<LORIllustObject> initWithImageOriginalPath(const QString& path,
                                                                      const QString& originalPath, bool asFixedBox);

    // --- kind and capabilities ---
    long objectType() const override { return kObjectTypeIllust; }
    bool canMove() const override { return !_isFixedBox && KROBaseObject::canMove(); }
    bool canResize() const override { return !_isFixedBox && KROBaseObject::canResize(); }
    bool canRotate() const override { return !_isFixedBox && KROBaseObject::canRotate(); }
    bool canReverse() const override { return !_isFixedBox && KROBaseObject::canReverse(); }
    bool canControlInternalImage() const { return !_isLocked; }

    // --- picture paths ---
    void setImagePath(const QString& path);
    void setImagePathOriginalPath(const QString& path, const QString& originalPath);
    void setImagePathOriginalPathImageSize(const QString& path, const QString& originalPath, gfx::Size size);
    void setImagePathOriginalPathImageSizeIsEncoding(const QString& path, const QString& originalPath,
                                                     gfx::Size size, bool isEncoding);
    void setImagePathOriginalPathImageSizeIsEncodingIsLink(const QString& path, const QString& originalPath,
                                                           gfx::Size size, bool isEncoding, bool isLink);
    bool decodeBase64();
    bool isEncoding() const { return _isEncodingBase64; }
    QString imagePath() const { return _imageFilePath; }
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

    // --- attributes and effects ---
    QVariantMap attributes() const override;
    void setAttributes(const QVariantMap& attributes) override;
    void setImageEffect(const ImageEffect& effect) override;
    void setImageEffectParts(const ImageEffect& effect) override;
    void setRealObjectSize(gfx::Size size) override;
    void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) override;

    // --- geometry ---
    gfx::Rect getImageRect(bool atOrigin) const;
    gfx::Rect getRectWithoutSloppyBorder() const { return getRect(); }
    bool isZoomPermit() const;
    bool isLeanTo90() const;
    void setLayoutBox(const gfx::Rect& slot, double degree);
    // "LeftTop", "RightTop", "LeftBottom", "RightBottom" as QPointF.
    QVariantMap imageRealPointWithRotate(bool withRotate, bool considerRotateOffset, bool withReverse) const;

    // --- handles ---
    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;
    gfx::Size getRealMoveValueFor(gfx::Point pointer, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                                  const KROPageServices* pageObject) override;
    void startHandringTracekrWith(long tracker) override;
    void endHandringTracker() override;
    void cancelHandringTracker() override;
    uint64_t startDraggFit() const { return _startDraggFit; }
    gfx::Rect startDraggRect() const { return _startDraggRect; }

    // --- drawing (view rectangles in device pixels) ---
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    bool drawObjectUsingCache(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                              double displayRatio, double scaleRatio, double paperDPI, bool isDrawObj,
                              bool isDrawDropShadow);
    bool drawObjectInTrimmingArea(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                                  double displayRatio, double scaleRatio, double paperDPI, double opacity);
    void reloadDrawImage();
    void createPreviewCGImage(const QString& path);
    void releaseWithoutMinimumInfo() override;
    void removeCacheData() override;
    const std::shared_ptr<gfx::Image>& originalPreviewImage() const { return _originalPreviewImage; }
    const std::shared_ptr<gfx::Image>& drawPreviewCIImage() const { return _drawPreviewCIImage; }
    const std::shared_ptr<gfx::Image>& cachedDrawImage() const { return _cachedDrawImage; }

    // --- inside information and picture files ---
    QVariantMap getInsideInformation() const;
    void setInsideInformation(const QVariantMap& info);
    static bool isDecoration(const QVariantMap& info);
    static QVariantMap getDecoration(const QVariantMap& source, const QVariantMap& target);
    void mouseDownEventsSupport();
    QVariantMap mouseUpEventsSupport();
    std::optional<QVariantMap> allImageFilePath() const override;
    void setAllImageFilePath(const QVariantMap& paths) override;
    void moveToCacheDirectoryForAllImageFile() override;
    void linkAllImageFile();

    // --- archives ---
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Nothing when the bytes are not a well-formed archive.
    static std::unique_ptr<LORIllustObject> initWithCoder(const KeyedUnarchiver& coder);

protected:
    explicit LORIllustObject(NoInit);
    std::unique_ptr<KROBaseObject> newObjectForCopy() const override;
    void copyFieldsTo(KROBaseObject& target) const override;

private:
    void initCommon();
    void releasePreviews();
    void rebuildFilteredPreview();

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
    std::shared_ptr<gfx::Image> _cachedDrawImage;
    std::shared_ptr<gfx::Image> _cachedDropShadowImage;
};

} // namespace lumora
