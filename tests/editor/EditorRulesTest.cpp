// The decisions of the page editing view's input as tables: arrow steps, keys, zoom values, the
// picture move and zoom, the overlay's hover mode, tracker cursors, the drop decision, the end of
// text editing and the edit menu's enabling.
#include "editor/KROEditorRules.h"
#include "foundation/utils/KROUtilsUnits.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;
using Rules = KROEditorRules;

namespace {

// One page pixel is 25400 / 254 = 100 micrometres here, so every expected step can be checked by
// hand. A step of 5 px is 500, and a thousandth of the 2000 px width is 2 px, or 200. Unit 2 gives
// 1/32 inch (793.75) and 1/4 inch (6350) with Shift. Units 0 and 7 stand for values outside the
// known range and must give a zero step, so the arrow keys then move nothing.
TEST(EditorRules, ArrowStepsFollowTheRulerUnitAndShift)
{
    const double dpi = 254;
    struct Case {
        int unit;
        bool shift;
        // Only unit 4 depends on the page size, so only there do the horizontal and vertical steps
        // differ: the page is taller than it is wide.
        double h, v; // micrometres
    } cases[] = {
        {1, false, 500, 500},
        {1, true, 5000, 5000},
        {2, false, 25400.0 / 32, 25400.0 / 32},
        {2, true, 25400.0 / 4, 25400.0 / 4},
        {3, false, 500, 500},   // 5 px at 254 dpi
        {3, true, 5000, 5000},  // 50 px
        {4, false, 200, 300},   // a thousandth of 2000 x 3000 px
        {4, true, 2000, 3000},  // a hundredth
        {0, false, 0, 0},
        {7, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << (c.shift ? " shift" : ""));
        const gfx::Size step = Rules::arrowStep(c.unit, c.shift, dpi, 2000, 3000);
        EXPECT_NEAR(step.width, c.h, 0.01);
        EXPECT_NEAR(step.height, c.v, 0.01);
    }
    // Width and height differ on purpose in value, so a mix-up of the two axes shows up in the
    // table below.
    const gfx::Size step{10, 20};
    // The mask holds all arrows pressed at once, and their steps add up. y grows downwards, so
    // Down is +20 and Up is -20. Opposite arrows cancel each other: Left with Right gives -10 + 10
    // = 0.
    struct Mask {
        int mask;
        gfx::Point diff;
    } masks[] = {
        {Rules::kArrowLeft, {-10, 0}},
        {Rules::kArrowRight, {10, 0}},
        {Rules::kArrowDown, {0, 20}},
        {Rules::kArrowUp, {0, -20}},
        {Rules::kArrowLeft | Rules::kArrowUp, {-10, -20}},
        {Rules::kArrowLeft | Rules::kArrowRight, {0, 0}},
        {Rules::kArrowLeft | Rules::kArrowRight | Rules::kArrowUp | Rules::kArrowDown, {0, 0}},
    };
    for (const Mask& m : masks) {
        const gfx::Point d = Rules::arrowDiff(m.mask, step);
        EXPECT_EQ(d.x, m.diff.x) << m.mask;
        EXPECT_EQ(d.y, m.diff.y) << m.mask;
    }
}

// The character is matched with its case, and the modifiers matter too: U'M' without flags is the
// shape tool, U'm' with Command minimises, and U'm' alone does nothing. Option turns both delete
// characters from deleting into choosing the background tool, while Escape works whatever
// modifiers are tried here. An unlisted Command combination such as U'x' gives None, whereas U'w'
// with Command gives Swallow, a separate answer from None.
TEST(EditorRules, KeyTable)
{
    using A = Rules::KeyAction;
    const unsigned long cmd = Rules::kCommand, opt = Rules::kOption, shift = Rules::kShift;
    struct Case {
        char32_t c;
        unsigned long flags;
        A action;
    } cases[] = {
        {0x7F, 0, A::DeleteSelection},     {0xF728, 0, A::DeleteSelection}, {0x7F, opt, A::BackgroundTool},
        {0xF728, opt, A::BackgroundTool},  {0x0D, 0, A::StartTextEditing},  {0x03, cmd, A::StartTextEditing},
        {0x1B, 0, A::Escape},              {0x1B, cmd | shift, A::Escape},  {U'A', shift, A::SelectTool},
        {U'A', cmd | shift, A::SelectTool}, {U'a', 0, A::None},             {U'H', shift, A::HandTool},
        {U'M', 0, A::ShapeTool},           {U'T', 0, A::TextTool},          {U't', 0, A::None},
        {U'+', cmd, A::ZoomIn},            {U';', cmd, A::ZoomIn},          {U'+', 0, A::None},
        {U'-', cmd, A::ZoomOut},           {U'0', cmd, A::ZoomFit},         {U'0', 0, A::None},
        {U'm', cmd, A::Minimise},          {U'm', 0, A::None},              {U'w', cmd, A::Swallow},
        {U'w', 0, A::None},                {U'x', cmd, A::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::keyAction(c.c, c.flags), c.action) << std::hex << uint32_t(c.c) << " flags " << c.flags;

    // Which actions wait for the end of a page drag.
    for (A a : {A::SelectTool, A::HandTool, A::ShapeTool, A::TextTool, A::BackgroundTool, A::ZoomIn, A::ZoomOut,
                A::ZoomFit, A::Minimise})
        EXPECT_TRUE(Rules::isNoDragAction(a));
    // These do not wait. None and Swallow belong to this group as well, so a caller cannot take a
    // false here to mean that there is something to carry out.
    for (A a : {A::DeleteSelection, A::StartTextEditing, A::Escape, A::Swallow, A::None})
        EXPECT_FALSE(Rules::isNoDragAction(a));

    // Characters from Qt's keys: Command turns letters into control codes, the key still tells.
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier), U'A');
    // Letter case comes from the modifiers and text together, and it decides the action: U'A'
    // selects the tool in the table above, U'a' does nothing.
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_A, QStringLiteral("a"), Qt::NoModifier), U'a');
    // Qt's text for this combination is 0x0D, the same character as Return. Taking the text as it
    // is would make Command+M look like Return, so the letter has to come from the key code.
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_M, QString(QChar(0x0D)), Qt::ControlModifier), U'm');
    // The text can also be empty while a modifier is held, and the key code then supplies the plus
    // sign that the zoom entry needs.
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_Plus, QString(), Qt::ControlModifier), U'+');
    // Backspace and Delete both need translating. Qt's text is 8 for Backspace and 0x7F for
    // Delete, while the key table uses 0x7F for the first and 0xF728 for the second. Passing the
    // text through would turn Delete into Backspace's code.
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_Backspace, QString(QChar(8)), Qt::NoModifier), char32_t(0x7F));
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_Delete, QString(QChar(0x7F)), Qt::NoModifier), char32_t(0xF728));
    // Enter on the keypad carries the same text as Return, 0x0D, but becomes 0x03, so the two keys
    // stay distinguishable.
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_Enter, QString(QChar(0x0D)), Qt::KeypadModifier), char32_t(0x03));
    // An arrow key produces no character, and 0 says so. Arrows go through arrowDiff's mask
    // instead.
    EXPECT_EQ(Rules::keyCharacter(Qt::Key_Left, QString(), Qt::NoModifier), char32_t(0));
}

