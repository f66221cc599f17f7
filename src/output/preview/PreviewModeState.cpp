/*
 * Switches the mode after any warning has returned, and computes the tab frame: an 800 by 600
 * window gives the page list 740 by 570.
 */
#include "output/preview/PreviewModeState.h"

namespace lumora {

void PreviewModeState::setMode(Mode mode, const std::function<void()>& warn)
{
    if (mode == RealSize && warn)
        warn();
    _mode = mode;
}

gfx::Rect PreviewModeState::tabRect(Mode mode, double w, double h)
{
    if (mode == PageList)
        return gfx::Rect(30, 0, w - 60, h - 30);
    return gfx::Rect(0, 0, w, h);
}

} // namespace lumora
