/*
 * Paints a text one character at a time on a cairo context, each with a stroked outline and its
 * fill on top. One Pango layout does two jobs in turn: it measures the text before the character
 * to find the x offset, then holds the character alone to give its path. The caller's drawing
 * settings are put back at the end.
 */
#include "foundation/extensions/OutlinedText.h"

#include "foundation/utils/KROUtilsFiles.h"

#include <QFontDatabase>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

namespace lumora {

namespace {

void setColor(cairo_t* cr, const QColor& c)
{
    cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

} // namespace

void OutlinedText::drawAtPoint(cairo_t* cr, const QString& text, const QPointF& point,
                               const OutlinedTextAttributes& attributes, const QColor& borderColor)
{
    if (!cr || text.isEmpty())
        return;
    QString fontText = attributes.font;
    if (fontText.isEmpty()) {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // pointSizeF() is not positive for a font sized in pixels; 13 is used then.
        const double size = system.pointSizeF() > 0 ? system.pointSizeF() : 13.0;
        QString family = KROUtilsFiles::fontNameForString(text);
        if (family.isEmpty())
            family = system.family();
        fontText = family + QLatin1Char(' ') + QString::number(size, 'f', 1);
    }
    PangoFontDescription* desc = pango_font_description_from_string(fontText.toUtf8().constData());
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, desc);

    PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout), desc, nullptr);
    const double ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
    const double descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    const QColor fill = attributes.foreground.value_or(QColor(Qt::black));

    cairo_save(cr);
    cairo_set_line_width(cr, 0.15 * (ascent + descent));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const QList<uint> codePoints = text.toUcs4();
    QString before;
    for (const uint cp : codePoints) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        // Blanks draw nothing but still join `before`, so that later characters move right.
        if (cp != 0x20 && cp != 0x3000) {
            const QByteArray prefix = before.toUtf8();
            pango_layout_set_text(layout, prefix.constData(), int(prefix.size()));
            int width = 0;
            pango_layout_get_size(layout, &width, nullptr);
            const QByteArray glyph = ch.toUtf8();
            pango_layout_set_text(layout, glyph.constData(), int(glyph.size()));
            const double baselineOffset = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
            // cairo_save does not cover the current path, so one left by the caller is dropped
            // here.
            cairo_new_path(cr);
            // The line starts at the baseline, a descender above the given bottom edge.
            cairo_move_to(cr, point.x() + width / double(PANGO_SCALE), point.y() - descent - baselineOffset);
            // The path hangs from the layout's top: with y 100, descent 4 and baseline offset 15
            // the top is at 81 and the baseline at 96.
            pango_cairo_layout_path(cr, layout);
            setColor(cr, borderColor);
            // The path is kept for the fill, which, when opaque, covers the inner half of the
            // stroke: of a width of 3, about 1.5 shows.
            cairo_stroke_preserve(cr);
            setColor(cr, fill);
            cairo_fill(cr);
        }
        before += ch;
    }
    cairo_restore(cr);
    g_object_unref(layout);
    pango_font_description_free(desc);
}

} // namespace lumora