TEST(EditorRules, ZoomKeysAndTheHandWheel)
{
    using A = Rules::KeyAction;
    // A step up adds 0.2 and stops at 4: 3.9 + 0.2 would be 4.1.
    EXPECT_DOUBLE_EQ(Rules::keyZoomRatio(A::ZoomIn, 3.9), 4.0);
    // The step is a float constant widened to double, which differs from the double 0.2 by about
    // 3e-9. EXPECT_DOUBLE_EQ allows only a few units in the last place, so the expectation has to
    // be widened from a float in the same way.
    EXPECT_DOUBLE_EQ(Rules::keyZoomRatio(A::ZoomIn, 1.0), 1.0 + double(0.2f));
    // 0.25 - 0.2 would be 0.05, below the smallest zoom, so the result is the float 0.15 widened
    // to double.
    EXPECT_DOUBLE_EQ(Rules::keyZoomRatio(A::ZoomOut, 0.25), double(0.15f));
    // -1 is not a ratio but the mark for "fit", and the current zoom of 2.0 plays no part in it.
    EXPECT_DOUBLE_EQ(Rules::keyZoomRatio(A::ZoomFit, 2.0), -1);

    // A delta of 5 is 10 % more; -50 would be 0 and anything lower negative, which the document
    // area would take for "fit": the ratio stops at the smallest zoom instead.
    EXPECT_DOUBLE_EQ(Rules::handWheelRatio(1.0, 5), 1.1);
    // The ratio is multiplied by 1 + delta / 50, so -25 halves it: 2.0 * 0.5 = 1.0.
    EXPECT_DOUBLE_EQ(Rules::handWheelRatio(2.0, -25), 1.0);
    EXPECT_DOUBLE_EQ(Rules::handWheelRatio(1.0, -50), double(0.15f));
    // Unclamped this would be 1 - 80 / 50 = -0.6.
    EXPECT_DOUBLE_EQ(Rules::handWheelRatio(1.0, -80), double(0.15f));
    EXPECT_GT(Rules::handWheelRatio(4.0, -1000), 0);
}

