// The page editing view's keys and the operations its handlers share: arrow-key runs, the key
// table, Escape, the object-count alert, the effect window, material downloads and the board.
#include "editor/KROBoxOperation.h"
#include "editor/KROCoordPosWindowController.h"
#include "editor/KRODocumentView.h"
#include "editor/KRODropBox.h"
#include "editor/KROEditorRules.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectWindowController.h"
#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"
#include "platform/Strings.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace lumora {

namespace {

using Rules = KROEditorRules;

// Holds the replacement for the modal alert in a function-local static, so one runner serves every
// view and is built on first use. While it is empty, showAlert puts up its own message box.
KRODocumentView::AlertRunner& alertRunner()
{
    static KRODocumentView::AlertRunner runner;
    return runner;
}

// Shared by all views like the alert runner. openImageEffectWindow hands the prepared window to it
// when one is set and otherwise runs the window modally.
KRODocumentView::EffectWindowRunner& effectWindowRunner()
{
    static KRODocumentView::EffectWindowRunner runner;
    return runner;
}

// Zero doubles as the answer "not an arrow key": keyDownWith and keyUpWith both rely on it to skip
// the arrow-run bookkeeping for other keys.
int arrowBit(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return Rules::kArrowLeft;
    case Qt::Key_Right: return Rules::kArrowRight;
    case Qt::Key_Down: return Rules::kArrowDown;
    case Qt::Key_Up: return Rules::kArrowUp;
    default: return 0;
    }
}

// Tells the keys that only change the modifier state from the rest; both event handlers send these
// to flagsChanged instead of the key table or the arrow run.
bool isModifierKey(int qtKey)
{
    return qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt || qtKey == Qt::Key_Meta ||
           qtKey == Qt::Key_AltGr;
}

// Without services the mode reads as 2, the one the SelectTool key sets, so deletion and the
// default branch of Escape still work then.
int keysToolMode()
{
    const AppServices* services = AppServices::instance();
    return services ? services->currentToolMode() : 2;
}

void keysChangeToolMode(int mode)
{
    if (AppServices* services = AppServices::instance())
        services->changeToolMode(mode);
}

// The modifiers a modifier key's own event leaves held.
Qt::KeyboardModifiers modifiersAfter(int qtKey, Qt::KeyboardModifiers modifiers, bool pressed)
{
    // Keys without a case here, AltGr among them, keep NoModifier, and the expression below then
    // returns the modifiers unchanged.
    Qt::KeyboardModifier own = Qt::NoModifier;
    switch (qtKey) {
    case Qt::Key_Shift: own = Qt::ShiftModifier; break;
    case Qt::Key_Control: own = Qt::ControlModifier; break;
    case Qt::Key_Alt: own = Qt::AltModifier; break;
    case Qt::Key_Meta: own = Qt::MetaModifier; break;
    default: break;
    }
    // The event's own modifier is forced on or off whatever the event reported. Releasing Shift
    // with Shift and Control reported leaves Control; pressing Shift with only Control reported
    // gives both.
    return pressed ? modifiers | own : modifiers & ~Qt::KeyboardModifiers(own);
}

} // namespace

static KRODocumentView::QuestionRunner& viewQuestionRunner()
{
    static KRODocumentView::QuestionRunner runner;
    return runner;
}

void KRODocumentView::setAlertRunner(AlertRunner runner) { alertRunner() = std::move(runner); }
void KRODocumentView::setQuestionRunner(QuestionRunner runner) { viewQuestionRunner() = std::move(runner); }

