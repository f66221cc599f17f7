// Every window, alert and label this suite's tests show is checked for texts that are keys.
#include "support/ShownTextGuard.h"

namespace {
[[maybe_unused]] const ::testing::Environment* const guard =
    ::testing::AddGlobalTestEnvironment(new lumora::testing::ShownTextGuard::Environment);
} // namespace
