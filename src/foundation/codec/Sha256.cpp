/*
 * Feeds a message to libcrypto's SHA-256 through a block that collects small pushes. The inline
 * Push stores bytes while they leave the block short of full and otherwise calls pushLarge; Final
 * flushes the remainder before closing the digest. Gathered bytes precede any new ones in the
 * message, so the block must be emptied before input is handed over directly.
 */
#include "foundation/codec/Sha256.h"

#include "platform/Assert.h"

#include <openssl/evp.h>

#include <cstring>

namespace lumora {

namespace {

// A context that cannot be made or started means libcrypto itself is unusable.
EVP_MD_CTX* newSha256Context()
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool started = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    // The library calls stand outside the assertion, so they run whatever the macro does with its
    // argument.
    LUMORA_ASSERT(started);
    return context;
}

} // namespace

SHA256::SHA256() : context_(newSha256Context()) {}

SHA256::~SHA256() { EVP_MD_CTX_free(context_); }

SHA256::SHA256(const SHA256& other)
    : context_(EVP_MD_CTX_new()), gathered_(other.gathered_), finished_(other.finished_)
{
    const bool copied = context_ && EVP_MD_CTX_copy_ex(context_, other.context_) == 1;
    LUMORA_ASSERT(copied);
    // Only the first gathered_ bytes of the block hold data; the rest may be uninitialised.
    std::memcpy(gather_, other.gather_, gathered_);
}

SHA256& SHA256::operator=(const SHA256& other)
{
    if (this != &other) {
        const bool copied = EVP_MD_CTX_copy_ex(context_, other.context_) == 1;
        LUMORA_ASSERT(copied);
        gathered_ = other.gathered_;
        finished_ = other.finished_;
        std::memcpy(gather_, other.gather_, gathered_);
    }
    return *this;
}

void SHA256::flushGathered()
{
    if (gathered_ == 0)
        return;
    const bool digested = EVP_DigestUpdate(context_, gather_, gathered_) == 1;
    LUMORA_ASSERT(digested);
    gathered_ = 0;
}

// With 4000 bytes gathered, a push of 96 fills the block and flushes it, a push of 200 flushes the
// 4000 and is gathered anew, and a push of 5000 goes to the library right after them. Each way
// gathered_ ends below 4096, so the subtraction in Push cannot wrap.
void SHA256::pushLarge(const void* bytes, uint32_t length)
{
    // Top the gathered block up when that fills it; else it goes first and the push follows.
    if (gathered_ > 0 && length <= kGatherBytes - gathered_) {
        std::memcpy(gather_ + gathered_, bytes, length);
        gathered_ += length;
        flushGathered();
        return;
    }
    flushGathered();
    if (length >= kGatherBytes) {
        const bool digested = EVP_DigestUpdate(context_, bytes, length) == 1;
        LUMORA_ASSERT(digested);
    } else {
        std::memcpy(gather_, bytes, length);
        gathered_ = length;
    }
}

void SHA256::Final(uint8_t* digest32)
{
    LUMORA_ASSERT(!finished_);
    flushGathered();
    unsigned int written = 0;
    const bool done = EVP_DigestFinal_ex(context_, digest32, &written) == 1 && written == 32;
    LUMORA_ASSERT(done);
    // The library context is finalised now, so a later Push or second Final must fail its
    // assertion.
    finished_ = true;
}

} // namespace lumora
