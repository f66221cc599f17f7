#pragma once

#include "objects/KROBaseObject.h"
#include "objects/KROGroupObject.h"
#include "platform/gfx/Color.h"

#include <memory>

namespace lumora {

class ColorRGB;

// The straight line of a page, defined by its two end points. Its rectangle is always their
// bounding box; it keeps no rotation of its own (a rotation becomes new end points at once) and
// has no effects.
class KROLineObject : public KROBaseObject, public KROGroupObject::LineEnds {
public:
    KROLineObject();
    ~KROLineObject() override;

    long objectType() const override { return kObjectTypeLine; }
    bool canRotate() const override { return false; }
    bool canReverse() const override { return false; }

    // A fresh record in which no kind may be set, on every call; owned by the line.
    ImageEffect* imageEffect() const override;
    void setImageEffect(const ImageEffect&) override {}
    void setImageEffectParts(const ImageEffect&) override {}

    // --- creation ---
    void createLineShape(gfx::Point point);
    // The end point; with Shift the direction from the start snaps to steps of 15 degrees.
    void draggShapePoint(gfx::Point point, unsigned long modifierFlags);
    void setStartPointEndPoint(gfx::Point start, gfx::Point end) override;
    // The attributes are not applied.
    void setStartPointEndPointWithAttributes(gfx::Point start, gfx::Point end, const QVariantMap& attributes);
    gfx::Point getStartPoint() const override { return _startPoint; }
    gfx::Point getEndPoint() const override { return _endPoint; }
    gfx::Point getStartPointResizeStart() const override { return _startPointResizeStart; }
    gfx::Point getEndPointResizeStart() const override { return _endPointResizeStart; }

    // --- geometry ---
    // 0 end right of and below the start, 1 below only, 2 neither, 3 right only.
    long diagonalType() const;
    void setRect(const gfx::Rect& rect) override;
    void setRectWithAttributes(const gfx::Rect& rect, const QVariantMap& attributes) override;
    gfx::Rect getRectAndAttributes(QVariantMap* outAttributes) const override;
    // Corner points of the rectangle for the current diagonal type; each pointer may be null.
    void getPointFromRect(const gfx::Rect& rect, gfx::Point* start, gfx::Point* end, long* type) const;
    // Places the points by "LineDegreeType" (0..3), else by the current type.
    void setRectWithOption(const gfx::Rect& rect, const QVariantMap& option);
    gfx::Rect getRectAndOption(QVariantMap* option) const;
    gfx::Size realObjectSize() const override { return _Rect.size; }
    void setRealObjectSize(gfx::Size size) override;

    // --- rotation ---
    // The direction as last drawn on the screen, 0 <= d < 360.
    double rotateDegree() const override;
    // Turns the points by `degree` about their midpoint; the rotation stays 0.
    void setRotateDegree(double degree) override;
    double getTrackerCorrectionAngle(long tracker) const override { return tracker == 10 ? 0 : 180; }

    // --- drawing and handles ---
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    void createTransformStruct(const gfx::Rect& viewRect) override;
    void drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                     bool isDrawTracker) override;
    long hitTest(gfx::Point point) override;
    // The start (4) and end (5) handles act as the rectangle corner their point lies on.
    long reverceTrackerPoint(long tracker) const override;

    // --- drags ---
    void startHandringTracekrWith(long tracker) override;
    void rotateObject(double deltaDegree, unsigned long modifyFlags) override;
    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;
    void endHandringTracker() override;
    void cancelHandringTracker() override;

    // --- attributes ---
    void setAttributes(const QVariantMap& attributes) override;
    QVariantMap attributes() const override;
    void setAttribute(const QVariant& value, const QString& key) override;
    QVariant attribute(const QString& key) const override;
    void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) override;

    // --- archives ---
    void encodeWithCoder(KeyedArchiver& coder) const override;
    static std::unique_ptr<KROLineObject> initWithCoder(const KeyedUnarchiver& coder);

    double lineWidth() const { return _lineWidth; }
    const gfx::Color& lineColor() const { return _lineColor; }
    const ColorRGB* lineColorRGB() const { return _lineColorRGB.get(); }
    gfx::Point trackerStart() const { return _trackerStart; }
    gfx::Point trackerEnd() const { return _trackerEnd; }
    double degreeFlat() const { return _degreeFlat; }
    gfx::Point startPointFlat() const { return _startPointFlat; }
    gfx::Point endPointFlat() const { return _endPointFlat; }

protected:
    explicit KROLineObject(NoInit);
    std::unique_ptr<KROBaseObject> newObjectForCopy() const override;
    void copyFieldsTo(KROBaseObject& target) const override;
    void addDrawingState(DrawingState& state) const override;

private:
    void makeShapeRect();
    void calcPointByResetDegree();
    void takeAttribute(const QString& key, const QVariant& value);
    static std::unique_ptr<ImageEffect> newNoEffect();

    gfx::Point _startPoint;
    gfx::Point _endPoint;
    gfx::Point _startPointResizeStart;
    gfx::Point _endPointResizeStart;
    double _degreeFlat = 0;
    gfx::Point _startPointFlat;
    gfx::Point _endPointFlat;
    gfx::Color _lineColor;
    std::unique_ptr<ColorRGB> _lineColorRGB;
    double _lineWidth = 0;
    gfx::Point _trackerStart;
    gfx::Point _trackerEnd;
    mutable std::unique_ptr<ImageEffect> _answeredEffect;
};

} // namespace lumora
