#pragma once

#include <QComboBox>

#include <optional>

namespace lumora {

// An editable combo box that asks for a chosen kind of keyboard input when it gets the focus
// (input-method hints standing for the input source, as in NSTextInputSelectTextField).
class NSTextInputSelectCombobox : public QComboBox {
    Q_OBJECT
public:
    using InputSource = std::optional<Qt::InputMethodHints>;

    explicit NSTextInputSelectCombobox(QWidget* parent = nullptr);

    void setInputSourceRef(InputSource source) { inputSourceRef_ = source; }
    InputSource inputSourceRef() const { return inputSourceRef_; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    InputSource inputSourceRef_;
};

} // namespace lumora
