/*
 * Carries a new text from the click to the page and records edits of existing texts.
 * createTextObjectAt builds the text outside the page in _tempTextObject; setTextObject then adds
 * it to the page and selects it, while clearTextObject drops it. Edits are undone through
 * setTextToTextObject, which restores the wording and the auto-eliminate mark together.
 */
#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROTextObject.h"

namespace lumora {

namespace {
constexpr float kDefaultFontSize = 14;
}

void KROPageObject::createTextObjectAt(gfx::Point viewPoint, const QVariantMap& attributes)
{
    // A missing font size falls back to 14. The starting square is that size times the scale
    // ratio, in view units: 28 by 28 at a ratio of 2.
    const QVariant given = attributes.value(QStringLiteral("AppMenuFontSize"));
    const float size = given.isValid() ? given.toFloat() : kDefaultFontSize;
    auto text = std::make_unique<KROTextObject>();
    setUpNewTextFont(*text, attributes);
    const double side = _scaleRatio * size;
    const gfx::Rect square = getLayerRectFromViewRect(gfx::Rect(viewPoint.x, viewPoint.y, side, side));
    text->setRect(movingObjectRangeAngle(square, text->rotateDegree()));
    text->setText(QString());
    text->setAttributes(attributes);
    _tempTextObject = std::move(text);
}

void KROPageObject::setTextObject()
{
    if (!_tempTextObject)
        return;
    // Ownership leaves _tempTextObject here, so the pending text is gone whether or not the page
    // accepts it.
    std::shared_ptr<KROObject> text(std::move(_tempTextObject));
    text->setSelected(false);
    // On a full page the text cannot join it; it is dropped rather than breaking the limits.
    if (!addObject(text))
        return;
    // Selection goes by index, which exists only once the object has been added.
    selectObject(getObjectIndex(text.get()), false);
}

void KROPageObject::clearTextObject() { _tempTextObject.reset(); }

void KROPageObject::setTextToTextObject(KROObject* textObject, const QString& text, bool isAutoEliminate)
{
    auto* textItem = dynamic_cast<KROTextObject*>(textObject);
    if (!textItem)
        return;
    // Both former values are read before either setter runs; the undo would otherwise restore the
    // new ones.
    const QString formerText = textItem->text();
    const bool formerMark = textItem->isAutoEliminate();
    textItem->setText(text);
    textItem->setIsAutoEliminate(isAutoEliminate);
    _undoMan->registerUndo(this, [this, keep = sharedObject(textObject), textObject, formerText, formerMark] {
        setTextToTextObject(textObject, formerText, formerMark);
    });
}

// Expects the object to hold the edited text already, with beforeText being the wording from
// before the edit. The undo is registered even if the wording is the same.
void KROPageObject::endTextObjectEditing(KROObject* textObject, const QString& beforeText)
{
    auto* textItem = dynamic_cast<KROTextObject*>(textObject);
    if (!textItem)
        return;
    // Taken before the mark may be cleared below, so that undoing the edit brings the mark back
    // with the old text.
    const bool formerMark = textItem->isAutoEliminate();
    const AppServices* services = AppServices::instance();
    const bool testMode = services && services->isTestMode();
    // A sample text the user rewrote is the user's own and stays in the book.
    if (textItem->text() != beforeText && !testMode)
        textItem->setIsAutoEliminate(false);
    _undoMan->registerUndo(this, [this, keep = sharedObject(textObject), textObject, beforeText, formerMark] {
        setTextToTextObject(textObject, beforeText, formerMark);
    });
}

} // namespace lumora
