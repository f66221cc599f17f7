/*
 * Covers ColorRGB as a value object with Qt properties: range checks, change signals, copying,
 * archive maps and hex output. The main contrast is between the validators, which replace an
 * out-of-range proposal in the caller's QVariant, and the setters, which store what they are
 * given. A component outside 0 to 255 is therefore a possible state, and the copy test starts from
 * one.
 */
#include "foundation/color/ColorRGB.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lumora;

TEST(ColorRGB, ValidationClampsToByteRangeAndAlwaysSucceeds)
{
    struct Case {
        qint64 proposed;
        qint64 expected;
        bool replaced;
    } cases[] = {
        {256, 255, true}, {300, 255, true}, {255, 255, false}, {1, 1, false},
        {128, 128, false}, {0, 0, true},    {-1, 0, true},     {-7, 0, true},
    };
    ColorRGB color;
    using Validator = bool (ColorRGB::*)(QVariant*, QString*) const;
    for (Validator validate : {&ColorRGB::validateSelectColorRed, &ColorRGB::validateSelectColorGreen,
                               &ColorRGB::validateSelectColorBlue}) {
        // Zero is replaced too, by a 32-bit 0, so its value stays the same but its type does not;
        // 1, 128 and 255 are left alone.
        for (const Case& c : cases) {
            QVariant value = QVariant::fromValue<qint64>(c.proposed);
            QString error = QStringLiteral("untouched");
            EXPECT_TRUE((color.*validate)(&value, &error)) << c.proposed;
            EXPECT_EQ(value.toLongLong(), c.expected) << c.proposed;
            // A value in range is left as typed; a replacement is a 32-bit integer.
            EXPECT_EQ(value.metaType(), c.replaced ? QMetaType::fromType<qint32>() : QMetaType::fromType<qint64>())
                << c.proposed;
            EXPECT_EQ(error, QStringLiteral("untouched"));
        }
    }
}

TEST(ColorRGB, PlainSettersStoreWithoutClampingAndSignalOnlyChanges)
{
    ColorRGB color(10, 20, 30);
    QSignalSpy red(&color, &ColorRGB::selectColorRedChanged);
    QSignalSpy green(&color, &ColorRGB::selectColorGreenChanged);
    QSignalSpy blue(&color, &ColorRGB::selectColorBlueChanged);

    // 300 is stored as is, so a caller that wants 0 to 255 has to run the validator first.
    color.setSelectColorRed(300);
    EXPECT_EQ(color.selectColorRed(), 300);
    color.setSelectColorGreen(-5);
    EXPECT_EQ(color.selectColorGreen(), -5);
    color.setSelectColorBlue(30); // unchanged: no signal
    EXPECT_EQ(red.count(), 1);
    EXPECT_EQ(green.count(), 1);
    EXPECT_EQ(blue.count(), 0);

    // Setting all three is three separate changes, red first.
    QStringList order;
    QObject::connect(&color, &ColorRGB::selectColorRedChanged, [&] { order << "red"; });
    QObject::connect(&color, &ColorRGB::selectColorGreenChanged, [&] { order << "green"; });
    QObject::connect(&color, &ColorRGB::selectColorBlueChanged, [&] { order << "blue"; });
    // All three signals fire here, since 1, 2 and 3 differ from the stored 300, -5 and 30.
    color.setSelectColorRedGreenBlue(1, 2, 3);
    EXPECT_EQ(order, QStringList({"red", "green", "blue"}));
    EXPECT_EQ(red.last().at(0).toLongLong(), 1);

    // The properties are what bound controls see.
    EXPECT_EQ(color.property("selectColorBlue").toLongLong(), 3);
    // setProperty returns true only for a declared property that took the value, so this would
    // fail if the property were renamed.
    EXPECT_TRUE(color.setProperty("selectColorBlue", qint64(77)));
    EXPECT_EQ(color.selectColorBlue(), 77);
}

TEST(ColorRGB, FactoriesAndGetterWithNullPointer)
{
    EXPECT_TRUE(ColorRGB::blackColorRGB()->isEqualToColorRGB(ColorRGB(0, 0, 0)));
    EXPECT_TRUE(ColorRGB::whiteColorRGB()->isEqualToColorRGB(ColorRGB(255, 255, 255)));
    EXPECT_FALSE(ColorRGB(1, 2, 3).isEqualToColorRGB(ColorRGB(1, 2, 4)));

    const auto color = ColorRGB::colorRGBWithRed(12, 34, 56);
    qint64 red = -1, blue = -1;
    // A null pointer means the caller does not want that component; the other two are still
    // filled.
    color->getSelectColorRed(&red, nullptr, &blue);
    EXPECT_EQ(red, 12);
    EXPECT_EQ(blue, 56);
}

TEST(ColorRGB, CopyIsEqualAndDistinct)
{
    ColorRGB original(300, 7, 0);
    const std::unique_ptr<ColorRGB> copy = original.copy();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), &original);
    // The 300 must survive, so copying does not clamp.
    EXPECT_TRUE(copy->isEqualToColorRGB(original));
    copy->setSelectColorGreen(8);
    EXPECT_EQ(original.selectColorGreen(), 7);
}

TEST(ColorRGB, ArchiveValuesRoundTripAsThirtyTwoBitIntegers)
{
    const ColorRGB original(255, 128, 0);
    const QVariantMap values = original.archiveValues();
    // QMap keeps its keys sorted, hence the alphabetical order and not red, green, blue.
    EXPECT_EQ(values.keys(), QStringList({"blue", "green", "red"}));
    for (const QVariant& v : values)
        EXPECT_EQ(v.metaType(), QMetaType::fromType<qint32>());
    EXPECT_TRUE(ColorRGB::fromArchiveValues(values)->isEqualToColorRGB(original));

    // Entries are read as 32-bit integers; a missing one reads as 0.
    const auto decoded = ColorRGB::fromArchiveValues(
        {{"red", QVariant::fromValue<qint64>(0x100000007LL)}, {"green", QStringLiteral("12")}});
    // 0x100000007 is 2^32 + 7, and keeping the low 32 bits leaves 7. The string 12 is converted to
    // a number as well.
    EXPECT_EQ(decoded->selectColorRed(), 7);
    EXPECT_EQ(decoded->selectColorGreen(), 12);
    EXPECT_EQ(decoded->selectColorBlue(), 0);
}

TEST(ColorRGB, HexString)
{
    // 10 has to be padded to 0A, since without the leading zero the string would lose its
    // six-digit form.
    EXPECT_EQ(ColorRGB(255, 10, 0).hexString(), QStringLiteral("FF0A00"));
    EXPECT_EQ(ColorRGB(0, 0, 0).hexString(), QStringLiteral("000000"));
    EXPECT_EQ(ColorRGB(171, 205, 239).hexString(), QStringLiteral("ABCDEF"));
}
