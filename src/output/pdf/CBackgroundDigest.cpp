/*
 * Computes a message digest on a second thread while the producer is still making the bytes.
 * Buffer numbers circulate: the producer takes one from free_ as open_, fills and queues it, and
 * the thread digests it and puts it back, or leaves it to Release while a Share still holds it.
 * One mutex guards the lists and flags; open_, fill_ and started_ are the producer's own. Start
 * comes first, then the filling calls, then Finish or Cancel, which both wait until the thread is
 * idle.
 */
#include "output/pdf/CBackgroundDigest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace lumora {

namespace {

constexpr size_t kDigestThreadStack = size_t(256) << 10;

} // namespace

CBackgroundDigest::CBackgroundDigest(size_t bufferSize, int bufferCount)
    : bufferSize_(std::max<size_t>(bufferSize, 4096))
{
    // Two is the least that works: a buffer held by Share is out of the pool until Release, and
    // OpenBuffer would wait for it forever if there were no second one.
    const int count = std::max(bufferCount, 2);
    for (int i = 0; i < count; ++i)
        free_.push_back(i);
    buffers_.resize(size_t(count));
}

CBackgroundDigest::~CBackgroundDigest()
{
    // The thread leaves only once the queue is empty, so discard_ lets it hand queued buffers back
    // undigested. The context is freed after the join, when the thread can no longer be using it.
    if (threadStarted_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            discard_ = true;
        }
        changed_.notify_all();
        pthread_join(thread_, nullptr);
    }
    if (context_)
        EVP_MD_CTX_free(context_);
}

bool CBackgroundDigest::Start(const evp_md_st* md)
{
    // Cancel drains the queue, so the thread is off the context before it is set up anew.
    Cancel();
    if (!context_)
        context_ = EVP_MD_CTX_new();
    if (!md || !context_ || EVP_DigestInit_ex(context_, md, nullptr) != 1)
        return false;
    if (!threadStarted_) {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_attr_setstacksize(&attributes, kDigestThreadStack);
        threadStarted_ = pthread_create(&thread_, &attributes, &CBackgroundDigest::RunThread, this) == 0;
        pthread_attr_destroy(&attributes);
        if (!threadStarted_)
            return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = false;
    // Cancel left this set; still set, it would make the thread skip the whole message.
    discard_ = false;
    started_ = true;
    return true;
}

void* CBackgroundDigest::RunThread(void* self)
{
    static_cast<CBackgroundDigest*>(self)->Run();
    return nullptr;
}

void CBackgroundDigest::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !queued_.empty(); });
        if (queued_.empty())
            return; // stopped
        const auto [buffer, length] = queued_.front();
        queued_.pop_front();
        const bool digest = !discard_ && !failed_;
        busy_ = true;
        // The producer can open and queue other buffers during the update; busy_ tells Drain that
        // one is still in work.
        lock.unlock();
        const bool ok = !digest || EVP_DigestUpdate(context_, buffers_[size_t(buffer)].get(), length) == 1;
        lock.lock();
        if (!ok)
            failed_ = true;
        busy_ = false;
        if (buffer == held_)
            heldDigested_ = true; // the producer still reads it; Release frees it
        else
            free_.push_back(buffer);
        changed_.notify_all();
    }
}

void CBackgroundDigest::OpenBuffer()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    // The buffer returned last is reused first, so a thread that keeps up leaves the others
    // unallocated.
    open_ = free_.back();
    free_.pop_back();
    lock.unlock();
    // Buffers are allocated when first needed, so a short message costs one.
    if (!buffers_[size_t(open_)])
        buffers_[size_t(open_)].reset(new uint8_t[bufferSize_]);
    fill_ = 0;
}

void CBackgroundDigest::HandOver()
{
    if (open_ < 0 || fill_ == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.emplace_back(open_, fill_);
    }
    changed_.notify_all();
    open_ = -1;
    fill_ = 0;
}

void CBackgroundDigest::Add(const void* bytes, size_t length)
{
    if (!started_)
        return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        if (open_ < 0)
            OpenBuffer();
        // With 4096-byte buffers and 4000 bytes filled, 200 bytes go in as 96 and then 104. A full
        // buffer is handed over at once, so there is room for at least one byte here.
        const size_t piece = std::min(length, bufferSize_ - fill_);
        std::memcpy(buffers_[size_t(open_)].get() + fill_, p, piece);
        fill_ += piece;
        p += piece;
        length -= piece;
        if (fill_ == bufferSize_)
            HandOver();
    }
}

uint8_t* CBackgroundDigest::Room(size_t atLeast, size_t* size)
{
    atLeast = std::min(std::max<size_t>(atLeast, 1), bufferSize_);
    if (open_ >= 0 && bufferSize_ - fill_ < atLeast)
        HandOver();
    if (open_ < 0)
        OpenBuffer();
    *size = bufferSize_ - fill_;
    return buffers_[size_t(open_)].get() + fill_;
}

void CBackgroundDigest::Commit(size_t length)
{
    if (!started_ || open_ < 0)
        return;
    fill_ += std::min(length, bufferSize_ - fill_);
    if (fill_ == bufferSize_)
        HandOver();
}

const uint8_t* CBackgroundDigest::Share(size_t length)
{
    Release();
    if (!started_ || open_ < 0)
        return nullptr;
    const int buffer = open_;
    const uint8_t* bytes = buffers_[size_t(buffer)].get() + fill_;
    fill_ += std::min(length, bufferSize_ - fill_);
    if (fill_ == 0) {
        // nothing to digest: the buffer stays open
        return bytes;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Marked under the same lock that queues it, or the thread could finish first and put a
        // buffer still being read into the pool.
        held_ = buffer;
        heldDigested_ = false;
        queued_.emplace_back(buffer, fill_);
    }
    changed_.notify_all();
    open_ = -1;
    fill_ = 0;
    return bytes;
}

void CBackgroundDigest::Release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_ < 0)
            return;
        // If the thread is not done yet, clearing held_ makes Run return the buffer instead.
        if (heldDigested_)
            free_.push_back(held_);
        held_ = -1;
        heldDigested_ = false;
    }
    changed_.notify_all();
}

void CBackgroundDigest::Drain(std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [this] { return queued_.empty() && !busy_; });
}

bool CBackgroundDigest::Finish(uint8_t* digest, unsigned int* length)
{
    if (!started_)
        return false;
    Release();
    HandOver();
    std::unique_lock<std::mutex> lock(mutex_);
    Drain(lock);
    started_ = false;
    // The thread is idle: the context is the producer's until the next buffer.
    return !failed_ && EVP_DigestFinal_ex(context_, digest, length) == 1;
}

void CBackgroundDigest::Cancel()
{
    Release();
    if (open_ >= 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(open_);
        open_ = -1;
        fill_ = 0;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Set before the wait, so that what is queued comes back without being digested.
    discard_ = true;
    Drain(lock);
    started_ = false;
}

} // namespace lumora
