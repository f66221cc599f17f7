/*
 * Forwards the page's edited state, its proof-book edited state and the reset of the undo stack to
 * the undo manager, which holds them; nothing is stored in the page here.
 */
#include "model/page/KROPageObject.h"

#include "model/page/KROUndoManager.h"

namespace lumora {

void KROPageObject::setEditFlag() { _undoMan->setEdited(true); }
void KROPageObject::cancelEditedFlag() { _undoMan->cancelEditedFlag(); }
bool KROPageObject::isEdited() const { return _undoMan->isEdited(); }
void KROPageObject::setProofBookEditFlag() { _undoMan->setProofBookEditFlag(true); }

void KROPageObject::setProofBookEditFlag(bool edited)
{
    // An unchanged value is not written again.
    if (_undoMan->isProofBookEditFlag() != edited)
        _undoMan->setProofBookEditFlag(edited);
}

void KROPageObject::cancelProofBookEditFlag() { _undoMan->cancelProofBookEditFlag(); }
bool KROPageObject::isProofBookEditFlag() const { return _undoMan->isProofBookEditFlag(); }
void KROPageObject::resetUndoStack() { _undoMan->removeAllActions(); }

} // namespace lumora
