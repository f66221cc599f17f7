#pragma once

#include <QLineEdit>

#include <functional>

namespace lumora {

// The spin box's text field. Its own action is fired by the Escape key, with the field as sender.
class CTextField : public QLineEdit {
    Q_OBJECT
public:
    using Action = std::function<void(CTextField*)>;

    explicit CTextField(QWidget* parent = nullptr);

    // Target and action in one callable.
    void setAction(Action action) { action_ = std::move(action); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Action action_;
};

} // namespace lumora
