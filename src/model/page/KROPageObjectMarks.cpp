/*
 * Paints the white base of a page: the line and rectangle marks kept as variant maps, and the
 * board picture behind them as a separate layer. Marks are stored in page coordinates and mapped
 * with a scale and an offset, while their colours are converted to the context's colour space
 * first. The board is drawn either as a reduced picture stretched over the paper or as tiles,
 * depending on whether the page is exported, previewed or edited. Each mark and the board layer
 * save and restore the graphics state, so that dashes, colours and the clip do not leak into later
 * drawing.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// A mark colour "RRGGBB" with its opacity text in percent (opaque without one), in the
// context's space.
KROUtils::RGBA markColor(const gfx::Context& ctx, const QVariantMap& mark, const char* colorKey,
                         const char* opacityKey)
{
    // Missing digits count as 0, so a short text still gives a colour. "FF8000" becomes 1, 128/255
    // = 0.50 and 0; a lone "F" gives 15 * 16 / 255 = 0.94 for red and 0 for the rest.
    const QByteArray hex = mark.value(QLatin1String(colorKey)).toString().toLatin1();
    double rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const int high = hex.size() > 2 * i ? KROUtils::hexCharToValue(hex[2 * i]) : 0;
        const int low = hex.size() > 2 * i + 1 ? KROUtils::hexCharToValue(hex[2 * i + 1]) : 0;
        // The max() calls turn a negative result of hexCharToValue into 0.
        rgb[i] = double(std::max(high, 0) * 16 + std::max(low, 0)) / 255;
    }
    const QVariant opacity = mark.value(QLatin1String(opacityKey));
    // "50" gives 0.5 and a missing entry 1. Text that is not a number reads as 0, which makes the
    // mark fully transparent.
    const double alpha = opacity.isValid() ? opacity.toString().toDouble() / 100 : 1;
    KROUtils::RGBA out{rgb[0], rgb[1], rgb[2], std::clamp(alpha, 0.0, 1.0)};
    const gfx::Color calibrated = gfx::Color::rgb(gfx::ColorSpace::sRGB(), rgb[0], rgb[1], rgb[2], out[3]);
    // An sRGB context takes the components as they are. If the conversion fails, the sRGB values
    // are kept, so the mark is still drawn; the opacity stays the same in each case.
    if (ctx.colorSpace() && !ctx.colorSpace()->isSRGB())
        if (const std::optional<gfx::Color> inContext = calibrated.convertedTo(ctx.colorSpace()))
            out = {inContext->component(0), inContext->component(1), inContext->component(2), out[3]};
    return out;
}

bool markIsDashed(const QVariantMap& mark)
{
    return mark.value(QStringLiteral("Dash")).toString().trimmed().toInt() == 1;
}

// Accepts both stored forms, a map with x and y or a text. A coordinate missing from the map
// counts as 0.
gfx::Point markPoint(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        return {map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble()};
    }
    return gfx::pointFromString(value.toString());
}

} // namespace

void KROPageObject::drawWhiteBaseMarks(gfx::Context& ctx, gfx::Point o, double k) const
{
    for (const QVariant& entry : _wbLineArray) {
        const QVariantMap line = entry.toMap();
        const KROUtils::RGBA c = markColor(ctx, line, "Color", "Opacity");
        const gfx::Point p1 = markPoint(line.value(QStringLiteral("Position1")));
        const gfx::Point p2 = markPoint(line.value(QStringLiteral("Position2")));
        ctx.saveGState();
        ctx.setStrokeColor(c[0], c[1], c[2], c[3]);
        ctx.setLineDash(0, markIsDashed(line) ? std::vector<double>{4, 2} : std::vector<double>{});
        ctx.setLineWidth(1);
        ctx.beginPath();
        // Scale first, then offset: with k = 2 and o = (10, 20), page point (5, 5) lands on (20,
        // 30). Line width and dash lengths are not multiplied by k, so they do not grow with the
        // zoom.
        ctx.moveTo(k * p1.x + o.x, k * p1.y + o.y);
        ctx.lineTo(k * p2.x + o.x, k * p2.y + o.y);
        ctx.strokePath();
        ctx.restoreGState();
    }
    // Rectangles come after all lines and therefore cover them where they overlap.
    for (const QVariant& entry : _wbQuadArray) {
        const QVariantMap quad = entry.toMap();
        const gfx::Rect r = gfx::rectFromString(quad.value(QStringLiteral("Rect")).toString());
        const gfx::Rect mapped(o.x + k * r.minX(), o.y + k * r.minY(), k * r.width(), k * r.height());
        ctx.saveGState();
        // The fill is painted before the border, which would otherwise lose its inner half under
        // it. Without FColor the rectangle stays open.
        if (quad.contains(QStringLiteral("FColor"))) {
            const KROUtils::RGBA f = markColor(ctx, quad, "FColor", "FOpacity");
            ctx.setFillColor(f[0], f[1], f[2], f[3]);
            ctx.fillRect(mapped.minX(), mapped.minY(), mapped.width(), mapped.height());
        }
        if (markIsDashed(quad))
            ctx.setLineDash(0, {4, 2});
        ctx.setLineWidth(1);
        // Without SColor there is neither a border nor a slant pattern, whatever Type says.
        if (quad.contains(QStringLiteral("SColor"))) {
            const KROUtils::RGBA s = markColor(ctx, quad, "SColor", "SOpacity");
            ctx.setStrokeColor(s[0], s[1], s[2], s[3]);
            ctx.strokeRect(mapped.minX(), mapped.minY(), mapped.width(), mapped.height());
            const QString type = quad.value(QStringLiteral("Type")).toString();
            const bool left = type.compare(QLatin1String("SLANT-LEFT"), Qt::CaseInsensitive) == 0;
            const bool right = type.compare(QLatin1String("SLANT-RIGHT"), Qt::CaseInsensitive) == 0;
            // The slant area is inset by 1 on each side to stay clear of the border: a 100 by 60
            // rectangle leaves 98 by 58.
            if (left || right)
                KROUtils::drawDiagonalStroke(ctx, mapped.minX() + 1, mapped.minY() + 1, mapped.width() - 2,
                                             mapped.height() - 2, 10, 1, s, left);
        }
        ctx.restoreGState();
    }
}

void KROPageObject::drawBoardLayer(gfx::Context& ctx, const gfx::Rect& paperRect) const
{
    if (!_boardImage)
        return;
    ctx.saveGState();
    ctx.setInterpolationQuality(gfx::InterpolationQuality::None);
    // Exports and real previews need the full picture; a preview thumbnail and the editing view
    // make do with the reduced one. If there is no reduced picture, the tiling below takes over.
    const bool fullResolution = _isExport || (_isPreview && !_isPreviewThumbnail);
    const std::shared_ptr<const gfx::Image> reduced = fullResolution ? nullptr : getDrawBoardImage();
    if (reduced) {
        ctx.drawImageInFlippedRect(paperRect.minX(), paperRect.minY(), paperRect.width(), paperRect.height(),
                                   *reduced);
    } else if (_boardImage && _boardImage->width() > 0 && _boardImage->height() > 0 && _whiteBaseSize.width > 0) {
        // The board picture tiled at its own pixel size from the page's bottom-left corner, cut at
        // the right and top edges: drawn tile by tile instead of through a page-sized bitmap.
        const double k = paperRect.width() / _whiteBaseSize.width;
        // The width and height tests above matter here, as a step of 0 would keep the loops from
        // ending.
        const double w = _boardImage->width(), h = _boardImage->height();
        const double pageW = _whiteBaseSize.width, pageH = _whiteBaseSize.height;
        ctx.clipToRect(paperRect.minX(), paperRect.minY(), paperRect.width(), paperRect.height());
        // With a page height of 250 and a tile height of 100, bottom runs 250, 150, 50, so the
        // tiles start at 150, 50 and -50. The last one sticks out at the top and is cut by the
        // clip.
        for (double bottom = pageH; bottom > 0; bottom -= h)
            for (double x = 0; x < pageW; x += w)
                ctx.drawImageInFlippedRect(paperRect.minX() + k * x, paperRect.minY() + k * (bottom - h), k * w,
                                           k * h, *_boardImage);
    }
    ctx.restoreGState();
}

} // namespace lumora
