#pragma once

#include <QWidget>

namespace lumora {

// The floating window of the coordinate display: frameless, pale yellow, slightly transparent,
// above ordinary windows, never taking mouse events.
class KROCoordPosWindow : public QWidget {
public:
    KROCoordPosWindow();
};

} // namespace lumora
