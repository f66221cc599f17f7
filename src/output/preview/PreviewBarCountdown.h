#pragma once

namespace lumora {

// When the preview's bars hide and come back: counts the time since the pointer last moved in
// ticks of a tenth of a second.
class PreviewBarCountdown {
public:
    enum class Action { None, Show, Hide };

    static constexpr double kTickSeconds = 0.1;
    static constexpr double kDelaySeconds = 3.0;

    // One tick of the watcher.
    Action tick();
    // The pointer moved: the bars come back when the delay had passed.
    Action mouseMoved();
    // Bars hidden at once (scroll bar or wheel in real size); a movement before the next tick
    // leaves them hidden.
    void hideNow();
    // A page or mode change: count from 0 with the bars shown.
    void restart();

    void setPause(bool pause) { _isPause = pause; }
    bool isPause() const { return _isPause; }
    double stopTime() const { return _stopTime; }
    double alphaValue() const { return _alphaValue; }

private:
    double _stopTime = 0;
    double _alphaValue = 1;
    bool _isPause = false;
};

} // namespace lumora
