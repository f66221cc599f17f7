// The property bar in the real application: the panes a user reaches by selecting on the sample
// book or by choosing a tool, and what their edits draw on the page. Each edit is one undo step.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "editor/KRODocumentView.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/controls/KROAsciiConboBoxEx.h"
#include "foundation/controls/KROConboBoxEx.h"
#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORBaseMenuView.h"
#include "propertybar/LORMenuSupport.h"
#include "propertybar/text/LORFontList.h"
#include "propertybar/text/LORTextMenuView.h"
#include "support/MarkerPicture.h"
#include "support/TestShots.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Turns positions on the page into view coordinates, clicks and types there, and reads the result
// from a rendering of the view as well as from the objects. The tests share one pattern: check
// that nothing can be undone yet, make an edit through the bar, compare the drawing, then undo and
// check that no step is left.
class PropertyBarShell : public RealShell {
protected:
    AppMenuViewController& bar() const { return AppMenuViewController::sharedInstance(); }
    QPointF toView(gfx::Point layer) const
    {
        // Object frames are in layer coordinates while clicks and pixels are in view coordinates,
        // so each position passes through here.
        const gfx::Point p = page()->getViewPointFromLayerPoint(layer);
        return {p.x, p.y};
    }
    // Takes fractions of the layer, so 0.5 and 0.4 mean half of its width and 40 percent of its
    // height, whatever the page size.
    QPointF pagePoint(double fx, double fy) const
    {
        const gfx::Rect layer = page()->getLayerRect();
        return toView({layer.minX() + layer.width() * fx, layer.minY() + layer.height() * fy});
    }
    QRect viewRect(const gfx::Rect& r) const
    {
        // The corners are converted one by one and then normalised, so the result has positive
        // sides even if an axis runs the other way in the view. It is rounded outwards to whole
        // pixels.
        return QRectF(toView(r.origin), toView({r.maxX(), r.maxY()})).normalized().toAlignedRect();
    }
    QImage drawn() const
    {
        // The repaint comes first because drawing is what asks for pictures not yet decoded; the
        // grab then follows the wait for them. The fixed 32-bit format makes pixels of two renders
        // comparable.
        view()->repaint();
        waitForPictures();
        return view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Renders the view anew at each call, so two calls around an edit see the state before and
    // after it.
    QColor pixel(QPointF at) const { return drawn().pixelColor(at.toPoint()); }
    void shot(const QString& name) const { window()->grab().save(shotPath(name + QStringLiteral(".png"))); }
    // The state of the Undo menu entry stands for the undo stack: disabled means no step is left.
    bool canUndo() const { return menuItem(2, 0)->isEnabled(); }
    void undoByKey() { shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z)); }

    // Returns the first match in the order of the page's object array, or null. An empty condition
    // is tested before use, as calling an empty std::function throws.
    KROObject* firstOf(long type, const std::function<bool(KROObject*)>& also = {}) const
    {
        for (KROObject* object : page()->getObjectArray())
            if (object->objectType() == type && (!also || also(object)))
                return object;
        return nullptr;
    }
    // Answers the next colour window: that colour, then OK.
    void chooseInColorWindow(int red, int green, int blue)
    {
        // Must be called before the click that opens the window. The channels are captured by
        // value because the answer runs later.
        whenModal<LORColorSelectWindowController>([red, green, blue](LORColorSelectWindowController* w) {
            w->colorRGB().setSelectColorRedGreenBlue(red, green, blue);
            // Setting the colour on the window's model is followed by the notification that a
            // choice in the window sends, so the page gets to try the colour before OK.
            w->postSelectedColorNotification();
            w->okButton()->click();
        });
    }
    // Types into a field of the visible pane as a user would, and presses Return.
    void typeInto(MenuTextField* field, const QString& text)
    {
        // Real key events reach the field, so its own input handling and the Return handling take
        // part. The old text is selected first and so replaced by the first key.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // Lets updates queued by the edit arrive before the caller looks at the page.
        QApplication::processEvents();
    }
};

