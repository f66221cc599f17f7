#pragma once

#include "objects/KROObject.h"
#include "platform/gfx/Path.h"

#include <array>
#include <memory>
#include <vector>

namespace lumora {

// Several drawing objects, and other groups, moved, resized and rotated as one. The group draws
// nothing of its own: the page draws the members and asks the group for its frame, its handles
// and its hit test. Members are the page's objects; the group only points at them (a copy owns
// the copies of its members until the page takes them over).
class KROGroupObject : public KROObject {
public:
    // What the group needs of a line member beyond the object contract: its end points.
    class LineEnds {
    public:
        virtual ~LineEnds() = default;
        virtual gfx::Point getStartPoint() const = 0;
        virtual gfx::Point getEndPoint() const = 0;
        virtual gfx::Point getStartPointResizeStart() const = 0;
        virtual gfx::Point getEndPointResizeStart() const = 0;
        virtual void setStartPointEndPoint(gfx::Point start, gfx::Point end) = 0;
    };
    // What the group needs of an image box member to reload its picture.
    class PicturePath {
    public:
        virtual ~PicturePath() = default;
        virtual QString imagePath() const = 0;
        virtual void setImagePath(const QString& path) = 0;
    };

    KROGroupObject();
    explicit KROGroupObject(const std::vector<KROObject*>& objects);
    ~KROGroupObject() override;
    KROGroupObject(const KROGroupObject&) = delete;
    KROGroupObject& operator=(const KROGroupObject&) = delete;

    // --- kind and capabilities ---
    long objectType() const override { return kObjectTypeGroup; }
    bool canMove() const override;
    bool canResize() const override;
    bool canRotate() const override;
    bool canReverse() const override;
    void setLocked(bool) override {}
    bool isLocked() const override { return false; }

    // --- drawing ---
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    void drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                     bool isDrawTracker) override;
    long hitTest(gfx::Point point) override;
    void setSelected(bool selected) override { _isSelected = selected; }
    bool isSelected() const override { return _isSelected; }
    void drawSelect(bool thumbnail, bool preview, bool previewSmallThumbnail, bool exportDraw,
                    bool draggingObj) override;

    // --- geometry: the rectangle is computed from the members every time ---
    void setRect(const gfx::Rect& rect) override;
    gfx::Rect getRect() const override { return getRealRect(); }
    gfx::Rect getRealRect() const override;
    void setRectWithAttributes(const gfx::Rect&, const QVariantMap&) override {}
    gfx::Rect getRectAndAttributes(QVariantMap* outAttributes) const override;
    gfx::Rect getRealRectAndAttributes(QVariantMap* outAttributes) const override;
    gfx::Rect getRectResizeStart() const override { return _rectResizeStart; }

    // --- handle drags (corner handles only) ---
    gfx::Size getRealMoveValueFor(gfx::Point pointer, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                                  const KROPageServices* pageObject) override;
    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;
    void setGroupResize(bool) override {}
    void rotateObject(double deltaDegree, unsigned long modifyFlags) override;
    void startHandringTracekrWith(long tracker) override;
    // The page keeps the tracker of a group drag itself.
    long handringTrackerNumber() const override { return kTrackerNone; }
    bool isResizing() const override { return false; }
    void endHandringTracker() override;
    void cancelHandringTracker() override;
    bool isRotated() const override { return false; }

    // --- rotation and mirroring ---
    // Stores the normalised angle without touching the members.
    void setRotateDegree(double degree) override;
    double rotateDegree() const override { return _rotateDegree; }
    void reverceHorz() override {}
    void reverceVert() override {}
    bool isHReverse() const override { return false; }
    bool isVReverse() const override { return false; }

    // --- effect record: that of the member selected last ---
    ImageEffect* imageEffect() const override;
    void setImageEffect(const ImageEffect& effect) override;
    void setImageEffectParts(const ImageEffect& effect) override;

    // --- attributes: only "AppMenuAngle" ---
    void setAttributes(const QVariantMap& attributes) override;
    QVariantMap attributes() const override;
    void setAttribute(const QVariant& value, const QString& key) override;
    QVariant attribute(const QString& key) const override;

    double getTrackerCorrectionAngle(long tracker) const override;
    void changeColorSpace(const gfx::ColorSpacePtr&) override {}
    void releaseWithoutMinimumInfo() override {}
    gfx::Size realObjectSize() const override;
    void setRealObjectSize(gfx::Size size) override;

    void moveToCacheDirectoryForAllImageFile() override {}
    std::optional<QVariantMap> allImageFilePath() const override { return std::nullopt; }
    void setAllImageFilePath(const QVariantMap&) override {}
    bool isAutoEliminate() const override { return false; }
    void setIsAutoEliminate(bool) override {}

    // A group of copies of the direct members (nested groups copy themselves likewise), owned by
    // the new group until releaseOwnedObjects hands them on.
    std::unique_ptr<KROObject> copy() const override;
    std::vector<std::unique_ptr<KROObject>> releaseOwnedObjects();

    // --- membership and selection order ---
    void setContainObjects(const std::vector<KROObject*>& objects);
    const std::vector<KROObject*>& containObjects() const { return _containObjects; }
    // Every non-group member at any depth, a nested group's members at its place.
    std::vector<KROObject*> allObjects() const;
    // Every nested group at any depth, each after the groups nested in it.
    std::vector<KROGroupObject*> involveObjectArray() const;
    bool isContainGroup(const KROObject* object, bool isRecursive) const;
    // The last direct member, followed down through nested groups; null when empty.
    KROObject* lastSelectObject() const;
    // Moves the member (or the nested group holding it) to the end; false when not held.
    bool setLastSelectObject(const KROObject* object);
    // Moves the member (or the nested group holding it) to the front; false when not held.
    bool setFirstSelectObject(const KROObject* object);
    void addDrawTrackerObject(KROObject* object);
    void removeDrawTrackerObject(KROObject* object);
    void removeAllDrawTrackerObjects() { _drawTrackerObjects.clear(); }
    const std::vector<KROObject*>& drawTrackerObjects() const { return _drawTrackerObjects; }
    double rotateDegreeStart() const { return _rotateDegreeStart; }
    void setRotateDegreeStart(double degree) { _rotateDegreeStart = degree; }

    // Turns the group and its members to the angle about the group's centre.
    void setRotateDegreeAndObjectMove(double degree);
    // Reloads the pictures of HEIC and HEIF boxes; true when any was reloaded.
    bool reloadImageIfHeic();

    const gfx::Path& trackerPath(long tracker) const;

private:
    static KROGroupObject* asGroup(KROObject* object);
    static const LineEnds* asLine(const KROObject* object);
    static LineEnds* asLine(KROObject* object);

    std::vector<KROObject*> _containObjects;
    std::vector<KROObject*> _drawTrackerObjects;
    double _rotateDegree = 0;
    double _rotateDegreeStart = 0;
    std::array<gfx::Path, kTrackerCount> _trackerPaths;
    bool _isSelected = false;
    gfx::Rect _rectResizeStart;
    // The members of a copy, until the page takes them over.
    std::vector<std::unique_ptr<KROObject>> _ownedObjects;
};

} // namespace lumora
