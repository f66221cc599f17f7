#pragma once

#include "foundation/progress/PIController.h"

namespace lumora::testing {

// A progress window that closes by itself once its worker has ended, as the picture optimisation
// does: runModal() returns with nothing to press.
class ClosingProgressRun : public PIController {
protected:
    void endThread() override
    {
        PIController::endThread();
        finishModal(0);
    }
};

} // namespace lumora::testing
