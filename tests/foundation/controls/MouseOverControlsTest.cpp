/*
 * Checks how buttons and tables answer the pointer, the clock and the keyboard. Enter, leave and
 * move events are built by hand and sent straight to the widget, so the handlers have run by the
 * time the next line reads the state. Images and colours are set first, then events are sent, then
 * the getters are compared; the caption test reads the grabbed pixels instead. Long presses and
 * the spinning image depend on time, so those tests wait with the event loop running.
 */
#include "foundation/controls/ListTableView.h"
#include "foundation/controls/MouseAnimationButton.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/MouseOverTableView.h"
#include "foundation/controls/MouseOverTextButton.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

QPixmap solid(QColor color, QSize size = {20, 20})
{
    QPixmap p(size);
    p.fill(color);
    return p;
}

// One pixel is enough to tell the images apart, because the pixmaps compared this way are each
// filled with a single colour.
QRgb centre(const QPixmap& p) { return p.toImage().pixel(p.width() / 2, p.height() / 2); }

// sendEvent does not take ownership and returns after delivery, so the event can live on the
// stack. The three positions are the local, scene and global ones; the last two are both given as
// global.
void sendEnter(QWidget* w)
{
    QEnterEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

void sendLeave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

} // namespace

// The order down the strip is normal, alternate, mouse-over, disabled. With bands 8 high, the
// mouse-over image is rows 16 to 23, the blue ones. The normal band also becomes the image shown
// at once, and a strip that cannot be loaded from its path returns false.
TEST(MouseOverButton, StripIsCutFromTheTopDown)
{
    // Four 10 x 8 bands: red, green, blue, grey.
    QImage strip(10, 32, QImage::Format_ARGB32);
    const QColor bands[] = {Qt::red, Qt::green, Qt::blue, Qt::gray};
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                strip.setPixelColor(x, i * 8 + y, bands[i]);
    MouseOverButton button(QRect(0, 0, 10, 8));
    button.setSplitButtonImage(strip, QSize(10, 8));
    EXPECT_EQ(centre(button.image()), QColor(Qt::red).rgb());
    EXPECT_EQ(centre(button.normalImage()), QColor(Qt::red).rgb());
    EXPECT_EQ(centre(button.alternateImage()), QColor(Qt::green).rgb());
    EXPECT_EQ(centre(button.mouseOverImage()), QColor(Qt::blue).rgb());
    EXPECT_EQ(centre(button.disabledImage()), QColor(Qt::gray).rgb());
    EXPECT_EQ(button.image().size(), QSize(10, 8));
    EXPECT_FALSE(button.setSplitButtonImage(QStringLiteral("/nonexistent/strip.png"), QSize(10, 8)));
}

TEST(MouseOverButton, HoverAndEnablingFollowTheImagesThatAreSet)
{
    MouseOverButton button(QRect(0, 0, 20, 20));
    button.setNormalImage(solid(Qt::red));
    button.setMouseOverImage(solid(Qt::blue));
    // The hover images alone do not choose what is shown at the start, so the test sets the
    // current image itself.
    button.setImage(button.normalImage());

    sendEnter(&button);
    EXPECT_EQ(centre(button.image()), QColor(Qt::blue).rgb());
    sendLeave(&button);
    EXPECT_EQ(centre(button.image()), QColor(Qt::red).rgb());

    // Without a disabled image the image stays as it is.
    sendEnter(&button);
    button.setEnabled(false);
    EXPECT_EQ(centre(button.image()), QColor(Qt::blue).rgb());
    button.setEnabled(true);
    EXPECT_EQ(centre(button.image()), QColor(Qt::blue).rgb());
    sendLeave(&button);

    button.setDisabledImage(solid(Qt::gray));
    button.setEnabled(false);
    EXPECT_EQ(centre(button.image()), QColor(Qt::gray).rgb());
    // Disabled: the pointer changes nothing.
    sendEnter(&button);
    sendLeave(&button);
    EXPECT_EQ(centre(button.image()), QColor(Qt::gray).rgb());
    button.setEnabled(true);
    // Back to red and not blue: the last pointer event was a leave, and enabling brings the normal
    // image back in place of the disabled one.
    EXPECT_EQ(centre(button.image()), QColor(Qt::red).rgb());
}

