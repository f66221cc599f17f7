/*
 * Measures, fits and draws a text in a style, with lengths in grid units (kGridDpi to the inch).
 * Fitting runs from fittedPointSizeForGrid through a shared memo to searchFitPointSize, which lays
 * the text out at trial sizes until it fills the box. drawText asks for the same fitted size,
 * scales the grid to the target rectangle and paints the lines, reusing the caller's
 * KROTextFrameMemo when nothing relevant has changed. The remaining functions work without shared
 * state: they settle bold and italic against what a font offers, and compute the text's rectangle
 * after a style change or a drag.
 */
#include "objects/KROTextLayout.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "objects/KROObjectTypes.h"
#include "platform/gfx/Context.h"
#include "platform/text/Font.h"
#include "platform/text/Framesetter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Looks at single UTF-16 units, so a CR LF pair answers true twice; countTextLines joins the two.
bool isLineSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0085;
}

// The count includes lines made by wrapping as well as by separators. A full layout is built per
// call, which is what makes the size searches below costly.
long linesIn(const text::Framesetter& framesetter, double width, double height)
{
    return long(framesetter.createFrame(width, height)->lines().size());
}

} // namespace

// With isOwn, the one member named exactly fontName decides, and the answer is false if the family
// has none. Otherwise the flags are gathered over the whole family: separate bold and italic
// members set hasBold and hasItalic but leave hasBoldItalic false. The out pointers may be null;
// those given are written even when the answer is false.
bool KROTextLayout::getFontTraits(const QString& fontName, bool isOwn, bool* hasBold, bool* hasItaric,
                                  bool* hasBoldItaric)
{
    KROFontTraits t;
    bool answer = false;
    // The size does not matter here, because the font is made just to learn its family name.
    const QString family = text::Font::createWithName(fontName, 10).familyName();
    const std::vector<text::FontMember> members = text::Font::familyMembers(family);
    for (const text::FontMember& member : members) {
        if (isOwn && member.name != fontName)
            continue;
        const bool bold = (member.traits & text::kBoldTrait) != 0;
        const bool italic = (member.traits & text::kItalicTrait) != 0;
        t.hasBold |= bold;
        t.hasItalic |= italic;
        t.hasBoldItalic |= bold && italic;
        answer = true;
        if (isOwn)
            break;
    }
    if (hasBold)
        *hasBold = t.hasBold;
    if (hasItaric)
        *hasItaric = t.hasItalic;
    if (hasBoldItaric)
        *hasBoldItaric = t.hasBoldItalic;
    return answer;
}

KROFontTraits KROTextLayout::fontTraits(const QString& fontName, bool isOwn)
{
    KROFontTraits t;
    getFontTraits(fontName, isOwn, &t.hasBold, &t.hasItalic, &t.hasBoldItalic);
    return t;
}

// Bold and italic start from the font's own traits. With a bold italic member in the family, a
// used flag turns false when that trait is on and the family has a member for it: an own bold in a
// complete family gives isUsedBold false and isUsedItalic true. Without such a member both flags
// are false, except for a plain font whose family has both bold and italic.
void KROTextLayout::applyFontChoiceRules(const KROFontTraits& own, const KROFontTraits& family, bool* bold,
                                         bool* italic, bool* isUsedBold, bool* isUsedItalic)
{
    *bold = own.hasBold;
    *italic = own.hasItalic;
    if (*bold && *italic && !own.hasBoldItalic && !family.hasBoldItalic)
        *bold = *italic = false;
    *isUsedBold = *isUsedItalic = true;
    if (family.hasBoldItalic) {
        if (*bold && family.hasBold)
            *isUsedBold = false;
        if (*italic && family.hasItalic)
            *isUsedItalic = false;
    } else {
        *isUsedBold = *isUsedItalic = false;
        if (!*bold && !*italic && family.hasBold && family.hasItalic)
            *isUsedBold = *isUsedItalic = true;
    }
}

