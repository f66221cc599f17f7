/*
 * Paints a fixed grid of colour cells and turns a mouse press into a selection. The window
 * controller fills the cells from fixedColors, converted to its working space; until then they
 * hold default colours. The table, the cell store and the controller's loop share one numbering,
 * column by column, so a change to it has to be made in all of them. Selecting from code only
 * repaints, while a press on a cell also emits action once the selection is set.
 */
#include "foundation/color/ColorSelectMatrix.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumora {

namespace {

QColor displayColor(const gfx::Color& color)
{
    // A grey or CMYK colour is shown through sRGB: its components are no red, green and blue.
    const std::optional<gfx::Color> shown =
        color.isValid() && color.componentCount() != 3 ? color.convertedTo(gfx::ColorSpace::sRGB()) : color;
    // An invalid colour or a failed conversion ends here, and the transparent fill leaves the
    // widget's background showing in that cell.
    if (!shown || !shown->isValid() || shown->componentCount() < 3)
        return QColor(Qt::transparent);
    return QColor::fromRgbF(float(shown->component(0)), float(shown->component(1)), float(shown->component(2)),
                            float(shown->alpha()));
}

} // namespace

ColorSelectMatrix::ColorSelectMatrix(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

const std::array<quint32, ColorSelectMatrix::kRows * ColorSelectMatrix::kColumns>& ColorSelectMatrix::fixedColors()
{
    // Each source line is one matrix column from top to bottom: column 2, row 3 is entry 2 x 8 + 3
    // = 19, 0x9186BF.
    static const std::array<quint32, kRows * kColumns> colors = {
        0xDDF4FE, 0x93DEF5, 0x4AC7ED, 0x00B1E4, 0x008CBE, 0x037AA1, 0x066785, 0x155163,
        0xDBE9F8, 0xB1CFE7, 0x78ACD3, 0x3F89BF, 0x0066A8, 0x085290, 0x113D79, 0x1A285C,
        0xE4DFED, 0xD0C9E0, 0xB0A8D0, 0x9186BF, 0x7165AE, 0x52439D, 0x32228D, 0x180374,
        0xF9E0EB, 0xE2B5CD, 0xCA8AB0, 0xB35F92, 0x9B3474, 0x793063, 0x552A4D, 0x37243A,
        0xF7E0E4, 0xFAC9D1, 0xF4A7B4, 0xEF8496, 0xE96278, 0xC55269, 0xA0425B, 0x752F48,
        0xFCCDDA, 0xF99AC2, 0xF768AA, 0xF43591, 0xF10279, 0xCB0166, 0xA60154, 0x800041,
        0xFDD9C9, 0xFCB498, 0xFA8C6C, 0xFA5A3C, 0xE21009, 0xBC100F, 0x951014, 0x670E18,
        0xFFE9BF, 0xFBCB91, 0xF8AE63, 0xF49035, 0xCD7B39, 0xA76536, 0x804F33, 0x5A3930,
        0xFFF5BE, 0xFFF482, 0xFFF353, 0xFFF100, 0xEED04C, 0xCAAD40, 0xA68A34, 0x7A6125,
        0xCCEAD1, 0x88CDA3, 0x44B176, 0x009448, 0x008446, 0x086D3C, 0x0F5532, 0x153A25,
        0xEDF8D5, 0xCDE99D, 0xACD966, 0x8CCA2E, 0x68AE31, 0x439134, 0x1F7537, 0x125729,
        0xCAECEF, 0x87D7D6, 0x43C3BD, 0x00AEA4, 0x008385, 0x006D6D, 0x065654, 0x0E3C38,
        0xBBC9AA, 0xA1B18F, 0x8C9E7A, 0x69845C, 0x4A6843, 0x325633, 0x1B4022, 0x0B2813,
        0xCAD5D6, 0xAEBEC1, 0x92A7AB, 0x769096, 0x5A7980, 0x3E626B, 0x224B55, 0x0B303B,
        0xB8AFC9, 0xA398B6, 0x8D81A4, 0x786A91, 0x63527E, 0x4E3B6B, 0x382459, 0x210C41,
        0xA7ACC2, 0x9196AD, 0x7B8198, 0x656B83, 0x4E566D, 0x384058, 0x222B43, 0x0C152E,
        0xCEAEBC, 0xBC97A7, 0xA98091, 0x97697C, 0x845166, 0x723A51, 0x5F233B, 0x450C22,
        0xE4B9BB, 0xD5A1A6, 0xC68992, 0xB7717D, 0xA95868, 0x9A4053, 0x8B283F, 0x740F27,
        0xE5D0AF, 0xD4B797, 0xC39F80, 0xB28668, 0xA16E50, 0x905538, 0x7F3D21, 0x6E2409,
        0xFFFFFF, 0xD6D6D6, 0xC5C5C5, 0xB2B2B2, 0x999999, 0x7C7C7C, 0x646464, 0x000000,
    };
    return colors;
}

QSize ColorSelectMatrix::sizeHint() const { return {kColumns * kCellStep + 1, kRows * kCellStep + 1}; }

QRect ColorSelectMatrix::cellFrame(int row, int column) const
{
    // Cells are 14 wide on a step of 15, which leaves a one-pixel gap: column 1 covers x 16 to 29
    // and column 2 starts at 31.
    return {1 + column * kCellStep, 1 + row * kCellStep, kCellSize, kCellSize};
}

void ColorSelectMatrix::setCellBackground(int row, int column, const gfx::Color& color)
{
    // Out-of-range cells are ignored, since row 8 of column 0 would otherwise land on row 0 of
    // column 1.
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return;
    cells_[size_t(column * kRows + row)] = color;
    update();
}

gfx::Color ColorSelectMatrix::cellBackground(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return {};
    return cells_[size_t(column * kRows + row)];
}

void ColorSelectMatrix::selectCell(int row, int column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return;
    // No signal is sent here, so the controller can move the selection to match a colour without
    // starting another pick.
    selectedRow_ = row;
    selectedColumn_ = column;
    update();
}

void ColorSelectMatrix::deselectAllCells()
{
    selectedRow_ = selectedColumn_ = -1;
    update();
}

void ColorSelectMatrix::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row)
            p.fillRect(cellFrame(row, column), displayColor(cellBackground(row, column)));
    if (!hasSelectedCell())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Drawn after all the fills so no neighbour covers it; half a pixel inwards puts the line on
    // the cell's outermost pixels.
    path.addRect(QRectF(cellFrame(selectedRow_, selectedColumn_)).adjusted(0.5, 0.5, -0.5, -0.5));
    path.closeSubpath();
    p.setPen(QPen(QColor::fromRgbF(0, 1, 0, 1), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void ColorSelectMatrix::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row)
            if (cellFrame(row, column).contains(at)) {
                // The selection is stored before action goes out because the receiver reads it
                // back; a press in a gap between cells changes nothing.
                selectCell(row, column);
                Q_EMIT action();
                return;
            }
}

} // namespace lumora
