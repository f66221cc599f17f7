#include "foundation/controls/KROSliderWindow.h"

#include <QCloseEvent>

namespace lumora {

KROSliderWindow::KROSliderWindow(const QRect& contentRect)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setWindowOpacity(1.0);
    setGeometry(contentRect);
}

void KROSliderWindow::resignKeyWindow()
{
    delegate_ = nullptr;
    hide();
}

void KROSliderWindow::closeEvent(QCloseEvent* event)
{
    // A pop-up is closed by a click outside it: the window stops being key.
    delegate_ = nullptr;
    QWidget::closeEvent(event);
}

} // namespace lumora
