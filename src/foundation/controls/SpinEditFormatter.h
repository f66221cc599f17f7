#pragma once

#include <QValidator>

namespace lumora {

class NumberSpinBox;

// The spin box's formatter: refuses characters that cannot be part of a number while typing and
// clamps and rounds the text when the editing is committed. As a validator it accepts exactly the
// partial strings isPartialStringValid() accepts.
class SpinEditFormatter : public QValidator {
    Q_OBJECT
public:
    explicit SpinEditFormatter(QObject* parent = nullptr);

    void setNumberSpinBox(NumberSpinBox* box) { numberSpinBox_ = box; }
    NumberSpinBox* numberSpinBox() const { return numberSpinBox_; }

    // The object value is the text itself.
    static QString stringForObjectValue(const QString& value) { return value; }
    // The committed text: clamped to the box's range; in float mode rounded to hundredths.
    QString getObjectValue(const QString& string) const;
    // Digits, minus signs and the locale's decimal separator; the empty string too.
    static bool isPartialStringValid(const QString& partial);

    State validate(QString& input, int& pos) const override;

    // Leading-number readings of a text, as text fields read their value: leading white space
    // skipped, then the longest numeric prefix; 0 when there is none. Independent of the locale.
    static float floatValueOf(const QString& text);
    static int intValueOf(const QString& text);
    // printf formatting in the C locale (a point as decimal separator, ties rounded as printf
    // rounds them), as the field's texts are written.
    static QString formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    NumberSpinBox* numberSpinBox_ = nullptr;
};

} // namespace lumora
