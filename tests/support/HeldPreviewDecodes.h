#pragma once

// Holds the page view's preview decodes: while it lives, every decode waits at its start on its
// worker until released (or the holder goes), so a test sees what the window does meanwhile.
// Header only: the suites that use it link the drawing objects.
#include "objects/ScreenPreviews.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace lumora::testing {

class HeldPreviewDecodes {
public:
    HeldPreviewDecodes()
    {
        // The workers share the state: one still leaving the gate outlives the holder safely.
        ScreenPreviews::shared().setDecodeGate([state = state_] {
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->held;
            state->opened.wait(lock, [&state] { return state->open; });
        });
    }
    ~HeldPreviewDecodes()
    {
        release();
        ScreenPreviews::shared().setDecodeGate(nullptr);
    }
    HeldPreviewDecodes(const HeldPreviewDecodes&) = delete;
    HeldPreviewDecodes& operator=(const HeldPreviewDecodes&) = delete;

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            state_->open = true;
        }
        state_->opened.notify_all();
    }
    // How many decodes have reached the gate.
    int held() const
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->held;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int held = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace lumora::testing
