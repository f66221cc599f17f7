#pragma once

namespace lumora::bench {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
long processStatusKiB(const char* field);

// Starts the resident high-water mark again from the present resident set.
void resetPeakMemory();

} // namespace lumora::bench
