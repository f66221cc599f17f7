#pragma once

#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Geometry.h"

#include <QString>

#include <memory>

namespace lumora {

class ColorRGB;

namespace gfx {
class Context;
}
namespace text {
class Frame;
class Framesetter;
} // namespace text

// The one style of a text object's whole text, as the layout needs it.
struct KROTextStyle {
    bool operator==(const KROTextStyle&) const = default;
    QString fontFamily;
    bool bold = false;
    bool italic = false;
    double kerning = 0; // in 1/72 of the font size, added after every character
    long align = 0;     // 0 start, 1 centre, 2 end
    bool vertical = false;
    bool underLine = false;
};

// What one drawing of a text computed: the fitted layout size and the scale from grid pixels to
// the destination. `drawn` is false when nothing was drawn (empty text, fitted size under 5).
struct KROTextDrawResult {
    bool drawn = false;
    double fit = 0;
    double scale = 0;
};

// The last layout a text object drew, kept by the object so that a redraw of an unchanged text
// lays nothing out again. Drawing looks it up under everything the layout depends on (text, style,
// fitted size, frame size, colour), so a change of any of them lays out afresh. Not for sharing
// between threads: only the page view's drawing keeps one.
class KROTextFrameMemo {
public:
    KROTextFrameMemo();
    ~KROTextFrameMemo();
    KROTextFrameMemo(const KROTextFrameMemo&) = delete;
    KROTextFrameMemo& operator=(const KROTextFrameMemo&) = delete;
    void clear();
    // Layouts made since the start, for the tests of what a redraw lays out.
    size_t madeCount() const { return _made; }

private:
    friend struct KROTextLayout;
    struct Entry;
    std::unique_ptr<Entry> _entry;
    size_t _made = 0;
};

// Which styled faces a font (own) or its family offers.
struct KROFontTraits {
    bool hasBold = false;
    bool hasItalic = false;
    bool hasBoldItalic = false;
    bool any() const { return hasBold || hasItalic || hasBoldItalic; }
};

// Layout, measuring and fitting of text objects on the 800-dpi grid. Every layout, whether for
// measuring or drawing, goes through one framesetter so that what is measured is what is drawn.
struct KROTextLayout {
    static constexpr double kGridDpi = 800.0;
    static constexpr double kMaxGridLength = 32766.0;

    // Traits of the named font's family members (bold 2, italic 1 in a member's mask): with
    // `isOwn` only the member of that very name counts. NO when the family has no members or, with
    // `isOwn`, none carries the name.
    static bool getFontTraits(const QString& fontName, bool isOwn, bool* hasBold, bool* hasItaric,
                              bool* hasBoldItaric);
    static KROFontTraits fontTraits(const QString& fontName, bool isOwn);

    // The bold and italic rules of a text object, in terms of the traits of its named font (own)
    // and of the font's family.
    // Choosing a font: the styles come from the face itself; the may-be-used flags follow.
    static void applyFontChoiceRules(const KROFontTraits& own, const KROFontTraits& family, bool* bold,
                                     bool* italic, bool* isUsedBold, bool* isUsedItalic);
    // After bold (or italic) was switched: the newly switched style wins over one the family
    // cannot combine it with, and a style the font cannot show is switched off.
    static void applyBoldRule(const KROFontTraits& own, const KROFontTraits& family, bool* bold, bool* italic);
    static void applyItalicRule(const KROFontTraits& own, const KROFontTraits& family, bool* bold, bool* italic);
    // Styles of a text read from a project file that its font cannot show are cleared.
    static void applyStoredStyleRules(const KROFontTraits& own, const KROFontTraits& family, bool* bold,
                                      bool* italic);

    // Micrometres to grid pixels and back, with the single-precision steps the stored layouts
    // were made with.
    static double microMToGrid(double microM);
    static double gridToMicroM(double pixels);
    static gfx::Size microMToGridSize(gfx::Size s) { return {microMToGrid(s.width), microMToGrid(s.height)}; }
    static gfx::Size gridToMicroMSize(gfx::Size s) { return {gridToMicroM(s.width), gridToMicroM(s.height)}; }

