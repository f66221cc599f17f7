#pragma once

#include "platform/gfx/Geometry.h"

#include <functional>

namespace lumora {

// The three views of the preview and what each one enables, shows and occupies.
class PreviewModeState {
public:
    enum Mode { FinishImage = 0, PageList = 1, RealSize = 2 };

    Mode mode() const { return _mode; }
    // Switches mode. The real-size mode first shows its warning through `warn`, every time it is
    // chosen; the warning has a single button, so the switch always follows.
    void setMode(Mode mode, const std::function<void()>& warn = {});

    // The button of the current mode is disabled, the others enabled.
    bool modeButtonEnabled(Mode mode) const { return mode != _mode; }
    // The navigation bar never shows over the page list.
    bool navigationBarVisible(bool barsShown) const { return barsShown && _mode != PageList; }
    bool modeBarVisible(bool barsShown) const { return barsShown; }

    // Frame of the tab view for a mode in a window of width w and height h (y down): the page
    // list keeps 30 points free on the left, right and bottom.
    static gfx::Rect tabRect(Mode mode, double w, double h);

private:
    Mode _mode = FinishImage;
};

} // namespace lumora
