/*
 * Measures memory through Linux's /proc: reset the peak, run the work, then read the high-water
 * mark.
 */
#include "BenchMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumora::bench {

long processStatusKiB(const char* field)
{
    long value = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0)
                value = std::atol(line + n);
        std::fclose(f);
    }
    return value;
}

void resetPeakMemory()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace lumora::bench
