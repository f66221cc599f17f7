/*
 * Decides when the bars show or hide from two shared values, the seconds since the last movement
 * and an alpha that is 1 or 0.
 */
#include "output/preview/PreviewBarCountdown.h"

#include <algorithm>

namespace lumora {

PreviewBarCountdown::Action PreviewBarCountdown::tick()
{
    if (_isPause) {
        _stopTime = 0;
        return Action::None;
    }
    Action action = Action::None;
    if (_stopTime > kDelaySeconds) {
        // With alpha at 1, the first tick past the delay returns Show and drops it to 0; the next
        // returns Hide.
        action = _alphaValue != 0 ? Action::Show : Action::Hide;
        _alphaValue = std::max(0.0, _alphaValue - 1);
    }
    _stopTime += kTickSeconds;
    return action;
}

PreviewBarCountdown::Action PreviewBarCountdown::mouseMoved()
{
    Action action = Action::None;
    if (_stopTime > kDelaySeconds) {
        _alphaValue = 1;
        action = Action::Show;
    }
    _stopTime = 0;
    return action;
}

void PreviewBarCountdown::hideNow()
{
    _alphaValue = 0;
    // Exactly the delay fails the strict comparison in mouseMoved, so a movement right after this
    // returns None.
    _stopTime = kDelaySeconds;
}

void PreviewBarCountdown::restart()
{
    _stopTime = 0;
    _alphaValue = 1;
}

} // namespace lumora
