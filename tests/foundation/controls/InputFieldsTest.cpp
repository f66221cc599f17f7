/*
 * Drives the text fields and combo boxes with simulated keys, clicks and focus changes, then reads
 * back their text, selection, size or input hints. The digit count is tested alone as a static
 * function and then through typing, where the limit has to be set before the first key. Return is
 * followed through the notification centre, with signal spies showing that the line edit's own
 * signals stay silent. Fields are shown and focused before input, and where a result may arrive
 * late the events are processed before it is read.
 */
#include "foundation/controls/KROConboBoxEx.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/NSAsciiCombobox.h"
#include "foundation/controls/NSAsciiTextField.h"
#include "foundation/controls/TextFieldEx.h"
#include "platform/NotificationCenter.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;

// The cases show that spaces are skipped and that counting stops at a letter, a second point, a
// second minus or a point in first place. So "1 2a3" gives 2 and ".5" gives 0, while "-.5" gives 1
// because its point is not first.
TEST(MenuTextField, DigitCount)
{
    struct Case {
        const char* in;
        qint64 digits;
    };
    const Case cases[] = {
        {"", 0},        {"-12.5", 3}, {".5", 0},     {"1 2a3", 2}, {"--1", 0},
        {"1.2.3", 2},   {"12-3", 3},  {"  7", 1},    {"-.5", 1},   {"9x9", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuTextField::getDigitFromInput(QString::fromLatin1(c.in)), c.digits) << c.in;
}

// With a limit of 3, "12.3" fits because the point is not counted. The 4 is refused, two
// backspaces leave "12", and the 9 is then accepted as the third digit.
TEST(MenuTextField, FourthDigitPutsThePreviousTextBack)
{
    MenuTextField field;
    field.setLimit(3);
    field.show();
    field.setFocus();
    QTest::keyClicks(&field, QStringLiteral("12.3"));
    EXPECT_EQ(field.text(), QStringLiteral("12.3"));
    QTest::keyClick(&field, Qt::Key_4);
    EXPECT_EQ(field.text(), QStringLiteral("12.3"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, QStringLiteral("9"));
    EXPECT_EQ(field.text(), QStringLiteral("129"));
}

TEST(MenuTextField, ReturnPostsTextFieldEnterAndNotTheFieldsOwnAction)
{
    MenuTextField field;
    field.setLimit(5);
    field.show();
    field.setFocus();
    QSignalSpy finished(&field, &QLineEdit::editingFinished);
    QSignalSpy returned(&field, &QLineEdit::returnPressed);
    int posted = 0;
    QObject* object = nullptr;
    // The callback writes to `posted` and `object` by reference, so both are declared before the
    // handle and outlive it.
    ObserverHandle observer(NotificationCenter::defaultCenter(),
                            NotificationCenter::defaultCenter().addObserver(
                                QStringLiteral("TEXTFIELDENTER"), [&](const Notification& n) {
                                    ++posted;
                                    object = n.object.value<QObject*>();
                                }));
    QTest::keyClicks(&field, QStringLiteral("42"));
    QTest::keyClick(&field, Qt::Key_Return);
    // Qt gives the keypad's Enter a key code of its own, so it is pressed as well as Return; the
    // two together make the count of 2.
    QTest::keyClick(&field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(object, &field);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(returned.count(), 0);
}

TEST(InputSourceFields, AsciiFieldsAnnounceLatinInputWhenFocused)
{
    NSAsciiTextField field;
    NSAsciiCombobox combo;
    NSTextInputSelectTextField plain;
    // Read before the focus arrives, to show that the hint comes from focusing and not from
    // construction.
    EXPECT_FALSE(field.inputMethodHints() & Qt::ImhLatinOnly);
    field.show();
    field.setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != &field)
        GTEST_SKIP() << "no focus under this platform";
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhLatinOnly);
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhPreferLatin);
    combo.show();
    combo.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(combo.lineEdit()->inputMethodHints() & Qt::ImhLatinOnly);
    plain.show();
    plain.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(plain.inputMethodHints(), Qt::ImhNone); // no input source kept
}

TEST(SelectAllFields, ClickSelectsTheWholeText)
{
    KROTextFieldEx field;
    field.setText(QStringLiteral("hello world"));
    field.resize(150, 24);
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(field.selectedText(), QStringLiteral("hello world"));

    KROConboBoxEx combo;
    combo.setEditText(QStringLiteral("abc def"));
    combo.resize(150, 24);
    combo.show();
    // The click goes to the inner line edit, which is the widget that holds an editable combo
    // box's text and selection.
    QTest::mouseClick(combo.lineEdit(), Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("abc def"));
}

// The width given to the constructor acts as the maximum: with 100, a frame of 300 is cut to 100
// and one of 60 is kept. A field made without a rectangle takes the full 500.
TEST(TextFieldEx, WidthCappedAtTheMaximum)
{
    TextFieldEx label(QRect(0, 0, 100, 20));
    label.setFrame(QRect(5, 5, 300, 20));
    EXPECT_EQ(label.geometry(), QRect(5, 5, 100, 20));
    label.setFrame(QRect(5, 5, 60, 20));
    EXPECT_EQ(label.width(), 60);
    EXPECT_EQ(label.getTextSize(), QSizeF(0, 0));
    label.setText(QStringLiteral("Shipping"));
    EXPECT_GT(label.getTextSize().width(), 0.0);

    TextFieldEx free;
    free.setFrame(QRect(0, 0, 500, 20));
    EXPECT_EQ(free.width(), 500);
}
