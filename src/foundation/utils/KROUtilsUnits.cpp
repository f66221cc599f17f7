/*
 * Converts lengths between units, measures the main display, parses and formats typed values, and
 * checks or rewrites text. A length passes through micrometres: one function converts a unit into
 * micrometres, its counterpart converts back, and the point, size and rectangle forms apply these
 * to each coordinate. Typed text is first brought to half-width, then split into a number and a
 * unit text, and the unit text is matched against localized names or falls back to the user's
 * ruler setting. Display texts take the opposite path, from a unit code to a localized format with
 * the value filled in. The only state changed here is the replaceable display provider, which a
 * mutex guards.
 */
#include "foundation/utils/KROUtilsUnits.h"

#include "foundation/utils/WhiteSpace.h"

#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMetaType>
#include <QScreen>

#include <charconv>
#include <cmath>
#include <mutex>

namespace lumora {

namespace {

constexpr double kMMPerInch = 25.4;
// Being a float, this keeps products and quotients with a float operand in single precision.
// Making it a double would change the last digits of converted lengths.
constexpr float kMicroMPerMM = 1000.0f;

std::mutex& providerMutex()
{
    static std::mutex m;
    return m;
}

// Hold providerMutex() while reading or assigning the returned reference; the static itself has no
// other protection.
KROUtilsUnits::DisplayProvider& displayProvider()
{
    static KROUtilsUnits::DisplayProvider provider;
    return provider;
}

std::optional<DisplayDescription> screenDescription()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    DisplayDescription d;
    d.pixelWidth = screen->size().width();
    d.pixelHeight = screen->size().height();
    const QSizeF mm = screen->physicalSize();
    // Whole millimetres are enough for DisplayDescription. A size below half a millimetre becomes
    // 0, which getDisplayDpi then refuses.
    d.widthMillimetres = int(std::lround(mm.width()));
    d.heightMillimetres = int(std::lround(mm.height()));
    return d;
}

QString trimWhite(const QString& s) { return trimWhiteSpace(s); }

// Accepts ASCII digits only. QChar::isDigit would also take digits of other scripts, which
// std::from_chars cannot read later.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Both the parser and the formatter take the separator from here, so a text shown under a locale
// can be typed back under the same one. Only the first UTF-16 unit is used.
QChar decimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QLatin1Char('.') : sep.at(0);
}

// The value with `decimals` digits after the point in the C locale, shown with the locale's
// decimal separator so that the parser reads it back.
QString fixed(double v, int decimals)
{
    // QString::number writes a point and no group separators whatever the locale, so at most one
    // character needs replacing.
    QString s = QString::number(v, 'f', decimals);
    const QChar sep = decimalSeparator();
    if (sep != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), sep);
    return s;
}

// Substitutes the values into a format text holding "%f" or "%.Nf" placeholders ("%%" is a
// percent sign). Other sequences stay as they are; no C formatting runs on table texts.
// `numbers` receives the number texts as inserted (without the locale's separator).
QString formatValues(const QString& format, const double* values, int count, QStringList* numbers = nullptr)
{
    QString out;
    int next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        // A percent sign that ends the format has nothing to introduce and is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Looks ahead with j and leaves i alone until a whole placeholder is confirmed. Without a
        // precision six decimals are used, as in printf; "%.f" gives none.
        qsizetype j = i + 1;
        int decimals = 6;
        if (format.at(j) == QLatin1Char('.')) {
            ++j;
            int d = 0;
            qsizetype digits = 0;
            // At most two precision digits are read. In "%.123f" the scan stops at the 3, which is
            // not an f, so the sequence is copied as plain text.
            while (j < n && isDigit(format.at(j)) && digits < 2) {
                d = d * 10 + format.at(j).digitValue();
                ++j;
                ++digits;
            }
            decimals = d;
        }
        if (j < n && format.at(j) == QLatin1Char('f')) {
            // Placeholders beyond the supplied values show 0 instead of reading past the array.
            const double v = next < count ? values[next] : 0.0;
            ++next;
            if (numbers)
                numbers->append(QString::number(v, 'f', decimals));
            out += fixed(v, decimals);
            i = j;
            continue;
        }
        // Only the percent sign is copied here; i has not moved, so the following characters are
        // handled by the next rounds.
        out += c;
    }
    return out;
}

