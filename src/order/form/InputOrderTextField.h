#pragma once

#include <QLineEdit>

namespace lumora {

// An entry field of the order form: taking the focus posts "InputOrderTextField" with the field
// as sender, so the form's body scrolls it into view.
class InputOrderTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit InputOrderTextField(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace lumora
