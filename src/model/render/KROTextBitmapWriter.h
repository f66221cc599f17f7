#pragma once

#include "platform/gfx/Geometry.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <vector>

namespace lumora {

namespace gfx {
class Image;
}
class KROTextObject;

// The texts of a print page as raw 1-bit bitmaps at 800 dpi: no header, rows from the top,
// ceil(columns / 8) bytes a row, the first pixel in the most significant bit, 1 for background
// (grey above 63) and 0 for ink, unused low bits 0. Each text is drawn into a box widened around
// it (letters reach past a text's rectangle) and cut to the page; its information tells the PDF
// writer where it goes:
//   "TextDataPath" the file, "TextPixelSize" QSizeF(columns, rows), "TextPosition" QPointF of
//   the top-left corner in page units (0 where cut at the left or top edge), "TextColor" the
//   text's "AppMenuColorRGB".
class KROTextBitmapWriter {
public:
    static constexpr double kDpi = 800;

    // Where one text goes: the widened box in page units, its bitmap size, and the part of it
    // that lies on the page.
    struct Placement {
        gfx::Rect box;
        int width = 0;
        int height = 0;
        int firstColumn = 0;
        int firstRow = 0;
        int columns = 0;
        int rows = 0;
        gfx::Point position;
        // False when the text gets no file (no size, or the box misses the page).
        bool onPage = false;
    };

    // The box around a text rectangle (page units) turned by `angle` degrees: margins by the
    // text's direction and length, the corners turned about the rectangle's centre.
    static gfx::Rect widenedBox(const gfx::Rect& rect, double angle, bool vertical, qsizetype length);
    static Placement placement(const gfx::Rect& rect, double angle, bool vertical, qsizetype length,
                               gfx::Size pageSize);
    // Page units to 800-dpi pixels, single precision, not rounded.
    static float pixels(double micrometres);
    // The rows and columns of an ARGB32 bitmap packed as above.
    static QByteArray packRows(const gfx::Image& bitmap, int firstColumn, int firstRow, int columns, int rows);
    // The file name of the i-th text.
    static QString fileName(const QString& prefix, qsizetype index);

    // Writes every text that meets the page (pageSize in page units), numbered by its place in
    // the list, and appends the information of each written file. False when a write failed; the
    // loop ends there and the files before it stay listed.
    static bool writeTexts(const std::vector<KROTextObject*>& texts, gfx::Size pageSize, const QString& prefix,
                           QVariantList* fileInfo);
};

} // namespace lumora