// Blocks until the question is answered and returns true for the yes button. An installed runner
// replaces the dialog completely, and its answer is returned as it stands.
bool KRODocumentView::askQuestion(const QString& title, const QString& message, const QString& yes, const QString& no)
{
    if (viewQuestionRunner())
        return viewQuestionRunner()(title, message, yes, no);
    // The title goes in as the box's main text and the window title stays empty; the message
    // follows as informative text below it.
    QMessageBox question(QMessageBox::Warning, QString(), title, QMessageBox::NoButton, this);
    question.setInformativeText(message);
    QPushButton* yesButton = question.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* noButton = question.addButton(no, QMessageBox::RejectRole);
    // Neither Return nor Escape answers it.
    question.setDefaultButton(static_cast<QPushButton*>(nullptr));
    question.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    (void)noButton;
    question.exec();
    // Comparing with the yes button's pointer makes any other way of closing the box count as a
    // no.
    return question.clickedButton() == yesButton;
}
void KRODocumentView::setEffectWindowRunner(EffectWindowRunner runner) { effectWindowRunner() = std::move(runner); }

// --- keys ---

bool KRODocumentView::keyDownWith(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    _isSelectObjectDrag = false;
    // A modifier pressed alone ends here as consumed. It reaches neither the key table nor the
    // arrow code, so it cannot start or extend an arrow run.
    if (isModifierKey(qtKey)) {
        flagsChanged(Rules::modifierFlags(modifiersAfter(qtKey, modifiers, true)));
        return true;
    }
    const unsigned long flags = Rules::modifierFlags(modifiers);
    const char32_t c = Rules::keyCharacter(qtKey, text, modifiers);
    const bool dragging = _pageObject && _pageObject->draggingObject();
    bool consumed = false;
    if (c != 0) {
        const Rules::KeyAction action = Rules::keyAction(c, flags);
        // Deletion happens only in tool mode 2 with no drag under way, yet the key counts as
        // consumed in the other cases too, so it is not passed on to the parent widget.
        if (action == Rules::KeyAction::DeleteSelection) {
            if (keysToolMode() == 2 && !dragging) {
                removeActiveObject();
                _boxOperation->setOperationMode(0);
            }
            return true;
        }
        // Leaving here also skips the arrow code below, and the false result lets keyPressEvent
        // hand the key to QWidget.
        if (Rules::isNoDragAction(action) && dragging)
            return false;
        switch (action) {
        case Rules::KeyAction::StartTextEditing:
            if (_pageObject) {
                // Editing needs exactly one selected object, and that one must be text; with none,
                // several or another type the key does nothing here.
                const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
                if (selection.size() == 1 && selection.front()->objectType() == kObjectTypeText)
                    startEditingTextObject(selection.front());
            }
            break;
        case Rules::KeyAction::Escape:
            escapeKey();
            consumed = true;
            break;
        case Rules::KeyAction::SelectTool:
            keysChangeToolMode(2);
            consumed = true;
            break;
        case Rules::KeyAction::HandTool:
        case Rules::KeyAction::ShapeTool:
        case Rules::KeyAction::TextTool:
        case Rules::KeyAction::BackgroundTool: {
            // These are the tool mode numbers that escapeKey switches on: 12 and 8 go straight
            // back to select there, while 6 and 7 first discard a pending object.
            const int mode = action == Rules::KeyAction::HandTool    ? 12
                             : action == Rules::KeyAction::ShapeTool ? 7
                             : action == Rules::KeyAction::TextTool  ? 6
                                                                     : 8;
            keysChangeToolMode(mode);
            hideCoordinateWindow();
            consumed = true;
            break;
        }
        case Rules::KeyAction::ZoomIn:
        case Rules::KeyAction::ZoomOut:
        case Rules::KeyAction::ZoomFit: {
            hideCoordinateWindow();
            const double ratio = Rules::keyZoomRatio(action, getScaleRatio());
            NotificationCenter::defaultCenter().post(QStringLiteral("ChangeScaleDocumentWindow"),
                                                     QVariant(float(ratio)), {}, this);
            consumed = true;
            break;
        }
        case Rules::KeyAction::Minimise:
            hideCoordinateWindow();
            if (QWidget* top = window())
                top->showMinimized();
            consumed = true;
            break;
        case Rules::KeyAction::Swallow: consumed = true; break;
        default: break;
        }
    }
    // This stands outside the key table, so an arrow key gets here whether or not it also produced
    // a character and an action above.
    if (const int bit = arrowBit(qtKey)) {
        hideCoordinateWindow();
        if (!autoRepeat)
            _heldArrowKeys.insert(qtKey);
        // The step combines every arrow still held: with Left down, pressing Up gives the Left and
        // Up bits together and the selection moves diagonally.
        int mask = 0;
        for (int key : _heldArrowKeys)
            mask |= arrowBit(key);
        // A run begins with the first arrow pressed while no other is held. It fixes the Command
        // state for the whole run and clears the summed offset; a second arrow joins the run and
        // resets neither.
        if (!autoRepeat && _heldArrowKeys.size() == 1) {
            _arrowKeyMoveWithCtrl = flags & Rules::kCommand;
            _arrowKeyMoveDiff = {};
        }
        // The mask is empty when an auto-repeat arrives for a key whose first press was never
        // recorded here; the key's own bit is used then.
        if (handleArrowKeyEvent(mask ? mask : bit, flags)) {
            update();
            consumed = true;
        }
    }
    return consumed;
}

