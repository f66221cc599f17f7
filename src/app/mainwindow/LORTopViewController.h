#pragma once

#include <QWidget>

class QPushButton;

namespace lumora {

// The top view: a new-book and a read-book button, posting "NewBook" and "ReadBook".
class LORTopViewController : public QWidget {
public:
    explicit LORTopViewController(QWidget* parent = nullptr);

    QPushButton* newBookButton() const { return newBook_; }
    QPushButton* readBookButton() const { return readBook_; }

private:
    QPushButton* newBook_ = nullptr;
    QPushButton* readBook_ = nullptr;
};

} // namespace lumora