// When both are asked for and no bold italic exists in either set of traits, bold wins and italic
// is dropped. Bold alone is dropped when none of the four flags that could supply it is set.
void KROTextLayout::applyBoldRule(const KROFontTraits& own, const KROFontTraits& family, bool* bold, bool* italic)
{
    if (!*bold && !*italic)
        return;
    if (*bold && *italic && !own.hasBoldItalic && !family.hasBoldItalic)
        *italic = false;
    else if (*bold && !*italic && !family.hasBold && !family.hasBoldItalic && !own.hasBold && !own.hasBoldItalic)
        *bold = false;
}

// The mirror of applyBoldRule: in a conflict italic survives, so the choice between the two
// functions decides which style is given up.
void KROTextLayout::applyItalicRule(const KROFontTraits& own, const KROFontTraits& family, bool* bold,
                                    bool* italic)
{
    if (!*bold && !*italic)
        return;
    if (*bold && *italic && !own.hasBoldItalic && !family.hasBoldItalic)
        *bold = false;
    else if (*italic && !*bold && !family.hasBoldItalic && !family.hasItalic && !own.hasItalic
             && !own.hasBoldItalic)
        *italic = false;
}

// Can clear a stored style but never sets one. A font with traits of its own answers for a single
// style by itself: stored italic on a bold font is dropped even if the family has an italic
// member. The family is consulted when the font has no traits, or when both styles are stored.
void KROTextLayout::applyStoredStyleRules(const KROFontTraits& own, const KROFontTraits& family, bool* bold,
                                          bool* italic)
{
    // Both decisions rest on the pair as it came in, so it is copied before anything is written
    // back.
    const bool b = *bold, i = *italic;
    if (!b && !i)
        return;
    bool keepBold = true, keepItalic = true;
    if (!own.any()) {
        if (b && !i)
            keepBold = family.hasBold;
        else if (!b && i)
            keepItalic = family.hasItalic;
        else {
            keepBold = family.hasBold || family.hasBoldItalic;
            keepItalic = family.hasItalic || family.hasBoldItalic;
        }
    } else {
        if (b && !i)
            keepBold = own.hasBold;
        else if (!b && i)
            keepItalic = own.hasItalic;
        else {
            // With both stored, either style may come from the family: an own bold font keeps
            // bold, and keeps italic too if the family has an italic member.
            keepBold = own.hasBold || own.hasBoldItalic || family.hasBold;
            keepItalic = own.hasItalic || own.hasBoldItalic || family.hasItalic;
        }
    }
    *bold = b && keepBold;
    *italic = i && keepItalic;
}

// 25400 micrometres are 25.4 mm, hence one inch or kGridDpi units. The step through float keeps
// about seven significant digits, so converting there and back need not return the identical
// number.
double KROTextLayout::microMToGrid(double microM)
{
    const float mm = float(microM) / 1000.0f;
    return double(mm) / 25.4 * kGridDpi;
}

double KROTextLayout::gridToMicroM(double pixels)
{
    const float inches = float(pixels / kGridDpi);
    const float mm = float(double(inches) * 25.4);
    return double(mm * 1000.0f);
}

