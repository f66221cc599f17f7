#pragma once

#include "objects/KROBaseObject.h"
#include "platform/gfx/Color.h"

#include <memory>

namespace lumora {

class ColorRGB;

// The filled rectangle (type 3) or ellipse (type 4). It renders itself with its key line and
// transparency into an offscreen bitmap, adds the drop shadow, and keeps both images as caches
// for the page editing view until something changes.
class KROShapeObject : public KROBaseObject {
public:
    KROShapeObject();
    ~KROShapeObject() override;

    long objectType() const override { return _shapeType; }

    // type 3 or 4; both corners on the point.
    void createShape(long type, gfx::Point startPoint);
    // The opposite corner; with Shift a square or circle in the pointer's quadrant.
    void draggShapePoint(gfx::Point point, unsigned long modifierFlags);

    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    void createTransformStruct(const gfx::Rect& viewRect) override;
    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;

    void setAttributes(const QVariantMap& attributes) override;
    QVariantMap attributes() const override;
    void setAttribute(const QVariant& value, const QString& key) override;
    QVariant attribute(const QString& key) const override;
    void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) override;
    void removeCacheData() override;

    void encodeWithCoder(KeyedArchiver& coder) const override;
    static std::unique_ptr<KROShapeObject> initWithCoder(const KeyedUnarchiver& coder);

    gfx::Point startPoint() const { return _startPoint; }
    gfx::Point endPoint() const { return _endPoint; }
    const gfx::Color& shapeColor() const { return _shapeColor; }
    const ColorRGB* shapeColorRGB() const { return _shapeColorRGB.get(); }
    const gfx::Image* cachedDrawImage() const { return _cachedDrawImage.get(); }
    const gfx::Image* cachedDropShadowImage() const { return _cachedDropShadowImage.get(); }

protected:
    explicit KROShapeObject(NoInit);
    std::unique_ptr<KROBaseObject> newObjectForCopy() const override;
    void copyFieldsTo(KROBaseObject& target) const override;
    void addDrawingState(DrawingState& state) const override;

private:
    void makeShapeRect();
    void takeColorRGB(const QVariant& value);
    bool drawObjectUsingCache(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                              double displayRatio, double scaleRatio, double paperDPI, bool isDrawObj,
                              bool isDrawDropShadow);
    void drawShadow(gfx::Context& context, const std::shared_ptr<gfx::Image>& shadow, const gfx::Rect& shadowRect);

    long _shapeType = kObjectTypeRectangle;
    std::unique_ptr<gfx::Image> _cachedDrawImage;
    // Shared with its kept screen drawing, whose key names it by address.
    std::shared_ptr<gfx::Image> _cachedDropShadowImage;
    gfx::Color _shapeColor;
    gfx::Point _startPoint;
    gfx::Point _endPoint;
    std::unique_ptr<ColorRGB> _shapeColorRGB;
};

} // namespace lumora
