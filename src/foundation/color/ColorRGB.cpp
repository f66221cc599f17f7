/*
 * Holds three integer components, signals their changes and converts them to and from variant
 * maps, keyed archives and hexadecimal text. Every write, the constructor's included, passes
 * through the single setters, so the rule of signalling real changes only sits there. Storage does
 * not enforce the range of 0 to 255: a caller runs a validator on a proposed value first and then
 * stores the result. Factories, copies and archive readers return new objects without a parent,
 * owned by the caller.
 */
#include "foundation/color/ColorRGB.h"

namespace lumora {

namespace {

// These names are part of the stored form and match the literals in encodeWithCoder and
// initWithCoder. After a rename, existing maps would read as 0.
const QString kRedKey = QStringLiteral("red");
const QString kGreenKey = QStringLiteral("green");
const QString kBlueKey = QStringLiteral("blue");

// Replaces the value in place: 300 becomes 255, and -5 becomes 0, as does a text that is no
// number, because toInt() returns 0 for it. A value from 1 to 255 is left untouched, type
// included, so the text "42" stays a text. A null pointer is accepted.
bool validateComponent(QVariant* value)
{
    if (!value)
        return true;
    const qint32 proposed = value->toInt();
    if (proposed > 255)
        *value = QVariant::fromValue<qint32>(255);
    else if (proposed <= 0)
        *value = QVariant::fromValue<qint32>(0);
    return true;
}

} // namespace

ColorRGB::ColorRGB(qint64 red, qint64 green, qint64 blue, QObject* parent) : QObject(parent)
{
    // The fields start at 0 and nothing can be connected yet, so signals sent from here reach no
    // one.
    setSelectColorRedGreenBlue(red, green, blue);
}

ColorRGB::~ColorRGB() = default;

std::unique_ptr<ColorRGB> ColorRGB::colorRGBWithRed(qint64 red, qint64 green, qint64 blue)
{
    return std::make_unique<ColorRGB>(red, green, blue);
}

std::unique_ptr<ColorRGB> ColorRGB::blackColorRGB()
{
    return colorRGBWithRed(0, 0, 0);
}

std::unique_ptr<ColorRGB> ColorRGB::whiteColorRGB()
{
    return colorRGBWithRed(255, 255, 255);
}

void ColorRGB::setSelectColorRed(qint64 value)
{
    if (value == selectColorRed_)
        return;
    // Stored before the signal, so a handler that calls the getter sees the new value. The
    // equality test above also ends the loop when two bound objects set each other.
    selectColorRed_ = value;
    Q_EMIT selectColorRedChanged(value);
}

void ColorRGB::setSelectColorGreen(qint64 value)
{
    if (value == selectColorGreen_)
        return;
    selectColorGreen_ = value;
    Q_EMIT selectColorGreenChanged(value);
}

void ColorRGB::setSelectColorBlue(qint64 value)
{
    if (value == selectColorBlue_)
        return;
    selectColorBlue_ = value;
    Q_EMIT selectColorBlueChanged(value);
}

// Handlers can see a mixed colour in between: going from (0, 0, 0) to (10, 20, 30), the red
// handler reads (10, 0, 0).
void ColorRGB::setSelectColorRedGreenBlue(qint64 red, qint64 green, qint64 blue)
{
    setSelectColorRed(red);
    setSelectColorGreen(green);
    setSelectColorBlue(blue);
}

void ColorRGB::getSelectColorRed(qint64* red, qint64* green, qint64* blue) const
{
    if (red)
        *red = selectColorRed();
    if (green)
        *green = selectColorGreen();
    if (blue)
        *blue = selectColorBlue();
}

bool ColorRGB::isEqualToColorRGB(const ColorRGB& other) const
{
    return selectColorRed() == other.selectColorRed() && selectColorGreen() == other.selectColorGreen()
        && selectColorBlue() == other.selectColorBlue();
}

bool ColorRGB::validateSelectColorRed(QVariant* value, QString* /*error*/) const
{
    return validateComponent(value);
}

bool ColorRGB::validateSelectColorGreen(QVariant* value, QString* /*error*/) const
{
    return validateComponent(value);
}

bool ColorRGB::validateSelectColorBlue(QVariant* value, QString* /*error*/) const
{
    return validateComponent(value);
}

// Carries over the components only; the parent and signal connections stay with the original.
std::unique_ptr<ColorRGB> ColorRGB::copy() const
{
    return std::make_unique<ColorRGB>(selectColorRed(), selectColorGreen(), selectColorBlue());
}

QVariantMap ColorRGB::archiveValues() const
{
    // Narrowed to 32 bits, which loses nothing for components in the meaningful range.
    return {{kRedKey, QVariant::fromValue<qint32>(qint32(selectColorRed()))},
            {kGreenKey, QVariant::fromValue<qint32>(qint32(selectColorGreen()))},
            {kBlueKey, QVariant::fromValue<qint32>(qint32(selectColorBlue()))}};
}

std::unique_ptr<ColorRGB> ColorRGB::fromArchiveValues(const QVariantMap& values)
{
    // An absent key yields an invalid QVariant, whose toInt() is 0. Values are not clamped on the
    // way in.
    return std::make_unique<ColorRGB>(values.value(kRedKey).toInt(), values.value(kGreenKey).toInt(),
                                      values.value(kBlueKey).toInt());
}

// (255, 128, 10) gives "FF800A". The 2 in the format is a minimum width, so the result has six
// digits only while each component is within 0 to 255; 256 would print as "100".
QString ColorRGB::hexString() const
{
    // Each component goes in as the 32-bit value the format expects.
    return QString::asprintf("%02X%02X%02X", quint32(selectColorRed()), quint32(selectColorGreen()),
                             quint32(selectColorBlue()));
}

} // namespace lumora

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void ColorRGB::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeInt32(qint32(selectColorRed()), QStringLiteral("red"));
    coder.encodeInt32(qint32(selectColorGreen()), QStringLiteral("green"));
    coder.encodeInt32(qint32(selectColorBlue()), QStringLiteral("blue"));
}

// The decoded numbers go through the constructor as they are, without validation.
std::unique_ptr<ColorRGB> ColorRGB::initWithCoder(const KeyedUnarchiver& coder)
{
    return std::make_unique<ColorRGB>(coder.decodeInt32(QStringLiteral("red")), coder.decodeInt32(QStringLiteral("green")),
                                      coder.decodeInt32(QStringLiteral("blue")));
}

} // namespace lumora
