/*
 * Types into a number field with simulated key presses, moves its stepper, and checks what the box
 * shows, holds and sends. The fixture shows an 80 by 22 box and counts its action calls in
 * actions, so a test can tell a change that sends from one that stays silent. Typed text passes a
 * filter key by key and is rounded and clamped when editing ends; the formatter tests call these
 * rules directly, without keys.
 */
#include "foundation/controls/CTextField.h"
#include "support/CLocaleTexts.h"
#include "foundation/controls/NumberSpinBox.h"
#include "foundation/controls/SpinEditFormatter.h"
#include "foundation/controls/Stepper.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

struct SpinBoxFixture : ::testing::Test {
    // The typed texts are a C user's.
    lumora::testing::CLocaleTexts cTexts;
    NumberSpinBox box{QRect(0, 0, 80, 22)};
    int actions = 0;
    void SetUp() override
    {
        box.setAction([this](NumberSpinBox* sender) {
            EXPECT_EQ(sender, &box);
            ++actions;
        });
        box.show();
    }
    // Selecting the old text makes the first key replace it. Each character is an edit of its own,
    // so a box that sends while typing can send several times in one call.
    void type(const QString& text)
    {
        box.textField()->setFocus();
        box.textField()->selectAll();
        QTest::keyClicks(box.textField(), text);
    }
};

} // namespace

TEST_F(SpinBoxFixture, NewBoxTakesTheWholeTextRangeButTheStepperKeepsItsOwn)
{
    EXPECT_EQ(box.minValue(), 0);
    EXPECT_EQ(box.maxValue(), 9999);
    type(QStringLiteral("5000"));
    EXPECT_GT(actions, 0);
    // The stepper still ranges over the platform default, so it holds its own maximum.
    EXPECT_EQ(box.stepper()->maxValue(), 59.0);
    EXPECT_EQ(box.stepper()->intValue(), 59);

    // The box cuts its limits toward zero, -10.7 to -10 and 20.9 to 20, while the stepper keeps
    // the fractions.
    box.setMinValue(-10.7, 20.9);
    EXPECT_EQ(box.minValue(), -10);
    EXPECT_EQ(box.maxValue(), 20);
    EXPECT_DOUBLE_EQ(box.stepper()->minValue(), -10.7);
    EXPECT_DOUBLE_EQ(box.stepper()->maxValue(), 20.9);
}

TEST_F(SpinBoxFixture, ValueAboveMaximumSendsNothingAndCommitsToTheMaximum)
{
    box.setMinValue(0, 100);
    type(QStringLiteral("150"));
    // "1" and "15" are in range and send; "150" does not.
    EXPECT_EQ(actions, 2);
    // Return rewrites the text without another send, so the count stays at the two sent while
    // typing.
    QTest::keyClick(box.textField(), Qt::Key_Return);
    EXPECT_EQ(box.textField()->text(), QStringLiteral("100"));
    EXPECT_EQ(actions, 2);
}

