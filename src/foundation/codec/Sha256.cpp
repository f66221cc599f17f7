#include "foundation/codec/Sha256.h"

#include "platform/Assert.h"

#include <cstring>

namespace lumora {

namespace {

constexpr uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

} // namespace

SHA256::SHA256()
{
    std::memcpy(hash_, kInitialHash, sizeof hash_);
    std::memset(schedule_, 0, sizeof schedule_);
}

void SHA256::pushByte(uint8_t byte)
{
    // Big-endian packing: byte 0 of the block is the top byte of word 0.
    schedule_[blockBytes_ / 4] |= uint32_t(byte) << (24 - 8 * (blockBytes_ % 4));
    if (++blockBytes_ == 64)
        compressBlock();
}

void SHA256::compressBlock()
{
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = rotr(schedule_[t - 15], 7) ^ rotr(schedule_[t - 15], 18)
                            ^ (schedule_[t - 15] >> 3);
        const uint32_t s1 = rotr(schedule_[t - 2], 17) ^ rotr(schedule_[t - 2], 19)
                            ^ (schedule_[t - 2] >> 10);
        schedule_[t] = schedule_[t - 16] + s0 + schedule_[t - 7] + s1;
    }
    CalcIntermediateHash();
    std::memset(schedule_, 0, sizeof schedule_);
    blockBytes_ = 0;
}

void SHA256::Push(const void* bytes, uint32_t length)
{
    LUMORA_ASSERT(!finished_);
    const auto* p = static_cast<const uint8_t*>(bytes);
    bitCount_ += uint64_t(length) * 8;
    uint32_t i = 0;
    while (i < length && blockBytes_ != 0)
        pushByte(p[i++]);
    // Whole blocks straight from the input.
    for (; length - i >= 64; i += 64) {
        for (int w = 0; w < 16; ++w) {
            const uint8_t* q = p + i + 4 * w;
            schedule_[w] = uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
        }
        compressBlock();
    }
    while (i < length)
        pushByte(p[i++]);
}

void SHA256::CalcIntermediateHash()
{
    uint32_t a = hash_[0], b = hash_[1], c = hash_[2], d = hash_[3];
    uint32_t e = hash_[4], f = hash_[5], g = hash_[6], h = hash_[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const uint32_t ch = (e & f) ^ (~e & g);
        const uint32_t t1 = h + S1 + ch + kRoundConstants[t] + schedule_[t];
        const uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = S0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    hash_[0] += a;
    hash_[1] += b;
    hash_[2] += c;
    hash_[3] += d;
    hash_[4] += e;
    hash_[5] += f;
    hash_[6] += g;
    hash_[7] += h;
}

void SHA256::Final(uint8_t* digest32)
{
    LUMORA_ASSERT(!finished_);
    const uint64_t bits = bitCount_;
    pushByte(0x80);
    while (blockBytes_ != 56)
        pushByte(0);
    for (int i = 7; i >= 0; --i)
        pushByte(uint8_t(bits >> (8 * i)));
    for (int i = 0; i < 8; ++i) {
        digest32[4 * i] = uint8_t(hash_[i] >> 24);
        digest32[4 * i + 1] = uint8_t(hash_[i] >> 16);
        digest32[4 * i + 2] = uint8_t(hash_[i] >> 8);
        digest32[4 * i + 3] = uint8_t(hash_[i]);
    }
    finished_ = true;
}

} // namespace lumora
