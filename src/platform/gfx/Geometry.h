#pragma once

#include <QString>

namespace lumora::gfx {

// Plain double-precision plane values. Page coordinates have y pointing down; these types do not
// care about the axis direction.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width * 0.5; }
    double midY() const { return origin.y + size.height * 0.5; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // Width or height not greater than 0.
    bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Texts "{x, y}", "{w, h}" and "{{x, y}, {w, h}}". Numbers are written with up to 17 significant
// digits in the C locale, so every double reads back equal ("{{0, 0}, {595, 842}}").
QString stringFromPoint(const Point& p);
QString stringFromSize(const Size& s);
QString stringFromRect(const Rect& r);

// Lenient readers: any character that cannot start a number separates numbers; the first numbers
// found fill the members in order and missing ones stay 0 (no number at all gives zeros).
Point pointFromString(const QString& text);
Size sizeFromString(const QString& text);
Rect rectFromString(const QString& text);

} // namespace lumora::gfx