std::unique_ptr<text::Framesetter> KROTextLayout::newFrameSetter(const QString& text, const QString& fontFamily,
                                                                 double fontSize, bool bold, bool italic,
                                                                 const ColorRGB* textColorRGB,
                                                                 const gfx::ColorSpacePtr& colorSpace,
                                                                 double kerning, long align, bool textMode,
                                                                 const gfx::ColorSpacePtr& drawingSpace)
{
    text::TextStyle style;
    style.font = text::Font::createWithName(fontFamily, fontSize);
    if (bold || italic) {
        const unsigned traits = (italic ? text::kItalicTrait : 0u) | (bold ? text::kBoldTrait : 0u);
        // If the font cannot supply the traits, the untouched font stays in use and the text is
        // still laid out.
        if (auto styled = style.font.copyWithSymbolicTraits(traits))
            style.font = *styled;
    }
    // Kerning is stored in 72nds of the font size, so it grows with the text: 7.2 at size 20 gives
    // 2 units. mesureString and drawText repeat this formula and must stay in step with it.
    style.kerning = kerning / 72.0 * fontSize;
    if (textColorRGB && colorSpace) {
        std::optional<gfx::Color> color = KROUtilsColor::drawingColorRawColor(colorSpace, *textColorRGB);
        // Matched into the context's pixels when a drawing space is given.
        if (color && (drawingSpace || color->componentCount() != 3))
            color = color->convertedTo(drawingSpace ? drawingSpace : gfx::ColorSpace::sRGB());
        // The style takes red, green and blue, so a colour that could not be brought to three
        // components is not set at all.
        if (color && color->componentCount() == 3) {
            style.hasColor = true;
            style.red = color->component(0);
            style.green = color->component(1);
            style.blue = color->component(2);
            style.alpha = color->alpha();
        }
    }
    // The align codes used throughout: 2 is right, 1 is centre, and any other value is left.
    style.alignment = align == 2 ? text::Alignment::Right
                      : align == 1 ? text::Alignment::Center
                                   : text::Alignment::Left;
    style.verticalForms = textMode;
    return std::make_unique<text::Framesetter>(text, style);
}

// The size is passed apart from the style so that the fit can try many sizes with one style.
std::unique_ptr<text::Framesetter> KROTextLayout::newFrameSetter(const QString& text, const KROTextStyle& style,
                                                                 double fontSize, const ColorRGB* textColorRGB,
                                                                 const gfx::ColorSpacePtr& colorSpace,
                                                                 const gfx::ColorSpacePtr& drawingSpace)
{
    return newFrameSetter(text, style.fontFamily, fontSize, style.bold, style.italic, textColorRGB, colorSpace,
                          style.kerning, style.align, style.vertical, drawingSpace);
}

// CR LF counts once, and a separator at the end opens no further line. "a\r\nb" gives 2, "a\n"
// gives 1 and an empty text gives 0.
long KROTextLayout::countTextLines(const QString& text)
{
    long lines = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLineSeparator(text[i]))
            continue;
        ++lines;
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
    }
    if (n > 0 && !isLineSeparator(text[n - 1]))
        ++lines;
    return lines;
}

// The width is that of the widest line, with the amount of a negative kerning added back. One unit
// is added before rounding up, so 99.2 becomes 101. A frame without lines measures 1 by 1, which
// keeps later divisions away from zero.
gfx::Size KROTextLayout::mesureString(const text::Frame& frame, double fontSize, double kerning)
{
    const auto& lines = frame.lines();
    if (lines.empty())
        return {1, 1};
    const double k = kerning / 72.0 * fontSize;
    double width = 0;
    for (const text::LineInfo& line : lines)
        width = std::max(width, line.typographicWidth + (k < 0 ? std::fabs(k) : 0.0));
    // y grows upwards in the frame, so the height runs from its top edge down to the last
    // baseline, plus that line's descent and leading.
    const double top = frame.pathY() + frame.height();
    const text::LineInfo& last = lines.back();
    const double height = top - last.originY + last.descent + last.leading;
    return {std::ceil(width + 1), std::ceil(height + 1)};
}

