/*
 * Turns keys, modifiers, pointer positions and drop situations into actions, angles, offsets and
 * zoom values, keeping no state between calls. Key handling works in two stages: modifierFlags and
 * keyCharacter translate Qt's values into flags and a character, the form in which keyAction takes
 * them. For a drop, dropAction picks one action, and that action then selects what
 * dropReducesCounts, dropInsideInfos and dropTemplateFlags do. dropInsideInfos edits the two
 * dictionaries it is given in place, while the rest hand back results.
 */
#include "editor/KROEditorRules.h"

#include "foundation/utils/KROUtilsUnits.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// Widened from float, so the step is slightly more than 0.2 and exact comparisons with a double
// 0.2 fail.
constexpr double kRulesZoomStep = double(0.2f);
constexpr double kRulesMinimumScale = double(0.15f);
constexpr double kRulesMaximumScale = 4.0;
constexpr double kOverlaySide = 75.0;
constexpr double kOverlayMoveHeight = 53.0;

// Moves the value of `key` from one dictionary to the other; a missing value removes it there.
void moveInsideValue(const QString& key, QVariantMap* from, QVariantMap* to)
{
    if (from->contains(key))
        to->insert(key, from->take(key));
    else
        to->remove(key);
}

void exchangeInsideValue(const QString& key, QVariantMap* a, QVariantMap* b)
{
    // Presence is recorded apart from the value, so a key missing on one side ends up missing on
    // the other instead of becoming an invalid entry. If only a holds the key, afterwards only b
    // does. Both sides must be read before the removals below.
    const bool inA = a->contains(key), inB = b->contains(key);
    const QVariant va = a->value(key), vb = b->value(key);
    a->remove(key);
    b->remove(key);
    if (inB)
        a->insert(key, vb);
    if (inA)
        b->insert(key, va);
}

void copyInsideValue(const QString& key, const QVariantMap& from, QVariantMap* to)
{
    if (from.contains(key))
        to->insert(key, from.value(key));
    else
        to->remove(key);
}

} // namespace

unsigned long KROEditorRules::modifierFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned long flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kShift;
    // Qt's Control modifier counts as Command and its Meta modifier as Control, which is how Qt
    // reports a Mac keyboard by default.
    if (modifiers & Qt::ControlModifier)
        flags |= kCommand;
    if (modifiers & Qt::AltModifier)
        flags |= kOption;
    if (modifiers & Qt::MetaModifier)
        flags |= kControl;
    return flags;
}

double KROEditorRules::trackerBaseAngle(long tracker)
{
    switch (tracker) {
    case 1: return 135;
    case 2: return 90;
    case 3: return 45;
    case 4: return 180;
    case 5: return 0;
    case 6: return 225;
    case 7: return 270;
    case 8: return 315;
    // Trackers 9 to 12 repeat the angles of corners 1, 3, 6 and 8.
    case 9: return 135;
    case 10: return 45;
    case 11: return 225;
    case 12: return 315;
    default: return 0;
    }
}

double KROEditorRules::cursorAngle(long tracker, double objectDegree, bool hReverse, bool vReverse)
{
    // One mirroring reverses the sense of the turn and two cancel out. Tracker 3 at 30 degrees
    // gives 45 - 30 = 15, with one reversal 75, and with both 15 again. The sum is not brought
    // into 0 to 360: tracker 5 at 30 degrees gives -30.
    double angle = hReverse ? objectDegree : -objectDegree;
    if (vReverse)
        angle = -angle;
    return trackerBaseAngle(tracker) + angle;
}

KROEditorRules::TrackerCursor KROEditorRules::trackerCursor(bool isImageBox, bool isFixed, long tracker,
                                                            unsigned long flags, bool eitherKey)
{
    const bool command = flags & kCommand, shift = flags & kShift;
    if (tracker >= 1 && tracker <= 8) {
        if (!isImageBox)
            return TrackerCursor::Resize;
        // Being fixed matters only for image boxes and is decided before the modifier keys are
        // looked at.
        if (isFixed)
            return TrackerCursor::Keep;
        const bool corner = tracker == 1 || tracker == 3 || tracker == 6 || tracker == 8;
        if (corner)
            return command && shift ? TrackerCursor::Trimming : TrackerCursor::Resize;
        // Edges work the opposite way to corners: they trim by default and the keys switch them to
        // resizing. With Shift alone on tracker 2, eitherKey gives Resize, while without it both
        // keys are needed and the result is Trimming.
        const bool resizeKeys = eitherKey ? (command || shift) : (command && shift);
        return resizeKeys ? TrackerCursor::Resize : TrackerCursor::Trimming;
    }
    if (tracker >= 9 && tracker <= 12)
        return isImageBox && isFixed ? TrackerCursor::Keep : TrackerCursor::Rotate;
    return TrackerCursor::Keep;
}

