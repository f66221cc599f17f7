#pragma once

#include "objects/KROObjectTypes.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Geometry.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

namespace lumora {

namespace gfx {
class Context;
}
class ImageEffect;
class KROPageServices;

// The one contract of every drawing object on a page. Rectangles are in micrometres in page
// coordinates (y down) unless a parameter says view units; angles are in degrees.
class KROObject {
public:
    virtual ~KROObject() = default;

    // --- kind and capabilities ---
    virtual long objectType() const = 0;
    virtual bool canMove() const = 0;
    virtual bool canResize() const = 0;
    virtual bool canRotate() const = 0;
    virtual bool canReverse() const = 0;
    virtual void setLocked(bool locked) = 0;
    virtual bool isLocked() const = 0;

    // --- drawing ---
    // Draws into `context`, whose user space is the view (y down). False when drawing failed.
    virtual bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                            double displayRatio, double scaleRatio, double paperDPI, bool isInGroup) = 0;
    // Rebuilds the tracker outlines from the view rectangle and draws the frame and handles.
    virtual void drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                             bool isDrawTracker) = 0;
    // Tracker number under the point (view units), 0 for the body, -1 for nothing.
    virtual long hitTest(gfx::Point point) = 0;
    virtual void setSelected(bool selected) = 0;
    // Output drawing that begins with slow reading (pictures decoded at the size drawn) does
    // that reading here, for the next drawObject with the same arguments: a page calls it on
    // several objects at once on the worker pool, then draws them one after another.
    virtual void prepareOutputDrawing(const gfx::Rect& /*rect*/, double /*displayRatio*/, double /*scaleRatio*/,
                                      double /*paperDPI*/)
    {
    }
    // Drawing-mode flags for the next draw.
    virtual void drawSelect(bool thumbnail, bool preview, bool previewSmallThumbnail, bool exportDraw,
                            bool draggingObj) = 0;
    // A digest of everything the object's drawing in the page view reads: equal answers draw the
    // same pixels at the same zoom. Nothing when the object cannot vouch for that; it is then
    // drawn afresh each time.
    virtual std::optional<uint64_t> drawingState() const { return std::nullopt; }

    // --- geometry ---
    virtual void setRect(const gfx::Rect& rect) = 0;
    virtual gfx::Rect getRect() const = 0;
    // The rectangle with a running resize applied.
    virtual gfx::Rect getRealRect() const = 0;
    virtual void setRectWithAttributes(const gfx::Rect& rect, const QVariantMap& attributes) = 0;
    virtual gfx::Rect getRectAndAttributes(QVariantMap* outAttributes) const = 0;
    virtual gfx::Rect getRealRectAndAttributes(QVariantMap* outAttributes) const = 0;
    virtual gfx::Rect getRectResizeStart() const = 0;

    // --- handle drags ---
    // Move value of a resize step: the handle's displacement in the object's unrotated axes.
    virtual gfx::Size getRealMoveValueFor(gfx::Point pointer, long tracker, unsigned long modifyFlags,
                                          bool draggDirIsH, const KROPageServices* pageObject) = 0;
    virtual void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                              gfx::Point moveValueToCenter) = 0;
    virtual void setGroupResize(bool groupResize) = 0;
    virtual void rotateObject(double deltaDegree, unsigned long modifyFlags) = 0;
    virtual void startHandringTracekrWith(long tracker) = 0;
    virtual long handringTrackerNumber() const = 0;
    virtual bool isResizing() const = 0;
    virtual void endHandringTracker() = 0;
    virtual void cancelHandringTracker() = 0;
    virtual bool isRotated() const = 0;

    // --- rotation and mirroring ---
    virtual void setRotateDegree(double degree) = 0;
    virtual double rotateDegree() const = 0;
    virtual void reverceHorz() = 0;
    virtual void reverceVert() = 0;
    virtual bool isHReverse() const = 0;
    virtual bool isVReverse() const = 0;

    // --- effect record ---
    // The object's record; null only for a group without an answer of its own.
    virtual ImageEffect* imageEffect() const = 0;
    // Replaces the record with a copy of `effect`.
    virtual void setImageEffect(const ImageEffect& effect) = 0;
    // Copies the kinds whose enabled state is not -1.
    virtual void setImageEffectParts(const ImageEffect& effect) = 0;

    // --- attributes ---
    virtual void setAttributes(const QVariantMap& attributes) = 0;
    virtual QVariantMap attributes() const = 0;
    // An invalid value is ignored.
    virtual void setAttribute(const QVariant& value, const QString& key) = 0;
    // Invalid for a key the class does not report.
    virtual QVariant attribute(const QString& key) const = 0;

    virtual bool isSelected() const = 0;
    virtual double getTrackerCorrectionAngle(long tracker) const = 0;
    virtual void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) = 0;
    virtual void releaseWithoutMinimumInfo() = 0;
    // Size as seen after rotation.
    virtual gfx::Size realObjectSize() const = 0;
    virtual void setRealObjectSize(gfx::Size size) = 0;

    // --- picture files ---
    virtual void moveToCacheDirectoryForAllImageFile() = 0;
    // Picture files by role; empty for objects without pictures, nothing for a group.
    virtual std::optional<QVariantMap> allImageFilePath() const = 0;
    virtual void setAllImageFilePath(const QVariantMap& paths) = 0;

    virtual bool isAutoEliminate() const = 0;
    virtual void setIsAutoEliminate(bool autoEliminate) = 0;

    // A new object of the receiver's own class (the copying every object adopts).
    virtual std::unique_ptr<KROObject> copy() const = 0;
};

} // namespace lumora
