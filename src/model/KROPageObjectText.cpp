#include "model/KROPageObject.h"

#include "foundation/AppServices.h"
#include "model/KROUndoManager.h"
#include "objects/KROTextObject.h"

namespace lumora {

void KROPageObject::createTextObjectAt(gfx::Point viewPoint, const QVariantMap& attributes)
{
    // A typed text is placed through the object list, which cannot add objects yet; without a
    // temporary text the text tool has nothing to place.
    (void)viewPoint;
    (void)attributes;
}

void KROPageObject::setTextObject()
{
    // Only a temporary text is placed, and none is made yet.
}

void KROPageObject::clearTextObject() { _tempTextObject.reset(); }

void KROPageObject::setTextToTextObject(KROObject* textObject, const QString& text, bool isAutoEliminate)
{
    auto* textItem = dynamic_cast<KROTextObject*>(textObject);
    if (!textItem)
        return;
    const QString formerText = textItem->text();
    const bool formerMark = textItem->isAutoEliminate();
    textItem->setText(text);
    textItem->setIsAutoEliminate(isAutoEliminate);
    _undoMan->registerUndo(this, [this, keep = sharedObject(textObject), textObject, formerText, formerMark] {
        setTextToTextObject(textObject, formerText, formerMark);
    });
}

void KROPageObject::endTextObjectEditing(KROObject* textObject, const QString& beforeText)
{
    auto* textItem = dynamic_cast<KROTextObject*>(textObject);
    if (!textItem)
        return;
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
