/*
 * Wraps the base class's undo operations so that each one also keeps the edit flags, the change
 * count and the two tool buttons in step. The base call comes first, and its result decides
 * whether an undo or redo counts as a change. Without application services the buttons are skipped
 * and the rest still works.
 */
#include "model/page/KROUndoManager.h"

#include "foundation/AppServices.h"

#include <QVariantMap>

namespace lumora {

KROUndoManager::KROUndoManager(int levelsOfUndo) { setLevelsOfUndo(levelsOfUndo); }

int KROUndoManager::levelsFromSystemSettings()
{
    const AppServices* services = AppServices::instance();
    if (!services)
        return kDefaultLevels;
    const QVariantMap settings = services->systemSettingKRODic();
    const QVariant section = settings.value(QStringLiteral("UNDO"));
    if (!section.isValid())
        return kDefaultLevels;
    bool ok = false;
    // Going through a string lets a number and padded text both parse: " 50 " gives 50, while "-1"
    // or "abc" gives the default.
    const int levels = section.toMap().value(QStringLiteral("UPPERLIMIT")).toString().trimmed().toInt(&ok);
    return ok && levels >= 0 ? levels : kDefaultLevels;
}

void KROUndoManager::enableButtons(bool undo, bool redo)
{
    if (AppServices* services = AppServices::instance()) {
        services->enableToolButton(kUndoButton, undo);
        services->enableToolButton(kRedoButton, redo);
    }
}

void KROUndoManager::updateButtons() const { enableButtons(canUndo(), canRedo()); }

bool KROUndoManager::registerUndo(const void* target, Action action)
{
    const bool recorded = UndoManager::registerUndo(target, std::move(action));
    // The edit happened whether or not its inverse could be recorded.
    _isEditedFlag = true;
    _isProofBookEditFlag = true;
    ++_changeCount;
    // An edit that was not recorded leaves the buttons as they were, since it added no step to
    // undo.
    if (recorded)
        enableButtons(true, false);
    return recorded;
}

bool KROUndoManager::undo()
{
    const bool done = UndoManager::undo();
    if (done)
        ++_changeCount;
    updateButtons();
    return done;
}

bool KROUndoManager::redo()
{
    const bool done = UndoManager::redo();
    if (done)
        ++_changeCount;
    updateButtons();
    return done;
}

void KROUndoManager::removeAllActions()
{
    // Only the history goes: the edit flags and the change count stay, so an edited page still
    // counts as edited.
    UndoManager::removeAllActions();
    enableButtons(false, false);
}

void KROUndoManager::removeAllActionsWithTarget(const void* target)
{
    UndoManager::removeAllActionsWithTarget(target);
    enableButtons(false, false);
}

} // namespace lumora
