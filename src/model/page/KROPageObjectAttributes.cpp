/*
 * Changes attributes and background colours with undo, and finds the fill area under a point. The
 * attribute setters all end in the one that takes a list of values and an undo switch; the others
 * only repeat a single value or fill in the switch. Undoing calls the same setters with the former
 * values, which registers the opposite step in turn.
 */
#include "model/page/KROPageObject.h"

#include "foundation/color/ColorRGB.h"
#include "objects/KROObject.h"

namespace lumora {

namespace {

// The platform's rule: left and top edges inside, right and bottom edges outside.
bool rectContains(const gfx::Rect& rect, gfx::Point p)
{
    // Of two areas that share an edge, a point on that edge belongs to only one: with x from 10 to
    // 15, 10 is inside and 15 is not.
    return p.x >= rect.minX() && p.x < rect.maxX() && p.y >= rect.minY() && p.y < rect.maxY();
}

} // namespace

void KROPageObject::setAttributeWithAttributeForKey(const std::vector<KROObject*>& objects, const QVariant& value,
                                                    const QString& key)
{
    setAttributeWithAttributeForKeyRegisterUndo(objects, value, key, true);
}

void KROPageObject::setAttributeWithAttributeForKeyRegisterUndo(const std::vector<KROObject*>& objects,
                                                                const QVariant& value, const QString& key,
                                                                bool withUndo)
{
    // The value is repeated once per object, so the list method finds a partner for each of them.
    setAttributeWithAttributeArrayForKeyRegisterUndo(objects, QVariantList(qsizetype(objects.size()), value), key,
                                                     withUndo);
}

void KROPageObject::setAttributeWithAttributeArrayForKey(const std::vector<KROObject*>& objects,
                                                         const QVariantList& values, const QString& key)
{
    setAttributeWithAttributeArrayForKeyRegisterUndo(objects, values, key, true);
}

void KROPageObject::setAttributeWithAttributeArrayForKeyRegisterUndo(const std::vector<KROObject*>& objects,
                                                                     const QVariantList& values, const QString& key,
                                                                     bool withUndo)
{
    std::vector<KROObject*> changed;
    QVariantList formerValues;
    // Surplus objects or values are ignored. changed and formerValues grow together, so skipped
    // objects leave no gap between them.
    const size_t count = std::min(objects.size(), size_t(values.size()));
    for (size_t i = 0; i < count; ++i) {
        KROObject* object = objects[i];
        if (!object || object->isLocked())
            continue;
        const QVariant former = object->attribute(key);
        // An object that returns no valid value for the key does not have this attribute, so it is
        // neither set nor remembered.
        if (!former.isValid())
            continue;
        changed.push_back(object);
        formerValues.append(former);
        object->setAttribute(values.at(qsizetype(i)), key);
    }
    // Without undo the thumbnail is not redrawn either; that is left to the caller.
    if (!withUndo || changed.empty())
        return;
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(changed), changed, formerValues, key] {
        setAttributeWithAttributeArrayForKey(changed, formerValues, key);
    });
}

void KROPageObject::setFillRectColor(const ColorRGB& color, qint64 index)
{
    if (index < 0 || size_t(index) >= _backColorArray.size())
        return;
    std::unique_ptr<ColorRGB>& slot = _backColorArray[size_t(index)];
    // An empty slot counts as white, so undo always has a colour to put back. The copy is shared
    // because a closure holding a unique_ptr could not itself be copied.
    std::shared_ptr<ColorRGB> former(slot ? slot->copy() : ColorRGB::whiteColorRGB());
    slot = color.copy();
    thumbnailRedraw();
    registerUndo([this, former, index] { setFillRectColor(*former, index); });
}

qint64 KROPageObject::pointOnFillArea(gfx::Point viewPoint) const
{
    const gfx::Point page = getLayerPointFromViewPoint(viewPoint);
    // At 72 dpi, 25400 page units give 25.4 and then about 72 pixels. The division is done in
    // single precision before widening.
    auto toPixels = [this](double units) { return double(float(float(units) / 1000.0f)) / 25.4 * _dpi; };
    const gfx::Point pixels{toPixels(page.x), toPixels(page.y)};
    // Runs from the last area to the first, so where areas overlap the later one wins. The signed
    // index lets an empty list start at -1 and fall through to kNotFound.
    for (qsizetype i = _fillAreaArray.size() - 1; i >= 0; --i)
        if (rectContains(gfx::rectFromString(_fillAreaArray.at(i)), pixels))
            return qint64(i);
    return kNotFound;
}

} // namespace lumora