// Laying out again in the tightly measured size can wrap or lose lines. This enlarges the box
// until the layout has textLines lines again, then trims height and width in steps of 0.01 of the
// font size.
gfx::Size KROTextLayout::checkStringSize(const text::Framesetter& framesetter, gfx::Size size, double fontSize,
                                         long textLines)
{
    const double w = size.width, h = size.height, f = fontSize;
    if (linesIn(framesetter, w, h) == textLines)
        return size;

    float g = 0.05f;
    double W = w, H = h;
    for (;;) {
        // The steps add up: at size 100 the first adds 5 and the second a further 10, so the box
        // is then 15 larger. The search gives up once g passes 2, which bounds the loop for a text
        // that never reaches the expected count.
        W = w + double(g) * f;
        H = h + double(g) * f;
        if (linesIn(framesetter, W, H) == textLines)
            break;
        g += 0.05f;
        if (g > 2.0f)
            break;
    }

    double goodHeight = H;
    double testedHeight = H;
    float factor = g;
    // Trial heights are computed from the original h, not from the grown H. The last height that
    // kept the line count is returned, or H itself if the first trial fails.
    while (goodHeight >= h) {
        factor -= 0.01f;
        testedHeight = h + double(factor) * f;
        if (linesIn(framesetter, W, testedHeight) != textLines)
            break;
        goodHeight = testedHeight;
    }

    double goodWidth = W;
    float widthFactor = g;
    while (goodWidth >= w) {
        widthFactor -= 0.01f;
        const double testedWidth = w + double(widthFactor) * f;
        if (linesIn(framesetter, testedWidth, testedHeight) != textLines)
            break;
        goodWidth = testedWidth;
    }
    return {goodWidth, goodHeight};
}

// The framesetter must have been made from this same text, since its separators give the line
// count to hold. The largest grid box is used so that lines break at separators and not at a
// narrow edge. Vertical text is measured as horizontal lines, then width and height change places.
gfx::Size KROTextLayout::getStringSize(const text::Framesetter& framesetter, bool isVertical, double fontSize,
                                       double kerning, const QString& text)
{
    auto frame = framesetter.createFrame(kMaxGridLength, kMaxGridLength);
    gfx::Size size = mesureString(*frame, fontSize, kerning);
    size = checkStringSize(framesetter, size, fontSize, countTextLines(text));
    if (isVertical)
        std::swap(size.width, size.height);
    return size;
}

gfx::Size KROTextLayout::measure(const QString& text, const KROTextStyle& style, double fontSize)
{
    if (text.isEmpty())
        return {0, 0};
    auto framesetter = newFrameSetter(text, style, fontSize);
    return getStringSize(*framesetter, style.vertical, fontSize, style.kerning, text);
}

namespace {

// The fitted size is a pure function of its inputs and costs dozens of layouts; every redraw of an
// unchanged text asks the same question, so the last answers are kept (shared by the render threads).
struct FitKey {
    // The key must hold whatever can change the fit. A new style field that affects layout has to
    // be added here and, in the same position, where getFitPointSizeFor fills the key. Doubles are
    // compared exactly, so a slightly different box is searched afresh.
    double width, height, currentPoint, kerning;
    QString text, fontFamily;
    long align;
    bool bold, italic, vertical, underLine;
    bool operator==(const FitKey&) const = default;
};

// Lookups walk the entries linearly under the lock and return a copy of the value, because an
// entry may be evicted as soon as the lock is released. When full, the oldest insertion goes
// first, however recently it was used.
class FitMemo {
public:
    std::optional<double> find(const FitKey& key)
    {
        std::lock_guard lock(mutex_);
        for (const auto& [k, value] : entries_)
            if (k == key)
                return value;
        return std::nullopt;
    }
    void insert(FitKey key, double value)
    {
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kEntries)
            entries_.erase(entries_.begin());
        entries_.emplace_back(std::move(key), value);
    }

private:
    static constexpr size_t kEntries = 128; // more texts than a spread shows
    std::mutex mutex_;
    std::deque<std::pair<FitKey, double>> entries_;
};

FitMemo& fitMemo()
{
    // Created on first use; the language guarantees a single initialisation even when several
    // threads arrive together.
    static FitMemo memo;
    return memo;
}

} // namespace

// The search behind the fitted size, without the memo (the tests compare the two).
double searchFitPointSize(gfx::Size target, double currentPoint, const QString& text, const KROTextStyle& style);

