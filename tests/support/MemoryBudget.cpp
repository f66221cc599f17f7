#include "support/MemoryBudget.h"
#include "support/ThreadSanitizer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(LUMORA_SANITIZER_BUILD)
#define LUMORA_SANITIZED_HEAP 1
#endif

// The executables that use the budget see every heap request through these: glibc's own
// allocator does the work, they only note the size while a budgeted call runs. (A sanitizer
// brings its own allocator: there nothing is noted.)
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {
std::atomic<bool> tracking{false};
std::atomic<size_t> largest{0};
} // namespace

#ifndef LUMORA_SANITIZED_HEAP
namespace {
void note(size_t size)
{
    if (!tracking.load(std::memory_order_relaxed))
        return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
} // namespace

extern "C" void* malloc(size_t size) noexcept
{
    note(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) noexcept
{
    if (size != 0 && count > size_t(-1) / size)
        note(size_t(-1));
    else
        note(count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept
{
    note(size);
    return __libc_realloc(block, size);
}
#endif

namespace lumora::testing {

namespace {
size_t mappedBytes()
{
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}
} // namespace

BudgetResult runWithinBudget(size_t budget, const std::function<bool()>& fn)
{
    BudgetResult result;
#ifdef LUMORA_THREAD_SANITIZER
    // ThreadSanitizer ends a forked child of a threaded process as soon as it starts a thread (the
    // PDF writer's sync thread does), and its heap is not counted: the call runs here, without the
    // cap, so the threads it starts are checked too.
    (void)budget;
    try {
        result.outcome = fn() ? BudgetOutcome::True : BudgetOutcome::False;
    } catch (const std::bad_alloc&) {
        result.outcome = BudgetOutcome::OutOfMemory;
    }
    return result;
#endif
    int channel[2];
    if (pipe(channel) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return result;
    }
    if (pid == 0) {
        close(channel[0]);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = mappedBytes() + budget;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        int code = 3;
        largest = 0;
        tracking = true;
        try {
            code = fn() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            code = 2;
        }
        tracking = false;
        const size_t seen = largest;
        if (write(channel[1], &seen, sizeof seen) != ssize_t(sizeof seen))
            code = 3;
        _exit(code);
    }
    close(channel[1]);
    size_t seen = 0;
    if (read(channel[0], &seen, sizeof seen) == ssize_t(sizeof seen))
        result.largestRequest = seen;
    close(channel[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return result;
    static const BudgetOutcome outcomes[] = {BudgetOutcome::True, BudgetOutcome::False, BudgetOutcome::OutOfMemory};
    const int code = WEXITSTATUS(status);
    result.outcome = code >= 0 && code <= 2 ? outcomes[code] : BudgetOutcome::Crashed;
    return result;
}

} // namespace lumora::testing
