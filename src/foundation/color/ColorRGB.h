#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// The colour value of the whole system: three integer components, meaningful from 0 to 255, no
// alpha. The plain setters store what they are given; only validation (what bound input fields
// call before storing a typed value) clamps. Each component is an observable property with its
// own change signal.
class ColorRGB : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 selectColorRed READ selectColorRed WRITE setSelectColorRed NOTIFY selectColorRedChanged)
    Q_PROPERTY(qint64 selectColorGreen READ selectColorGreen WRITE setSelectColorGreen
                   NOTIFY selectColorGreenChanged)
    Q_PROPERTY(qint64 selectColorBlue READ selectColorBlue WRITE setSelectColorBlue NOTIFY selectColorBlueChanged)

public:
    explicit ColorRGB(qint64 red = 0, qint64 green = 0, qint64 blue = 0, QObject* parent = nullptr);
    ~ColorRGB() override;

    static std::unique_ptr<ColorRGB> colorRGBWithRed(qint64 red, qint64 green, qint64 blue);
    static std::unique_ptr<ColorRGB> blackColorRGB();
    static std::unique_ptr<ColorRGB> whiteColorRGB();

    qint64 selectColorRed() const { return selectColorRed_; }
    qint64 selectColorGreen() const { return selectColorGreen_; }
    qint64 selectColorBlue() const { return selectColorBlue_; }

    // Store only when the value differs, so an unchanged value sends no change signal.
    void setSelectColorRed(qint64 value);
    void setSelectColorGreen(qint64 value);
    void setSelectColorBlue(qint64 value);
    // Red, green, blue in that order: observers see three separate changes.
    void setSelectColorRedGreenBlue(qint64 red, qint64 green, qint64 blue);

    // Each pointer may be null; only the given ones are written.
    void getSelectColorRed(qint64* red, qint64* green, qint64* blue) const;

    bool isEqualToColorRGB(const ColorRGB& other) const;

    // Validation of a proposed component: above 255 becomes 255, 0 or below becomes 0 (as a
    // 32-bit integer); always succeeds and never sets the error.
    bool validateSelectColorRed(QVariant* value, QString* error) const;
    bool validateSelectColorGreen(QVariant* value, QString* error) const;
    bool validateSelectColorBlue(QVariant* value, QString* error) const;

    // A new object of the receiver's class with the same components.
    virtual std::unique_ptr<ColorRGB> copy() const;

    // Keyed-archive entries "red", "green", "blue" (32-bit integers).
    QVariantMap archiveValues() const;
    // Reads each entry as a 32-bit integer; a missing entry reads as 0.
    static std::unique_ptr<ColorRGB> fromArchiveValues(const QVariantMap& values);
    // The same entries in a keyed archive.
    void encodeWithCoder(KeyedArchiver& coder) const;
    static std::unique_ptr<ColorRGB> initWithCoder(const KeyedUnarchiver& coder);

    // Six upper-case hexadecimal digits, red, green, blue.
    QString hexString() const;

Q_SIGNALS:
    void selectColorRedChanged(qint64 value);
    void selectColorGreenChanged(qint64 value);
    void selectColorBlueChanged(qint64 value);

private:
    qint64 selectColorRed_ = 0;
    qint64 selectColorGreen_ = 0;
    qint64 selectColorBlue_ = 0;
};

} // namespace lumora