// Page units and unknown codes have no format and give a null key, which stringWithValue turns
// into a null text.
QString valueFormatKey(int unit)
{
    switch (unit) {
    case KROUtilsUnits::kUnitMM: return QStringLiteral("STR_MENU_E_FORMAT_MM");
    case KROUtilsUnits::kUnitInch: return QStringLiteral("STR_MENU_E_FORMAT_INCH");
    case KROUtilsUnits::kUnitPixel: return QStringLiteral("STR_MENU_E_FORMAT_PIXEL");
    case KROUtilsUnits::kUnitPercent: return QStringLiteral("STR_MENU_E_FORMAT_PERCENT");
    default: return QString();
    }
}

QString pointFormatKey(int unit)
{
    switch (unit) {
    case KROUtilsUnits::kUnitMM: return QStringLiteral("STR_MENU_O_P_FORMAT_MM");
    case KROUtilsUnits::kUnitInch: return QStringLiteral("STR_MENU_O_P_FORMAT_INCH");
    case KROUtilsUnits::kUnitPixel: return QStringLiteral("STR_MENU_O_P_FORMAT_PIXEL");
    case KROUtilsUnits::kUnitPercent: return QStringLiteral("STR_MENU_O_P_FORMAT_PERCENT");
    default: return QString();
    }
}

// Digits with "," between groups of three.
QString groupedInteger(qint64 value)
{
    const bool negative = value < 0;
    // Magnitude in unsigned arithmetic so that the smallest integer has one too.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in front of a digit when the count of digits from it to the end is a
        // multiple of three. With 1234567 that holds at i = 1 (six left) and i = 4 (three left),
        // giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return negative ? QLatin1Char('-') + out : out;
}

} // namespace

// --- conversions through micrometres ---

double KROUtilsUnits::convertMicroMUnitFrom(int unit, double value, double dpi)
{
    // The dpi divides the value for pixels and percent and must not be zero there; inches and
    // millimetres ignore it. 72 pixels at 72 dpi become 1 inch, 25.4 mm and 25400 micrometres,
    // with a rounding to float at each step. Page units and unknown codes return the value
    // untouched.
    switch (unit) {
    case kUnitPixel:
    case kUnitPercent: {
        const float inches = float(value / dpi);
        const float mm = float(double(inches) * kMMPerInch);
        return double(mm * kMicroMPerMM);
    }
    case kUnitInch: {
        const float inches = float(value);
        const float mm = float(double(inches) * kMMPerInch);
        return double(mm * kMicroMPerMM);
    }
    case kUnitMM:
        return double(float(value) * kMicroMPerMM);
    default:
        return value;
    }
}

// The value is narrowed to float before the division by 1000, and the remaining steps run in
// double. The millimetre result is a widened float: 25400 micrometres give 25.3999996 rather than
// exactly 25.4.
double KROUtilsUnits::convertMicroMUnitTo(int unit, double microM, double dpi)
{
    switch (unit) {
    case kUnitPixel:
    case kUnitPercent: {
        const float mm = float(microM) / kMicroMPerMM;
        return double(mm) / kMMPerInch * dpi;
    }
    case kUnitInch: {
        const float mm = float(microM) / kMicroMPerMM;
        return double(mm) / kMMPerInch;
    }
    case kUnitMM:
        return double(float(microM) / kMicroMPerMM);
    default:
        return microM;
    }
}

gfx::Point KROUtilsUnits::convertMicroMUnitFromFromPoint(int unit, gfx::Point p, double dpi)
{
    return {convertMicroMUnitFrom(unit, p.x, dpi), convertMicroMUnitFrom(unit, p.y, dpi)};
}

gfx::Size KROUtilsUnits::convertMicroMUnitFromFromSize(int unit, gfx::Size s, double dpi)
{
    return {convertMicroMUnitFrom(unit, s.width, dpi), convertMicroMUnitFrom(unit, s.height, dpi)};
}

