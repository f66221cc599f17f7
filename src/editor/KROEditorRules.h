#pragma once

#include "platform/gfx/Geometry.h"

#include <QString>
#include <QVariantMap>
#include <Qt>

namespace lumora {

// The decisions of the page editing view's input handling as plain functions of what the view
// and the page report: cursors for trackers, arrow-key steps, the key table, zoom values, the
// in-box picture move and zoom, the overlay's hover mode, the drop decision at the end of a drag,
// the end of in-place text editing and the edit menu's enabling. The view only gathers the
// inputs from its events and the page and carries out what these answer.
struct KROEditorRules {
    // --- modifiers (the platform's masks; Command is Ctrl, Option is Alt, Control is Meta) ---
    static constexpr unsigned long kShift = 0x20000;
    static constexpr unsigned long kControl = 0x40000;
    static constexpr unsigned long kOption = 0x80000;
    static constexpr unsigned long kCommand = 0x100000;
    static unsigned long modifierFlags(Qt::KeyboardModifiers modifiers);

    // --- cursors of trackers ---
    // The tracker's base angle in degrees (1 -> 135, 2 -> 90, ..., 12 -> 315, others 0).
    static double trackerBaseAngle(long tracker);
    // The base angle plus the object's angle as the cursor turns it: the object's angle is taken
    // negative unless mirrored horizontally, and negated once more when mirrored vertically.
    static double cursorAngle(long tracker, double objectDegree, bool hReverse, bool vReverse);
    enum class TrackerCursor { Keep, Resize, Trimming, Rotate, Arrow };
    // The cursor over a tracker of an object. `eitherKey`: during a drag and on a modifier change
    // either Command or Shift turns an edge tracker of an image box into the resize cursor;
    // otherwise both must be held. Body and no-tracker answer Keep.
    static TrackerCursor trackerCursor(bool isImageBox, bool isFixed, long tracker, unsigned long flags,
                                       bool eitherKey);

    // --- arrow keys ---
    // Direction bits of held arrow keys.
    static constexpr int kArrowLeft = 1, kArrowRight = 2, kArrowDown = 4, kArrowUp = 8;
    // One nudge step in layer units for the ruler unit: width is the horizontal step, height the
    // vertical one (they differ only for percent, a thousandth of the page's pixel size).
    static gfx::Size arrowStep(int unit, bool shift, double dpi, double pageWidthPixels, double pageHeightPixels);
    // The move of one key event for the held directions.
    static gfx::Point arrowDiff(int directionMask, gfx::Size step);

    // --- keys ---
    // The character a key stands for, ignoring modifiers other than Shift, in the platform's
    // codes: Delete U+007F, forward delete U+F728, Return U+000D, Enter U+0003, Escape U+001B;
    // 0 when it has none.
    static char32_t keyCharacter(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers);
    enum class KeyAction {
        None,
        DeleteSelection, // Delete or forward delete without Option
        StartTextEditing, // Return or Enter
        Escape,
        SelectTool,
        HandTool,
        ShapeTool,
        TextTool,
        BackgroundTool, // Delete with Option
        ZoomIn,
        ZoomOut,
        ZoomFit,
        Minimise,
        Swallow, // Command-w: consumed, nothing else
    };
    static KeyAction keyAction(char32_t character, unsigned long flags);
    // Actions skipped while a page drag is in progress (the key then goes to the platform).
    static bool isNoDragAction(KeyAction action);
    // The zoom the keys ask for: +0.2 up to 4.0, -0.2 down to 0.15, -1 to fit.
    static double keyZoomRatio(KeyAction action, double scale);

    // --- wheel and slider ---
    // The hand tool's wheel: s (1 + dy / 50), never below the smallest zoom (a negative ratio
    // would read as "fit").
    static double handWheelRatio(double scale, double deltaY);
    // The slider curve: 1 - (1 - r)^2 for r >= 0, (1 + r)^2 - 1 below, r clamped to -1 ... 1.
    static double sliderFraction(double r);
    // The slider knob's x in the overlay for a slider value.
    static double knobX(double fraction);
    struct PictureZoom {
        double zoom = 1;
        gfx::Point offset;
    };
    // The zoom of the picture in its box for a slider value: min((1 + f) start zoom, 100), the
    // offset scaled with it.
    static PictureZoom pictureZoom(double fraction, double startZoom, gfx::Point startOffset);
    // The picture offset after a move inside the box: the travel (layer units) mirrored with the
    // box, turned by minus its angle and added to the start offset; with Shift only its larger
    // component.
    static gfx::Point pictureMoveOffset(gfx::Point startOffset, gfx::Point travel, double boxDegree, bool hReverse,
                                        bool vReverse, bool shift);

