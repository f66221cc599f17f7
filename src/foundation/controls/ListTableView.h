#pragma once

#include <QTableView>

namespace lumora {

// A table that ignores the left and right arrow keys and the space bar.
class ListTableView : public QTableView {
    Q_OBJECT
public:
    explicit ListTableView(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace lumora
