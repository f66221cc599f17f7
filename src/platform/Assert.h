#pragma once

// Programming-error checks: a failed check names the condition, file and line, then stops.
namespace lumora {
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);
}

#define LUMORA_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : ::lumora::assertionFailed(#cond, __FILE__, __LINE__))
