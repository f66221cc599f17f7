#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

namespace lumora::testing {

// What a call did when run with a cap on the memory it may ask for.
enum class BudgetOutcome { True, False, OutOfMemory, Crashed };

struct BudgetResult {
    BudgetOutcome outcome = BudgetOutcome::Crashed;
    // The largest single block the call asked for (malloc, calloc, realloc, new), granted or not.
    size_t largestRequest = 0;
};

inline void PrintTo(BudgetOutcome o, std::ostream* os)
{
    static const char* names[] = {"true", "false", "out of memory", "crashed"};
    *os << names[int(o)];
}

// Runs fn in a forked child that may map at most `budget` bytes more than this process has
// mapped now, so a reader that asks for more than it needs fails there instead of passing unseen
// (and fails fast instead of filling memory), and reports the largest request it made.
// Under ThreadSanitizer the call runs in this process, without the cap.
BudgetResult runWithinBudget(size_t budget, const std::function<bool()>& fn);

} // namespace lumora::testing
