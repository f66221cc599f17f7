/*
 * Makes new objects for a page: pictures from image paths, objects for a page being built, and the
 * shape the user is drawing. The picture entry points all lead to createPictureObjects, which
 * checks the page's limits for the whole batch before it makes anything, then sizes, places, adds
 * and selects the pictures. The createBack methods add through addObjectNotUpdate and hand back a
 * raw pointer for further setting up. A shape being drawn lives in _tempShapeObject, outside the
 * page's object list, from createShapeObject through the drag and draw calls until setShapeObject
 * adds it or clearShapeObject drops it.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "objects/LORIllustObject.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace lumora {

namespace {

// Used when the attributes carry no "AppMenuFontSize".
constexpr float kNewTextFontSize = 14;

// The configuration store's "DocumentWindowSetting" / "AutoFittingOfImageSize"; missing is off.
bool autoFittingOfImageSize()
{
    return UserDefaults::standard()
        .dictionary(QStringLiteral("DocumentWindowSetting"))
        .value(QStringLiteral("AutoFittingOfImageSize"))
        .toBool();
}

// The result may be null, and createPictureObjects then skips that path and goes on with the rest.
std::unique_ptr<PictureObject> newPictureObject(const QString& path, bool illust)
{
    if (illust)
        return LORIllustObject::initWithImage(path, false);
    return KROBoxObject::initWithImage(path, false);
}

// A new shape of the kind "AppMenuObjType" names at the page point; null for other kinds.
std::unique_ptr<KROObject> newShapeOfKind(const QVariantMap& attributes, gfx::Point pagePoint)
{
    // A missing entry reads as 0, as does one that is not a number.
    const long kind = attributes.value(QStringLiteral("AppMenuObjType")).toLongLong();
    if (kind == kObjectTypeRectangle || kind == kObjectTypeEllipse) {
        auto shape = std::make_unique<KROShapeObject>();
        shape->setAttributes(attributes);
        shape->createShape(kind, pagePoint);
        return shape;
    }
    if (kind == kObjectTypeLine) {
        auto line = std::make_unique<KROLineObject>();
        line->setAttributes(attributes);
        line->createLineShape(pagePoint);
        return line;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pictures dropped or applied

void KROPageObject::DropBoxImageForThumbnail(const QStringList& paths, gfx::Point dropPoint, bool /*isOrg*/,
                                             int* objOverStatus)
{
    createPictureObjects(paths, dropPoint, false, false, objOverStatus);
}

void KROPageObject::NoticeBoxImageForThumbnail(const QStringList& paths, gfx::Point centerPoint, bool /*isOrg*/,
                                               int* objOverStatus)
{
    createPictureObjects(paths, centerPoint, true, false, objOverStatus);
}

void KROPageObject::DropIllustImageForThumbnail(const QStringList& paths, gfx::Point dropPoint, int* objOverStatus)
{
    createPictureObjects(paths, dropPoint, false, true, objOverStatus);
}

void KROPageObject::NoticeIllustImageForThumbnail(const QStringList& paths, gfx::Point centerPoint,
                                                  int* objOverStatus)
{
    createPictureObjects(paths, centerPoint, true, true, objOverStatus);
}