gfx::Rect KROUtilsUnits::convertMicroMUnitFromFromRect(int unit, gfx::Rect r, double dpi)
{
    return {convertMicroMUnitFromFromPoint(unit, r.origin, dpi), convertMicroMUnitFromFromSize(unit, r.size, dpi)};
}

gfx::Point KROUtilsUnits::convertMicroMUnitToFromPoint(int unit, gfx::Point p, double dpi)
{
    return {convertMicroMUnitTo(unit, p.x, dpi), convertMicroMUnitTo(unit, p.y, dpi)};
}

gfx::Size KROUtilsUnits::convertMicroMUnitToFromSize(int unit, gfx::Size s, double dpi)
{
    return {convertMicroMUnitTo(unit, s.width, dpi), convertMicroMUnitTo(unit, s.height, dpi)};
}

gfx::Rect KROUtilsUnits::convertMicroMUnitToFromRect(int unit, gfx::Rect r, double dpi)
{
    return {convertMicroMUnitToFromPoint(unit, r.origin, dpi), convertMicroMUnitToFromSize(unit, r.size, dpi)};
}

// Equal units are not short-circuited, so 72 pixels to pixels at 72 dpi return about 71.9999989.
// Only codes without a case of their own, such as page units, pass through both steps unchanged.
double KROUtilsUnits::convertUnitFrom(int unitFrom, int unitTo, double value, double dpi)
{
    return convertMicroMUnitTo(unitTo, convertMicroMUnitFrom(unitFrom, value, dpi), dpi);
}

void KROUtilsUnits::convertUnitPointFrom(int unitFrom, int unitTo, gfx::Point* p, double dpi)
{
    if (!p)
        return;
    p->x = convertUnitFrom(unitFrom, unitTo, p->x, dpi);
    p->y = convertUnitFrom(unitFrom, unitTo, p->y, dpi);
}

// Converts in place and ignores a null pointer. Origin and size are both scaled with no offset, so
// a zero origin stays zero.
void KROUtilsUnits::convertUnitRectFrom(int unitFrom, int unitTo, gfx::Rect* r, double dpi)
{
    if (!r)
        return;
    convertUnitPointFrom(unitFrom, unitTo, &r->origin, dpi);
    r->size.width = convertUnitFrom(unitFrom, unitTo, r->size.width, dpi);
    r->size.height = convertUnitFrom(unitFrom, unitTo, r->size.height, dpi);
}

// --- resolution scaling ---

double KROUtilsUnits::convertValueByDpi(double value, double sourceDpi, double destDpi)
{
    // Works in double throughout, without the float rounding of the micrometre route: 300 at 300
    // dpi becomes 72 at 72 dpi. The source resolution is a divisor and must not be zero.
    return value / sourceDpi * destDpi;
}

gfx::Point KROUtilsUnits::convertPointByDpi(gfx::Point p, double sourceDpi, double destDpi)
{
    return {convertValueByDpi(p.x, sourceDpi, destDpi), convertValueByDpi(p.y, sourceDpi, destDpi)};
}

gfx::Size KROUtilsUnits::convertSizeByDpi(gfx::Size s, double sourceDpi, double destDpi)
{
    return {convertValueByDpi(s.width, sourceDpi, destDpi), convertValueByDpi(s.height, sourceDpi, destDpi)};
}

gfx::Rect KROUtilsUnits::convertRectByDpi(gfx::Rect r, double sourceDpi, double destDpi)
{
    return {convertPointByDpi(r.origin, sourceDpi, destDpi), convertSizeByDpi(r.size, sourceDpi, destDpi)};
}

// --- display ---

void KROUtilsUnits::setDisplayProvider(DisplayProvider provider)
{
    std::lock_guard lock(providerMutex());
    displayProvider() = std::move(provider);
}

