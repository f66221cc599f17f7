#include "effects/Channelmixer.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {
QVariantMap row(const QVariant& min, const QVariant& max, const QVariant& def)
{
    return {{QStringLiteral("min"), min}, {QStringLiteral("max"), max}, {QStringLiteral("default"), def}};
}
} // namespace

const QStringList& Channelmixer::coefficientKeys()
{
    static const QStringList keys = {
        QStringLiteral("channelmixerRedR"),   QStringLiteral("channelmixerRedG"),   QStringLiteral("channelmixerRedB"),
        QStringLiteral("channelmixerGreenR"), QStringLiteral("channelmixerGreenG"), QStringLiteral("channelmixerGreenB"),
        QStringLiteral("channelmixerBlueR"),  QStringLiteral("channelmixerBlueG"),  QStringLiteral("channelmixerBlueB"),
        QStringLiteral("channelmixerGrayR"),  QStringLiteral("channelmixerGrayG"),  QStringLiteral("channelmixerGrayB")};
    return keys;
}

Channelmixer::Channelmixer()
{
    static const double defaults[12] = {100, 0, 0, 0, 100, 0, 0, 0, 100, 33, 33, 33};
    for (int i = 0; i < 12; ++i)
        setChannelmixer(coefficientKeys()[i], defaults[i]);
    setChannelmixerBool(QStringLiteral("channelmixerMonochrome"), false);
}

double Channelmixer::decodedValue(const QString& key, double v)
{
    static const QVariantMap table = Channelmixer().channelmixerValueDic();
    const QVariantMap entry = table.value(key).toMap();
    if (entry.isEmpty())
        return v;
    if (std::isnan(v))
        return entry.value(QStringLiteral("default")).toDouble();
    return std::clamp(v, entry.value(QStringLiteral("min")).toDouble(), entry.value(QStringLiteral("max")).toDouble());
}

void Channelmixer::setChannelmixer(const QString& key, double def)
{
    valueDic_.insert(key, row(QVariant(float(-200)), QVariant(float(200)), QVariant(float(def))));
}

void Channelmixer::setChannelmixerBool(const QString& key, bool def)
{
    valueDic_.insert(key, row(QVariant(false), QVariant(true), QVariant(def)));
}

double* Channelmixer::field(const QString& key)
{
    double* fields[12] = {&channelmixerRedR,   &channelmixerRedG,   &channelmixerRedB,  &channelmixerGreenR,
                          &channelmixerGreenG, &channelmixerGreenB, &channelmixerBlueR, &channelmixerBlueG,
                          &channelmixerBlueB,  &channelmixerGrayR,  &channelmixerGrayG, &channelmixerGrayB};
    const int i = int(coefficientKeys().indexOf(key));
    return i >= 0 ? fields[i] : nullptr;
}

double Channelmixer::value(const QString& key) const
{
    if (key == QLatin1String("channelmixerMonochrome"))
        return channelmixerMonochrome ? 1 : 0;
    const double* f = const_cast<Channelmixer*>(this)->field(key);
    return f ? *f : 0;
}

void Channelmixer::setValue(const QString& key, double v)
{
    if (key == QLatin1String("channelmixerMonochrome"))
        channelmixerMonochrome = v != 0;
    else if (double* f = field(key))
        *f = v;
}

void Channelmixer::setDefaultChannelmixerRGB()
{
    for (const QString& key : coefficientKeys())
        setValue(key, valueDic_.value(key).toMap().value(QStringLiteral("default")).toDouble());
    channelmixerMonochrome = valueDic_.value(QStringLiteral("channelmixerMonochrome"))
                                 .toMap()
                                 .value(QStringLiteral("default"))
                                 .toBool();
}

std::unique_ptr<Channelmixer> Channelmixer::copy() const
{
    auto out = std::make_unique<Channelmixer>();
    out->paste(*this);
    return out;
}

void Channelmixer::paste(const Channelmixer& o)
{
    for (const QString& key : coefficientKeys())
        setValue(key, o.value(key));
    channelmixerMonochrome = o.channelmixerMonochrome;
}

bool Channelmixer::validateValue(QVariant* value, const QString& key) const
{
    if (!value)
        return true;
    const QVariantMap entry = valueDic_.value(key).toMap();
    if (!value->isValid() || value->toDouble() == 0) {
        *value = QVariant(0);
        return true;
    }
    if (entry.isEmpty())
        return true;
    const QVariant min = entry.value(QStringLiteral("min")), max = entry.value(QStringLiteral("max"));
    if (value->toDouble() <= min.toDouble())
        *value = min;
    else if (value->toDouble() > max.toDouble())
        *value = max;
    return true;
}

void Channelmixer::encodeWithCoder(QVariantMap& coder) const
{
    for (const QString& key : coefficientKeys())
        coder.insert(QLatin1Char('_') + key, QVariant(float(value(key))));
    coder.insert(QStringLiteral("_channelmixerMonochrome"), QVariant(channelmixerMonochrome));
    coder.insert(QStringLiteral("_channelmixerValueDic"), QVariant(valueDic_));
}

std::unique_ptr<Channelmixer> Channelmixer::initWithCoder(const QVariantMap& coder)
{
    auto out = std::make_unique<Channelmixer>();
    for (const QString& key : coefficientKeys())
        out->setValue(key, decodedValue(key, double(coder.value(QLatin1Char('_') + key).toFloat())));
    out->channelmixerMonochrome = coder.value(QStringLiteral("_channelmixerMonochrome")).toBool();
    // The table comes from the archive, not from init.
    out->valueDic_ = coder.value(QStringLiteral("_channelmixerValueDic")).toMap();
    return out;
}

} // namespace lumora

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void Channelmixer::encodeWithCoder(KeyedArchiver& coder) const
{
    for (const QString& key : coefficientKeys())
        coder.encodeFloat(float(value(key)), QLatin1Char('_') + key);
    coder.encodeBool(channelmixerMonochrome, QStringLiteral("_channelmixerMonochrome"));
    coder.encodeVariant(QVariant(valueDic_), QStringLiteral("_channelmixerValueDic"));
}

std::unique_ptr<Channelmixer> Channelmixer::initWithCoder(const KeyedUnarchiver& coder)
{
    auto out = std::make_unique<Channelmixer>();
    for (const QString& key : coefficientKeys())
        out->setValue(key, decodedValue(key, double(coder.decodeFloat(QLatin1Char('_') + key))));
    out->channelmixerMonochrome = coder.decodeBool(QStringLiteral("_channelmixerMonochrome"));
    out->valueDic_ = coder.decodeVariant(QStringLiteral("_channelmixerValueDic")).toMap();
    return out;
}

} // namespace lumora