// The limits are checked once for all paths, so a batch that does not fit leaves the page as it
// was and the caller gets the nonzero status. The status pointer may be null.
void KROPageObject::createPictureObjects(const QStringList& paths, gfx::Point viewPoint, bool centred, bool illust,
                                         int* objOverStatus)
{
    // Every path counts, also one whose object cannot be made: the user asked for that many.
    const qint64 n = paths.size();
    const int status = objectOverStatus(n, n, illust ? kObjectTypeIllust : kObjectTypeBox);
    if (objOverStatus)
        *objOverStatus = status;
    if (status != 0)
        return;

    gfx::Point p = getLayerPointFromViewPoint(viewPoint);
    // The offset between one picture and the next is what shiftPoint makes of the origin. It comes
    // in pixels, while p is in page units, so both parts are converted before they are added up.
    const gfx::Point shiftPixels = shiftPoint({0, 0});
    const gfx::Point shift{pixelsToPageUnits(shiftPixels.x), pixelsToPageUnits(shiftPixels.y)};
    const bool fit = autoFittingOfImageSize();
    std::vector<std::shared_ptr<KROObject>> created;
    for (const QString& path : paths) {
        std::shared_ptr<PictureObject> object = newPictureObject(path, illust);
        if (!object)
            continue;
        gfx::Size size = object->imageSizeReal();
        // Written as a negated comparison so that a NaN size lands here too, along with zero and
        // negative ones.
        if (!(size.width > 0) || !(size.height > 0)) {
            // An unreadable picture still gets a box the user can see and fill.
            const double side = std::min(_basePaperRect.width(), _basePaperRect.height()) * 0.5;
            size = {side, side};
        } else {
            // Both sides shrink by the same factor, first to fit the width and then, with the new
            // height, to fit the height. With a white base of 2000 x 1000, a 4000 x 3000 picture
            // becomes 2000 x 1500 and then about 1333 x 1000. Smaller pictures are not enlarged.
            // This runs before the conversion below, while size is still in pixels.
            if (fit) {
                if (size.width > _whiteBaseSize.width) {
                    size.height = size.height * _whiteBaseSize.width / size.width;
                    size.width = _whiteBaseSize.width;
                }
                if (size.height > _whiteBaseSize.height) {
                    size.width = size.width * _whiteBaseSize.height / size.height;
                    size.height = _whiteBaseSize.height;
                }
            }
            size = {pixelsToPageUnits(size.width), pixelsToPageUnits(size.height)};
        }
        // The centring moves the corner by half the size of the first picture that could be made.
        // Later pictures step on from that corner, whatever their own sizes are.
        if (centred && created.empty())
            p = {p.x - size.width * 0.5, p.y - size.height * 0.5};
        // The range limit changes the object's rectangle but not p, so a correction to one picture
        // does not carry over into the position of the next.
        object->setRect(movingObjectRangeAngle(gfx::Rect(p, size), object->rotateDegree()));
        created.push_back(object);
        p = {p.x + shift.x, p.y + shift.y};
    }
    if (created.empty() || !addObjects(created))
        return;
    // The indexes are looked up after the whole batch is in, since an index taken between
    // insertions could shift with the next one.
    for (const std::shared_ptr<KROObject>& object : created)
        selectObject(getObjectIndex(object.get()), true);
}

// ---------------------------------------------------------------------------------------------
// Objects of a page being built

KROBoxObject* KROPageObject::createBackImageForThumbnail(const QString& path, const QString& originalPath,
                                                         gfx::Size imageSize, bool isEncoding, bool isLink)
{
    auto box = std::make_shared<KROBoxObject>();
    // With both paths empty the box is still added, just without an image set. One path is enough
    // for the image to be set.
    if (!path.isEmpty() || !originalPath.isEmpty())
        box->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, originalPath, imageSize, isEncoding, isLink);
    addObjectNotUpdate(box);
    return box.get();
}

LORIllustObject* KROPageObject::createBackIllustForThumbnail(const QString& path, const QString& originalPath,
                                                             gfx::Size imageSize, bool isEncoding, bool isLink)
{
    auto illust = std::make_shared<LORIllustObject>();
    if (!path.isEmpty() || !originalPath.isEmpty())
        illust->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, originalPath, imageSize, isEncoding, isLink);
    addObjectNotUpdate(illust);
    return illust.get();
}

KROObject* KROPageObject::createBackShapeObject(gfx::Point viewPoint, const QVariantMap& attributes)
{
    // The attributes choose the kind. For a kind that newShapeOfKind does not make, nothing is
    // added and the caller gets null.
    std::shared_ptr<KROObject> shape = newShapeOfKind(attributes, getLayerPointFromViewPoint(viewPoint));
    if (!shape)
        return nullptr;
    shape->setSelected(false);
    addObjectNotUpdate(shape);
    return shape.get();
}

