/*
 * Converts plane values to text and back. Writing goes through one number formatter and one
 * brace-pair builder, which the rectangle text nests twice; reading goes through one scanner that
 * ignores the braces, so the readers differ only in how many numbers they ask for.
 */
#include "platform/gfx/Geometry.h"

#include <charconv>
#include <cstring>

namespace lumora::gfx {

namespace {

// %.17g in the C locale, whatever the process locale is.
void appendNumber(QByteArray& out, double v)
{
    char buf[64];
    // Seventeen digits plus sign, point and exponent take at most 24 characters, so 64 cannot
    // overflow and the error code needs no check. 0.1 comes out as 0.10000000000000001.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    out.append(buf, int(res.ptr - buf));
}

QString pair(double a, double b)
{
    QByteArray out("{");
    appendNumber(out, a);
    out.append(", ");
    appendNumber(out, b);
    out.append('}');
    return QString::fromLatin1(out);
}

// Up to `count` numbers scanned from the text; returns how many were found.
int scanNumbers(const QString& text, double* values, int count)
{
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    int found = 0;
    while (p < end && found < count) {
        const char c = *p;
        const bool canStart = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!canStart) {
            ++p;
            continue;
        }
        double v = 0;
        const auto res = std::from_chars(p, end, v, std::chars_format::general);
        if (res.ec == std::errc() || res.ec == std::errc::result_out_of_range) {
            // A number out of double's range still uses up its slot, so later ones keep their
            // places; the slot keeps the caller's value, hence the zeroed arrays.
            if (res.ec == std::errc())
                values[found] = v;
            ++found;
            p = res.ptr;
        } else {
            // A lone '-' or '.' lands here; stepping over it keeps the loop moving.
            ++p;
        }
    }
    return found;
}

} // namespace

QString stringFromPoint(const Point& p) { return pair(p.x, p.y); }

QString stringFromSize(const Size& s) { return pair(s.width, s.height); }

QString stringFromRect(const Rect& r)
{
    return QLatin1Char('{') + stringFromPoint(r.origin) + QLatin1String(", ") + stringFromSize(r.size)
        + QLatin1Char('}');
}

Point pointFromString(const QString& text)
{
    double v[2] = {0, 0};
    scanNumbers(text, v, 2);
    return {v[0], v[1]};
}

Size sizeFromString(const QString& text)
{
    double v[2] = {0, 0};
    scanNumbers(text, v, 2);
    return {v[0], v[1]};
}

Rect rectFromString(const QString& text)
{
    // "{10, 20}" gives origin (10, 20) and a zero size.
    double v[4] = {0, 0, 0, 0};
    scanNumbers(text, v, 4);
    return Rect(v[0], v[1], v[2], v[3]);
}

} // namespace lumora::gfx