double KROTextLayout::getFitPointSizeFor(gfx::Size target, double currentPoint, const QString& text,
                                         const KROTextStyle& style)
{
    FitKey key{target.width, target.height, currentPoint, style.kerning, text, style.fontFamily, style.align,
               style.bold, style.italic, style.vertical, style.underLine};
    if (const std::optional<double> known = fitMemo().find(key))
        return *known;
    // The search runs without the lock, so other threads are not held up. Two threads missing the
    // same key may both search and insert, and both entries then hold the same result.
    const double fit = searchFitPointSize(target, currentPoint, text, style);
    fitMemo().insert(std::move(key), fit);
    return fit;
}

double KROTextLayout::fittedPointSizeForGrid(gfx::Size gridSize, double layoutSize, const QString& text,
                                             const KROTextStyle& style)
{
    if (text.isEmpty())
        return 0;
    // The box is limited just as drawText limits its own, so the fit belongs to the box that is
    // laid out.
    return getFitPointSizeFor({std::min(gridSize.width, kMaxGridLength), std::min(gridSize.height, kMaxGridLength)},
                              layoutSize, text, style);
}

// A current size of 5 or more that already measures as the target within 0.001 is kept. Otherwise
// the size is estimated from a measurement at 72, raised in whole points until it overflows, and
// lowered in tenths until it fits.
double searchFitPointSize(gfx::Size target, double currentPoint, const QString& text, const KROTextStyle& style)
{
    const double tw = target.width, th = target.height;
    if (currentPoint >= 5) {
        const gfx::Size s = KROTextLayout::measure(text, style, currentPoint);
        if (std::fabs(s.width - tw) <= 0.001 && std::fabs(s.height - th) <= 0.001)
            return currentPoint;
    }
    const gfx::Size s72 = KROTextLayout::measure(text, style, 72);
    if (!(s72.width > 0) || !(s72.height > 0))
        return 0; // nothing to fit
    // The tighter direction decides: a 200 by 50 target and a 400 by 90 measurement at 72 give
    // min(36, 40) = 36. Results under 5 are returned unrefined, and drawText does not draw them.
    const double m = std::min(tw * 72 / s72.width, th * 72 / s72.height);
    if (m < 5)
        return m;

    // Starts about one point above the estimate, cut to tenths: 36 gives 37.0.
    double b = std::trunc((m + 1) * 10) / 10;
    gfx::Size previous{0, 0};
    for (;;) {
        const gfx::Size s = KROTextLayout::measure(text, style, b);
        if (s.height > th || s.width > tw)
            break;
        b += 1;
        // Two equal measurements in a row mean that a larger size no longer changes the box;
        // without this stop the loop might never end.
        if (s == previous)
            break;
        previous = s;
    }
    for (;;) {
        // No size down to 5 fitted, so the unmeasured estimate is the answer.
        if (b < 5)
            return m;
        const gfx::Size s = KROTextLayout::measure(text, style, b);
        if (s.height <= th + 0.001 && s.width <= tw + 0.001)
            return b;
        b -= 0.1;
    }
}

// The size is kept and the centre is turned by -angle about base's centre. The result, turned by
// -angle about its own centre, therefore covers the same place as newRect turned about base's
// centre. This lets an edge aligned in unrotated coordinates stay put on a rotated object.
gfx::Rect KROTextLayout::getRotatedRectFor(const gfx::Rect& newRect, const gfx::Rect& base, double angle)
{
    if (angle == 0)
        return newRect;
    const gfx::Point baseCenter{base.midX(), base.midY()};
    const gfx::Point origin = KROUtilsGeometry::rotatePoint(newRect.origin, -angle, baseCenter);
    const gfx::Point center = KROUtilsGeometry::rotatePoint({newRect.midX(), newRect.midY()}, -angle, baseCenter);
    return {KROUtilsGeometry::rotatePoint(origin, angle, center), newRect.size};
}

