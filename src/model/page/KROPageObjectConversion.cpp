/*
 * Carries the content of one page over to another whose finish area may differ in size or
 * resolution. Objects are copied, scaled by one common factor and centred in the target's finish
 * area, and groups are rebuilt around the copies by an address map. Two entry points share this
 * step: one replaces the page's content directly, without recording an undo step for the board,
 * while the other passes the content to pastePageObjects and can then move the image files. Both
 * convert first, before the page's old content is touched.
 */
#include "model/page/KROPageObject.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROTextObject.h"

#include <algorithm>
#include <unordered_map>

namespace lumora {

namespace {

// The source page's objects and groups copied for a book change. The selection is not carried
// over: both conversions end with nothing selected.
struct ConvertedContent {
    // These pointers own the copies, while the groups refer to them by raw address. Both lists
    // must be handed to the page together.
    std::vector<std::shared_ptr<KROObject>> objects;
    std::vector<std::shared_ptr<KROGroupObject>> groups;
};

std::vector<double> widenedGuideLinesForConversion(const std::vector<float>& guides)
{
    return std::vector<double>(guides.begin(), guides.end());
}

} // namespace

void KROPageObject::conversionFit(const KROPageObject& source, double* factor, gfx::Point* offset) const
{
    // Finish areas are brought to page units with each page's own dpi, so pages of different
    // resolution compare by real size.
    const gfx::Rect sf = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, source._finishAreaRect, source._dpi);
    const gfx::Rect tf = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, _finishAreaRect, _dpi);
    *factor = 1;
    *offset = {0, 0};
    // A page without a finish area gives no scale to fit by: the content keeps its size.
    if (!(sf.size.width > 0) || !(sf.size.height > 0) || !(tf.size.width > 0) || !(tf.size.height > 0))
        return;
    // The smaller ratio makes the content fit both ways, and the offset centres it along the other
    // side. From 100 x 200 to 300 x 400 the ratios are 3 and 2, so the factor is 2. The content is
    // 200 wide, and the offset is 100 * (3 - 2) * 0.5 = 50.
    const double rx = tf.size.width / sf.size.width;
    const double ry = tf.size.height / sf.size.height;
    if (rx > ry) {
        *factor = ry;
        *offset = {sf.size.width * (rx - ry) * 0.5, 0};
    } else {
        *factor = rx;
        *offset = {0, sf.size.height * (ry - rx) * 0.5};
    }
}

static ConvertedContent convertPageContent(const KROPageObject& target, const KROPageObject& source)
{
    double f = 1;
    gfx::Point offset;
    target.conversionFit(source, &f, &offset);
    const gfx::Rect sf = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, source.getFinishAreaRect(),
                                                                  source.getDpi());
    const gfx::Rect tf = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, target.getFinishAreaRect(),
                                                                  target.getDpi());
    const gfx::ColorSpacePtr space = KROUtils::copyCurrentBookColorSpace(nullptr);

    ConvertedContent out;
    std::unordered_map<const KROObject*, KROObject*> copies;
    for (KROObject* original : source.getObjectArray()) {
        std::shared_ptr<KROObject> copy(original->copy());
        const gfx::Rect r = original->getRect();
        // Distances are measured from the finish area's corner, then scaled and shifted. With
        // factor 2 and offset 50, an object 10 units inside the source's left edge ends 10 * 2 +
        // 50 = 70 units inside the target's.
        const gfx::Rect moved({tf.origin.x + (r.origin.x - sf.origin.x) * f + offset.x,
                               tf.origin.y + (r.origin.y - sf.origin.y) * f + offset.y},
                              {r.size.width * f, r.size.height * f});
        // Texts take another call because their font size has to follow the new rectangle.
        if (auto* text = dynamic_cast<KROTextObject*>(copy.get()); text && copy->objectType() == kObjectTypeText) {
            text->setRectWithChangingFontSize(moved);
        } else {
            copy->setRect(moved);
            if (auto* box = dynamic_cast<KROBoxObject*>(copy.get()); box && copy->objectType() == kObjectTypeBox) {
                // The image's offset inside its box scales with the box, otherwise the picture
                // would show a different crop.
                const gfx::Point o = box->imageOffsetInBox();
                box->setImageOffsetInBox({o.x * f, o.y * f});
            }
        }
        // Runs last on the rectangle, since the target page's range rule needs the final size and
        // place.
        copy->setRect(target.movingObjectRange(copy.get()));
        if (space)
            copy->changeColorSpace(space);
        // Lets the group pass below translate a member's old address to its copy.
        copies.emplace(original, copy.get());
        out.objects.push_back(std::move(copy));
    }

    // Groups keep their nesting: every group is made first, then given its members, so a group
    // may hold one listed after it.
    const auto& sourceGroups = source.groupObjects();
    for (size_t i = 0; i < sourceGroups.size(); ++i) {
        out.groups.push_back(std::make_shared<KROGroupObject>());
        copies.emplace(sourceGroups[i].get(), out.groups.back().get());
    }
    for (size_t i = 0; i < sourceGroups.size(); ++i) {
        std::vector<KROObject*> members;
        // A member that is neither in the page's object list nor among its groups has no copy and
        // is left out.
        for (const KROObject* member : sourceGroups[i]->containObjects())
            if (const auto found = copies.find(member); found != copies.end())
                members.push_back(found->second);
        out.groups[i]->setContainObjects(members);
        out.groups[i]->setRotateDegree(sourceGroups[i]->rotateDegree());
    }
    return out;
}

void KROPageObject::convPageObject(const KROPageObject& source)
{
    ConvertedContent content = convertPageContent(*this, source);
    _fileId = source._fileId;
    // The selection holds raw pointers, so it is cleared before the objects it points to are
    // released.
    resetSelectedObjects();
    releaseWithoutMinimumInfo();
    _objectArray.clear();
    _groupObjects.clear();
    _objectArray = std::move(content.objects);
    // Groups join after the new objects are in the list, so their members already have an owner on
    // the page.
    for (const std::shared_ptr<KROGroupObject>& group : content.groups)
        addGroupObject(group);
    resetSelectedObjects();
    setBackColorArray(source._backColorArray);
    // This variant of the board setter records no undo step and does not redraw the thumbnail
    // itself.
    setBoardFirst(source._boardFilePath.isEmpty() ? std::nullopt : std::optional<QString>(source._boardFilePath));
    setThumbnailData();
}

void KROPageObject::convPageObjectForUndo(const KROPageObject& source, const QString& loadDir, bool doLink)
{
    ConvertedContent content = convertPageContent(*this, source);
    _fileId = source._fileId;
    for (const std::shared_ptr<KROGroupObject>& group : content.groups)
        addGroupObject(group);
    // Unlike the direct conversion, this also passes on guide lines, origin, scale ratio and the
    // fit view setting. The old content is not cleared here beforehand, as the replacement is left
    // to this call.
    pastePageObjects(content.objects, widenedGuideLinesForConversion(source._guideLineV),
                     widenedGuideLinesForConversion(source._guideLineH), source._boardFilePath,
                     source._backColorArray, source._originPoint, source._scaleRatio, source._isFitView,
                     source._fileId, content.groups);
    resetSelectedObjects();
    // Comes after the paste, because the files to move are those of the objects now on this page.
    if (doLink)
        moveToPackageFormatForAllImageFile(loadDir, true);
    thumbnailRedraw();
}

} // namespace lumora
