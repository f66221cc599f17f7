/*
 * Prints the failed condition with its file and line to stderr, then aborts, so the call never
 * returns.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace lumora {

void assertionFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "*** Assertion failure in %s:%d: Invalid parameter not satisfying: %s\n",
                 file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace lumora