// Finds the point the old alignment holds fixed and places the new size against it. A horizontal
// text at x 100, 80 wide and right aligned, is anchored at 180; centred at a width of 60 it then
// starts at 150. Vertical text applies align along y instead.
gfx::Rect KROTextLayout::textAreaAfterStyleChanged(const gfx::Rect& old, gfx::Size textSize, long oldAlign,
                                                   bool oldVertical, long align, bool vertical, double angle)
{
    const double sw = textSize.width, sh = textSize.height;
    double ax = old.origin.x, ay = old.origin.y;
    if (oldVertical) {
        if (oldAlign == 1)
            ay += old.size.height / 2;
        else if (oldAlign == 2)
            ay += old.size.height;
    } else {
        if (oldAlign == 1)
            ax += old.size.width / 2;
        else if (oldAlign == 2)
            ax += old.size.width;
    }
    double nx = ax, ny = ay;
    if (vertical) {
        if (align == 1)
            ny -= sh / 2;
        else if (align == 2)
            ny -= sh;
        if (!oldVertical)
            nx = ax - sw; // the column stands left of the anchor
    } else {
        if (align == 1)
            nx -= sw / 2;
        else if (align == 2)
            nx -= sw;
        // Going from vertical to horizontal, the anchor is the right edge of the old column, the
        // counterpart of the shift by sw above.
        if (oldVertical)
            nx += old.size.width;
    }
    return getRotatedRectFor({nx, ny, sw, sh}, old, angle);
}

// Trackers 1 to 3 are the top left, top and top right handles, 4 and 5 left and right, 6 to 8 the
// bottom row; y grows downwards. The opposite edge or corner stays fixed. Shift takes precedence
// over Command, and both affect corners alone.
gfx::Rect KROTextLayout::resizedRect(const gfx::Rect& start, gfx::Point move, long tracker,
                                     unsigned long modifyFlags, bool draggDirIsH, gfx::Point moveValueToCenter)
{
    const double x0 = start.origin.x, y0 = start.origin.y, w0 = start.size.width, h0 = start.size.height;
    const double u0 = x0 + w0, t0 = y0 + h0;
    double left = x0, top = y0, right = u0, bottom = t0;
    enum class Mode { Free, Proportional, Square };
    const Mode mode = (modifyFlags & kShiftKeyMask) ? Mode::Proportional
                      : (modifyFlags & kCommandKeyMask) ? Mode::Square
                                                        : Mode::Free;
    const bool corner = tracker == 1 || tracker == 3 || tracker == 6 || tracker == 8;
    if (corner) {
        const bool dragsRight = tracker == 3 || tracker == 8;
        const bool dragsBottom = tracker == 6 || tracker == 8;
        double newW = w0 + (dragsRight ? move.x : -move.x);
        double newH = h0 + (dragsBottom ? move.y : -move.y);
        // The dragged direction leads and the other side follows: 100 by 50 widened by 20 becomes
        // 120 by 60. A zero leading side has no ratio, so the other keeps its length.
        if (mode == Mode::Proportional) {
            if (draggDirIsH)
                newH = w0 != 0 ? h0 * newW / w0 : h0;
            else
                newW = h0 != 0 ? w0 * newH / h0 : w0;
        } else if (mode == Mode::Square) {
            if (draggDirIsH)
                newH = newW;
            else
                newW = newH;
        }
        if (dragsRight)
            right = x0 + newW;
        else
            left = u0 - newW;
        if (dragsBottom)
            bottom = y0 + newH;
        else
            top = t0 - newH;
    } else if (tracker == 2) {
        top += move.y;
    } else if (tracker == 4) {
        left += move.x;
    } else if (tracker == 5) {
        right += move.x;
    } else if (tracker == 7) {
        bottom += move.y;
    }
    // Dragging past the opposite edge turns the rectangle over instead of giving a negative size:
    // left 80 and right 60 become x 60, width 20. The centre offset moves the result without
    // resizing it.
    return {std::min(left, right) + moveValueToCenter.x, std::min(top, bottom) + moveValueToCenter.y,
            std::fabs(right - left), std::fabs(bottom - top)};
}

