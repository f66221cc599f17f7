#pragma once

#include <QLineEdit>

#include <optional>

namespace lumora {

// A text field that asks for a chosen kind of keyboard input when it gets the focus. Desktop
// input methods cannot be switched by an application, so the kept "input source" is the set of
// input-method hints the field announces while it has the focus.
class NSTextInputSelectTextField : public QLineEdit {
    Q_OBJECT
public:
    using InputSource = std::optional<Qt::InputMethodHints>;

    explicit NSTextInputSelectTextField(QWidget* parent = nullptr);

    void setInputSourceRef(InputSource source) { inputSourceRef_ = source; }
    InputSource inputSourceRef() const { return inputSourceRef_; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    InputSource inputSourceRef_;
};

} // namespace lumora