KROTextObject* KROPageObject::createBackTextObjectAt(const gfx::Rect& viewRect, const QVariantMap& attributes,
                                                     const QString& text)
{
    auto object = std::make_shared<KROTextObject>();
    setUpNewTextFont(*object, attributes);
    object->setText(text);
    object->setAttributes(attributes);
    // The reader sets the final frame afterwards; only the origin is a view value here.
    const gfx::Rect rect(getLayerPointFromViewPoint(viewRect.origin), viewRect.size);
    object->setRectWithChangingFontSize(movingObjectRangeAngle(rect, object->rotateDegree()));
    addObjectNotUpdate(object);
    return object.get();
}

void KROPageObject::setUpNewTextFont(KROTextObject& text, const QVariantMap& attributes) const
{
    // An entry that is present wins even if it does not convert to a number, in which case the
    // size is 0. The default applies to a missing entry.
    const QVariant given = attributes.value(QStringLiteral("AppMenuFontSize"));
    const float size = given.isValid() ? given.toFloat() : kNewTextFontSize;
    // The layout size is that of the 800-dpi text bitmaps.
    const float layoutSize = float(800 * size / _paperRatio) / 1000.0f;
    // For size 14 and a paper ratio of 1 the layout size is 800 * 14 / 1000 = 11.2, and 11.2 /
    // 25.4, about 0.44, is passed on. The first argument is the size at the current scale, the
    // second the unscaled one.
    text.setFontPointSizeFor1stEdit(_scaleRatio * size, size, double(layoutSize) / 25.4);
}

// ---------------------------------------------------------------------------------------------
// The shape being drawn

void KROPageObject::createShapeObject(gfx::Point viewPoint, const QVariantMap& attributes)
{
    // Replaces a shape still being drawn. An unknown kind leaves null here, and the drag, draw and
    // set calls below then do nothing.
    _tempShapeObject = newShapeOfKind(attributes, getLayerPointFromViewPoint(viewPoint));
}

void KROPageObject::draggShapeObject(gfx::Point viewPoint, unsigned long modifierFlags)
{
    const gfx::Point p = getLayerPointFromViewPoint(viewPoint);
    // A cast from a null pointer gives null, so a drag with no shape under way falls through both
    // branches.
    if (auto* line = dynamic_cast<KROLineObject*>(_tempShapeObject.get()))
        line->draggShapePoint(p, modifierFlags);
    else if (auto* shape = dynamic_cast<KROShapeObject*>(_tempShapeObject.get()))
        shape->draggShapePoint(p, modifierFlags);
}

void KROPageObject::shapeDrawingDraw(gfx::Context& context, const gfx::Rect& dirtyRect)
{
    if (!_tempShapeObject)
        return;
    // The shape is not yet in the object list, so it needs this drawing of its own. Its rectangle
    // is kept in layer coordinates and converted at each draw, so it follows a change of the view.
    _tempShapeObject->drawObject(context, getViewRectFromLayerRect(_tempShapeObject->getRect()), dirtyRect,
                                 _paperRatio * _scaleRatio, _scaleRatio, _dpi, false);
}

void KROPageObject::clearShapeObject() { _tempShapeObject.reset(); }

void KROPageObject::setShapeObject()
{
    if (!_tempShapeObject)
        return;
    // Ownership moves out first, so the temporary is empty afterwards whether or not the page
    // accepts the shape.
    std::shared_ptr<KROObject> shape(std::move(_tempShapeObject));
    shape->setSelected(false);
    // On a full page the shape cannot join it; it is dropped rather than breaking the limits.
    if (!addObject(shape))
        return;
    selectObject(getObjectIndex(shape.get()), false);
}

} // namespace lumora
