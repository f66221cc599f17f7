#pragma once

#include "objects/KROObject.h"
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Path.h"

#include <array>
#include <cstdint>
#include <memory>

namespace lumora {

namespace gfx {
class Image;
}

class DrawingState;
class KeyedArchiver;
class KeyedUnarchiver;

// The common base of the content objects: rectangle, rotation, lock, selection and drawing-mode
// flags, tracker outlines, effect record; selection frame, hit testing, the handle-drag protocol,
// the angle attribute, archiving and copying. Subclasses override what their content needs.
class KROBaseObject : public KROObject {
public:
    KROBaseObject();
    ~KROBaseObject() override;
    KROBaseObject(const KROBaseObject&) = delete;
    KROBaseObject& operator=(const KROBaseObject&) = delete;

    // --- kind and capabilities ---
    long objectType() const override { return kObjectTypeBase; }
    bool canMove() const override { return !_isLocked; }
    bool canResize() const override { return !_isLocked; }
    bool canRotate() const override { return !_isLocked; }
    bool canReverse() const override { return !_isLocked; }
    void setLocked(bool locked) override { _isLocked = locked; }
    bool isLocked() const override { return _isLocked; }
    static bool isEqualObjectType(long aObjectType, long bObjectType);

    // --- drawing ---
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    void drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                     bool isDrawTracker) override;
    long hitTest(gfx::Point point) override;
    // Whether resize handle 1..8 exists; a missing one gets no outline and is never hit.
    virtual bool hasResizeTracker(long tracker) const { (void)tracker; return true; }
    // Maps a tracker found under the pointer to the one the object acts on; -1: test the body.
    virtual long reverceTrackerPoint(long tracker) const { return tracker; }
    void setSelected(bool selected) override { _selected = selected; }
    bool isSelected() const override { return _selected; }
    void drawSelect(bool thumbnail, bool preview, bool previewSmallThumbnail, bool exportDraw,
                    bool draggingObj) override;
    std::optional<uint64_t> drawingState() const override;
    // The drawing goes to the page editing view (no thumbnail, preview or export).
    bool isDrawDocumentView() const { return !_isThumbnailDraw && !_isPreviewDraw && !_isExportDraw; }

    // --- geometry ---
    void setRect(const gfx::Rect& rect) override;
    gfx::Rect getRect() const override { return _Rect; }
    gfx::Rect getRealRect() const override;
    void setRectWithAttributes(const gfx::Rect& rect, const QVariantMap& attributes) override;
    gfx::Rect getRectAndAttributes(QVariantMap* outAttributes) const override;
    gfx::Rect getRealRectAndAttributes(QVariantMap* outAttributes) const override;
    gfx::Rect getRectResizeStart() const override { return _RectResizeStart; }

    // --- handle drags ---
    gfx::Size getRealMoveValueFor(gfx::Point pointer, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                                  const KROPageServices* pageObject) override;
    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;
    void setGroupResize(bool groupResize) override { _isGroupResize = groupResize; }
    void rotateObject(double deltaDegree, unsigned long modifyFlags) override;
    void startHandringTracekrWith(long tracker) override;
    long handringTrackerNumber() const override { return _handringTrackerNumber; }
    bool isResizing() const override { return _handringTrackerNumber >= 1 && _handringTrackerNumber <= 8; }
    void endHandringTracker() override;
    void cancelHandringTracker() override;
    bool isRotated() const override { return _handringTrackerNumber >= 9 && _handringTrackerNumber <= 12; }

    // --- rotation and mirroring ---
    void setRotateDegree(double degree) override;
    double rotateDegree() const override { return _RotationDegree; }
    double getDegree() const { return _RotationDegree; }
    void reverceHorz() override;
    void reverceVert() override;
    bool isHReverse() const override { return false; }
    bool isVReverse() const override { return false; }