// Ends what keyDownWith began. Releases of other keys return false, which sends them on to
// QWidget.
bool KRODocumentView::keyUpWith(int qtKey, bool autoRepeat)
{
    makeTooltip();
    if (!arrowBit(qtKey))
        return false;
    // Auto-repeat sends a release before every repeated press: the key is still held.
    if (autoRepeat)
        return true;
    _heldArrowKeys.remove(qtKey);
    // The run closes only when the last held arrow goes up, and the page then gets the total
    // offset of all steps: three steps of 2 to the right arrive as 6. The sum must be cleared
    // after that call, not before.
    if (_heldArrowKeys.isEmpty() && _pageObject) {
        _pageObject->endMoveObject(_pageObject->selectedObjectAndGroupArray(), _arrowKeyMoveDiff,
                                   _arrowKeyMoveWithCtrl);
        sendSelectedObjectInfo();
        _arrowKeyMoveDiff = {};
    }
    return true;
}

// Keys left unconsumed go to QWidget, whose handler ignores the event so that Qt can offer it to
// the parent.
void KRODocumentView::keyPressEvent(QKeyEvent* event)
{
    if (!keyDownWith(event->key(), event->text(), event->modifiers(), event->isAutoRepeat()))
        QWidget::keyPressEvent(event);
}

void KRODocumentView::keyReleaseEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) {
        flagsChanged(Rules::modifierFlags(modifiersAfter(event->key(), event->modifiers(), false)));
        return;
    }
    if (!keyUpWith(event->key(), event->isAutoRepeat()))
        QWidget::keyReleaseEvent(event);
}

// Moves the selection by one step and adds it to the run's total. False means that nothing moved,
// and keyDownWith then leaves the key unconsumed unless the key table took it.
bool KRODocumentView::handleArrowKeyEvent(int directionMask, unsigned long flags)
{
    if (!_pageObject || !_pageObject->objectSelecting())
        return false;
    // Command has to stay as it was when the run began. If it is pressed or let go midway, further
    // steps are refused until a new run starts, so one total never mixes both kinds of move.
    if (bool(flags & Rules::kCommand) != _arrowKeyMoveWithCtrl)
        return false;
    _boxOperation->setHidden(true);
    // The step length depends on the page's unit, resolution and size and on Shift; arrowDiff then
    // turns it into a signed offset for the directions in the mask.
    const gfx::Size step = Rules::arrowStep(_pageObject->getUnitType(), flags & Rules::kShift, _pageObject->getDpi(),
                                            _pageObject->getPageWidth(), _pageObject->getPageHeight());
    const gfx::Point diff = Rules::arrowDiff(directionMask, step);
    _pageObject->moveObjectWithDiffMoveImageRegistUndo(_pageObject->selectedObjectAndGroupArray(), diff,
                                                       _arrowKeyMoveWithCtrl, false);
    // keyUpWith passes this sum to endMoveObject, so it has to grow by exactly the offset given to
    // the page above.
    _arrowKeyMoveDiff.x += diff.x;
    _arrowKeyMoveDiff.y += diff.y;
    sendSelectedObjectInfo();
    return true;
}

