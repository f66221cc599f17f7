#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace lumora {

class KROCoordPosView;
class KROCoordPosWindow;

// The one coordinate display window of the run: a guide line's position while it is dragged, or
// a picture's caution text, beside the pointer. Positions are in screen coordinates (y down).
class KROCoordPosWindowController {
public:
    static KROCoordPosWindowController& sharedInstance();
    ~KROCoordPosWindowController();

    // The window's top-left corner 5 right of and 5 below the point.
    void setPosition(QPoint screenPoint);
    // As setPosition, with the fixed size of a reading in that unit: 20 high, 61 wide for
    // percent, 70 for millimetres, 73 for inches and pixels.
    void setPositionAndViewSize(QPoint screenPoint, int unitType);
    void drawPointData(const std::optional<QString>& text);
    // The window takes the text's size, keeping its lower-left corner.
    void drawRectData(const std::optional<QString>& text);
    void showWindow();
    void orderOut();

    KROCoordPosWindow* window() const { return _window.get(); }
    KROCoordPosView* view() const { return _view; }

private:
    KROCoordPosWindowController();
    std::unique_ptr<KROCoordPosWindow> _window;
    KROCoordPosView* _view = nullptr;
};

} // namespace lumora
