#pragma once

#include <cstdint>

namespace lumora {

// Incremental SHA-256 (FIPS 180-4). One object digests one message: Push any number of times,
// then Final once.
class SHA256 {
public:
    SHA256();

    // Appends the bytes; successive calls equal one call with the joined bytes.
    void Push(const void* bytes, uint32_t length);
    // Pads, compresses the last block(s) and writes the 32-byte digest big-endian.
    void Final(uint8_t* digest32);

private:
    void CalcIntermediateHash();
    void pushByte(uint8_t byte);
    // Expands the schedule of the full block, compresses it and clears the block.
    void compressBlock();

    uint32_t hash_[8];
    uint32_t schedule_[64];
    uint32_t blockBytes_ = 0;
    uint64_t bitCount_ = 0;
    bool finished_ = false;
};

} // namespace lumora