TEST(EditorRules, SliderCurveKnobAndPictureZoom)
{
    // The curve rises faster than the slider near the middle: half the travel already gives 0.75.
    // It is symmetric about 0, keeps the sign of the input, and input beyond either end is held at
    // 1 or -1, as the rows for 3 and -7 show.
    struct Case {
        double r, f;
    } cases[] = {{0, 0}, {0.5, 0.75}, {1, 1}, {3, 1}, {-0.5, -0.75}, {-1, -1}, {-7, -1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Rules::sliderFraction(c.r), c.f) << c.r;

    // The knob rests at 31.5 and reaches 17 to each side: 31.5 + 17 = 48.5 and 31.5 - 17 = 14.5.
    EXPECT_DOUBLE_EQ(Rules::knobX(1), 48.5);
    EXPECT_DOUBLE_EQ(Rules::knobX(-1), 14.5);
    EXPECT_DOUBLE_EQ(Rules::knobX(0), 31.5);

    // The first argument is a fraction as sliderFraction returns it, and the zoom is multiplied by
    // 1 plus that fraction: 2 * 1.75 = 3.5. The offset is scaled by the same factor, 100 * 1.75 =
    // 175 and -40 * 1.75 = -70, so the same part of the picture stays in place.
    Rules::PictureZoom z = Rules::pictureZoom(0.75, 2, {100, -40});
    EXPECT_DOUBLE_EQ(z.zoom, 3.5);
    EXPECT_DOUBLE_EQ(z.offset.x, 175);
    EXPECT_DOUBLE_EQ(z.offset.y, -70);
    // Never above 100; the offset follows the zoom actually reached.
    z = Rules::pictureZoom(1, 80, {10, 10});
    // 80 * 2 would be 160 and is cut to 100. The factor really applied is 100 / 80 = 1.25, so the
    // offset becomes 12.5 and not 20.
    EXPECT_DOUBLE_EQ(z.zoom, 100);
    EXPECT_DOUBLE_EQ(z.offset.x, 12.5);
    // A negative fraction shrinks: the factor is 1 - 0.75 = 0.25, which takes the zoom from 4 to 1
    // and the offset from 8 to 2.
    z = Rules::pictureZoom(-0.75, 4, {8, 0});
    EXPECT_DOUBLE_EQ(z.zoom, 1);
    EXPECT_DOUBLE_EQ(z.offset.x, 2);
}

TEST(EditorRules, PictureMoveTurnsTheTravelIntoTheBoxAndShiftKeepsOneAxis)
{
    const gfx::Point start{1000, 2000};
    // The travel is turned back by the box's angle before it is added to the start. At 90 degrees
    // a travel of (300, 0) becomes (0, -300), so 2000 drops to 1700. A mirrored box reverses the
    // travel on that axis: 1000 - 300 = 700. With Shift only the longer part of the travel counts
    // and the other axis keeps its start value.
    struct Case {
        const char* name;
        gfx::Point travel;
        double angle;
        bool h, v, shift;
        gfx::Point expected;
    } cases[] = {
        {"plain", {300, -100}, 0, false, false, false, {1300, 1900}},
        {"mirrored across", {300, -100}, 0, true, false, false, {700, 1900}},
        {"mirrored down", {300, -100}, 0, false, true, false, {1300, 2100}},
        {"turned a quarter", {300, 0}, 90, false, false, false, {1000, 1700}},
        {"shift keeps x", {300, -100}, 0, false, false, true, {1300, 2000}},
        {"shift keeps y", {100, -300}, 0, false, false, true, {1000, 1700}},
        {"shift after the turn", {0, 300}, 90, false, false, true, {1300, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::Point p = Rules::pictureMoveOffset(start, c.travel, c.angle, c.h, c.v, c.shift);
        // The turn uses sine and cosine, which are not exact at 90 degrees, hence a tolerance
        // instead of equality.
        EXPECT_NEAR(p.x, c.expected.x, 1e-3);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3);
    }
}

TEST(EditorRules, OverlayHoverModeAndTheRubberBand)
{
    // For modes 0, 1, 2 and 5 the position alone decides. Inside a square from 0 to 75, edges
    // included, y up to 53 gives mode 1 and anything lower down gives mode 2. Outside the square
    // the mode is 0. Modes 3 and 4 are left alone wherever the pointer goes, even at (200, 200),
    // so hovering cannot end them.
    struct Case {
        int from;
        gfx::Point at;
        int mode;
    } cases[] = {
        {0, {10, 53}, 1},   {0, {10, 53.5}, 2}, {1, {75, 10}, 1},  {1, {75.5, 10}, 0}, {2, {0, 0}, 1},
        {2, {-0.5, 0}, 0},  {0, {10, 75}, 2},   {0, {10, 75.5}, 0}, {3, {200, 200}, 3}, {4, {-9, 0}, 4},
        {5, {10, 10}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::overlayHoverMode(c.from, c.at), c.mode) << c.from << " at " << c.at.x << ", " << c.at.y;

    // The two points may come in any order: the smaller x and y become the origin, and width and
    // height stay positive. The origin alone is shifted by half a unit, so (50, 40) to (10, 100)
    // gives 10.5, 40.5 with the size 40 x 60.
    EXPECT_EQ(Rules::dragSelectionRect({50, 40}, {10, 100}), gfx::Rect(10.5, 40.5, 40, 60));
    EXPECT_EQ(Rules::dragSelectionRect({10, 10}, {30, 20}), gfx::Rect(10.5, 10.5, 20, 10));
}

TEST(EditorRules, TrackerCursors)
{
    using C = Rules::TrackerCursor;
    const unsigned long both = Rules::kCommand | Rules::kShift, cmd = Rules::kCommand;
    // In this table a plain shape only resizes, whatever keys are held. A box resizes at its
    // corners and trims at its edges, and Command with Shift swaps the two. The "either" argument
    // makes one of the keys enough at an edge, as needed while dragging. At a corner one key still
    // means resizing. A fixed box keeps the current cursor on edges and rotation handles alike, as
    // do the body (0) and no tracker at all (-1).
    struct Case {
        const char* what;
        bool box, fixed;
        long tracker;
        unsigned long flags;
        bool either;
        C cursor;
    } cases[] = {
        {"shape corner", false, false, 1, 0, false, C::Resize},
        {"shape edge", false, false, 5, both, false, C::Resize},
        {"box corner", true, false, 3, 0, false, C::Resize},
        {"box corner, both keys", true, false, 8, both, false, C::Trimming},
        {"box corner, one key", true, false, 8, cmd, true, C::Resize},
        {"box edge", true, false, 2, 0, false, C::Trimming},
        {"box edge, both keys", true, false, 7, both, false, C::Resize},
        {"box edge, one key at a press", true, false, 4, cmd, false, C::Trimming},
        {"box edge, one key while dragging", true, false, 4, cmd, true, C::Resize},
        {"fixed box edge", true, true, 5, both, true, C::Keep},
        {"rotation", false, false, 10, 0, false, C::Rotate},
        {"fixed box rotation", true, true, 12, 0, false, C::Keep},
        {"body", false, false, 0, 0, false, C::Keep},
        {"nothing", true, false, -1, 0, false, C::Keep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::trackerCursor(c.box, c.fixed, c.tracker, c.flags, c.either), c.cursor) << c.what;

    // Edge trackers 2, 4, 5 and 7 sit at multiples of 90 degrees, the corners 1, 3, 6 and 8 on the
    // diagonals. Trackers 9 to 12 repeat the four corner angles in the same order. The body (0)
    // and the number past the end (13) give 0.
    const double bases[] = {0, 135, 90, 45, 180, 0, 225, 270, 315, 135, 45, 225, 315, 0};
    for (long t = 0; t <= 13; ++t)
        EXPECT_EQ(Rules::trackerBaseAngle(t), bases[t]) << t;
    // The object's angle is subtracted from the base angle: 0 - 30 = -30.
    EXPECT_EQ(Rules::cursorAngle(5, 30, false, false), -30);
    EXPECT_EQ(Rules::cursorAngle(5, 30, true, false), 30);
    // One of the two flags set alone reverses the sense of the turn, 90 + 30 = 120. Both set
    // cancel each other, so the next line is back to 90 - 30 = 60.
    EXPECT_EQ(Rules::cursorAngle(2, 30, false, true), 120);
    EXPECT_EQ(Rules::cursorAngle(2, 30, true, true), 60);
}

TEST(EditorRules, DropDecisionTable)
{
    using D = Rules::DropAction;
    // The starting point is a floating box with a picture, dragged by its body onto an empty
    // target. Each row changes only what its name says, so the unchanged situation must give
    // IntoEmptyFromFloating.
    const auto situation = [](auto&& set) {
        Rules::DropSituation s;
        s.hasTarget = true;
        s.draggedIsBox = true;
        s.draggedByBody = true;
        s.draggedHasPicture = true;
        set(s);
        return s;
    };
    // Some rows also fix which rule wins. A fixed box dropped back goes to its place although,
    // without droppedBack, the same situation would fill an empty box. A target that already has a
    // picture is exchanged only when the highlight contains the drop; otherwise the drop is a
    // plain move. For a floating source the exchange is the same whatever the target is.
    struct Case {
        const char* what;
        Rules::DropSituation s;
        D action;
    } cases[] = {
        {"no target, on the blank box", situation([](auto& s) { s.hasTarget = false, s.onBlankBox = true; }),
         D::ReturnToPlace},
        {"no target elsewhere", situation([](auto& s) { s.hasTarget = false; }), D::Plain},
        {"dragged a shape", situation([](auto& s) { s.draggedIsBox = false; }), D::Plain},
        {"dragged locked", situation([](auto& s) { s.draggedLocked = true; }), D::Plain},
        {"resized, not moved", situation([](auto& s) { s.draggedByBody = false; }), D::Plain},
        {"back into its blank box", situation([](auto& s) { s.droppedBack = true, s.draggedFixed = true; }),
         D::ReturnToPlace},
        {"fixed into an empty box", situation([](auto& s) { s.draggedFixed = true; }), D::IntoEmptyFromFixed},
        {"floating into an empty box", situation([](auto&) {}), D::IntoEmptyFromFloating},
        {"grouped into an empty box", situation([](auto& s) { s.draggedInGroup = true; }), D::Plain},
        {"empty onto an empty box", situation([](auto& s) { s.draggedHasPicture = false; }), D::Plain},
        {"onto a picture without the highlight", situation([](auto& s) { s.targetHasPicture = true; }), D::Plain},
        {"fixed onto fixed, highlight",
         situation([](auto& s) { s.targetHasPicture = s.highlightContains = s.draggedFixed = s.targetFixed = true; }),
         D::ExchangeFixedFixed},
        {"fixed onto floating, highlight",
         situation([](auto& s) { s.targetHasPicture = s.highlightContains = s.draggedFixed = true; }),
         D::ExchangeFixedToFloating},
        {"floating onto a picture, highlight",
         situation([](auto& s) { s.targetHasPicture = s.highlightContains = true; }), D::ExchangeFromFloating},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::dropAction(c.s), c.action) << c.what;

    // The first number may go up to 255 and the second up to 100, and -1 means no alert. When both
    // are exceeded, as with 256 and 101, the first limit decides and the kind is 0.
    struct Limit {
        qint64 n, nb;
        int kind;
    } limits[] = {{255, 100, -1}, {256, 100, 0}, {255, 101, 1}, {256, 101, 0}, {10, 0, -1}};
    for (const Limit& l : limits)
        EXPECT_EQ(Rules::dropLimitAlertKind(l.n, l.nb), l.kind) << l.n << " / " << l.nb;

    // Counts go down for the three actions whose dragged box is fixed. Drops from a floating box
    // and plain moves leave them alone.
    EXPECT_TRUE(Rules::dropReducesCounts(D::IntoEmptyFromFixed));
    EXPECT_TRUE(Rules::dropReducesCounts(D::ExchangeFixedFixed));
    EXPECT_TRUE(Rules::dropReducesCounts(D::ExchangeFixedToFloating));
    EXPECT_FALSE(Rules::dropReducesCounts(D::IntoEmptyFromFloating));
    EXPECT_FALSE(Rules::dropReducesCounts(D::ExchangeFromFloating));
    EXPECT_FALSE(Rules::dropReducesCounts(D::Plain));
}

TEST(EditorRules, DropMovesPictureKeysAndTemplateFlags)
{
    using D = Rules::DropAction;
    // The zoom differs in each map because it must stay with its box: only the picture's own keys
    // travel.
    const QVariantMap dragged{{"path", "d.png"}, {"originalPath", "D.png"}, {"auto_eliminate", true}, {"zoom", 2}};
    const QVariantMap target{{"path", "t.png"}, {"originalPath", "T.png"}, {"auto_eliminate", false}, {"zoom", 3}};
    const QVariantMap empty{{"zoom", 1}};

    // dropInsideInfos rewrites both maps in place, so every scenario starts from fresh copies.
    QVariantMap d = dragged, t = empty;
    Rules::dropInsideInfos(D::IntoEmptyFromFixed, &d, &t, 7, false);
    EXPECT_EQ(t.value("path"), "d.png");
    EXPECT_EQ(t.value("originalPath"), "D.png");
    // A fixed source hands over the two paths but not its mark. The source loses its path and gets
    // the passed number, 7, as OBJECT_INDEX.
    EXPECT_FALSE(t.contains("auto_eliminate"));
    EXPECT_FALSE(d.contains("path"));
    EXPECT_EQ(d.value("OBJECT_INDEX").toLongLong(), 7);
    EXPECT_EQ(d.value("zoom"), 2);

    d = dragged, t = empty;
    Rules::dropInsideInfos(D::IntoEmptyFromFloating, &d, &t, 7, false);
    // A floating source does hand over its mark, and no index is written to it.
    EXPECT_EQ(t.value("auto_eliminate"), true);
    EXPECT_FALSE(d.contains("OBJECT_INDEX"));

    // Both exchanges from a fixed box swap paths and marks alike, and the index is still recorded
    // in the dragged map.
    for (D exchange : {D::ExchangeFixedFixed, D::ExchangeFixedToFloating}) {
        d = dragged, t = target;
        Rules::dropInsideInfos(exchange, &d, &t, 4, false);
        EXPECT_EQ(d.value("path"), "t.png");
        EXPECT_EQ(t.value("path"), "d.png");
        EXPECT_EQ(d.value("auto_eliminate"), false);
        EXPECT_EQ(t.value("auto_eliminate"), true);
        EXPECT_EQ(d.value("OBJECT_INDEX").toLongLong(), 4);
        EXPECT_EQ(t.value("zoom"), 3);
    }

    // From a floating box: a new picture takes the dragged mark, outside the test mode only.
    d = dragged, t = target;
    Rules::dropInsideInfos(D::ExchangeFromFloating, &d, &t, 0, false);
    EXPECT_EQ(t.value("path"), "d.png");
    EXPECT_EQ(t.value("auto_eliminate"), true);
    d = dragged, t = target;
    Rules::dropInsideInfos(D::ExchangeFromFloating, &d, &t, 0, true);
    EXPECT_EQ(t.value("auto_eliminate"), false);
    d = dragged, t = target;
    // With equal paths on both sides the picture is not new to the target, so its own mark, false,
    // stays.
    t["path"] = "d.png";
    Rules::dropInsideInfos(D::ExchangeFromFloating, &d, &t, 0, false);
    EXPECT_EQ(t.value("auto_eliminate"), false);

    // The new target flag is always the dragged one's old flag. Between two fixed boxes the
    // dragged box takes the target's flag in return. From fixed to floating it stays set only if
    // both were set: (true, true) keeps it, while (false, true) gives false, not a swap.
    struct Flags {
        D action;
        bool d, t, newD, newT;
    } flags[] = {
        {D::ExchangeFixedFixed, true, false, false, true},
        {D::ExchangeFixedFixed, false, true, true, false},
        {D::ExchangeFixedToFloating, true, true, true, true},
        {D::ExchangeFixedToFloating, true, false, false, true},
        {D::ExchangeFixedToFloating, false, true, false, false},
        {D::ExchangeFromFloating, true, false, false, true},
    };
    for (const Flags& f : flags) {
        bool newD = false, newT = false;
        Rules::dropTemplateFlags(f.action, f.d, f.t, &newD, &newT);
        EXPECT_EQ(newD, f.newD) << int(f.action) << f.d << f.t;
        EXPECT_EQ(newT, f.newT) << int(f.action) << f.d << f.t;
    }
}

TEST(EditorRules, StopEditingTable)
{
    using S = Rules::StopEditing;
    // All eight combinations are listed. A new text is dropped when it is cancelled or empty. For
    // an existing text cancelling comes before emptiness: the old text returns even if the field
    // was cleared, and only an empty text that was not cancelled removes the object.
    struct Case {
        bool isNew, cancel, empty;
        S action;
    } cases[] = {
        {true, false, false, S::AddNew},           {true, true, false, S::DiscardNew},
        {true, false, true, S::DiscardNew},        {true, true, true, S::DiscardNew},
        {false, true, false, S::RestoreExisting},  {false, true, true, S::RestoreExisting},
        {false, false, false, S::CommitExisting},  {false, false, true, S::RemoveExisting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::stopEditingAction(c.isNew, c.cancel, c.empty), c.action)
            << c.isNew << c.cancel << c.empty;
    EXPECT_TRUE(Rules::isBlankText(QStringLiteral("  \n\t \r\n")));
    // A null string counts as blank, just like one made of spaces and line breaks.
    EXPECT_TRUE(Rules::isBlankText(QString()));
    EXPECT_FALSE(Rules::isBlankText(QStringLiteral(" x ")));
}

TEST(EditorRules, EditMenuValidationTable)
{
    using E = Rules::EditAction;
    // Every condition is met at first, so that switching off one at a time shows which actions
    // depend on it.
    Rules::EditMenuState all;
    all.canUndo = all.canRedo = all.selecting = all.selectingUnlocked = all.bookOpen = all.copyMode =
        all.copyModeEffect = all.hasObjects = true;
    const E actions[] = {E::Undo, E::Redo, E::Copy, E::Cut, E::Paste, E::PasteImageEffectOnly, E::Delete,
                         E::SelectAll};
    for (E a : actions)
        EXPECT_TRUE(Rules::isEditActionEnabled(a, all)) << int(a);
    // An action the rules do not know stays disabled even when all conditions are met.
    EXPECT_FALSE(Rules::isEditActionEnabled(E::Other, all));

    // Dragging or editing a text switches everything off.
    for (bool editing : {false, true}) {
        Rules::EditMenuState busy = all;
        // Exactly one of the two is set in each pass, so each must be enough on its own.
        busy.dragging = !editing;
        busy.editingText = editing;
        for (E a : actions)
            EXPECT_FALSE(Rules::isEditActionEnabled(a, busy)) << int(a);
    }

    // "off" names all actions a change disables. Pasting an effect appears in several rows because
    // it needs an unlocked selection, an open book and a copied effect together, while Copy works
    // on locked objects too. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    struct Case {
        const char* what;
        void (*change)(Rules::EditMenuState&);
        std::vector<E> off;
    } cases[] = {
        {"nothing to undo", [](auto& s) { s.canUndo = false; }, {E::Undo}},
        {"nothing to redo", [](auto& s) { s.canRedo = false; }, {E::Redo}},
        {"only locked objects selected", [](auto& s) { s.selectingUnlocked = false; },
         {E::Cut, E::Delete, E::PasteImageEffectOnly}},
        {"nothing selected", [](auto& s) { s.selecting = s.selectingUnlocked = false; },
         {E::Copy, E::Cut, E::Delete, E::PasteImageEffectOnly}},
        {"no book", [](auto& s) { s.bookOpen = false; }, {E::Paste, E::PasteImageEffectOnly}},
        {"no copied objects", [](auto& s) { s.copyMode = false; }, {E::Paste}},
        {"no copied effect", [](auto& s) { s.copyModeEffect = false; }, {E::PasteImageEffectOnly}},
        {"empty page", [](auto& s) { s.hasObjects = false; }, {E::SelectAll}},
    };
    for (const Case& c : cases) {
        Rules::EditMenuState s = all;
        c.change(s);
        for (E a : actions) {
            // The check runs in both directions: an action missing from the list must still be
            // enabled.
            const bool off = std::find(c.off.begin(), c.off.end(), a) != c.off.end();
            EXPECT_EQ(Rules::isEditActionEnabled(a, s), !off) << c.what << " action " << int(a);
        }
    }

    // At 254 dpi a pixel is 100 micrometres, so 100 px become 10000.
    const gfx::Point offset = Rules::copyOffsetInPageUnits({100, 200}, 254);
    EXPECT_FLOAT_EQ(float(offset.x), 10000);
    EXPECT_FLOAT_EQ(float(offset.y), 20000);
}

TEST(EditorRules, ModifierMapping)
{
    EXPECT_EQ(Rules::modifierFlags(Qt::ShiftModifier), Rules::kShift);
    // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier,
    // which is why the names cross over here.
    EXPECT_EQ(Rules::modifierFlags(Qt::ControlModifier), Rules::kCommand);
    EXPECT_EQ(Rules::modifierFlags(Qt::AltModifier), Rules::kOption);
    EXPECT_EQ(Rules::modifierFlags(Qt::MetaModifier), Rules::kControl);
    EXPECT_EQ(Rules::modifierFlags(Qt::ShiftModifier | Qt::ControlModifier), Rules::kShift | Rules::kCommand);
}

} // namespace
