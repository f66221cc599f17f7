/*
 * Builds a frameless, translucent tool window that stays on top, starts centred at the bottom of
 * the primary screen and is filled by its child view. A press stores the grab point, and each move
 * with the left button held places the window from it.
 */
#include "output/preview/PreviewControlWindow.h"

#include "output/preview/PreviewControlView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

namespace lumora {

PreviewControlWindow::PreviewControlWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the window, so it must be created with new and not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    _previewCtrlView = new PreviewControlView(this);
    _previewCtrlView->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(_previewCtrlView);
    resize(360, 48);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        // QRect's bottom is the last row inside it, hence the 1: with rows 0 to 1079 and height
        // 48, the top lands at 1032.
        move(visible.center().x() - width() / 2, visible.bottom() - height() + 1);
    }
}

QPoint PreviewControlWindow::clampedPosition(QPoint wanted, int visibleTop)
{
    return QPoint(wanted.x(), std::max(wanted.y(), visibleTop));
}

void PreviewControlWindow::resizeEvent(QResizeEvent*)
{
    _previewCtrlView->setGeometry(rect());
}

void PreviewControlWindow::mousePressEvent(QMouseEvent* event)
{
    _initialLocation = event->position().toPoint();
}

void PreviewControlWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint wanted = event->globalPosition().toPoint() - _initialLocation;
    const QScreen* screen = QGuiApplication::primaryScreen();
    move(clampedPosition(wanted, screen ? screen->availableGeometry().top() : 0));
}

} // namespace lumora
