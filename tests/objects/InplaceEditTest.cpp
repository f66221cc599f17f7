/*
 * Drives the in-place text editor with Qt key, mouse and input method events and checks what
 * reaches the text object. A small page widget asks the object for an editing view and shows it as
 * its child. Typing changes the object's text at once, so the page keeps the earlier text for a
 * cancel. An ending key or a right click leads to stopEditing, which settles the outcome and then
 * lets the object finalize the view.
 */
#include "objects/KROImplaceTextView.h"
#include "objects/KROTextObject.h"

#include "support/FakeAppServices.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Stands in for the page editing view: starts editing, and ends it the way the page does.
class HarnessPage : public QWidget {
    Q_OBJECT

public:
    // Not owned; the test keeps the object alive while the page edits it.
    KROTextObject* object = nullptr;
    // Also tells whether editing is in progress: it is null before a start and after a stop, and
    // becomes null by itself if the view is deleted.
    QPointer<KROImplaceTextView> view;
    QString beforeText;
    // A first edit ends as discarded or committed, a later one as removed or recorded; cancelling
    // a later edit sets none. The flags are never cleared, so a reused page keeps the earlier
    // ones.
    bool discarded = false, committed = false, removed = false, recorded = false;

    HarnessPage()
    {
        resize(420, 200);
        setAutoFillBackground(true);
        QPalette p = palette();
        // A white ground lets the screenshot tests count dark pixels as drawn text.
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

    void startEditingTextObject(KROTextObject* o, const QRect& viewRect)
    {
        // A second start while a view is open is ignored, so the saved text is not overwritten.
        if (view)
            return;
        KROImplaceTextView* v = o->newEditingViewWithRect(
            {double(viewRect.x()), double(viewRect.y()), double(viewRect.width()), double(viewRect.height())});
        if (!v)
            return;
        object = o;
        // Must be read before the first key, because typing writes straight into the object.
        beforeText = o->text();
        view = v;
        // Setting a parent hides a widget in Qt, so show has to come after it, and the focus after
        // that.
        v->setParent(this);
        v->show();
        v->setFocus();
    }

public Q_SLOTS:
    void stopEditing(bool cancel)
    {
        if (!view)
            return;
        const QString text = view->toPlainText();
        const bool empty = text.trimmed().isEmpty();
        KROImplaceTextView* v = view;
        // Cleared before the view is hidden and finalized, so a nested call during those steps
        // finds no view and returns at the top.
        view = nullptr;
        v->hide();
        // Has to be asked before finalizeEditingView, since the object no longer counts as first
        // edited afterwards. Blank text is treated like a cancel here.
        if (object->isFirstEditing()) {
            (cancel || empty ? discarded : committed) = true;
        } else if (cancel) {
            object->setText(beforeText);
        } else if (!empty) {
            recorded = true;
        } else {
            // An existing object that was emptied gets its old text back and is marked as removed,
            // so the removed object still holds its content.
            object->setText(beforeText);
            removed = true;
        }
        object->finalizeEditingView(v);
        // Deletion waits for the event loop because the view may still be handling the key that
        // ended the editing.
        v->deleteLater();
    }
};

// Text is set only when given: stopEditing then treats the object as an existing one, while an
// object without text is in its first edit.
std::unique_ptr<KROTextObject> newTextObject(const QString& text = {}, long align = 0)
{
    auto o = std::make_unique<KROTextObject>();
    o->setFontPointSizeFor1stEdit(20, 14, 120);
    o->changeTextFont("DejaVu Sans");
    o->changeTextAlignment(align);
    o->setRect({20000, 20000, 1, 1});
    if (!text.isEmpty())
        o->setText(text);
    return o;
}

// Sends one input method event. The preedit text is shown but not yet part of the document; a
// commit string enters it for good.
void compose(QWidget* w, const QString& preedit, const QString& commit = {})
{
    QInputMethodEvent e(preedit, {});
    if (!commit.isEmpty())
        e.setCommitString(commit);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(InplaceEdit, ReturnIsANewLineAndControlReturnFinishes)
{
    HarnessPage page;
    auto o = newTextObject();
    page.startEditingTextObject(o.get(), {40, 40, 1, 1});
    ASSERT_TRUE(page.view);
    EXPECT_TRUE(o->isEditing());
    EXPECT_FALSE(page.view->isForVertical());
    QTest::keyClicks(page.view, "Hi");
    QTest::keyClick(page.view, Qt::Key_Return);
    QTest::keyClicks(page.view, "there");
    EXPECT_EQ(o->text(), "Hi\nthere");
    EXPECT_TRUE(page.view);
    QTest::keyClick(page.view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(page.view);
    EXPECT_TRUE(page.committed);
    EXPECT_FALSE(o->isEditing());
    EXPECT_FALSE(o->isFirstEditing());
    // After editing, the object's size is the measured size of its two lines, not the 1 by 1
    // rectangle it started with.
    const gfx::Size twoLines = KROTextLayout::gridToMicroMSize(KROTextLayout::measure("Hi\nthere", o->style(), 120));
    EXPECT_EQ(o->getRect().size, twoLines) << "re-fitted to the text";
}

TEST(InplaceEdit, EndingKeysAndWhatTheyKeep)
{
    struct Case {
        const char* typed;
        int key;
        Qt::KeyboardModifiers mods;
        bool discarded, committed;
    } cases[] = {
        {"abc", Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {"abc", Qt::Key_Escape, Qt::NoModifier, true, false},
        {"   ", Qt::Key_Return, Qt::ControlModifier, true, false}, // only blanks: discarded
    };
    // A new page for each case, because the outcome flags are not reset.
    for (const Case& c : cases) {
        HarnessPage page;
        auto o = newTextObject();
        page.startEditingTextObject(o.get(), {40, 40, 1, 1});
        QTest::keyClicks(page.view, c.typed);
        QTest::keyClick(page.view, Qt::Key(c.key), c.mods);
        EXPECT_EQ(page.discarded, c.discarded) << c.typed << " " << c.key;
        EXPECT_EQ(page.committed, c.committed) << c.typed << " " << c.key;
        EXPECT_FALSE(page.view);
    }

    // An existing object: Escape after several changes gives back the text it had.
    HarnessPage page;
    auto o = newTextObject("Before");
    page.startEditingTextObject(o.get(), {40, 40, 60, 20});
    QTest::keyClicks(page.view, " and");
    QTest::keyClick(page.view, Qt::Key_Backspace);
    QTest::keyClicks(page.view, "after");
    // The object already changed while typing, so Escape must restore the saved text as a whole.
    EXPECT_NE(o->text(), "Before");
    QTest::keyClick(page.view, Qt::Key_Escape);
    EXPECT_EQ(o->text(), "Before");

    // Emptied and finished: removed, with its old text.
    page.startEditingTextObject(o.get(), {40, 40, 60, 20});
    page.view->selectAll();
    QTest::keyClick(page.view, Qt::Key_Delete);
    EXPECT_EQ(o->text(), "");
    QTest::keyClick(page.view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(page.removed);
    EXPECT_EQ(o->text(), "Before");

    // A right click finishes, keeping the text.
    page.startEditingTextObject(o.get(), {40, 40, 60, 20});
    QTest::keyClicks(page.view, "!");
    // A scroll area receives its mouse events through the viewport, so the click goes there and
    // not to the view itself.
    QTest::mouseClick(page.view->viewport(), Qt::RightButton);
    EXPECT_FALSE(page.view);
    EXPECT_TRUE(page.recorded);
    EXPECT_EQ(o->text(), "Before!");
}

TEST(InplaceEdit, BasePointStaysWhileTyping)
{
    // The base point must hold for each of the three alignments while the view grows.
    for (long align : {0L, 1L, 2L}) {
        HarnessPage page;
        auto o = newTextObject({}, align);
        page.startEditingTextObject(o.get(), {100, 40, 1, 1});
        KROImplaceTextView* v = page.view;
        EXPECT_GE(v->width(), 5) << "an empty view stays usable";
        const gfx::Point base = v->basePoint();
        QTest::keyClicks(v, "Widening text");
        EXPECT_GT(v->width(), 60);
        // The tolerance allows for a view that can only sit on whole pixels.
        EXPECT_NEAR(v->basePoint().x, base.x, 1.5) << "alignment " << align;
        EXPECT_EQ(o->prevEditingSize().width, double(v->width()));

        // Composition widens the view by 100 and keeps the base point.
        const int before = v->width();
        const gfx::Point b = v->basePoint();
        compose(v, QString::fromUtf8("かな"));
        EXPECT_EQ(v->width(), before + 100);
        EXPECT_NEAR(v->basePoint().x, b.x, 1.0);
        // An empty preedit with a commit string ends the composition and puts the text into the
        // object.
        compose(v, {}, QString::fromUtf8("仮名"));
        EXPECT_TRUE(o->text().endsWith(QString::fromUtf8("仮名")));
        QTest::keyClick(v, Qt::Key_Return, Qt::ControlModifier);
    }
}

TEST(InplaceEdit, VerticalModeExchangesTheArrows)
{
    KROImplaceTextView v;
    v.setPlainText("ab\ncd");
    v.setEditingFrame(QRect(0, 0, 200, 100));
    v.show();
    QTextCursor c = v.textCursor();
    // The steps build on each other: each arrow starts from the cursor position the one before
    // left.
    c.setPosition(0);
    v.setTextCursor(c);
    v.setForVertical(true);
    QTest::keyClick(&v, Qt::Key_Left); // becomes down: to the next line
    EXPECT_EQ(v.textCursor().blockNumber(), 1);
    QTest::keyClick(&v, Qt::Key_Right); // becomes up
    EXPECT_EQ(v.textCursor().blockNumber(), 0);
    QTest::keyClick(&v, Qt::Key_Down); // becomes right
    EXPECT_EQ(v.textCursor().position(), 1);
    QTest::keyClick(&v, Qt::Key_Up); // becomes left
    EXPECT_EQ(v.textCursor().position(), 0);

    // A vertical object is edited across and is vertical again afterwards.
    HarnessPage page;
    auto o = newTextObject(QString::fromUtf8("縦"));
    o->changeTextDirection(true);
    page.startEditingTextObject(o.get(), {40, 40, 20, 20});
    // The view opened for a vertical object is not in vertical mode, so the arrows keep their
    // usual meaning there.
    EXPECT_FALSE(page.view->isForVertical());
    QTest::keyClick(page.view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(o->isVerticalText());
    EXPECT_GT(o->getRect().height(), o->getRect().width() * 0.9);
}

TEST(InplaceEdit, OpensLargeEnoughForTheTextItHolds)
{
    struct Case {
        const char* text;
        long align;
        QRect objectRect;
    } cases[] = {
        {"Summer 2026", 1, {150, 60, 60, 20}},
        {"Summer 2026", 0, {40, 60, 144, 26}},
        {"Lake trip\nWide second line here", 2, {200, 40, 80, 30}},
    };
    // The rectangles handed over may be smaller than the text; the view has to grow until nothing
    // wraps or scrolls.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        HarnessPage page;
        page.resize(460, 200);
        page.show();
        auto o = newTextObject(text, c.align);
        page.startEditingTextObject(o.get(), c.objectRect);
        KROImplaceTextView* v = page.view;
        ASSERT_TRUE(v);
        // Lets pending show and layout events run before any size is read.
        QApplication::processEvents();
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Every paragraph on one line, nothing scrolled out of sight.
        int laidOut = 0;
        // Counts the laid-out lines of all paragraphs; a wrapped paragraph would push the sum
        // above the number of lines in the text.
        for (QTextBlock b = v->document()->begin(); b.isValid(); b = b.next())
            laidOut += b.layout()->lineCount();
        EXPECT_EQ(laidOut, lines.size()) << c.text;
        EXPECT_GE(v->height(), int(std::ceil(v->document()->size().height()))) << c.text;
        EXPECT_EQ(v->verticalScrollBar()->value(), 0) << c.text;

        // The ink on screen is as wide as the widest line and as tall as all lines.
        const QImage shot = page.grab().toImage();
        // Grows to the smallest rectangle around all pixels darker than mid-grey.
        QRect ink;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        const QFontMetricsF metrics(v->document()->defaultFont());
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // Less than the full advance is accepted, since the advance includes blank space beside
        // the letters and faint edge pixels are not counted.
        EXPECT_GT(ink.width(), widest * 0.9) << c.text;
        // Two lines need more than one and a half line heights of ink, which a single visible line
        // could not reach.
        EXPECT_GT(ink.height(), metrics.height() * (lines.size() - 0.5)) << c.text;
        EXPECT_TRUE(v->geometry().contains(ink)) << c.text;
        page.stopEditing(true);
    }
}

TEST(InplaceEdit, ScreenshotOfTheEditorInUse)
{
    HarnessPage page;
    auto o = newTextObject({}, 1);
    page.show();
    page.startEditingTextObject(o.get(), {200, 60, 1, 1});
    QTest::keyClicks(page.view, "Summer 2024");
    QTest::keyClick(page.view, Qt::Key_Return);
    QTest::keyClicks(page.view, "Lake trip");
    // The composition is left open, so the picture shows uncommitted text as well.
    compose(page.view, QString::fromUtf8("みずうみ"));
    const QImage shot = page.grab().toImage();
    shot.save(lumora::testing::shotPath(QStringLiteral("inplace-editor.png")));
    // Something dark was drawn where the editor is.
    int dark = 0;
    const QRect r = page.view->geometry();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
    // Cancelling a first edit discards it even though text was typed.
    page.stopEditing(true);
    EXPECT_TRUE(page.discarded);
}

#include "InplaceEditTest.moc"