    // --- overlay ---
    // The overlay's mode for the pointer at `local` (overlay coordinates): modes 3 and 4 stay;
    // otherwise 0 outside the 75-square (edges inside), 2 below y 53, else 1.
    static int overlayHoverMode(int currentMode, gfx::Point local);

    // --- rubber band ---
    // The rectangle between the anchor and the pointer, extents made positive and moved by half a
    // unit both ways.
    static gfx::Rect dragSelectionRect(gfx::Point anchor, gfx::Point pointer);

    // --- drop decision at the end of a drag ---
    struct DropSituation {
        bool hasTarget = false;       // an unlocked image box under the point other than D
        bool onBlankBox = false;      // the point lies on a blank box (only read without a target)
        bool draggedIsBox = false;
        bool draggedLocked = false;
        bool draggedByBody = false;
        bool draggedHasPicture = false;
        bool draggedFixed = false;
        bool draggedInGroup = false;
        bool targetHasPicture = false;
        bool targetFixed = false;
        bool droppedBack = false;     // one blank box, the target below it, the point inside it
        bool highlightContains = false;
    };
    enum class DropAction {
        ReturnToPlace,     // D back into its blank box's place; the drag is cancelled
        IntoEmptyFromFixed,
        IntoEmptyFromFloating,
        ExchangeFixedFixed,
        ExchangeFixedToFloating,
        ExchangeFromFloating,
        Plain,             // nothing moves between boxes; the limit check and the drag's end
    };
    static DropAction dropAction(const DropSituation& situation);
    // Whether the action ends in the limit check (everything but ReturnToPlace).
    static bool dropEndsInLimitCheck(DropAction action) { return action != DropAction::ReturnToPlace; }
    // The object-count alert kind for N objects and Nb image boxes: -1 none, 1 image boxes alone
    // over 100, else 0 over 255.
    static int dropLimitAlertKind(qint64 objects, qint64 imageBoxes);
    // Whether the action takes one from N and Nb (a fixed box's picture leaves it and the blank
    // box stays out).
    static bool dropReducesCounts(DropAction action);
    // The inside-information dictionaries after the move: source (D) and target (T) given, both
    // changed in place as the action asks, with the blank box's remembered index for a fixed D.
    static void dropInsideInfos(DropAction action, QVariantMap* draggedInfo, QVariantMap* targetInfo,
                                qint64 blankIndex, bool testMode);
    // The template-picture flags after an exchange: first D's, second T's.
    static void dropTemplateFlags(DropAction action, bool draggedFlag, bool targetFlag, bool* newDragged,
                                  bool* newTarget);

    // --- in-place text editing ---
    // Empty when nothing but white space and line breaks remains.
    static bool isBlankText(const QString& text);
    enum class StopEditing { AddNew, DiscardNew, RestoreExisting, CommitExisting, RemoveExisting };
    static StopEditing stopEditingAction(bool isNewText, bool cancel, bool textEmpty);

    // --- edit menu ---
    enum class EditAction { Undo, Redo, Copy, Cut, Paste, PasteImageEffectOnly, Delete, SelectAll, Other };
    struct EditMenuState {
        bool editingText = false;
        bool dragging = false;
        bool canUndo = false;
        bool canRedo = false;
        bool selecting = false;
        bool selectingUnlocked = false;
        bool bookOpen = false;
        bool copyMode = false;
        bool copyModeEffect = false;
        bool hasObjects = false;
    };
    static bool isEditActionEnabled(EditAction action, const EditMenuState& state);
    // The album's copy offset (pixels) in micrometres: pixels / dpi x 25.4 x 1000, single
    // precision.
    static gfx::Point copyOffsetInPageUnits(gfx::Point pixels, double dpi);
};

} // namespace lumora