    // --- effect record ---
    ImageEffect* imageEffect() const override { return _imageEffect.get(); }
    void setImageEffect(const ImageEffect& effect) override;
    void setImageEffectParts(const ImageEffect& effect) override;

    // --- attributes ---
    void setAttributes(const QVariantMap& attributes) override;
    QVariantMap attributes() const override;
    void setAttribute(const QVariant& value, const QString& key) override;
    QVariant attribute(const QString& key) const override;

    double getTrackerCorrectionAngle(long tracker) const override;
    void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) override;
    void releaseWithoutMinimumInfo() override;
    // Drops cached pictures and drawing data; nothing in the base.
    virtual void removeCacheData() {}
    // Converts data loaded from a project of an older format; nothing in the base.
    virtual void changeCurrentObjectDataFromVersion(long version) { (void)version; }
    gfx::Size realObjectSize() const override;
    void setRealObjectSize(gfx::Size size) override;

    // --- picture files ---
    void moveToCacheDirectoryForAllImageFile() override {}
    std::optional<QVariantMap> allImageFilePath() const override { return QVariantMap(); }
    void setAllImageFilePath(const QVariantMap& paths) override { (void)paths; }
    // Hand a picture path to the open album (if any).
    static void addObservedPath(const QString& path);
    static void removeObservedPath(const QString& path);

    bool isAutoEliminate() const override { return _isAutoEliminate; }
    void setIsAutoEliminate(bool autoEliminate) override { _isAutoEliminate = autoEliminate; }

    // --- copies and archives ---
    std::unique_ptr<KROObject> copy() const override;
    // Writes the base fields; subclasses call it first and add their own keys.
    virtual void encodeWithCoder(KeyedArchiver& coder) const;
    static std::unique_ptr<KROBaseObject> initWithCoder(const KeyedUnarchiver& coder);
    // Tracker outlines travel as nested objects in archives.
    static void encodePath(const gfx::Path& path, KeyedArchiver& coder);
    static gfx::Path decodePath(const KeyedUnarchiver* coder);

    // --- state read by the page, the group and tests ---
    const gfx::Path& trackerPath(long tracker) const;
    const gfx::AffineTransform& tATS() const { return _tATS; }
    gfx::Point pntTranslate() const { return _pntTranslate; }
    bool isRedrawDisplay() const { return _isRedrawDisplay; }
    void setIsRedrawDisplay(bool redraw) { _isRedrawDisplay = redraw; }
    bool isInGroup() const { return _isInGroup; }
    bool isGroupResize() const { return _isGroupResize; }
    double rotationDegreeStart() const { return _RotationDegreeStart; }
    long readImageSizeVal() const { return _readImageSizeVal; }
    const gfx::ColorSpacePtr& bookColorSpace() const { return _bookColorSpace; }
    bool isThumbnailDraw() const { return _isThumbnailDraw; }
    bool isPreviewDraw() const { return _isPreviewDraw; }
    bool isExportDraw() const { return _isExportDraw; }
    bool isDraggingObj() const { return _isDraggingObj; }
    bool isPreviewSmallThumbnailDraw() const { return _isPreviewSmallThumbnailDraw; }

    // The drawing transform of a view rectangle: translate to its centre, then rotate by the
    // object's angle. Classes that mirror their content override it.
    virtual void createTransformStruct(const gfx::Rect& viewRect);

    static double normalizedDegree(double degree);

    // --- effect drawing (view units; lengths of the record are dots at the paper resolution) ---
    // 0 when the key line is off, else its width in view units, at least 1.
    long drawKeyLineWidth(const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI) const;
    // The rectangle grown by the key line on every side.
    gfx::Rect objectDrawRect(const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI) const;
    // What the drop shadow covers; the zero rectangle when it is off.
    gfx::Rect dropShadowRect(const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI) const;
    // The shadow's rectangle when the drawing transform is made from `rect` (what dropShadowRect
    // answers right after drawing there), whatever the object last drew.
    gfx::Rect dropShadowReach(const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI) const;
    // The shadow's box about `centre`, the body's centre in the coordinates the caller draws in.
    gfx::Rect dropShadowBox(const gfx::Rect& rect, gfx::Point centre, double displayRatio, double scaleRatio,
                            double paperDPI) const;
    void drawOverlay(gfx::Context& context, const gfx::Rect& rect, const gfx::ColorSpacePtr& colorSpace) const;
    void drawTransparencyMask(gfx::Context& context, const gfx::Rect& rect,
                              const gfx::ColorSpacePtr& colorSpace) const;
    // Shadow bitmaps: the source alpha times `transparency`, reduced by `reducedRatio` and blurred
    // by `diffusion` view units. Nothing when memory is short.
    static std::unique_ptr<gfx::Image> newDropshadowImageFromContext(gfx::Context& context, int64_t width,
                                                                     int64_t height, double transparency,
                                                                     int64_t diffusion, int64_t reducedRatio,
                                                                     double diffuseRatio, bool output);
    static std::unique_ptr<gfx::Image> newDropshadowImageFromImage(const gfx::Image& image, double transparency,
                                                                   int64_t diffusion, int64_t reducedRatio,
                                                                   double diffuseRatio, bool output);
    // `rgba`: width × height pixels of red, green, blue, alpha bytes.
    static std::unique_ptr<gfx::Image> newDropshadowImage(const uint8_t* rgba, int64_t width, int64_t height,
                                                          double transparency, int64_t diffusion,
                                                          int64_t reducedRatio, double diffuseRatio, bool output);
    static void drawDropShadowMask(gfx::Context& context, const gfx::Image& maskImage, const gfx::Rect& rect);
    // A linear gradation across the rectangle at `angle` (0 <= angle < 360, else the points stay).
    static void getGradientPoint(const gfx::Rect& rect, double angle, double apply, gfx::Point* start,
                                 gfx::Point* applyPoint1, gfx::Point* applyPoint2, gfx::Point* end);

