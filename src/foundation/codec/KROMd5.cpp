#include "foundation/codec/KROMd5.h"

#include <cstring>

namespace lumora {

namespace {

inline uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

constexpr unsigned kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void blockToWords(const uint8_t* block, uint32_t* words)
{
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8
                   | uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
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
    uint32_t words[16];
    for (uint32_t i = 0; i < length; ++i) {
        context->buffer[index++] = bytes[i];
        if (index == 64) {
            blockToWords(context->buffer, words);
            Transform(context->state, words);
            index = 0;
        }
    }
}

void CMD5::MD5Final(MD5_CTX* context)
{
    const uint32_t savedBits[2] = {context->count[0], context->count[1]};
    const unsigned index = (context->count[0] >> 3) & 63;
    const unsigned padLength = index < 56 ? 56 - index : 120 - index;
    uint8_t padding[64] = {0x80};
    MD5Update(context, padding, padLength);
    // The block now holds 56 bytes; the saved length fills words 14 and 15.
    uint32_t words[16];
    blockToWords(context->buffer, words);
    words[14] = savedBits[0];
    words[15] = savedBits[1];
    Transform(context->state, words);
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            context->digest[4 * i + b] = uint8_t(context->state[i] >> (8 * b));
}

void CMD5::Transform(uint32_t* state4, const uint32_t* words16)
{
    uint32_t a = state4[0], b = state4[1], c = state4[2], d = state4[3];
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t f;
        unsigned g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + rotl(a + f + kSines[i] + words16[g], kShifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state4[0] += a;
    state4[1] += b;
    state4[2] += c;
    state4[3] += d;
}

} // namespace lumora
