/*
 * Changes the geometry of page objects: typed positions and sizes, arrow-key moves and picture
 * magnification, followed by a few box queries. The editing methods share a pattern: remember the
 * former state, apply the change, redraw the thumbnail, and register an undo that goes through one
 * of these same methods, so that undoing can itself be undone. Plain moves pass each new rectangle
 * through movingObjectRange afterwards. For arrow keys, _isKeyMove links the single steps to
 * endMoveObject, which registers one undo for the whole run.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROBoxTemplate.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/LORIllustObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumora {

namespace {

// Its presence in an attribute map is what sends a line through setRectWithOption in applyRect.
const QString kLineDegreeType = QStringLiteral("LineDegreeType");

enum ParamKind : long { kParamX = 0, kParamEndX = 1, kParamY = 2, kParamEndY = 3, kParamWidth = 4, kParamHeight = 5 };

KROLineObject* asLine(KROObject* object)
{
    return object && object->objectType() == kObjectTypeLine ? dynamic_cast<KROLineObject*>(object) : nullptr;
}

// A line's rectangle alone does not say which corners its ends are on, so what is remembered of a
// line carries its diagonal as well.
QVariantMap lineDiagonal(const KROLineObject& line)
{
    QVariantMap option;
    line.getRectAndOption(&option);
    return option;
}

// Picks the setter by what the map carries: a line with its diagonal, any object with other
// attributes, or the bare rectangle when the map is empty. For a line the same map is also given
// to setAttributes, because it may hold ordinary attributes next to the diagonal.
void applyRect(KROObject& object, const gfx::Rect& rect, const QVariantMap& attributes)
{
    KROLineObject* line = asLine(&object);
    if (line && attributes.contains(kLineDegreeType)) {
        line->setRectWithOption(rect, attributes);
        line->setAttributes(attributes);
    } else if (!attributes.isEmpty()) {
        object.setRectWithAttributes(rect, attributes);
    } else {
        object.setRect(rect);
    }
}

// Moves the origin back by half of the growth. With x = 10, width 100 and factor 1.5, x becomes
// -15 and the width 150, and the centre stays at 60.
gfx::Rect scaledAboutCentre(const gfx::Rect& rect, double factor)
{
    return {rect.minX() + (factor - 1) * rect.width() * -0.5, rect.minY() + (factor - 1) * rect.height() * -0.5,
            rect.width() * factor, rect.height() * factor};
}

gfx::Rect intersection(const gfx::Rect& a, const gfx::Rect& b)
{
    const double x0 = std::max(a.minX(), b.minX());
    const double y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y1 = std::min(a.maxY(), b.maxY());
    // Rectangles that only touch pass this test and give an overlap of zero width or height; those
    // lying apart give the default rectangle.
    if (x1 < x0 || y1 < y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Positions and sizes

void KROPageObject::moveObjectToPositionWithOption(const std::vector<KROObject*>& objects,
                                                   const std::vector<gfx::Rect>& rects,
                                                   const std::vector<QVariantMap>& attributes)
{
    // The former state is stored for every object, even one that cannot move or has no rectangle,
    // because the undo matches its lists by position.
    std::vector<gfx::Rect> formerRects;
    std::vector<QVariantMap> formerAttributes;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROObject* object = objects[i];
        QVariantMap former;
        formerRects.push_back(object->getRectAndAttributes(&former));
        if (const KROLineObject* line = asLine(object))
            former.insert(lineDiagonal(*line));
        formerAttributes.push_back(former);
        if (!object->canMove() || i >= rects.size())
            continue;
        applyRect(*object, rects[i], i < attributes.size() ? attributes[i] : QVariantMap());
        // A second pass on purpose: movingObjectRange is given the object, so the new rectangle
        // has to be set first.
        object->setRect(movingObjectRange(object));
    }
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(objects), objects, formerRects, formerAttributes] {
        moveObjectToPositionWithOption(objects, formerRects, formerAttributes);
    });
}

void KROPageObject::moveObjectToPositionToPosition2ToSizeParamKindMultiObject(const std::vector<KROObject*>& objects,
                                                                              gfx::Point point, gfx::Point point2,
                                                                              gfx::Size size, long kind,
                                                                              bool multiObject)
{
    // Holds just the objects that were really handled, in step with the two former lists. Each
    // early continue comes before the pushes at the end of the loop, so the three stay the same
    // length.
    std::vector<KROObject*> changed;
    std::vector<gfx::Rect> formerRects;
    std::vector<QVariantMap> formerDiagonals;
    for (KROObject* object : objects) {
        if (!object->canMove())
            continue;
        const gfx::Rect former = object->getRect();
        QVariantMap diagonal;
        KROLineObject* line = asLine(object);
        if (line)
            diagonal = lineDiagonal(*line);
        // A line on its own is edited by its end points, one coordinate at a time. Width and
        // height mean nothing here and leave both points as they are. Within a multiple selection
        // a line is treated as a rectangle like the rest.
        if (line && !multiObject) {
            gfx::Point start = line->getStartPoint();
            gfx::Point end = line->getEndPoint();
            if (kind == kParamX)
                start.x = point.x;
            else if (kind == kParamEndX)
                end.x = point2.x;
            else if (kind == kParamY)
                start.y = point.y;
            else if (kind == kParamEndY)
                end.y = point2.y;
            line->setStartPointEndPoint(start, end);
        } else {
            // A typed width or height does not apply to texts, so they are left out of the change
            // and of the undo.
            if (object->objectType() == kObjectTypeText && (kind == kParamWidth || kind == kParamHeight))
                continue;
            const gfx::Rect rect = object->getRect();
            const double angle = object->rotateDegree();
            const bool turns = object->canRotate();
            const gfx::Point centre{rect.midX(), rect.midY()};
            // The value typed is that of the corner seen at the top left.
            const gfx::Point seen = turns ? KROUtils::rotatePoint(rect.origin, -angle, centre) : rect.origin;
            const bool isGroup = object->objectType() == kObjectTypeGroup;
            gfx::Rect next = rect;
            if (kind == kParamX) {
                // Shifts by the difference between the typed value and the corner as seen. If the
                // origin is at 40, the corner is seen at 50 and 60 is typed, the origin goes to
                // 50; the centre moves along, so the seen corner lands on 60.
                next.origin.x += point.x - seen.x;
            } else if (kind == kParamY) {
                next.origin.y += point.y - seen.y;
            } else if (kind == kParamWidth) {
                next.size.width = size.width;
                // A group keeps its proportions: 200 by 100 given a width of 300 becomes 300 by
                // 150.
                if (isGroup)
                    next.size.height = size.width / rect.width() * rect.height();
            } else if (kind == kParamHeight) {
                next.size.height = size.height;
                if (isGroup)
                    next.size.width = size.height / rect.height() * rect.width();
            }
            // Resizing moves the centre, and with it the seen corner of a turned object, so the
            // rectangle is shifted back to hold that corner still. For a box from 0 to 100 on both
            // axes turned by 180 degrees the corner is seen at 100, 100. Widening to 140 puts it
            // at 140, 100, and the origin moves to -40 to bring it back.
            if ((kind == kParamWidth || kind == kParamHeight) && turns) {
                const gfx::Point seenNow =
                    KROUtils::rotatePoint(next.origin, -angle, {next.midX(), next.midY()});
                next.origin.x += seen.x - seenNow.x;
                next.origin.y += seen.y - seenNow.y;
            }
            object->setRect(next);
        }
        object->setRect(movingObjectRange(object));
        changed.push_back(object);
        formerRects.push_back(former);
        formerDiagonals.push_back(diagonal);
    }
    thumbnailRedraw();
    // For anything but a line the stored map is empty, which makes the undo set the plain
    // rectangle.
    registerUndo([this, keep = sharedObjects(changed), changed, formerRects, formerDiagonals] {
        moveObjectToPositionWithOption(changed, formerRects, formerDiagonals);
    });
}

// ---------------------------------------------------------------------------------------------
// Arrow keys

void KROPageObject::moveObjectWithDiffMoveImageRegistUndo(const std::vector<KROObject*>& objects, gfx::Point diff,
                                                          bool moveImage, bool registUndo)
{
    // Starts false on each call and becomes true only when something could move; endMoveObject
    // relies on it afterwards.
    _isKeyMove = false;
    if (!moveImage) {
        for (KROObject* object : objects) {
            if (!object->canMove())
                continue;
            gfx::Rect rect = object->getRect();
            rect.origin.x += diff.x;
            rect.origin.y += diff.y;
            object->setRect(rect);
            object->setRect(movingObjectRange(object));
            _isKeyMove = true;
        }
    } else {
        // Inside a group only the members selected within it move their pictures.
        std::vector<KROObject*> affected;
        // Several members of one group may be in the list. Without this record the group's
        // selected members would be added again for each of them and their pictures moved more
        // than once.
        std::vector<KROGroupObject*> groupsSeen;
        for (KROObject* object : objects) {
            KROGroupObject* group = groupObject(object);
            if (!group) {
                affected.push_back(object);
            } else if (std::find(groupsSeen.begin(), groupsSeen.end(), group) == groupsSeen.end()) {
                groupsSeen.push_back(group);
                for (KROObject* member : group->drawTrackerObjects())
                    affected.push_back(member);
            }
        }
        for (KROObject* object : affected) {
            auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
            if (!box || !box->canControlInternalImage())
                continue;
            // The picture follows the arrow in the box's own turned frame.
            const float radian = float(box->rotateDegree() * std::numbers::pi / 180);
            const double s = std::sin(radian);
            const double c = std::cos(radian);
            const gfx::Point offset = box->imageOffsetInBox();
            // Turns the screen step into the box's frame. In a box turned by 90 degrees the sine
            // is 1 and the cosine practically 0, so a step of 5 to the right changes the offset by
            // -5 in y and leaves x as good as unchanged.
            box->setImageOffsetInBox({offset.x + c * diff.x + s * diff.y, offset.y + c * diff.y - s * diff.x});
            _isKeyMove = true;
        }
    }
    // Callers that move in many small steps pass registUndo as false and finish with
    // endMoveObject. The undo itself passes true, so that it registers the step back.
    if (!registUndo || !_isKeyMove)
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(objects), objects, diff, moveImage] {
        moveObjectWithDiffMoveImageRegistUndo(objects, {-diff.x, -diff.y}, moveImage, true);
    });
}

// Moves nothing itself. It closes a run of arrow steps by registering one undo with the opposite
// of the total distance, and does nothing when the last step moved no object.
void KROPageObject::endMoveObject(const std::vector<KROObject*>& objects, gfx::Point totalDiff, bool moveImage)
{
    if (!_isKeyMove)
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(objects), objects, totalDiff, moveImage] {
        moveObjectWithDiffMoveImageRegistUndo(objects, {-totalDiff.x, -totalDiff.y}, moveImage, true);
    });
}

// ---------------------------------------------------------------------------------------------
// Magnification

double KROPageObject::magnificationBox(const KROObject* object) const
{
    // The result is a percentage, the mean of the height and width ratios between the picture as
    // shown and its real size: ratios of 0.5 and 0.7 give 50 * 1.2 = 60. It is 0 for other kinds
    // of object, for an unreadable image and for a real size without extent.
    gfx::Rect picture;
    gfx::Size real;
    if (const auto* box = dynamic_cast<const KROBoxObject*>(object)) {
        if (!box->canReadImage())
            return 0;
        picture = box->getImageRect(false);
        real = box->imageSizeReal();
    } else if (const auto* illust = dynamic_cast<const LORIllustObject*>(object)) {
        if (!illust->canReadImage())
            return 0;
        picture = illust->getImageRect(false);
        real = illust->imageSizeReal();
    } else {
        return 0;
    }
    const double realWidth = pixelsToPageUnits(real.width);
    const double realHeight = pixelsToPageUnits(real.height);
    if (!(realWidth > 0) || !(realHeight > 0))
        return 0;
    return 50 * (picture.height() / realHeight + picture.width() / realWidth);
}

void KROPageObject::changeBoxObjectMagnification(const std::vector<KROObject*>& objects,
                                                 const std::vector<double>& percents)
{
    std::vector<double> former;
    const size_t count = std::min(objects.size(), percents.size());
    // Cut to the part that has a percentage, so the undo gets objects and former values of equal
    // length.
    const std::vector<KROObject*> handled(objects.begin(), objects.begin() + qsizetype(count));
    const float diagonal = std::sqrt(float(_whiteBaseSize.width) * float(_whiteBaseSize.width)
                                     + float(_whiteBaseSize.height) * float(_whiteBaseSize.height));
    for (size_t i = 0; i < count; ++i) {
        KROObject* object = objects[i];
        const double wanted = percents[i] / 100;
        auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
        auto* illust =
            object->objectType() == kObjectTypeIllust ? dynamic_cast<LORIllustObject*>(object) : nullptr;
        if (box && box->hasImage() && box->canReadImage() && box->canControlInternalImage()) {
            // Must be measured before the box is resized, as it is the value the undo sets again.
            former.push_back(double(float(magnificationBox(box))));
            double wantedWidth = wanted * pixelsToPageUnits(box->imageSizeReal().width);
            // The ratio of the wanted picture width to the present one. With a real width of 400,
            // 50 percent asks for 200; if the picture is now 100 wide, the factor is 2 and the box
            // doubles about its centre.
            double factor = wantedWidth / box->getImageRect(false).width();
            const gfx::Rect before = box->getRect();
            gfx::Rect scaled = scaledAboutCentre(before, factor);
            // Converted on a copy, since the limit is compared in pixels while the box keeps page
            // units.
            gfx::Rect pixels = scaled;
            KROUtils::convertUnitRectFrom(KROUtils::kUnitPage, KROUtils::kUnitPixel, &pixels, _dpi);
            // A box never grows past the page's diagonal.
            const double larger = std::max(pixels.width(), pixels.height());
            if (larger > double(diagonal)) {
                // Size grows in proportion to the factor, so dividing by the excess brings the
                // longer side exactly to the limit: 3000 pixels against a diagonal of 2000 is 1.5
                // over, and a factor of 2 drops to about 1.33. The picture width must shrink
                // equally, or it would no longer match the box.
                const double over = larger / double(diagonal);
                factor /= over;
                wantedWidth /= over;
                scaled = scaledAboutCentre(before, factor);
            }
            box->setRect(scaled);
            box->setImageWidth(wantedWidth);
            const gfx::Point offset = box->imageOffsetInBox();
            // The offset is scaled by the same, possibly reduced, factor as the box and its
            // picture, so the picture keeps its relative place in the box.
            box->setImageOffsetInBox({offset.x * factor, offset.y * factor});
        } else if (illust && illust->canReadImage() && illust->canControlInternalImage()) {
            former.push_back(double(float(magnificationBox(illust))));
            const double factor =
                wanted * pixelsToPageUnits(illust->imageSizeReal().width) / illust->getImageRect(false).width();
            // An illustration is resized by its rectangle alone, without the diagonal limit or an
            // offset to adjust.
            illust->setRect(scaledAboutCentre(illust->getRect(), factor));
        } else {
            // A filler for objects that are skipped, to keep former in step with handled.
            former.push_back(100);
        }
    }
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(handled), handled, former] {
        changeBoxObjectMagnification(handled, former);
    });
}

// ---------------------------------------------------------------------------------------------
// Layout-box geometry

double KROPageObject::setOffsetRotation(double angle)
{
    // The remainder keeps the sign of the angle, so negative results are lifted into the range
    // from 0 up to 360: -90 becomes 270, and 400 becomes 40. The result is a quarter turn and
    // nothing is stored; an upper bound belongs to the lower step, so 45 still gives 0.
    double a = std::fmod(angle, 360.0);
    if (a < 0)
        a += 360;
    if (a > 45 && a <= 135)
        return 90;
    if (a > 135 && a <= 255)
        return 180;
    if (a > 255 && a <= 315)
        return 270;
    return 0;
}

// Gives 0 for a square, 1 for an upright shape and 2 for the rest. Squares are tested first, so
// the angle plays no part for them.
int KROPageObject::formFromObject(const gfx::Rect& rect, double degree)
{
    if (KROBoxTemplate::isSquare(rect))
        return 0;
    return KROBoxTemplate::isVerticalImageOrBox(rect, degree) ? 1 : 2;
}

std::vector<KROBoxObject*> KROPageObject::getBoxObjectInRect(const gfx::Rect& rect) const
{
    // Half a pixel at the page's resolution is the least overlap that counts, and it must be
    // exceeded in both directions. Boxes that merely touch the rectangle, or reach into it by a
    // rounding error, are thus left out.
    const double halfPixel = KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, 1, _dpi) / 2;
    std::vector<KROBoxObject*> boxes;
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object.get()) : nullptr;
        // Boxes inside a group are not reported. The others come out in stacking order, lowest
        // first.
        if (!box || groupObject(box))
            continue;
        const gfx::Rect overlap = intersection(box->getRect(), rect);
        if (overlap.width() > halfPixel && overlap.height() > halfPixel)
            boxes.push_back(box);
    }
    return boxes;
}

} // namespace lumora
