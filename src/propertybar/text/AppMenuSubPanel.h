#pragma once

#include <QObject>
#include <QWidget>

#include <memory>

namespace lumora {

// A small panel the text pane's overflow menu shows in one of its items. The panel lives as long
// as its controller; the menu borrows its view each time it pops up.
class AppMenuSubPanel : public QObject {
    Q_OBJECT
public:
    explicit AppMenuSubPanel(QObject* parent) : QObject(parent), view_(std::make_unique<QWidget>()) {}
    ~AppMenuSubPanel() override = default;

    QWidget* view() const { return view_.get(); }

private:
    std::unique_ptr<QWidget> view_;
};

} // namespace lumora
