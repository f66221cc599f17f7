#include "foundation/codec/KROMd5.h"

// The block function of libcrypto's MD5 over the caller's own context: the context is plain data
// the caller owns and never releases, so it cannot hold a library context.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <cstring>

namespace lumora {

namespace {

// Chains state4 through whole 64-byte blocks.
void md5Blocks(uint32_t* state4, const uint8_t* blocks, size_t count)
{
    MD5state_st library{};
    library.A = state4[0];
    library.B = state4[1];
    library.C = state4[2];
    library.D = state4[3];
    // With no bytes held and whole blocks given, the library runs its block loop straight over them.
    MD5_Update(&library, blocks, count * 64);
    state4[0] = library.A;
    state4[1] = library.B;
    state4[2] = library.C;
    state4[3] = library.D;
}

} // namespace

void CMD5::MD5Init(MD5_CTX* context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    std::memset(context->buffer, 0, sizeof context->buffer);
    std::memset(context->digest, 0, sizeof context->digest);
}

void CMD5::MD5Update(MD5_CTX* context, const uint8_t* bytes, uint32_t length)
{
    unsigned index = (context->count[0] >> 3) & 63;
    const uint32_t bits = length << 3;
    if ((context->count[0] += bits) < bits)
        ++context->count[1];
    context->count[1] += length >> 29;
    uint32_t used = 0;
    if (index > 0) {
        used = std::min<uint32_t>(64 - index, length);
        std::memcpy(context->buffer + index, bytes, used);
        index += used;
        if (index < 64)
            return;
        md5Blocks(context->state, context->buffer, 1);
    }
    const uint32_t blocks = (length - used) / 64;
    if (blocks > 0) {
        md5Blocks(context->state, bytes + used, blocks);
        used += blocks * 64;
    }
    if (used < length)
        std::memcpy(context->buffer, bytes + used, length - used);
}

void CMD5::MD5Final(MD5_CTX* context)
{
    const uint32_t savedBits[2] = {context->count[0], context->count[1]};
    const unsigned index = (context->count[0] >> 3) & 63;
    const unsigned padLength = index < 56 ? 56 - index : 120 - index;
    static const uint8_t kPadding[64] = {0x80};
    MD5Update(context, kPadding, padLength);
    // The block now holds 56 bytes; the saved length, little-endian, fills the last 8.
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            context->buffer[56 + 4 * w + b] = uint8_t(savedBits[w] >> (8 * b));
    md5Blocks(context->state, context->buffer, 1);
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            context->digest[4 * i + b] = uint8_t(context->state[i] >> (8 * b));
}

void CMD5::Transform(uint32_t* state4, const uint32_t* words16)
{
    uint8_t block[64];
    for (int i = 0; i < 16; ++i)
        for (int b = 0; b < 4; ++b)
            block[4 * i + b] = uint8_t(words16[i] >> (8 * b));
    md5Blocks(state4, block, 1);
}

} // namespace lumora