    // Font by name at `fontSize` (grid pixels), bold/italic from the family when it has them (no
    // synthetic styling); kerning kerning / 72 × size after every character; colour only when
    // both the record and the space are given, matched into `drawingSpace` (an RGB space) when
    // that is given; alignment 2 right, 1 centre, else left.
    static std::unique_ptr<text::Framesetter> newFrameSetter(const QString& text, const QString& fontFamily,
                                                             double fontSize, bool bold, bool italic,
                                                             const ColorRGB* textColorRGB,
                                                             const gfx::ColorSpacePtr& colorSpace, double kerning,
                                                             long align, bool textMode,
                                                             const gfx::ColorSpacePtr& drawingSpace = {});
    static std::unique_ptr<text::Framesetter> newFrameSetter(const QString& text, const KROTextStyle& style,
                                                             double fontSize, const ColorRGB* textColorRGB = nullptr,
                                                             const gfx::ColorSpacePtr& colorSpace = {},
                                                             const gfx::ColorSpacePtr& drawingSpace = {});

    // The size the text needs in its own orientation (width and height swapped for vertical text).
    static gfx::Size getStringSize(const text::Framesetter& framesetter, bool isVertical, double fontSize,
                                   double kerning, const QString& text);
    // Raw measurement of a laid-out frame; (1, 1) for a frame without lines.
    static gfx::Size mesureString(const text::Frame& frame, double fontSize, double kerning);
    // Grows and trims a measured size so that laying out in it gives exactly `textLines` lines.
    static gfx::Size checkStringSize(const text::Framesetter& framesetter, gfx::Size size, double fontSize,
                                     long textLines);
    // The hard lines of a text as a line enumeration counts them (an empty text has none).
    static long countTextLines(const QString& text);

    // getStringSize at `fontSize` with the style; (0, 0) for an empty text.
    static gfx::Size measure(const QString& text, const KROTextStyle& style, double fontSize);
    // The largest layout size (grid pixels) at which the text fits `target` (grid pixels); the
    // current size is kept when it already measures exactly the target.
    static double getFitPointSizeFor(gfx::Size target, double currentPoint, const QString& text,
                                     const KROTextStyle& style);
    // The size drawText fits a text of that grid size to (the grid kept to kMaxGridLength). The
    // search is remembered for the process, on any thread, so one made ahead spares the drawing.
    static double fittedPointSizeForGrid(gfx::Size gridSize, double layoutSize, const QString& text,
                                         const KROTextStyle& style);

    // --- geometry of the object's rectangle (micrometres, page coordinates) ---
    // N's centre turned by -angle about O's centre, with N's size: keeps the anchored side of a
    // rotated text in place.
    static gfx::Rect getRotatedRectFor(const gfx::Rect& newRect, const gfx::Rect& base, double angle);
    // The rectangle of a text of size `textSize` after a style change, anchored at the start,
    // centre or end of the old writing direction so that the text grows away from the anchor.
    static gfx::Rect textAreaAfterStyleChanged(const gfx::Rect& old, gfx::Size textSize, long oldAlign,
                                               bool oldVertical, long align, bool vertical, double angle);
    // One resize step from the rectangle at the start of the drag: Shift keeps the proportions,
    // Command makes a square, otherwise the dragged corner follows; the opposite corner stays.
    static gfx::Rect resizedRect(const gfx::Rect& start, gfx::Point move, long tracker, unsigned long modifyFlags,
                                 bool draggDirIsH, gfx::Point moveValueToCenter);

    // Draws the text into the rectangle `r` of the current user space (y pointing down), fitted to
    // `gridSize` (the object's rectangle in grid pixels). `scaleRatio` > 0 caps the drawn size at
    // 400 units per scale ratio; `underlineSize` is the layout size the underline width follows
    // (nothing for the fitted size). With `memo` the layout is taken from it when it holds the
    // same one, and kept there when made.
    static KROTextDrawResult drawText(gfx::Context& ctx, gfx::Rect r, gfx::Size gridSize, double layoutSize,
                                      double scaleRatio, const QString& text, const KROTextStyle& style,
                                      const ColorRGB* textColorRGB, const gfx::ColorSpacePtr& colorSpace,
                                      const double underlineRGBA[4], double underlineSize = -1,
                                      KROTextFrameMemo* memo = nullptr);
};

} // namespace lumora