int32_t KROUtilsUnits::getDisplayDpi(int* horzPixel, int* vertPixel, double* horzDpi, double* vertDpi)
{
    // The provider is copied under the lock and called after its release. The mutex is not
    // recursive, so a provider that itself called setDisplayProvider would otherwise deadlock.
    DisplayProvider provider;
    {
        std::lock_guard lock(providerMutex());
        provider = displayProvider();
    }
    const std::optional<DisplayDescription> d = provider ? provider() : screenDescription();
    if (!d)
        return kDisplayDpiFailure;

    const int hPx = int(d->pixelWidth);
    const int vPx = int(d->pixelHeight);
    if (horzPixel)
        *horzPixel = hPx;
    if (vertPixel)
        *vertPixel = vPx;

    // Resolution is pixels divided by inches: 1920 pixels across 508 mm, which is 20 inches, give
    // 96 dpi. Each axis is computed separately, so the two may differ.
    const double hInch = double(float(d->widthMillimetres)) / kMMPerInch;
    const double vInch = double(float(d->heightMillimetres)) / kMMPerInch;
    // An unknown size of 0 mm is caught here, before it could become a divisor.
    if (!(hInch > 0) || !(vInch > 0) || hPx <= 0 || vPx <= 0)
        return kDisplayDpiFailure;
    if (horzDpi)
        *horzDpi = hPx / hInch;
    if (vertDpi)
        *vertDpi = vPx / vInch;
    return 0;
}

qint64 KROUtilsUnits::getIntFromDictionary(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd())
        return 0;
    // The stored type decides, not whether the value could be converted: a string "12" gives 0,
    // although QVariant could turn it into a number.
    switch (it->typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return it->toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = it->toDouble();
        // Converting a double outside the target range to an integer is undefined, so this test
        // must come before the cast. The upper bound is excluded because 2^63 does not fit in
        // qint64, while -2^63 does. Values in range lose their fraction toward zero: -2.7 gives
        // -2.
        if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18)
            return 0;
        return qint64(v);
    }
    default:
        return 0;
    }
}

// --- typed values ---

bool KROUtilsUnits::getValueAndUnit(double* value, QString* unit, const QString& input, bool allowNegative,
                                    bool allowDecimal, bool allowPreZero)
{
    if (input.isEmpty())
        return false;
    if (value)
        *value = 0;
    // The text is set to empty but not null. getUnitType reads a null text as no unit and an empty
    // one as the current ruler unit, so the difference decides whether "12" alone has a unit.
    if (unit)
        *unit = QLatin1String("");

    // After this step full-width digits, the ideographic space and the U+2212 minus sign have
    // their ASCII forms, so the tests below need to know only those.
    const QString s = convertToNormalSize(input);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s.at(i) == QLatin1Char(' '))
        ++i;
    if (i < n && s.at(i) == QLatin1Char('-')) {
        if (!allowNegative)
            return false;
        ++i;
    }
    if (i >= n)
        return false;

    const QChar first = s.at(i);
    // A lone "0" or "-0" is accepted even when leading zeros are not allowed; the outputs already
    // hold 0 and an empty text.
    if (first == QLatin1Char('0') && i == n - 1)
        return true;

    const QChar sep = decimalSeparator();
    bool sepTaken = false;
    // The number may start with the separator, as in ".5", or with 1 to 9. A leading zero followed
    // by more text, as in "0.5" or "0mm", needs allowPreZero. A blank after the minus sign is
    // refused.
    if (allowDecimal && first == sep) {
        sepTaken = true;
    } else if (!((first >= QLatin1Char('1') && first <= QLatin1Char('9'))
                   || (allowPreZero && first == QLatin1Char('0')))) {
        return false;
    }
    ++i;

    while (i < n) {
        const QChar c = s.at(i);
        if (isDigit(c)) {
            ++i;
            continue;
        }
        // Where decimals are not allowed, a separator rejects the whole input rather than ending
        // the number, and so does a second one, as in "1.5.2". Group separators are not known:
        // where the separator is a point, "1,234" reads as 1 with the unit text ",234".
        if (c == sep) {
            if (!allowDecimal || sepTaken)
                return false;
            if (i + 1 < n && isDigit(s.at(i + 1))) {
                sepTaken = true;
                ++i;
                continue;
            }
            ++i; // the number ends just after a trailing separator
        }
        break;
    }

    // The number is read with "." whatever separator the locale uses, so "12,5" under a
    // decimal-comma locale is 12.5 and not 12.
    QString number = trimWhite(s.left(i));
    if (sep != QLatin1Char('.'))
        number.replace(sep, QLatin1Char('.'));
    const QByteArray bytes = number.toLatin1();
    float f = 0;
    // std::from_chars accepts a leading minus but skips no blanks, so the number has to be trimmed
    // first.
    const auto res = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), f,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range)
        return false; // more digits than a float holds: refused rather than read as infinity
    if (res.ec != std::errc())
        f = 0; // "." or "-." alone read as 0
    // The parsed float is widened, so "12.5" is exact while "0.1" arrives as about 0.100000001.
    if (value)
        *value = double(f);
    if (unit) {
        const QString rest = trimWhite(s.mid(i));
        *unit = rest.isEmpty() ? QString(QLatin1String("")) : rest;
    }
    return true;
}

