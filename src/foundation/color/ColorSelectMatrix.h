#pragma once

#include "platform/gfx/Color.h"

#include <QWidget>

#include <array>

namespace lumora {

// The 160 fixed colours of the colour window, 8 rows by 20 columns. Each cell has a background
// colour in the window's working space; one cell at most is selected and outlined in green.
class ColorSelectMatrix : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    static constexpr int kColumns = 20;
    static constexpr int kCellSize = 14;
    static constexpr int kCellStep = 15;

    explicit ColorSelectMatrix(QWidget* parent = nullptr);

    // 0xRRGGBB, entry number = column x 8 + row; row 0 is the top row.
    static const std::array<quint32, kRows * kColumns>& fixedColors();

    void setCellBackground(int row, int column, const gfx::Color& color);
    gfx::Color cellBackground(int row, int column) const;
    QRect cellFrame(int row, int column) const;

    int selectedRow() const { return selectedRow_; }
    int selectedColumn() const { return selectedColumn_; }
    bool hasSelectedCell() const { return selectedRow_ >= 0; }
    void selectCell(int row, int column);
    void deselectAllCells();

    // First two set when loaded; the third stays 0.
    const std::array<double, 3>& dashPattern() const { return dash_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The matrix's action: the user clicked a cell (also the one already selected).
    void action();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::array<gfx::Color, kRows * kColumns> cells_;
    std::array<double, 3> dash_ = {2.0, 1.8, 0.0};
    int selectedRow_ = -1;
    int selectedColumn_ = -1;
};

} // namespace lumora
