/*
 * Builds a top-level tool window whose flags and attributes together keep it from taking focus,
 * activation or mouse input, so showing it during a drag leaves the drag undisturbed.
 */
#include "editor/KROCoordPosWindow.h"

#include <QPalette>

namespace lumora {

KROCoordPosWindow::KROCoordPosWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
                           | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 202));
    setPalette(palette);
    setAutoFillBackground(true);
    setWindowOpacity(0.96);
    setGeometry(0, 0, 50, 30);
}

} // namespace lumora
