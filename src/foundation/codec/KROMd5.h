#pragma once

#include <cstdint>

namespace lumora {

// One running MD5 digest (RFC 1321).
struct MD5_CTX {
    uint32_t count[2];  // message length in bits, low word first
    uint32_t state[4];  // chaining values
    uint8_t buffer[64]; // current input block, in message order
    uint8_t digest[16]; // written by MD5Final
};

// MD5 over a caller-owned context: MD5Init, any number of MD5Update, MD5Final, then read the
// context's digest. Holds no data of its own.
class CMD5 {
public:
    CMD5() = default;

    void MD5Init(MD5_CTX* context);
    void MD5Update(MD5_CTX* context, const uint8_t* bytes, uint32_t length);
    void MD5Final(MD5_CTX* context);
    void Transform(uint32_t* state4, const uint32_t* words16);
};

} // namespace lumora