bool KROUtilsUnits::getValueAndUnitType(double* value, int* unitType, const QString& input, bool allowNegative,
                                        bool allowDecimal, bool allowPreZero)
{
    return getValueAndUnitAndUnitType(value, nullptr, unitType, input, allowNegative, allowDecimal, allowPreZero);
}

bool KROUtilsUnits::getValueAndUnitAndUnitType(double* value, QString* unit, int* unitType, const QString& input,
                                               bool allowNegative, bool allowDecimal, bool allowPreZero)
{
    // The text is kept locally because the unit code is needed even when the caller passes no unit
    // pointer.
    QString text;
    if (!getValueAndUnit(value, &text, input, allowNegative, allowDecimal, allowPreZero))
        return false;
    if (unit)
        *unit = text;
    // Outputs are written before the code is judged: "12abc" returns false if abc is no unit name,
    // yet leaves 12, "abc" and -1. If the number itself fails, unitType is not written.
    const int code = getUnitType(text);
    if (unitType)
        *unitType = code;
    return code != kUnitNone;
}

int KROUtilsUnits::getUnitType(const QString& unit)
{
    if (unit.isNull())
        return kUnitNone;
    const QString text = convertToNormalSize(unit);
    if (text.isEmpty())
        return getSettingUnitType();
    // The names to match come from the localized string table, so the accepted words follow the
    // language in use. Page units have no name here and can only result from the ruler setting.
    static const struct {
        const char* key;
        int code;
    } names[] = {
        {"STR_MENU_O_RULER_INCH", kUnitInch},
        {"STR_MENU_O_RULER_MM", kUnitMM},
        {"STR_MENU_O_RULER_PIXEL", kUnitPixel},
        {"STR_MENU_O_RULER_PERCENT", kUnitPercent},
    };
    for (const auto& name : names) {
        const QString word = localizedString(QLatin1String(name.key));
        if (!word.isEmpty() && text.compare(word, Qt::CaseInsensitive) == 0)
            return name.code;
    }
    return kUnitNone;
}

int KROUtilsUnits::getSettingUnitType()
{
    const QVariantMap setting = UserDefaults::standard().dictionary(QStringLiteral("DocumentWindowSetting"));
    // An absent entry converts to 0, the code of page units.
    return setting.value(QStringLiteral("DocumentWindowRulerUnit")).toInt();
}

bool KROUtilsUnits::checkValue(const QString& text)
{
    // Any text after the number passes, so "12abc" is accepted here; checkValueAndUnitType also
    // requires a recognised unit.
    return getValueAndUnit(nullptr, nullptr, text, true, true, true);
}

bool KROUtilsUnits::checkValueAndUnitType(const QString& text)
{
    return getValueAndUnitType(nullptr, nullptr, text, true, true, true);
}

QString KROUtilsUnits::stringWithValue(double value, int unit)
{
    const QString key = valueFormatKey(unit);
    if (key.isEmpty())
        return QString();
    const QString format = localizedString(key);
    QStringList numbers;
    const QString text = formatValues(format, &value, 1, &numbers);
    // A value that shows as zero is shown as a plain zero: no "-0.00".
    if (!numbers.isEmpty() && numbers.first().toDouble() == 0.0) {
        const double zero = 0.0;
        return formatValues(format, &zero, 1);
    }
    return text;
}

