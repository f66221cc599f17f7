#pragma once

#include "platform/Assert.h"

#include <cstdint>
#include <cstring>

struct evp_md_ctx_st;

namespace lumora {

// Incremental SHA-256 (FIPS 180-4) over libcrypto. One object digests one message: Push any
// number of times, then Final once. Small pushes are gathered before they reach the library, so
// byte-wise pushing stays cheap. A copy continues the message on its own.
class SHA256 {
public:
    SHA256();
    ~SHA256();
    SHA256(const SHA256& other);
    SHA256& operator=(const SHA256& other);

    // Appends the bytes; successive calls equal one call with the joined bytes.
    void Push(const void* bytes, uint32_t length)
    {
        LUMORA_ASSERT(!finished_);
        if (length < kGatherBytes - gathered_) {
            if (length > 0) // an empty push may come without bytes
                std::memcpy(gather_ + gathered_, bytes, length);
            gathered_ += length;
        } else {
            pushLarge(bytes, length);
        }
    }
    // Pads, compresses the last block(s) and writes the 32-byte digest big-endian.
    void Final(uint8_t* digest32);

private:
    static constexpr uint32_t kGatherBytes = 4096;

    // Hands the gathered bytes to the library.
    void flushGathered();
    // A push that fills the gathered block or goes past it.
    void pushLarge(const void* bytes, uint32_t length);

    evp_md_ctx_st* context_;
    uint32_t gathered_ = 0;
    bool finished_ = false;
    uint8_t gather_[kGatherBytes];
};

} // namespace lumora