protected:
    struct NoInit {};
    // The plain root initialiser: every field NO or zero (what decoding starts from).
    explicit KROBaseObject(NoInit);
    // Decodes the base fields into an object made with the plain initialiser.
    void decodeBaseFields(const KeyedUnarchiver& coder);
    // A new object of the receiver's class made with init; classes with own fields override it.
    virtual std::unique_ptr<KROBaseObject> newObjectForCopy() const;
    // Copies the receiver's fields into `target` (of the receiver's class); classes extend it.
    virtual void copyFieldsTo(KROBaseObject& target) const;
    // What every change of geometry, effect or attributes ends with.
    void markRedraw();
    // Adds what the class's own drawing reads to the digest; subclasses add theirs after the base.
    virtual void addDrawingState(DrawingState& state) const;

    bool _selected = false;
    bool _isThumbnailDraw = false;
    bool _isPreviewDraw = false;
    bool _isExportDraw = false;
    bool _isDraggingObj = false;
    bool _isLocked = false;
    bool _isInGroup = false;
    bool _isGroupResize = false;
    bool _isAutoEliminate = false;
    bool _isPreviewSmallThumbnailDraw = false;
    gfx::ColorSpacePtr _bookColorSpace;
    gfx::Rect _Rect;
    gfx::Rect _RectResizeStart;
    double _RotationDegree = 0;
    double _RotationDegreeStart = 0;
    gfx::AffineTransform _tATS;
    gfx::Point _pntTranslate;
    std::array<gfx::Path, kTrackerCount> _trackerPaths;
    long _handringTrackerNumber = -1;
    std::unique_ptr<ImageEffect> _imageEffect;
    long _readImageSizeVal = 0;
    double _oldDisplayRatio = 0;
    double _oldScaleRatio = 0;
    bool _isRedrawDisplay = false;
    // Counts markRedraw: any change of content the drawing caches follow.
    uint64_t _drawingRevision = 0;
};

} // namespace lumora