QString KROUtilsUnits::stringWithValueX(double x, double y, int unit)
{
    const QString key = pointFormatKey(unit);
    if (key.isEmpty())
        return QString();
    const double values[2] = {x, y};
    return formatValues(localizedString(key), values, 2);
}

// --- text operations ---

QString KROUtilsUnits::convertToNormalSize(const QString& text)
{
    QString out = text;
    // Iterating by reference detaches the copy, so the caller's text stays as it was. Full-width
    // forms lie 0xFEE0 above ASCII: U+FF11 becomes U+0031, the digit 1. Half-width katakana starts
    // above this range and is left alone.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == 0x3000)
            c = QChar(0x0020);
        else if (u == 0x2212)
            c = QLatin1Char('-');
        else if (u >= 0xFF00 && u <= 0xFF5F)
            c = QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

QString KROUtilsUnits::convertToEMSize(const QString& text)
{
    QString out = text;
    // Uses the same 0xFEE0 offset upwards, with the space going to U+3000. A U+2212 minus sign
    // does not survive both conversions: it becomes "-" and then U+FF0D.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == 0x0020)
            c = QChar(0x3000);
        else if (u >= 0x0021 && u <= 0x007F)
            c = QChar(char16_t(u + 0xFEE0));
    }
    return out;
}

bool KROUtilsUnits::checkInputString(const QString& name)
{
    // A leading dot is refused on its own, while dots further in are accepted. An empty name
    // passes both tests and returns true.
    if (name.startsWith(QLatin1Char('.')))
        return false;
    static const QString forbidden = QStringLiteral("/*\u00A5\"<>|?:");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

bool KROUtilsUnits::checkKatakanaString(const QString& text)
{
    static const QString katakana = QStringLiteral(
        "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
        "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポッァィゥェォャュョヵヶヴー");
    // Only the full-width characters listed count, so a space, a half-width kana or a hiragana
    // letter makes the result false. An empty text gives true.
    for (const QChar c : text) {
        if (!katakana.contains(c))
            return false;
    }
    return true;
}

QString KROUtilsUnits::priceString(qint64 price, bool isAddYenMark)
{
    QString text = groupedInteger(price);
    if (isAddYenMark)
        text += localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_PRICE_LBL"));
    return text;
}

QString KROUtilsUnits::priceStringAtTaxIncluded(qint64 price, bool isAddYenMark)
{
    // The product passes through single precision before the rounding to a whole number, so
    // 1234567 gives 1,358,024.
    const float withTax = float(double(price) * 1.1);
    // Halves round away from zero: a price of 5 gives 5.5 and then 6. From 16,777,216 upwards a
    // float cannot hold every integer, so 20,000,001 gives 22,000,002.
    const float rounded = std::round(withTax);
    qint64 whole = 0;
    // Outside the qint64 range the cast would be undefined, so such a product is shown as 0.
    if (std::isfinite(rounded) && rounded < 9.2233720368547758e18f && rounded > -9.2233720368547758e18f)
        whole = qint64(rounded);
    QString text = groupedInteger(whole);
    if (isAddYenMark)
        text += localizedString(QStringLiteral("STR_CONV_PRICE_LBL"));
    return text;
}

int KROUtilsUnits::hexCharToValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

qint64 KROUtilsUnits::intFrom16Str(const QString& text)
{
    // Unsigned arithmetic: overlong texts wrap instead of overflowing.
    quint64 sum = 0;
    quint64 weight = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t u = text.at(i).unicode();
        // The range test comes before the narrowing to char; without it U+0131 would be cut to
        // 0x31 and read as the digit 1.
        const int digit = u < 0x80 ? hexCharToValue(char(u)) : -1;
        // Zero and invalid characters add nothing, but the weight still advances, so an invalid
        // character holds a place like a 0: "1G" gives 16 and "0x1F" gives 31. After sixteen
        // places the weight wraps to 0, so only the last sixteen characters count, and sixteen F
        // digits give -1.
        if (digit > 0)
            sum += quint64(digit) * weight;
        weight *= 16;
    }
    return qint64(sum);
}

} // namespace lumora
