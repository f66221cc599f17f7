#pragma once

#include "platform/text/Font.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace lumora::text {

enum class Alignment { Left, Center, Right };

// One style for a whole text (the attributed string of a text object).
struct TextStyle {
    Font font = Font::createWithName(QString(), 12);
    double kerning = 0;          // extra advance after each character, in the font's units
    Alignment alignment = Alignment::Left;
    bool verticalForms = false;  // upright CJK glyph forms for a frame turned a quarter clockwise
    bool hasColor = false;
    double red = 0, green = 0, blue = 0, alpha = 1;
};

// A laid-out line of a frame. Coordinates are y-up, relative to the frame's bottom left, as
// text engines report them: `originY` is the baseline's height above the frame's bottom.
struct LineInfo {
    double originX = 0;
    double originY = 0;
    double typographicWidth = 0;
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    int start = 0;   // character range in the text
    int length = 0;
};

class Frame;

// Lays out one styled text in rectangles: lines break at word boundaries (or inside words that
// do not fit), hard line breaks start new lines, and only whole lines that fit the height belong
// to a frame. Measuring and drawing use the same layout, so what is measured is what is drawn.
class Framesetter {
public:
    Framesetter(const QString& text, const TextStyle& style);
    ~Framesetter();
    Framesetter(const Framesetter&) = delete;
    Framesetter& operator=(const Framesetter&) = delete;

    const QString& text() const { return text_; }
    const TextStyle& style() const { return style_; }

    std::unique_ptr<Frame> createFrame(double width, double height) const;

private:
    friend class Frame;
    QString text_;
    TextStyle style_;
};

class Frame {
public:
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    double width() const { return width_; }
    double height() const { return height_; }
    const std::vector<LineInfo>& lines() const { return lines_; }
    // The bounding box of the frame's path (the rectangle it was made for): x, y, w, h.
    double pathX() const { return 0; }
    double pathY() const { return 0; }

    // Draws line `index` with its baseline start at (x, y) of a y-up space: the caller's context
    // is flipped (y up) as a text engine expects; glyphs are drawn upright in that space.
    void drawLine(cairo_t* cr, int index, double x, double y) const;

private:
    friend class Framesetter;
    Frame() = default;
    PangoLayout* layout_ = nullptr;
    std::vector<int> layoutLineIndex_;
    std::vector<LineInfo> lines_;
    double width_ = 0, height_ = 0;
    TextStyle style_;
};

} // namespace lumora::text
