/*
 * Keeps one window with one text view inside it and places it beside a screen point. Placing,
 * filling and showing are separate calls. A reading with a unit gets a fixed window size, while
 * drawRectData lets the text decide the size and fits the window to it.
 */
#include "editor/KROCoordPosWindowController.h"

#include "editor/KROCoordPosView.h"
#include "editor/KROCoordPosWindow.h"
#include "foundation/utils/KROUtilsUnits.h"

namespace lumora {

namespace {
constexpr int kCoordOffset = 5;
constexpr int kCoordReadingHeight = 20;
} // namespace

KROCoordPosWindowController& KROCoordPosWindowController::sharedInstance()
{
    // Lives for the whole run; never destroyed after the application object is gone.
    static auto* controller = new KROCoordPosWindowController;
    return *controller;
}

KROCoordPosWindowController::KROCoordPosWindowController() : _window(std::make_unique<KROCoordPosWindow>())
{
    // The window owns the view as its Qt parent, so this raw pointer is valid as long as the
    // window is.
    _view = new KROCoordPosView(_window.get());
    _view->setGeometry(0, 0, _window->width(), _window->height());
}

KROCoordPosWindowController::~KROCoordPosWindowController() = default;

void KROCoordPosWindowController::setPosition(QPoint screenPoint)
{
    _window->move(screenPoint.x() + kCoordOffset, screenPoint.y() + kCoordOffset);
}

void KROCoordPosWindowController::setPositionAndViewSize(QPoint screenPoint, int unitType)
{
    int width = 73;
    if (unitType == KROUtilsUnits::kUnitPercent)
        width = 61;
    else if (unitType == KROUtilsUnits::kUnitMM)
        width = 70;
    _window->setGeometry(screenPoint.x() + kCoordOffset, screenPoint.y() + kCoordOffset, width, kCoordReadingHeight);
    _window->update();
}

void KROCoordPosWindowController::drawPointData(const std::optional<QString>& text) { _view->drawPointData(text); }

void KROCoordPosWindowController::drawRectData(const std::optional<QString>& text)
{
    const QSize size = _view->drawRectData(text);
    const QRect old = _window->geometry();
    // Screen y runs down, so the top moves by the difference in height: with top 100 and height
    // 30, a text 20 high puts the new top at 110.
    _window->setGeometry(old.left(), old.top() + old.height() - size.height(), size.width(), size.height());
}

void KROCoordPosWindowController::showWindow() { _window->show(); }

void KROCoordPosWindowController::orderOut() { _window->hide(); }

} // namespace lumora
