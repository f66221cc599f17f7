#pragma once

#include "objects/PictureObject.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// An illustration on a page: one picture filling the whole object rectangle (no zoom, offset,
// quarter turn, sloppy border or stencil), with the effects, previews and drawing caches of the
// image box. Corner drags keep the proportions unless Shift is held.
class LORIllustObject : public PictureObject {
public:
    LORIllustObject();
    // initAsFixedBox:
    explicit LORIllustObject(bool asFixedBox);
    ~LORIllustObject() override;

    static std::unique_ptr<LORIllustObject> initWithImage(const QString& path, bool asFixedBox);
    static std::unique_ptr<LORIllustObject> initWithImageOriginalPath(const QString& path,
                                                                      const QString& originalPath, bool asFixedBox);

    long objectType() const override { return kObjectTypeIllust; }

    // --- geometry ---
    gfx::Rect getImageRect(bool atOrigin) const;
    gfx::Rect getRectWithoutSloppyBorder() const { return getRect(); }
    bool isZoomPermit() const;
    void setLayoutBox(const gfx::Rect& slot, double degree);
    // "LeftTop", "RightTop", "LeftBottom", "RightBottom" as QPointF.
    QVariantMap imageRealPointWithRotate(bool withRotate, bool considerRotateOffset, bool withReverse) const;

    // --- handles ---
    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;
    gfx::Size getRealMoveValueFor(gfx::Point pointer, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                                  const KROPageServices* pageObject) override;
    void startHandringTracekrWith(long tracker) override;
    void cancelHandringTracker() override;
    gfx::Rect startDraggRect() const { return _startDraggRect; }

    // --- drawing (view rectangles in device pixels) ---
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    bool drawObjectInTrimmingArea(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                                  double displayRatio, double scaleRatio, double paperDPI, double opacity);

    // --- inside information ---
    static QVariantMap getDecoration(const QVariantMap& source, const QVariantMap& target);

    // --- archives ---
    // Nothing when the bytes are not a well-formed archive.
    static std::unique_ptr<LORIllustObject> initWithCoder(const KeyedUnarchiver& coder);

protected:
    explicit LORIllustObject(NoInit);
    std::unique_ptr<KROBaseObject> newObjectForCopy() const override;
};

} // namespace lumora