TEST(SpinEditFormatter, CommitRoundsAndClamps)
{
    NumberSpinBox box(QRect(0, 0, 80, 22));
    box.setMinValue(-5, 10);
    const SpinEditFormatter& f = *box.formatter();
    struct Case {
        bool floatMode;
        const char* in;
        const char* out;
    };
    // Float mode clamps and shows two decimals: 12 becomes 10.00 and -1.235 becomes -1.24. Integer
    // mode drops the fraction, 3.9 to 3, and keeps a lone minus.
    const Case cases[] = {
        {true, "1.234", "1.23"},  {true, "1.235", "1.24"},  {true, "2", "2.00"},
        {true, "12", "10.00"},    {true, "-7", "-5.00"},    {true, "-1.234", "-1.23"},
        {true, "-1.235", "-1.24"}, {true, "abc", "0.00"},    {false, "-", "-"},
        {false, "7", "7"},        {false, "42", "10"},      {false, "-9", "-5"},
        {false, "3.9", "3"},      {false, "", "0"},
    };
    for (const Case& c : cases) {
        // The formatter belongs to the box and follows its mode, so switching the box changes what
        // the next getObjectValue returns.
        box.floatMode(c.floatMode);
        EXPECT_EQ(f.getObjectValue(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << c.in << (c.floatMode ? " float" : " int");
    }
}

TEST_F(SpinBoxFixture, TypingFilterRefusesLettersAndKeepsALoneMinus)
{
    EXPECT_TRUE(SpinEditFormatter::isPartialStringValid(QString()));
    EXPECT_TRUE(SpinEditFormatter::isPartialStringValid(QStringLiteral("-12.5")));
    EXPECT_FALSE(SpinEditFormatter::isPartialStringValid(QStringLiteral("12a")));
    EXPECT_FALSE(SpinEditFormatter::isPartialStringValid(QStringLiteral("1 2")));

    box.setMinValue(-50, 50);
    // The refused letter is dropped on its own; the keys around it still arrive.
    type(QStringLiteral("1a2"));
    EXPECT_EQ(box.textField()->text(), QStringLiteral("12"));
    type(QStringLiteral("-"));
    QTest::keyClick(box.textField(), Qt::Key_Return);
    EXPECT_EQ(box.textField()->text(), QStringLiteral("-"));
}

TEST_F(SpinBoxFixture, MinusOneModeShowsOneLower)
{
    box.setIsMinus1mode(true);
    box.setIntValue(5);
    EXPECT_EQ(box.textField()->text(), QStringLiteral("4"));
    EXPECT_EQ(box.intValue(), 5);
    EXPECT_EQ(box.stringValue(), QStringLiteral("5"));
    // The stepper holds the shown number, 4, while intValue and stringValue give back the 5 that
    // was set.
    EXPECT_EQ(box.stepper()->intValue(), 4);

    box.setIntValue(10000); // outside the range: nothing happens
    EXPECT_EQ(box.textField()->text(), QStringLiteral("4"));
}

TEST_F(SpinBoxFixture, ReturnKeyModeSendsOnceWhenEditingEnds)
{
    box.setisReturnKeyMode(1);
    type(QStringLiteral("123"));
    EXPECT_EQ(actions, 0);
    QTest::keyClick(box.textField(), Qt::Key_Return);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(box.intValue(), 123);
}

TEST_F(SpinBoxFixture, StepperStepsFormatAndSend)
{
    box.setMinValue(0, 20);
    box.setFormatString(QStringLiteral("%03d"));
    box.setIntValue(7);
    // The count of 1 below belongs to this step alone, since setIntValue sends nothing.
    box.stepper()->stepUp();
    EXPECT_EQ(box.textField()->text(), QStringLiteral("008"));
    EXPECT_EQ(actions, 1);

    box.floatMode(true);
    box.setFormatString(QString());
    box.setFloatValue(1.25f);
    EXPECT_EQ(box.textField()->text(), QStringLiteral("1.2")); // "%0.1f" of 1.25f
    box.stepper()->stepDown();
    EXPECT_EQ(box.textField()->text(), QStringLiteral("1.1"));
    EXPECT_EQ(actions, 2);
}

TEST_F(SpinBoxFixture, EscapeOnTheFieldRunsTheTypedTextPath)
{
    box.setisReturnKeyMode(1);
    // Return key mode keeps the field quiet until editing ends. Escape then takes the 12 in the
    // field and sends it instead of restoring an earlier value.
    box.textField()->setText(QStringLiteral("12"));
    QTest::keyClick(box.textField(), Qt::Key_Escape);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(box.stepper()->intValue(), 12);
}

TEST(SpinEditFormatter, LeadingNumberReadings)
{
    EXPECT_FLOAT_EQ(SpinEditFormatter::floatValueOf(QStringLiteral("  2.5abc")), 2.5f);
    EXPECT_FLOAT_EQ(SpinEditFormatter::floatValueOf(QStringLiteral(".5")), 0.5f);
    EXPECT_FLOAT_EQ(SpinEditFormatter::floatValueOf(QStringLiteral("x")), 0.0f);
    // The integer reading stops at the point, holds at INT_MAX when the digits overflow, and gives
    // 0 when there are none.
    EXPECT_EQ(SpinEditFormatter::intValueOf(QStringLiteral("-12.9")), -12);
    EXPECT_EQ(SpinEditFormatter::intValueOf(QStringLiteral("99999999999")), INT_MAX);
    EXPECT_EQ(SpinEditFormatter::intValueOf(QStringLiteral("-")), 0);
}