// Covers both sides of the long-press limit: a release before it gives one click and no menu,
// while a hold past it opens the menu and gives no click.
TEST(MouseOverButton, QuickClickClicksAndLongPressOpensTheMenu)
{
    QWidget parent;
    parent.resize(100, 100);
    auto* button = new MouseOverButton(QRect(10, 10, 30, 30), &parent);
    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("Item"));
    button->setContextMenu(menu);
    parent.show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy shown(menu, &QMenu::aboutToShow);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    // Waits past the limit after the release, to show that the quick click has also cancelled the
    // pending long press.
    QTest::qWait(MouseOverButton::kLongPressMs + 100);
    EXPECT_EQ(shown.count(), 0);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(MouseOverButton::kLongPressMs + 100);
    EXPECT_EQ(shown.count(), 1);
    // Opening the menu lifts the button, so the release that follows must not count as a second
    // click.
    EXPECT_FALSE(button->isDown());
    menu->hide();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
}

// The first setText creates the label and fixes its text and place. Later calls to setFontSize and
// setText leave the same label with its old text and geometry.
TEST(MouseOverTextButton, CaptionIsAddedOnce)
{
    MouseOverTextButton button(QRect(0, 0, 60, 50));
    EXPECT_EQ(button.textLabel(), nullptr);
    button.setFontSize(12);
    button.setText(QStringLiteral("Frame"));
    ASSERT_NE(button.textLabel(), nullptr);
    // The caption strip at the bottom, at least the font size plus 2; the button above it.
    const QRect strip = button.textLabel()->geometry();
    // QRect::bottom() is top + height - 1, so 49 is the last row of a button 50 high. A strip of
    // 14 would leave the picture button 36 rows.
    EXPECT_EQ(strip.bottom(), 49);
    EXPECT_GE(strip.height(), 14);
    EXPECT_EQ(button.button()->geometry(), QRect(0, 0, 60, 50 - strip.height()));
    QLabel* caption = button.textLabel();
    button.setFontSize(20);
    button.setText(QStringLiteral("Other"));
    EXPECT_EQ(button.textLabel(), caption);
    EXPECT_EQ(caption->text(), QStringLiteral("Frame"));
    EXPECT_EQ(caption->geometry(), strip);
}

TEST(MouseOverTextButton, ShowsTheWholePictureAndAReadableCaption)
{
    // A picture whose top and bottom rows are marked: red above, blue below.
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(240, 240, 240));
    // Each painter is a temporary that ends with its statement, so the image is free again for the
    // next one.
    QPainter(&picture).fillRect(0, 0, 32, 4, Qt::red);
    QPainter(&picture).fillRect(0, 28, 32, 4, Qt::blue);
    const QString text = QStringLiteral("gypsy");
    for (double size : {10.0, 12.0}) {
        MouseOverTextButton button(QRect(0, 0, 70, 50));
        button.setImage(QPixmap::fromImage(picture));
        button.setFontSize(size);
        button.setText(text);
        const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int redRows = 0, blueRows = 0;
        for (int y = 0; y < shot.height(); ++y) {
            // Column 35 is the middle of the 70-wide button, so it runs through the picture.
            // Finding exactly 4 red and 4 blue rows shows that the picture is neither scaled nor
            // cut at either end.
            const QRgb p = shot.pixel(35, y);
            redRows += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
            blueRows += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
        }
        EXPECT_EQ(redRows, 4) << "top of the picture, size " << size;
        EXPECT_EQ(blueRows, 4) << "bottom of the picture, size " << size;

        // The caption's ink: dark like enabled text, and as tall as the same text drawn freely
        // (the descenders are not cut off).
        const QRect strip = button.textLabel()->geometry();
        // -1 means that no ink has been found yet. Rows are visited from the top down, so the
        // first pixel darker than 160 fixes `inkTop` and the last one leaves its row in
        // `inkBottom`.
        int darkest = 255, inkTop = -1, inkBottom = -1;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int g = qGray(shot.pixel(x, y));
                darkest = std::min(darkest, g);
                if (g < 160) {
                    inkTop = inkTop < 0 ? y : inkTop;
                    inkBottom = y;
                }
            }
        EXPECT_LT(darkest, 80) << "size " << size;
        QImage free(200, 100, QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels of `free` are read. The baseline
            // at 60 in an image 100 high leaves room for the descenders, so this drawing gives the
            // uncut height.
            QPainter p(&free);
            p.setFont(button.textLabel()->font());
            p.setPen(Qt::black);
            p.drawText(QPointF(10, 60), text);
        }
        int freeTop = -1, freeBottom = -1;
        for (int y = 0; y < free.height(); ++y)
            for (int x = 0; x < free.width(); ++x)
                if (qGray(free.pixel(x, y)) < 160) {
                    freeTop = freeTop < 0 ? y : freeTop;
                    freeBottom = y;
                }
        // Without ink both values stay at -1 and their difference would be 0, a height that means
        // nothing, so the test stops here first.
        ASSERT_GE(inkTop, 0);
        EXPECT_NEAR(inkBottom - inkTop, freeBottom - freeTop, 1) << "size " << size;
    }
}

