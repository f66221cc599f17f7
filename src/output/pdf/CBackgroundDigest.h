#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <vector>

struct evp_md_ctx_st;
struct evp_md_st;

namespace lumora {

// A message digest computed on one long-lived thread beside the code that produces the bytes.
// The producer fills buffers of a small fixed pool in message order (by copy with Add, or by
// reading straight into Room and then Commit or Share) and each full buffer is handed to the
// thread, which digests the buffers in the same order and returns them to the pool. So at most
// the pool waits in memory, and the producer only waits when the digest is a whole pool behind.
// Start, Add, Room, Commit, Share, Release, Finish and Cancel belong to one producer thread.
class CBackgroundDigest {
public:
    explicit CBackgroundDigest(size_t bufferSize = size_t(1) << 19, int bufferCount = 8);
    ~CBackgroundDigest();
    CBackgroundDigest(const CBackgroundDigest&) = delete;
    CBackgroundDigest& operator=(const CBackgroundDigest&) = delete;

    // Begins a message with the digest (EVP_md5() and the like), dropping one under way. False
    // when libcrypto refuses the digest or the thread cannot be started.
    bool Start(const evp_md_st* md);
    void Add(const void* bytes, size_t length);
    // Free space at the end of the open buffer, at least `atLeast` bytes (at most the buffer
    // size); *size tells how much.
    uint8_t* Room(size_t atLeast, size_t* size);
    // The first `length` bytes of the last Room belong to the message.
    void Commit(size_t length);
    // The same, and the buffer goes to the thread at once, whatever room is left in it, so the
    // digest need not wait for what the producer does next with the bytes: they stay readable
    // at the returned address (the last Room's) until Release, and the buffer returns to the
    // pool only when both are done with it. A Share still held is released first.
    const uint8_t* Share(size_t length);
    // The producer is done reading the bytes of the last Share.
    void Release();
    // Waits for the thread and writes the digest (up to EVP_MAX_MD_SIZE bytes). False when no
    // message was started or libcrypto failed on any part of it.
    bool Finish(uint8_t* digest, unsigned int* length);
    // Drops the message under way.
    void Cancel();
    // A message is under way.
    bool Running() const { return started_; }

private:
    static void* RunThread(void* self);
    void Run();
    // Hands the open buffer over when it holds bytes.
    void HandOver();
    // Opens a free buffer, waiting for one when all are queued.
    void OpenBuffer();
    // Waits until the thread has taken and digested every handed-over buffer.
    void Drain(std::unique_lock<std::mutex>& lock);

    const size_t bufferSize_;
    std::vector<std::unique_ptr<uint8_t[]>> buffers_;
    evp_md_ctx_st* context_ = nullptr;
    bool started_ = false;

    // the producer's open buffer
    int open_ = -1;
    size_t fill_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int, size_t>> queued_; // buffer, bytes
    std::vector<int> free_;
    int held_ = -1;            // the buffer of the last Share while the producer reads it
    bool heldDigested_ = false; // ... and the thread is done with it
    bool busy_ = false;    // the thread is digesting a buffer
    bool failed_ = false;  // an update failed
    bool discard_ = false; // queued buffers return unread
    bool stop_ = false;
    // A thread of its own with a small stack: the digest needs little, and the process's
    // address space stays small.
    pthread_t thread_{};
    bool threadStarted_ = false;
};

} // namespace lumora
