#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// Twelve coefficients in percent (one output channel per row, weights of the input red, green
// and blue) and the monochrome flag that makes the picture grey through the gray row.
class Channelmixer {
public:
    Channelmixer(); // value table only; coefficients 0 until setDefaultChannelmixerRGB
    Channelmixer(const Channelmixer&) = default;
    Channelmixer& operator=(const Channelmixer&) = default;

    double channelmixerRedR = 0, channelmixerRedG = 0, channelmixerRedB = 0;
    double channelmixerGreenR = 0, channelmixerGreenG = 0, channelmixerGreenB = 0;
    double channelmixerBlueR = 0, channelmixerBlueG = 0, channelmixerBlueB = 0;
    double channelmixerGrayR = 0, channelmixerGrayG = 0, channelmixerGrayB = 0;
    bool channelmixerMonochrome = false;

    void setChannelmixer(const QString& key, double def);
    void setChannelmixerBool(const QString& key, bool def);
    const QVariantMap& channelmixerValueDic() const { return valueDic_; }
    void setDefaultChannelmixerRGB();

    // A new mixer with its own fresh table and this one's coefficients and flag.
    std::unique_ptr<Channelmixer> copy() const;
    // A full copy, table included.
    std::unique_ptr<Channelmixer> copyWithZone() const { return std::make_unique<Channelmixer>(*this); }
    void paste(const Channelmixer& other);

    // Always accepts; may replace the value (clamped to the table's range).
    bool validateValue(QVariant* value, const QString& key) const;

    // Value access by field name (the dictionary form and validation use it).
    double value(const QString& key) const;
    void setValue(const QString& key, double v);
    static const QStringList& coefficientKeys();
    // A coefficient read from a dictionary or an archive, held to the standard table's range
    // (its default when not a number).
    static double decodedValue(const QString& key, double v);

    void encodeWithCoder(QVariantMap& coder) const;
    static std::unique_ptr<Channelmixer> initWithCoder(const QVariantMap& coder);
    // Keyed archive: float32 coefficients, the flag, the value table as a variant tree.
    void encodeWithCoder(KeyedArchiver& coder) const;
    static std::unique_ptr<Channelmixer> initWithCoder(const KeyedUnarchiver& coder);

private:
    double* field(const QString& key);
    QVariantMap valueDic_;
};

} // namespace lumora
