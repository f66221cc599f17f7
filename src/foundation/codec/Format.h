#pragma once

#include <string>

namespace lumora {

// printf-style formatting, in the C locale whatever the user's (numbers always with a decimal
// point), into a new text of whatever length the arguments need. Each call
// owns its result, so worker threads and the main thread may format at the same time.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace lumora
