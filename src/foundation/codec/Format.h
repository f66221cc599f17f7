#pragma once

#include <cstdarg>
#include <string>

namespace lumora {

// printf-style formatting, in the C locale whatever the user's (numbers always with a decimal
// point), into a new text of whatever length the arguments need. Each call
// owns its result, so worker threads and the main thread may format at the same time.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same over an argument list, which it leaves for the caller to end.
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

} // namespace lumora
