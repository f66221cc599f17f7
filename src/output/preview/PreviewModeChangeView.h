#pragma once

#include <QWidget>

namespace lumora {

// The background of the mode bar: left and right ends at their widths, the centre stretched.
class PreviewModeChangeView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumora
