#pragma once

#include <QTableView>

namespace lumora {

// A table that knows the cell under the pointer, for item delegates that draw it highlighted.
// Cells are tracked only while the item delegate is a CellDisplayDelegate.
class MouseOverTableView : public QTableView {
    Q_OBJECT
public:
    // Marks an item delegate that draws cells depending on the cell under the pointer.
    class CellDisplayDelegate {
    public:
        virtual ~CellDisplayDelegate() = default;
    };

    explicit MouseOverTableView(QWidget* parent = nullptr);

    bool isMouseOverView() const { return mouseOverView_; }
    qint64 mouseOverRow() const { return mouseOverRow_; }
    qint64 mouseOverColumn() const { return mouseOverColumn_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Redraws one cell, or a whole row when column is -1.
    virtual void redisplayCell(qint64 row, qint64 column);

private:
    bool mouseOverView_ = false;
    qint64 mouseOverRow_ = -1;
    qint64 mouseOverColumn_ = -1;
};

} // namespace lumora
