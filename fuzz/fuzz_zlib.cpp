// Feeds arbitrary bytes to zlibInflate with a 1 MB output limit, and round-trips what it gave.
#include "foundation/codec/KROZlib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto plain = lumora::KROZlib::zlibInflate(bytes, 1 << 20);
    if (plain && !plain->isEmpty()) {
        const auto again = lumora::KROZlib::zlibDeflate(*plain);
        if (!again || lumora::KROZlib::zlibInflate(*again, plain->size()) != plain)
            std::abort();
    }
    return 0;
}