void KRODocumentView::escapeKey()
{
    if (!_pageObject)
        return;
    // A drag is cancelled before the tool mode is looked at, and the method returns. Leaving a
    // tool therefore takes another Escape after the one that dropped the drag.
    if (_pageObject->draggedObject()) {
        _pageObject->cancelDraggObject();
        _dropBox->hide();
        _boxOperation->changeDefMouseCursor();
        _boxOperation->cancelImageInBox();
        sendSelectedObjectInfo();
        update();
        return;
    }
    AppServices* services = AppServices::instance();
    switch (keysToolMode()) {
    case 8:
    case 12:
    case 13:
    case 14: backToSelect(); break;
    case 6:
        // Escape works in two stages here: the first press discards the unfinished text object and
        // keeps the tool, the next one, with nothing pending, leaves the tool.
        if (_pageObject->tempTextObject()) {
            _pageObject->clearTextObject();
            sendSelectedObjectInfo();
            update();
        } else if (services) {
            services->changeSelectMode();
        }
        break;
    case 7:
        // The same two stages as for text, but the info and the view are refreshed in both cases.
        if (_pageObject->tempShapeObject())
            _pageObject->clearShapeObject();
        else if (services)
            services->changeSelectMode();
        sendSelectedObjectInfo();
        update();
        break;
    default:
        _boxOperation->cancelImageInBox();
        sendSelectedObjectInfo();
        update();
        break;
    }
}

// --- shared operations ---

void KRODocumentView::showObjectMaxAlertAfterDelay(int kind, int delayMilliseconds)
{
    // With the view as context object, Qt drops the pending call if the view is destroyed first. A
    // negative delay such as -5 becomes 0 and fires on the next pass of the event loop.
    QTimer::singleShot(std::max(0, delayMilliseconds), this, [this, kind] { showObjectMaxAlert(kind); });
}

