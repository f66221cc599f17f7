#pragma once

#include <QWidget>

namespace lumora {

// The background of the page navigation bar.
class PreviewControlView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumora
