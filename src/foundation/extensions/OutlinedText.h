#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

typedef struct _cairo cairo_t;

namespace lumora {

// Text attributes of outlined drawing: a Pango font description ("DejaVu Sans 12") and a fill.
struct OutlinedTextAttributes {
    QString font;                     // empty: the font chosen for the text at the system size
    std::optional<QColor> foreground; // missing: black
};

// Drawing of a text with an outline (the string drawing extension).
struct OutlinedText {
    // Each character but U+0020 and U+3000 is laid out alone at its offset in the whole text, its
    // outline stroked in `borderColor` (0.15 x line height wide, round joins) and then filled.
    // `point` is the left end of the line's bottom (descender) edge in the context's space.
    static void drawAtPoint(cairo_t* cr, const QString& text, const QPointF& point,
                            const OutlinedTextAttributes& attributes, const QColor& borderColor);
};

} // namespace lumora
