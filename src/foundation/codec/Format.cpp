#include "foundation/codec/Format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>

#include <locale.h>

namespace lumora {

namespace {

// Formatted numbers go into files and drawings: the user's decimal comma must never reach them.
locale_t formatLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string FormatV(const char* format, va_list args)
{
    if (!format)
        return {};
    va_list again;
    va_copy(again, args);
    // Per thread: other threads keep their own locale meanwhile.
    const locale_t previous = formatLocale() ? uselocale(formatLocale()) : static_cast<locale_t>(nullptr);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        // vsnprintf writes the terminating NUL into the string's own spare byte.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    if (previous)
        uselocale(previous);
    return text;
}

std::string Format(const char* format, ...)
{
    if (!format)
        return {};
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

} // namespace lumora