gfx::Size KROEditorRules::arrowStep(int unit, bool shift, double dpi, double pageWidthPixels, double pageHeightPixels)
{
    double h = 0, v = 0;
    int from = unit;
    switch (unit) {
    case KROUtilsUnits::kUnitMM: h = v = shift ? 5 : 0.5; break;
    case KROUtilsUnits::kUnitInch: h = v = shift ? 0.25 : 0.03125; break;
    case KROUtilsUnits::kUnitPixel: h = v = shift ? 50 : 5; break;
    case KROUtilsUnits::kUnitPercent:
        // A plain step is a tenth of a percent of the page and a Shift step one percent, so a page
        // 2000 pixels wide moves by 2 or 20. The values are already pixels, hence the change of
        // unit before the conversion.
        h = pageWidthPixels / 1000 * (shift ? 10 : 1);
        v = pageHeightPixels / 1000 * (shift ? 10 : 1);
        from = KROUtilsUnits::kUnitPixel;
        break;
    default: return {};
    }
    return {KROUtilsUnits::convertMicroMUnitFrom(from, h, dpi), KROUtilsUnits::convertMicroMUnitFrom(from, v, dpi)};
}

gfx::Point KROEditorRules::arrowDiff(int mask, gfx::Size step)
{
    // Steps are summed, so opposite arrows held together cancel out. Down increases y.
    gfx::Point diff;
    if (mask & kArrowLeft)
        diff.x -= step.width;
    if (mask & kArrowRight)
        diff.x += step.width;
    if (mask & kArrowDown)
        diff.y += step.height;
    if (mask & kArrowUp)
        diff.y -= step.height;
    return diff;
}

char32_t KROEditorRules::keyCharacter(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers)
{
    // These keys carry control codes as text and have key codes above 0x7E, so without this table
    // the steps below would return 0 for them.
    switch (qtKey) {
    case Qt::Key_Backspace: return 0x7F;
    case Qt::Key_Delete: return 0xF728;
    case Qt::Key_Return: return 0x0D;
    case Qt::Key_Enter: return 0x03;
    case Qt::Key_Escape: return 0x1B;
    default: break;
    }
    // A typed text is the character unless the Control key (Command) turned it into a control code.
    if (!text.isEmpty()) {
        const char32_t first = text.toUcs4().value(0);
        if (first >= 0x20 && first != 0x7F)
            return first;
    }
    // Control with M arrives as the text 0x0D, which is refused above. Rebuilding the letter from
    // the key code gives 'm', so the shortcut is not taken for Return.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return char32_t((modifiers & Qt::ShiftModifier ? 'A' : 'a') + (qtKey - Qt::Key_A));
    if (qtKey >= 0x20 && qtKey <= 0x7E)
        return char32_t(qtKey);
    return 0;
}

KROEditorRules::KeyAction KROEditorRules::keyAction(char32_t c, unsigned long flags)
{
    const bool command = flags & kCommand;
    if (c == 0x7F || c == 0xF728)
        return flags & kOption ? KeyAction::BackgroundTool : KeyAction::DeleteSelection;
    // Letter case matters here, and Command is not consulted: 'M' picks the shape tool, while 'm'
    // does something only with Command, in the second switch.
    switch (c) {
    case 0x0D:
    case 0x03: return KeyAction::StartTextEditing;
    case 0x1B: return KeyAction::Escape;
    case U'A': return KeyAction::SelectTool;
    case U'H': return KeyAction::HandTool;
    case U'M': return KeyAction::ShapeTool;
    case U'T': return KeyAction::TextTool;
    default: break;
    }
    if (!command)
        return KeyAction::None;
    switch (c) {
    case U'+':
    case U';': return KeyAction::ZoomIn;
    case U'-': return KeyAction::ZoomOut;
    case U'0': return KeyAction::ZoomFit;
    case U'm': return KeyAction::Minimise;
    case U'w': return KeyAction::Swallow;
    default: return KeyAction::None;
    }
}

bool KROEditorRules::isNoDragAction(KeyAction action)
{
    switch (action) {
    case KeyAction::SelectTool:
    case KeyAction::HandTool:
    case KeyAction::ShapeTool:
    case KeyAction::TextTool:
    case KeyAction::BackgroundTool:
    case KeyAction::ZoomIn:
    case KeyAction::ZoomOut:
    case KeyAction::ZoomFit:
    case KeyAction::Minimise: return true;
    default: return false;
    }
}

double KROEditorRules::keyZoomRatio(KeyAction action, double scale)
{
    switch (action) {
    case KeyAction::ZoomIn: return std::min(scale + kRulesZoomStep, kRulesMaximumScale);
    case KeyAction::ZoomOut: return std::max(scale - kRulesZoomStep, kRulesMinimumScale);
    // A marker outside the zoom range, not a scale; the caller has to test for it before using the
    // result as a ratio.
    case KeyAction::ZoomFit: return -1;
    default: return scale;
    }
}

