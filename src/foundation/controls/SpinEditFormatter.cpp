/*
 * Checks typed characters, reads numbers out of text and produces the committed text. During
 * typing validate() looks only at which characters occur; at the end of editing getObjectValue()
 * parses the leading number, clamps it and writes it with formatC(). Range and mode are fetched
 * from the spin box on each call, so changes to them apply at once.
 */
#include "foundation/controls/SpinEditFormatter.h"

#include "foundation/controls/NumberSpinBox.h"

#include <QLocale>

#include <algorithm>
#include <clocale>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cmath>

#include <locale.h>

namespace lumora {

namespace {

// Length of the numeric prefix starting at `i` (sign, digits, optional fraction and exponent).
int numberPrefixEnd(const QString& s, int i, bool allowFraction)
{
    // The result is the index just past the number, counted from the start of the string, or -1
    // when there is no digit.
    const int n = int(s.size());
    auto isDigit = [&](int k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    const int digitsStart = i;
    while (isDigit(i))
        ++i;
    bool any = i > digitsStart;
    if (allowFraction && i < n && s[i] == u'.') {
        int j = i + 1;
        while (isDigit(j))
            ++j;
        // A point needs a digit on at least one side: "1." and ".5" pass, "." alone does not.
        if (j > i + 1 || any) {
            any = any || j > i + 1;
            i = j;
        }
    }
    if (!any)
        return -1;
    if (allowFraction && i < n && (s[i] == u'e' || s[i] == u'E')) {
        int j = i + 1;
        if (j < n && (s[j] == u'-' || s[j] == u'+'))
            ++j;
        // An exponent without digits is left out, so "2e" reads as 2.
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    return i;
}

int skipSpaces(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

} // namespace

SpinEditFormatter::SpinEditFormatter(QObject* parent) : QValidator(parent) {}

QString SpinEditFormatter::formatC(const char* format, ...)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    // uselocale() affects only the calling thread; the previous locale is put back once the text
    // is formatted.
    const locale_t previous = uselocale(cLocale);
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    uselocale(previous);
    if (n < 0)
        return {};
    // vsnprintf() returns the full length even when it cuts the text, so the count is capped at
    // the 127 characters stored.
    return QString::fromLatin1(buffer, std::min<int>(n, int(sizeof buffer) - 1));
}

float SpinEditFormatter::floatValueOf(const QString& text)
{
    const int start = skipSpaces(text);
    const int end = numberPrefixEnd(text, start, true);
    if (end < 0)
        return 0.0f;
    bool ok = false;
    const double v = QLocale::c().toDouble(QStringView(text).mid(start, end - start), &ok);
    return ok ? float(v) : 0.0f;
}

int SpinEditFormatter::intValueOf(const QString& text)
{
    const int start = skipSpaces(text);
    const int end = numberPrefixEnd(text, start, false);
    if (end < 0)
        return 0;
    // Saturate rather than wrap on overlong digit runs.
    long long v = 0;
    int i = start;
    const bool negative = text[i] == u'-';
    if (text[i] == u'-' || text[i] == u'+')
        ++i;
    for (; i < end; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        // Stopping just past INT_MAX + 1 avoids overflow yet lets -2147483648 through exactly.
        if (v > (long long)INT_MAX + 1)
            break;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

QString SpinEditFormatter::getObjectValue(const QString& string) const
{
    // Without a box the range is 0 to 9999, in integer mode.
    const int minValue = numberSpinBox_ ? numberSpinBox_->minValue() : 0;
    const int maxValue = numberSpinBox_ ? numberSpinBox_->maxValue() : 9999;
    if (numberSpinBox_ && numberSpinBox_->floatMode()) {
        const float v = floatValueOf(string);
        if (v < float(minValue))
            return formatC("%.2f", double(minValue));
        if (v > float(maxValue))
            return formatC("%.2f", double(maxValue));
        // Rounded to hundredths as int(|v| x 100 + 0.51) / 100, the sign put back afterwards so
        // that negative values round like positive ones (plain truncation toward zero would turn
        // -1.234 into -1.22).
        const double magnitude = std::fabs(double(v));
        // For -1.234 the magnitude gives 123.4 + 0.51 = 123.91, cut to 123, so the result is
        // -1.23.
        double rounded = double(static_cast<long long>(magnitude * 100.0 + 0.51)) / 100.0;
        if (v < 0)
            rounded = -rounded;
        return formatC("%.2f", rounded);
    }
    // A lone minus sign is kept as typed instead of becoming a clamped 0.
    if (string == QStringLiteral("-"))
        return string;
    int v = intValueOf(string);
    if (v < minValue)
        v = minValue;
    else if (v > maxValue)
        v = maxValue;
    return formatC("%d", v);
}

bool SpinEditFormatter::isPartialStringValid(const QString& partial)
{
    const QString point = QLocale().decimalPoint();
    const QChar separator = point.isEmpty() ? QChar(u'.') : point.front();
    // Order and number of signs are not checked: "1-2" passes here, and the integer commit reads
    // its leading 1.
    for (QChar c : partial) {
        if ((c >= u'0' && c <= u'9') || c == u'-' || c == separator)
            continue;
        return false;
    }
    return true;
}

QValidator::State SpinEditFormatter::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    // Never Intermediate: QLineEdit withholds editingFinished on Return for text that is not
    // Acceptable, and the commit depends on that signal.
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

} // namespace lumora