struct KROTextFrameMemo::Entry {
    QString text;
    KROTextStyle style;
    double fit = 0, frameW = 0, frameH = 0;
    bool hasColor = false;
    qint64 red = 0, green = 0, blue = 0;
    // Held so that no other space can take its address while the entry lives.
    gfx::ColorSpacePtr colorSpace, drawingSpace;
    // Members are destroyed in reverse order, so the frame goes before the framesetter that made
    // it.
    std::unique_ptr<text::Framesetter> framesetter;
    std::unique_ptr<text::Frame> frame;
};

KROTextFrameMemo::KROTextFrameMemo() = default;
KROTextFrameMemo::~KROTextFrameMemo() = default;
void KROTextFrameMemo::clear() { _entry.reset(); }

KROTextDrawResult KROTextLayout::drawText(gfx::Context& ctx, gfx::Rect r, gfx::Size gridSize, double layoutSize,
                                          double scaleRatio, const QString& text, const KROTextStyle& style,
                                          const ColorRGB* textColorRGB, const gfx::ColorSpacePtr& colorSpace,
                                          const double underlineRGBA[4], double underlineSize,
                                          KROTextFrameMemo* memo)
{
    KROTextDrawResult result;
    if (text.isEmpty())
        return result;
    ctx.saveGState();
    // Text engines lay out upwards: start at the bottom left of r with y up.
    ctx.translateCTM(r.origin.x, r.origin.y + r.size.height);
    ctx.scaleCTM(1, -1);

    double W = gridSize.width, H = gridSize.height;
    // r shrinks by the same factor as the grid box, so the scale s computed below is unaffected by
    // the limit.
    if (W > kMaxGridLength) {
        r.size.width = r.size.width * kMaxGridLength / W;
        W = kMaxGridLength;
    }
    if (H > kMaxGridLength) {
        const double newHeight = r.size.height * kMaxGridLength / H;
        r.origin.y += r.size.height - newHeight;
        r.size.height = newHeight;
        H = kMaxGridLength;
    }

    // The call a fit made ahead goes through, so that the drawing finds that search remembered.
    double fit = fittedPointSizeForGrid(gridSize, layoutSize, text, style);
    // Written as a negation so that a NaN is caught too. The graphics state saved above has to be
    // restored on this early exit.
    if (!(fit >= 5)) {
        ctx.restoreGState();
        result.fit = fit;
        return result;
    }
    // One scale serves both axes, so glyphs are not distorted; it is taken along the direction in
    // which the lines run.
    const double s = style.vertical ? r.size.height / H : r.size.width / W;
    ctx.scaleCTM(s, s);
    // Caps the size at 400 after scaling. With s 2 and scaleRatio 1, a fit of 300 would give 600,
    // so it becomes 200. The frame and result.fit use the capped value.
    if (scaleRatio > 0 && fit * s / scaleRatio > 400)
        fit = 400 / s * scaleRatio;
    result.drawn = true;
    result.fit = fit;
    result.scale = s;

    double frameW = W, frameH = H;
    if (style.vertical) {
        // Lines run top to bottom and follow each other from right to left.
        ctx.translateCTM(W, H);
        // Together the three steps send a frame point (x, y) to (y, H - x): lines begin at the top
        // edge, and the frame's top, where the first line lies, becomes the right side.
        ctx.rotateCTM(-kPi / 2);
        ctx.translateCTM(0, -W);
        frameW = H;
        frameH = W;
    }
    const bool colored = textColorRGB && colorSpace;
    // The text's colour as the context's pixels hold it (a screen shows a book's colours matched).
    const gfx::ColorSpacePtr drawingSpace = ctx.pixelColorSpace();
    KROTextFrameMemo::Entry* kept = memo ? memo->_entry.get() : nullptr;
    // The colour is compared only when there is one, which also keeps a null textColorRGB from
    // being read.
    const bool same = kept && kept->fit == fit && kept->frameW == frameW && kept->frameH == frameH &&
                      kept->hasColor == colored && kept->text == text && kept->style == style &&
                      (!colored || (kept->colorSpace == colorSpace && kept->drawingSpace == drawingSpace &&
                                    kept->red == textColorRGB->selectColorRed() &&
                                    kept->green == textColorRGB->selectColorGreen() &&
                                    kept->blue == textColorRGB->selectColorBlue()));
    std::unique_ptr<text::Framesetter> ownFramesetter;
    std::unique_ptr<text::Frame> ownFrame;
    const text::Frame* frame = nullptr;
    if (same) {
        frame = kept->frame.get();
    } else {
        ownFramesetter = newFrameSetter(text, style, fit, textColorRGB, colorSpace, drawingSpace);
        ownFrame = ownFramesetter->createFrame(frameW, frameH);
        // Moving the unique_ptr into the memo below transfers ownership without relocating the
        // frame, so this pointer stays valid.
        frame = ownFrame.get();
        if (memo) {
            auto entry = std::make_unique<KROTextFrameMemo::Entry>();
            entry->text = text;
            entry->style = style;
            entry->fit = fit;
            entry->frameW = frameW;
            entry->frameH = frameH;
            entry->hasColor = colored;
            if (colored) {
                entry->colorSpace = colorSpace;
                entry->drawingSpace = drawingSpace;
                entry->red = textColorRGB->selectColorRed();
                entry->green = textColorRGB->selectColorGreen();
                entry->blue = textColorRGB->selectColorBlue();
            }
            entry->framesetter = std::move(ownFramesetter);
            entry->frame = std::move(ownFrame);
            memo->_entry = std::move(entry);
            ++memo->_made;
        }
    }
    const auto& lines = frame->lines();

    ctx.saveGState();
    // Negative kerning moves right-aligned lines left by its full amount and centred ones by half:
    // at k = -2 that is 2 and 1.
    const double k = style.kerning / 72 * fit;
    double shift = 0;
    if (k < 0)
        shift = style.align == 2 ? std::fabs(k) : style.align == 1 ? std::fabs(k) / 2 : 0;
    for (int i = 0; i < int(lines.size()); ++i)
        frame->drawLine(ctx.cairo(), i, lines[size_t(i)].originX - shift, lines[size_t(i)].originY);
    ctx.restoreGState();

    if (style.underLine && !lines.empty()) {
        // The thickness is 5 percent of underlineSize, or of the fitted size when that is
        // negative: 40 gives 2.
        const double lineWidth = 0.05 * (underlineSize >= 0 ? underlineSize : fit);
        ctx.setStrokeColor(underlineRGBA[0], underlineRGBA[1], underlineRGBA[2], underlineRGBA[3]);
        ctx.setLineWidth(lineWidth);
        const double bx = frame->pathX(), by = frame->pathY();
        const double F = frameW;
        const double underlinePosition = text::Font::createWithName(style.fontFamily, fit).underlinePosition();
        for (const text::LineInfo& line : lines) {
            const double B = line.typographicWidth;
            // The ends follow from alignment and line width: with a frame of 200 and a line of 80,
            // centred runs from 60 to 140 and right from 120 to 200, counted from bx.
            double x0 = bx, x1 = bx + B;
            if (style.align == 1) {
                x0 = bx + F / 2 - B / 2;
                x1 = x0 + B;
            } else if (style.align == 2) {
                x0 = bx + F - B;
                x1 = bx + F;
            }
            // In vertical text the line lies on the ascent side, which the rotation turns to the
            // right of the column. The lower limit keeps it from falling below y = 0.
            const double y = style.vertical ? std::max(0.0, line.originY + by + line.ascent)
                                            : std::max(0.0, line.originY + by + underlinePosition - lineWidth);
            ctx.beginPath();
            ctx.moveTo(x0, y);
            ctx.lineTo(x1, y);
            ctx.strokePath();
        }
    }
    ctx.restoreGState();
    return result;
}

} // namespace lumora