double KROEditorRules::handWheelRatio(double scale, double deltaY)
{
    // At scale 1 a delta of 10 gives 1.2, and a delta of -50 would give 0 but is held at the
    // minimum.
    return std::max(scale * (1 + deltaY / 50), kRulesMinimumScale);
}

double KROEditorRules::sliderFraction(double r)
{
    // The curve is steep around the centre and flattens towards the ends: 0.5 gives 0.75 and -0.5
    // gives -0.75. Without the clamp it would turn back past the ends, with 2 giving 0.
    r = std::clamp(r, -1.0, 1.0);
    return r >= 0 ? 1 - (1 - r) * (1 - r) : (1 + r) * (1 + r) - 1;
}

double KROEditorRules::knobX(double fraction) { return 31.5 + 17 * fraction; }

KROEditorRules::PictureZoom KROEditorRules::pictureZoom(double fraction, double startZoom, gfx::Point startOffset)
{
    PictureZoom result;
    result.zoom = std::min((1 + fraction) * startZoom, 100.0);
    // Uses the capped zoom, so the offset grows by the ratio really applied. From zoom 80 with
    // fraction 0.5, 120 is capped to 100, k is 1.25 and an offset of 8 becomes 10. A zero start
    // zoom leaves the offset unchanged.
    const double k = startZoom != 0 ? result.zoom / startZoom : 1;
    result.offset = {startOffset.x * k, startOffset.y * k};
    return result;
}

gfx::Point KROEditorRules::pictureMoveOffset(gfx::Point startOffset, gfx::Point travel, double boxDegree,
                                             bool hReverse, bool vReverse, bool shift)
{
    const double dx = hReverse ? -travel.x : travel.x;
    const double dy = vReverse ? -travel.y : travel.y;
    // Turning the mirrored travel by minus the box angle expresses it along the box's own axes.
    // For a box at 90 degrees, a travel of (10, 0) becomes about (0, -10).
    const double a = -boxDegree * M_PI / 180;
    const double c = double(std::cos(float(a))), s = double(std::sin(float(a)));
    const double x = dx * c - dy * s;
    const double y = dy * c + dx * s;
    if (!shift)
        return {startOffset.x + x, startOffset.y + y};
    // The stronger axis is chosen after the turn, so Shift locks movement to the box's axes, not
    // the screen's. A tie goes to y.
    if (std::fabs(x) > std::fabs(y))
        return {startOffset.x + x, startOffset.y};
    return {startOffset.x, startOffset.y + y};
}

int KROEditorRules::overlayHoverMode(int currentMode, gfx::Point local)
{
    // Modes 3 and 4 persist wherever the pointer goes; this function does not end them.
    if (currentMode == 3 || currentMode == 4)
        return currentMode;
    if (local.x < 0 || local.x > kOverlaySide || local.y < 0 || local.y > kOverlaySide)
        return 0;
    // The borders are inclusive: y of 53 still gives 1, 75 gives 2, and anything beyond 75 gives
    // 0.
    return local.y > kOverlayMoveHeight ? 2 : 1;
}

gfx::Rect KROEditorRules::dragSelectionRect(gfx::Point anchor, gfx::Point pointer)
{
    // Works for a drag in any direction: from (10, 20) to (4, 26) gives origin (4.5, 20.5) and
    // size 6 by 6.
    return {std::min(anchor.x, pointer.x) + 0.5, std::min(anchor.y, pointer.y) + 0.5, std::fabs(pointer.x - anchor.x),
            std::fabs(pointer.y - anchor.y)};
}

KROEditorRules::DropAction KROEditorRules::dropAction(const DropSituation& s)
{
    if (!s.hasTarget)
        return s.onBlankBox ? DropAction::ReturnToPlace : DropAction::Plain;
    if (!s.draggedIsBox || s.draggedLocked || !s.draggedByBody)
        return DropAction::Plain;
    if (s.droppedBack)
        return DropAction::ReturnToPlace;
    // Filling an empty box does not require the pointer to be in the highlight, unlike the
    // exchange below.
    if (!s.targetHasPicture && s.draggedHasPicture && !s.draggedInGroup)
        return s.draggedFixed ? DropAction::IntoEmptyFromFixed : DropAction::IntoEmptyFromFloating;
    if (s.draggedHasPicture && s.highlightContains) {
        if (!s.draggedFixed)
            return DropAction::ExchangeFromFloating;
        return s.targetFixed ? DropAction::ExchangeFixedFixed : DropAction::ExchangeFixedToFloating;
    }
    return DropAction::Plain;
}