// Compares channel by channel, which leaves room for colour conversion and blending: with the
// default 24, a red of 240 accepts 216 and up.
bool near(const QColor& c, int r, int g, int b, int tolerance = 24)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance && std::abs(c.blue() - b) <= tolerance;
}

std::string describe(const QColor& c) { return c.name().toStdString(); }

// Pixels of `area` that differ between two renders.
int changedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    // Counts a pixel once however far it is off. The area is cut to both images first, and one
    // that lies outside them gives 0.
    int changed = 0;
    const QRect clipped = area.intersected(a.rect()).intersected(b.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return changed;
}

// The largest channel difference of two renders of `area`, both reduced to a quarter in each
// direction: a shift by part of a pixel vanishes, another face or size does not.
int largestCoarseDifference(const QImage& a, const QImage& b, const QRect& area)
{
    const QRect clipped = area.intersected(a.rect()).intersected(b.rect());
    // An area of 200 by 80 pixels becomes 50 by 20, so each remaining pixel blends about sixteen.
    // Thin differences along the edges of letters fade, while strokes in another place remain.
    const QSize coarse = clipped.size() / 4;
    const QImage ca = a.copy(clipped).scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage cb = b.copy(clipped).scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int largest = 0;
    for (int y = 0; y < ca.height(); ++y)
        for (int x = 0; x < ca.width(); ++x) {
            const QRgb p = ca.pixel(x, y), q = cb.pixel(x, y);
            // Keeps the maximum and not a sum, so the result stays between 0 and 255 and does not
            // grow with the area.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

TEST_F(PropertyBarShell, TheRectanglesSwatchRecoloursItsFill)
{
    showPage(1);
    // The page may hold several objects of this type; the green value of 200 singles out the
    // yellow one, whose drawn colour is checked below as 240, 200, 60.
    KROObject* rect = firstOf(3, [](KROObject* o) {
        return o->attribute(QStringLiteral("AppMenuColorRGB")).toMap().value(QStringLiteral("green")).toInt() == 200;
    });
    ASSERT_NE(rect, nullptr) << "the sample page's yellow rectangle";
    // Worked out once: the fill is sampled at this same point before the edit, after it and after
    // the undo.
    const QPointF centre = toView({rect->getRect().midX(), rect->getRect().midY()});
    click(centre);
    ASSERT_EQ(bar().currentPane(), AppMenuViewController::kPaneRectangle) << "the bar follows the selection";
    ASSERT_FALSE(canUndo());
    const QColor before = pixel(centre);
    ASSERT_TRUE(near(before, 240, 200, 60)) << describe(before);

    auto* swatch = bar().visiblePane()->findChild<ColorSelectButton*>(QStringLiteral("editColor"));
    ASSERT_NE(swatch, nullptr);
    ASSERT_TRUE(swatch->isVisible() && swatch->isEnabled());
    // The answer has to stand before the swatch is clicked, since the click opens the colour
    // window.
    chooseInColorWindow(30, 40, 220);
    QTest::mouseClick(swatch, Qt::LeftButton);
    const QColor after = pixel(centre);
    EXPECT_TRUE(near(after, 30, 40, 220)) << describe(after);
    // The bar must show the new colour too, not only the page.
    EXPECT_EQ(swatch->selectColorRGB()->selectColorBlue(), 220);
    shot(QStringLiteral("propertybar-rectangle-recoloured"));

    undoByKey();
    EXPECT_TRUE(near(pixel(centre), 240, 200, 60)) << describe(pixel(centre));
    EXPECT_FALSE(canUndo()) << "the colour window's tries left no steps of their own";
}

TEST_F(PropertyBarShell, ATypedWidthWidensTheBoxAndOneUndoRestoresPageAndBar)
{
    showPage(1);
    KROObject* rect = firstOf(kObjectTypeRectangle);
    ASSERT_NE(rect, nullptr);
    const gfx::Rect before = rect->getRect();
    click(toView({before.midX(), before.midY()}));
    ASSERT_EQ(bar().currentPane(), AppMenuViewController::kPaneRectangle);
    MenuTextField* width = bar().visiblePane()->field(LORBaseMenuView::kW);
    const QString shownBefore = width->text();
    // The typed text below is relative to the shown value, so the field must already show one.
    ASSERT_FALSE(shownBefore.isEmpty());
    // The leading "=+" adds to the shown value instead of replacing it: 40 would become 50.
    typeInto(width, QStringLiteral("=+10"));
    // The layer counts 1000 units to a millimetre, so 10 mm are 10000 units; 15 units of slack
    // allow for the rounding of the shown number.
    EXPECT_NEAR(rect->getRect().width(), before.width() + 10000, 15) << "10 mm wider";
    EXPECT_NEAR(rect->getRect().height(), before.height(), 1);
    EXPECT_NEAR(LORMenuSupport::valueOfText(width->text()), LORMenuSupport::valueOfText(shownBefore) + 10, 0.011) << width->text().toStdString();
    EXPECT_NE(width->text(), shownBefore);
    undoByKey();
    // Compared exactly, without tolerance: undo has to bring back the stored frame and not a value
    // calculated back from the text.
    EXPECT_EQ(rect->getRect(), before);
    EXPECT_EQ(width->text(), shownBefore);
    EXPECT_FALSE(canUndo());
}

TEST_F(PropertyBarShell, TheBackgroundColourPaneFillsTheClickedArea)
{
    showPage(1);
    const QPointF blank = pagePoint(0.93, 0.3);
    // The narrow tolerance of 4 makes sure the spot is bare paper. An object there would take the
    // click, and the fill would not be what is measured.
    ASSERT_TRUE(near(pixel(blank), 255, 255, 255, 4)) << describe(pixel(blank));
    ASSERT_FALSE(canUndo());

    // The paint tool shows the pane and opens its colour window at once.
    chooseInColorWindow(200, 30, 30);
    // The tool's button is pressed after the answer is registered, for the colour window comes up
    // during this click.
    QTest::mouseClick(ToolButtonsViewController::sharedInstance().view()->button(8), Qt::LeftButton);
    ASSERT_EQ(bar().currentPane(), AppMenuViewController::kPaneBGColor);
    auto* swatch = bar().visiblePane()->findChild<ColorSelectButton*>(QStringLiteral("backColor"));
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->selectColorRGB()->selectColorRed(), 200);
    EXPECT_FALSE(canUndo()) << "choosing the colour changes nothing yet";
    EXPECT_TRUE(near(pixel(blank), 255, 255, 255, 4));

    // The chosen colour reaches the page with this click, which is also the single step undone
    // below.
    click(blank);
    EXPECT_TRUE(near(pixel(blank), 200, 30, 30)) << describe(pixel(blank));
    EXPECT_EQ(page()->getBackColorArray().front()->selectColorRed(), 200);
    shot(QStringLiteral("propertybar-background-filled"));

    undoByKey();
    EXPECT_TRUE(near(pixel(blank), 255, 255, 255, 4)) << describe(pixel(blank));
    EXPECT_FALSE(canUndo());
}

TEST_F(PropertyBarShell, MagnificationEnlargesThePictureInItsBox)
{
    showPage(3);
    const QString marker = scratch(QStringLiteral("marker.png"));
    ASSERT_TRUE(markerPicture({1200, 800}).save(marker));
    int status = -1;
    // The drop point is in view coordinates, which pagePoint already returns.
    const QPointF middle = pagePoint(0.5, 0.4);
    page()->DropBoxImageForThumbnail({marker}, {middle.x(), middle.y()}, false, &status);
    ASSERT_EQ(status, 0);
    // Takes the first image box of the page, so no other box may stand before the one just
    // dropped.
    auto* box = dynamic_cast<KROBoxObject*>(firstOf(kObjectTypeBox));
    ASSERT_NE(box, nullptr);
    view()->update();
    const QRect placed = viewRect(box->getRect());
    click(placed.center());
    ASSERT_EQ(bar().currentPane(), AppMenuViewController::kPaneBox);
    MenuTextField* magnification = bar().visiblePane()->field(LORBaseMenuView::kM);
    ASSERT_TRUE(magnification->isEnabled());
    const double shownBefore = LORMenuSupport::valueOfText(magnification->text());
    ASSERT_GT(shownBefore, 0) << magnification->text().toStdString();

    // One width to each side and one height above and below: a box of 100 by 60 is searched within
    // 300 by 180, which leaves room for the enlarged picture.
    const QRect around = placed.adjusted(-placed.width(), -placed.height(), placed.width(), placed.height());
    const MarkerReading before = readMarker(drawn(), around);
    // The marker must be readable before the edit, since its area is the measure for the growth.
    ASSERT_TRUE(before.upright) << before.describe().toStdString();
    typeInto(magnification, QStringLiteral("=+50"));
    const MarkerReading after = readMarker(drawn(), around);
    shot(QStringLiteral("propertybar-magnified"));
    EXPECT_TRUE(after.upright) << "the red corner stays top left: " << after.describe().toStdString();
    // The expected factor comes from the shown percentages: from 100 to 150 it is 1.5, from 50 to
    // 100 it is 2. Both sides of the marker must grow by it, which rules out a stretched picture.
    const double grown = (shownBefore + 50) / shownBefore;
    EXPECT_NEAR(double(after.area.width()) / before.area.width(), grown, 0.05) << after.describe().toStdString();
    EXPECT_NEAR(double(after.area.height()) / before.area.height(), grown, 0.05);
    EXPECT_NEAR(LORMenuSupport::valueOfText(magnification->text()), shownBefore + 50, 0.2) << magnification->text().toStdString();
    EXPECT_NEAR(after.area.center().x(), before.area.center().x(), 3) << "it grows about its centre";

    undoByKey();
    const MarkerReading undone = readMarker(drawn(), around);
    // The area must match to the pixel, as both renders come from the same stored placement.
    EXPECT_EQ(undone.area, before.area) << undone.describe().toStdString();
    ASSERT_FALSE(page()->getObjectArray().empty()) << "one undo takes back the magnification only";
}

// Font and size of a Latin text on the cover and of the vertical Japanese text of page 1.
struct TextCase {
    // Page index as showPage takes it, with 0 for the cover.
    int page;
    // UTF-8, compared with the object's whole text and not with a part of it.
    const char* text;
    // A family other than the text's own, or the change of face would draw nothing new. It must be
    // installed.
    const char* otherFamily;
};

// Adds the parameter to the fixture in a class of its own, so the tests above stay free of
// parameters and still share its helpers.
class PropertyBarShellText : public PropertyBarShell, public ::testing::WithParamInterface<TextCase> {};

TEST_P(PropertyBarShellText, FontAndSizeChangeWhatIsDrawn)
{
    const TextCase c = GetParam();
    showPage(c.page);
    auto* text = dynamic_cast<KROTextObject*>(firstOf(kObjectTypeText, [&c](KROObject* o) {
        auto* t = dynamic_cast<KROTextObject*>(o);
        return t && t->text() == QString::fromUtf8(c.text);
    }));
    ASSERT_NE(text, nullptr);
    drawn(); // the text layer fits the stored size on first drawing
    // Family, size and frame are read after the first drawing, because that drawing may change the
    // stored size; the values before it would not match what the undo restores.
    const QString family = text->fontFamily();
    const double size = text->fontPointSize();
    const gfx::Rect frame = text->getRect();
    const QRect placed = viewRect(text->getRect());
    click(placed.center());
    ASSERT_EQ(bar().currentPane(), AppMenuViewController::kPaneText);
    // A single click selects the text without opening it for editing. In an open editor the later
    // edits would not be the pane's own steps.
    ASSERT_FALSE(view()->textEditing());
    ASSERT_FALSE(canUndo());
    // The cast is allowed because the ASSERT above has shown the text pane to be the current one.
    auto* pane = static_cast<LORTextMenuView*>(bar().visiblePane());
    KROConboBoxEx* fonts = pane->fontBox();
    ASSERT_TRUE(fonts->isVisible() && fonts->isEnabled());

    // The user picks the other family's regular face from the pop-up.
    int wanted = -1;
    // Stops at the first regular face of the family, whose style may be called Book or Regular.
    // The index found is used for the pop-up as well, so the list and the pop-up must keep the
    // same order.
    const std::vector<LORFontList::Entry>& entries = pane->fontList().entries();
    for (size_t i = 0; i < entries.size() && wanted < 0; ++i)
        if (entries[i].family == QLatin1String(c.otherFamily)
            && (entries[i].style == QLatin1String("Book") || entries[i].style == QLatin1String("Regular")))
            wanted = int(i);
    ASSERT_GE(wanted, 0) << c.otherFamily << " is installed";
    // Reaches further right and down than left and up: around a text of 100 by 40 it adds 50 and
    // 20 before it, 100 and 40 behind it, to hold the larger text.
    const QRect around = placed.adjusted(-placed.width() / 2, -placed.height() / 2, placed.width(), placed.height());
    const QImage original = drawn();
    shot(QStringLiteral("propertybar-text-page%1").arg(c.page));
    fonts->setCurrentIndex(wanted);
    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    Q_EMIT fonts->activated(wanted);
    QApplication::processEvents();
    // The object stores the entry's font name, not the family name the entry was searched by.
    EXPECT_EQ(text->fontFamily(), entries[size_t(wanted)].fontName);
    const QImage withFont = drawn();
    EXPECT_GT(largestCoarseDifference(original, withFont, around), 60) << "the text is drawn in the chosen face";
    shot(QStringLiteral("propertybar-font-page%1").arg(c.page));

    // Then a size typed into the size box: the shown size and 12 more.
    KROAsciiConboBoxEx* sizes = pane->sizeBox();
    const double shownSize = LORMenuSupport::valueOfText(sizes->currentText());
    ASSERT_GT(shownSize, 0) << sizes->currentText().toStdString();
    // Taken again after the change of face, so the growth and the first undo are measured from
    // this state and not from the original one.
    const double stored = text->fontPointSize();
    const gfx::Rect frameWithFont = text->getRect();
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), QString::number(shownSize + 12));
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    // The stored size need not equal the shown number, so the proportions are compared: a shown 24
    // that becomes 36 must enlarge the stored size by 1.5.
    EXPECT_NEAR(text->fontPointSize() / stored, (shownSize + 12) / shownSize, 0.01);
    EXPECT_EQ(LORMenuSupport::valueOfText(sizes->currentText()), shownSize + 12);
    const QImage withSize = drawn();
    EXPECT_GT(largestCoarseDifference(withFont, withSize, around), 60) << "the text is drawn larger";
    shot(QStringLiteral("propertybar-size-page%1").arg(c.page));

    // Each edit is its own step.
    undoByKey();
    // The first undo takes back the size alone; the chosen face must still be there.
    EXPECT_NEAR(text->fontPointSize(), stored, 0.01);
    EXPECT_EQ(text->getRect(), frameWithFont);
    EXPECT_EQ(text->fontFamily(), entries[size_t(wanted)].fontName);
    // Not one pixel may differ here, unlike after the second undo, where the frame may have been
    // fitted anew.
    EXPECT_EQ(changedPixels(withFont, drawn(), around), 0);
    undoByKey();
    EXPECT_EQ(text->fontFamily(), family);
    EXPECT_NEAR(text->fontPointSize(), size, 0.01);
    // The text layer fits the frame to the text again (the stored frame within half a
    // millimetre, so the text may sit a sub-pixel apart from the stored drawing).
    for (double edge : {text->getRect().minX() - frame.minX(), text->getRect().minY() - frame.minY(),
                        text->getRect().width() - frame.width(), text->getRect().height() - frame.height()})
        EXPECT_LT(std::fabs(edge), 500);
    shot(QStringLiteral("propertybar-undone-page%1").arg(c.page));
    // Two edits and two undos leave the stack empty, so neither edit recorded an extra step.
    EXPECT_FALSE(canUndo());
}

// Runs the whole test once for each row: a Latin text on the cover and a vertical Japanese one on
// page 1, whose layout runs in the other direction.
INSTANTIATE_TEST_SUITE_P(LatinAndVerticalJapanese, PropertyBarShellText,
                         ::testing::Values(TextCase{0, "Summer by the Lake", "DejaVu Serif"},
                                           TextCase{1, "夏の思い出", "IPAPGothic"}));
