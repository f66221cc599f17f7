#include "platform/text/Framesetter.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace lumora::text {

namespace {

// One font map per thread (Pango's default map is per thread); hinting off so that metrics do
// not depend on the scale a text is drawn at.
PangoContext* newContext(bool vertical)
{
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    if (vertical) {
        // Lines run along the frame's x axis; the caller turns the frame a quarter clockwise.
        // Gravity east keeps full-width glyphs upright on the page, narrow Latin sideways.
        pango_context_set_base_gravity(ctx, PANGO_GRAVITY_EAST);
        pango_context_set_gravity_hint(ctx, PANGO_GRAVITY_HINT_NATURAL);
    }
    return ctx;
}

PangoLayout* newLayout(const QString& text, const TextStyle& style, double width)
{
    PangoContext* ctx = newContext(style.verticalForms);
    PangoLayout* layout = pango_layout_new(ctx);
    g_object_unref(ctx);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), utf8.size());
    pango_layout_set_font_description(layout, style.font.description());
    pango_layout_set_width(layout, int(std::max(1.0, width) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Lines are placed by the frame itself (see createFrame), so that the trailing spacing of
    // the last character counts as part of the line as a text engine's kerning does.
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    PangoAttrList* attrs = pango_attr_list_new();
    if (style.kerning != 0)
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(int(std::lround(style.kerning * PANGO_SCALE))));
    if (style.hasColor) {
        auto c16 = [](double v) { return guint16(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); };
        pango_attr_list_insert(attrs, pango_attr_foreground_new(c16(style.red), c16(style.green), c16(style.blue)));
        pango_attr_list_insert(attrs, pango_attr_foreground_alpha_new(c16(style.alpha)));
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    return layout;
}

} // namespace

Framesetter::Framesetter(const QString& text, const TextStyle& style) : text_(text), style_(style) {}
Framesetter::~Framesetter() = default;

std::unique_ptr<Frame> Framesetter::createFrame(double width, double height) const
{
    std::unique_ptr<Frame> frame(new Frame);
    frame->width_ = width;
    frame->height_ = height;
    frame->style_ = style_;
    if (text_.isEmpty() || width <= 0 || height <= 0)
        return frame;
    frame->layout_ = newLayout(text_, style_, width);

    const QByteArray utf8 = text_.toUtf8();
    PangoLayoutIter* iter = pango_layout_get_iter(frame->layout_);
    int index = 0;
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const double top = double(logical.y) / PANGO_SCALE;
        const double bottom = double(logical.y + logical.height) / PANGO_SCALE;
        // A final hard break ends the last line; it does not start an empty one.
        if (index > 0 && line->length == 0 && line->start_index == int(utf8.size()))
            break;
        // Only whole lines that fit the height are part of the frame.
        if (bottom > height + 1e-6)
            break;
        const double baseline = double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        PangoRectangle ink, lineLogical;
        pango_layout_line_get_extents(line, &ink, &lineLogical);
        LineInfo info;
        info.ascent = baseline - top;
        info.descent = bottom - baseline;
        info.leading = 0;
        // Letter spacing goes between characters; the kerning of a text also follows the last one.
        info.typographicWidth = double(lineLogical.width) / PANGO_SCALE
                                + (line->length > 0 ? style_.kerning : 0.0);
        switch (style_.alignment) {
        case Alignment::Left: info.originX = 0; break;
        case Alignment::Center: info.originX = (width - info.typographicWidth) / 2; break;
        case Alignment::Right: info.originX = width - info.typographicWidth; break;
        }
        info.originY = height - baseline;
        // Character (UTF-16) range of the line.
        const int byteStart = line->start_index;
        const int byteLength = line->length;
        info.start = QString::fromUtf8(utf8.constData(), byteStart).size();
        info.length = QString::fromUtf8(utf8.constData() + byteStart, byteLength).size();
        frame->lines_.push_back(info);
        frame->layoutLineIndex_.push_back(index);
        ++index;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return frame;
}

Frame::~Frame()
{
    if (layout_)
        g_object_unref(layout_);
}

void Frame::drawLine(cairo_t* cr, int index, double x, double y) const
{
    if (!layout_ || index < 0 || index >= int(lines_.size()))
        return;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, layoutLineIndex_[size_t(index)]);
    if (!line)
        return;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1, -1); // back to y-down for the glyphs, baseline at the origin
    if (!style_.hasColor)
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_move_to(cr, 0, 0);
    // The line's own offset within the layout is the caller's origin; draw from its start.
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    cairo_rel_move_to(cr, -double(logical.x) / PANGO_SCALE, 0);
    pango_cairo_show_layout_line(cr, line);
    cairo_restore(cr);
}

} // namespace lumora::text