void KRODocumentView::showObjectMaxAlert(int kind)
{
    const QString message = localizedString(QStringLiteral("STR_COMMON_ERROR_TITLE"));
    // Kind 1 selects the text about images; every other value gets the general one.
    const QString informative = localizedString(kind == 1 ? QStringLiteral("STR_WARNING_NOT_PUT_ANY_IMAGE")
                                                          : QStringLiteral("STR_WARNING_NOT_PUT_ANY_MORE"));
    showAlert(message, informative, localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
}

void KRODocumentView::showAlert(const QString& title, const QString& message, const QString& button)
{
    if (alertRunner()) {
        alertRunner()(title, message, button);
        return;
    }
    QMessageBox alert(QMessageBox::Warning, QString(), title, QMessageBox::NoButton, this);
    alert.setInformativeText(message);
    alert.addButton(button, QMessageBox::AcceptRole);
    alert.exec();
}

// Lets the window preview effects on the live objects, then puts the saved state back and applies
// the result through the page only on OK. Any other result leaves the objects as restored.
void KRODocumentView::openImageEffectWindow(qint64 tabIndex, bool tabCheckOnState)
{
    if (!_pageObject)
        return;
    KROObject* last = _pageObject->getLastSelectObject();
    if (!last)
        return;
    const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
    ImageEffectEntryList backup;
    // Each selected object adds an entry, even an empty one, because the restore loop pairs backup
    // and selection by index. Effects and colours are copied, so previews cannot alter the saved
    // values.
    for (KROObject* object : selection) {
        ImageEffectEntry entry;
        if (object->imageEffect())
            entry.imageEffect = std::make_shared<ImageEffect>(*object->imageEffect());
        if (const auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<const KROBoxObject*>(object)
                                                                     : nullptr) {
            if (box->isAppliedSloppyBorder()) {
                entry.sloppyFilePath = box->sloppyImagePath();
                if (box->sloppyColor())
                    entry.sloppyColor = box->sloppyColor()->copy();
            }
            if (box->isAppliedStencil())
                entry.stencilFilePath = box->stencilImagePath();
        }
        backup.append(entry);
    }
    // The last selected object decides whether the window opens, since its effect and box settings
    // are the ones the window is filled with.
    if (!last->imageEffect() || !last->imageEffect()->canSetImageEffect())
        return;

    ImageEffectWindowController window(QStringLiteral("ImageEffectWindow"), this);
    window.setEffect(std::make_shared<ImageEffect>(*last->imageEffect()));
    if (const auto* box = last->objectType() == kObjectTypeBox ? dynamic_cast<const KROBoxObject*>(last) : nullptr) {
        if (box->isAppliedSloppyBorder() && box->sloppyColor())
            window.setSloppySettingColor(box->sloppyImagePath(), box->sloppyColor()->copy());
        if (box->isAppliedStencil())
            window.setStencilSetting(box->stencilImagePath());
    }
    window.setEffectArray(backup);
    window.setSelectTabIndex(tabIndex);
    // Posts the effect once before the window runs, so the tab's checked state is sent out without
    // any input from the user.
    if (tabCheckOnState) {
        window.loadWindow();
        window.setTabCheckOnState(nullptr);
        window.postImageEffect();
    }
    const int code = effectWindowRunner() ? effectWindowRunner()(window) : window.exec();

    // The window's previews changed the objects directly: everything goes back first.
    for (qsizetype i = 0; i < backup.size() && size_t(i) < selection.size(); ++i) {
        KROObject* object = selection[size_t(i)];
        // The selection holds raw pointers collected before the window ran, so each one is checked
        // against the page again before it is touched.
        if (!pageHoldsObject(object))
            continue;
        const ImageEffectEntry& entry = backup[i];
        // An empty entry means the object had no effect when the window opened, so there is
        // nothing to put back. The stencil and border below follow the same rule.
        if (entry.imageEffect)
            object->setImageEffect(*entry.imageEffect);
        if (auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr) {
            if (!entry.stencilFilePath.isEmpty())
                box->setStencil(entry.stencilFilePath);
            if (!entry.sloppyFilePath.isEmpty() && entry.sloppyColor)
                box->setSloppyBorder(KROUtilsPaths::sloppyBorderBaseImagePath(), entry.sloppyFilePath,
                                     entry.sloppyColor.get());
        }
    }
    // Targets and effects are filled side by side, so entry i of one belongs to entry i of the
    // other. Every object gets its own copy of the window's effect rather than a shared one.
    if (code == ImageEffectWindowController::kResultOK && window.effect()) {
        std::vector<KROObject*> targets;
        KROPageObject::DecorationEffects effects;
        for (KROObject* object : selection) {
            if (!pageHoldsObject(object))
                continue;
            targets.push_back(object);
            effects.push_back(std::make_shared<const ImageEffect>(*window.effect()));
        }
        _pageObject->setImageEffectWithEffects(targets, effects);
    }
    window.close();
    update();
    sendSelectedObjectInfo();
}

// Reports false when there are no services; otherwise the result is the one the services return.
bool KRODocumentView::downloadMaterial(const QVariant& item)
{
    AppServices* services = AppServices::instance();
    return services ? services->downloadActualData(item) : false;
}

// Does nothing without a board, the same condition under which the page base menu disables its
// cancel item.
void KRODocumentView::cancelBoard()
{
    if (!_pageObject || _pageObject->getBoardPath().isEmpty())
        return;
    _pageObject->setBoard(std::nullopt);
    update();
}

} // namespace lumora