int KROEditorRules::dropLimitAlertKind(qint64 objects, qint64 imageBoxes)
{
    if (objects <= 255 && imageBoxes <= 100)
        return -1;
    // Kind 1 means only the image boxes exceed their limit. Too many objects gives 0, even when
    // both limits are passed: 255 and 101 give 1, 256 and 101 give 0.
    return imageBoxes > 100 && objects <= 255 ? 1 : 0;
}

bool KROEditorRules::dropReducesCounts(DropAction action)
{
    // The same three actions give the dragged object blankIndex in dropInsideInfos, so keep both
    // lists in step.
    return action == DropAction::IntoEmptyFromFixed || action == DropAction::ExchangeFixedFixed ||
           action == DropAction::ExchangeFixedToFloating;
}

void KROEditorRules::dropInsideInfos(DropAction action, QVariantMap* d, QVariantMap* t, qint64 blankIndex,
                                     bool testMode)
{
    const QString path = QStringLiteral("path"), original = QStringLiteral("originalPath"),
                  eliminate = QStringLiteral("auto_eliminate"), index = QStringLiteral("OBJECT_INDEX");
    switch (action) {
    case DropAction::IntoEmptyFromFixed:
        moveInsideValue(path, d, t);
        moveInsideValue(original, d, t);
        d->insert(index, blankIndex);
        break;
    case DropAction::IntoEmptyFromFloating:
        moveInsideValue(path, d, t);
        moveInsideValue(original, d, t);
        moveInsideValue(eliminate, d, t);
        break;
    case DropAction::ExchangeFixedFixed:
    case DropAction::ExchangeFixedToFloating:
        exchangeInsideValue(path, d, t);
        exchangeInsideValue(original, d, t);
        exchangeInsideValue(eliminate, d, t);
        d->insert(index, blankIndex);
        break;
    case DropAction::ExchangeFromFloating:
        // The paths must be compared before path is copied below; afterwards they would be equal
        // and the elimination value would not be carried over. The dragged dictionary stays
        // unchanged in this action.
        if (!testMode && t->value(path) != d->value(path))
            copyInsideValue(eliminate, *d, t);
        copyInsideValue(path, *d, t);
        copyInsideValue(original, *d, t);
        break;
    default: break;
    }
}

void KROEditorRules::dropTemplateFlags(DropAction action, bool draggedFlag, bool targetFlag, bool* newDragged,
                                       bool* newTarget)
{
    *newDragged = draggedFlag;
    *newTarget = targetFlag;
    // Two fixed boxes swap flags, so false and true become true and false. In the other exchanges
    // the dragged object keeps its flag only if both were set, so the same input gives false and
    // false.
    if (action == DropAction::ExchangeFixedFixed) {
        *newDragged = targetFlag;
        *newTarget = draggedFlag;
    } else if (action == DropAction::ExchangeFixedToFloating || action == DropAction::ExchangeFromFloating) {
        *newDragged = draggedFlag && targetFlag;
        *newTarget = draggedFlag;
    }
}

bool KROEditorRules::isBlankText(const QString& text) { return text.trimmed().isEmpty(); }

KROEditorRules::StopEditing KROEditorRules::stopEditingAction(bool isNewText, bool cancel, bool textEmpty)
{
    if (isNewText)
        return cancel || textEmpty ? StopEditing::DiscardNew : StopEditing::AddNew;
    // Cancel is tested before emptiness, so cancelling after clearing an existing text restores it
    // instead of removing it.
    if (cancel)
        return StopEditing::RestoreExisting;
    return textEmpty ? StopEditing::RemoveExisting : StopEditing::CommitExisting;
}

bool KROEditorRules::isEditActionEnabled(EditAction action, const EditMenuState& s)
{
    if (s.editingText || s.dragging)
        return false;
    switch (action) {
    case EditAction::Undo: return s.canUndo;
    case EditAction::Redo: return s.canRedo;
    // Copy accepts any selection, whereas Cut and Delete need selectingUnlocked.
    case EditAction::Copy: return s.selecting;
    case EditAction::Cut:
    case EditAction::Delete: return s.selectingUnlocked;
    case EditAction::Paste: return s.bookOpen && s.copyMode;
    case EditAction::PasteImageEffectOnly: return s.bookOpen && s.selectingUnlocked && s.copyModeEffect;
    case EditAction::SelectAll: return s.hasObjects;
    default: return false;
    }
}

gfx::Point KROEditorRules::copyOffsetInPageUnits(gfx::Point pixels, double dpi)
{
    // Pixels become inches, then millimetres, then micrometres: 72 pixels at 72 dpi give about
    // 25400. Each step is rounded to float, so computing in double would alter the last digits.
    // The dpi must not be zero.
    const auto convert = [dpi](double p) { return double(float(float(float(p) / float(dpi)) * 25.4f) * 1000.0f); };
    return {convert(pixels.x), convert(pixels.y)};
}

} // namespace lumora