TEST(MouseAnimationButton, BackgroundFollowsThePointerAndTheImageSpins)
{
    MouseAnimationButton button(QRect(0, 0, 24, 24));
    button.setImageCALayer(solid(Qt::black, {24, 24}).toImage());
    button.setNormalBackgroundCALayer();
    EXPECT_EQ(button.normalBgColor(), QColor::fromRgbF(0, 0, 0, 0.1f));
    sendEnter(&button); // no mouse-over colour yet
    // Without a mouse-over colour an enter keeps the normal background. Once the colour is set, a
    // second enter is sent to make it show.
    EXPECT_EQ(button.backgroundColor(), button.normalBgColor());
    button.setMouseOverBackgroundColor();
    sendEnter(&button);
    EXPECT_EQ(button.backgroundColor(), QColor(0, 255, 255));
    sendLeave(&button);
    EXPECT_EQ(button.backgroundColor(), button.normalBgColor());

    EXPECT_TRUE(MouseAnimationButton::loadCGImage(QImage()).isNull());
    button.startAnimation();
    EXPECT_TRUE(button.isLayerBacked());
    EXPECT_TRUE(button.hasAnimation(QStringLiteral("transformAnimation")));
    // The angle depends on elapsed time, so the event loop runs for a moment before it is expected
    // to be above 0.
    QTest::qWait(60);
    EXPECT_GT(button.imageRotation(), 0.0);
    button.stopAnimation();
    EXPECT_FALSE(button.hasAnimation(QStringLiteral("transformAnimation")));
}

namespace {

// Adds nothing of its own; having CellDisplayDelegate as a base is what makes the table track
// cells.
class HoverDelegate : public QStyledItemDelegate, public MouseOverTableView::CellDisplayDelegate {
};

// Counts the cell redraws the table asks for and still passes each one on to the base class. Moves
// are sent to the viewport, since that is where an item view receives its mouse events, and in its
// coordinates.
class CountingTable : public MouseOverTableView {
public:
    int redisplays = 0;
    void move(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }

protected:
    void redisplayCell(qint64 row, qint64 column) override
    {
        ++redisplays;
        MouseOverTableView::redisplayCell(row, column);
    }
};

} // namespace

TEST(MouseOverTableView, TracksTheCellUnderThePointer)
{
    // The model is declared before the table, so it is destroyed after the view that uses it.
    QStandardItemModel model(2, 2);
    CountingTable table;
    table.setModel(&model);
    table.resize(300, 300);
    table.show();
    const QRect cell = table.visualRect(model.index(1, 1));

    table.move(cell.center());
    EXPECT_EQ(table.mouseOverRow(), -1) << "no hover-aware delegate: not tracked";
    HoverDelegate delegate;
    table.setItemDelegate(&delegate);

    table.move(cell.center());
    EXPECT_EQ(table.mouseOverRow(), 1);
    EXPECT_EQ(table.mouseOverColumn(), 1);
    // Later counts are compared with this one, because entering the first cell may already have
    // caused redraws. A move of (2, 1) stays inside the same cell and must add none.
    const int before = table.redisplays;
    table.move(cell.center() + QPoint(2, 1));
    EXPECT_EQ(table.redisplays, before);

    // Empty space below the last row.
    table.move(QPoint(cell.center().x(), cell.bottom() + 40));
    EXPECT_EQ(table.mouseOverRow(), -1);
    EXPECT_EQ(table.redisplays, before + 1); // only the old cell

    sendEnter(&table);
    EXPECT_TRUE(table.isMouseOverView());
    table.move(cell.center());
    sendLeave(&table);
    EXPECT_FALSE(table.isMouseOverView());
    EXPECT_EQ(table.mouseOverRow(), -1);
    EXPECT_EQ(table.mouseOverColumn(), -1);
    // The view does not own its delegate, and this one is destroyed before the table, so it is
    // detached while both still exist.
    table.setItemDelegate(nullptr);
}

// The second column gives Right somewhere to go, so staying at (0, 0) shows that the key was
// swallowed. Down and Up still move between the rows, which shows that the table does take keys.
TEST(ListTableView, IgnoresLeftRightAndSpace)
{
    QStandardItemModel model(3, 2);
    ListTableView table;
    table.setModel(&model);
    table.show();
    table.setFocus();
    table.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&table, Qt::Key_Right);
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_EQ(table.currentIndex(), model.index(0, 0));
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.currentIndex(), model.index(1, 0));
    QTest::keyClick(&table, Qt::Key_Left);
    EXPECT_EQ(table.currentIndex(), model.index(1, 0));
    QTest::keyClick(&table, Qt::Key_Up);
    EXPECT_EQ(table.currentIndex(), model.index(0, 0));
}
