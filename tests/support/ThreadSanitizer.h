// LUMORA_THREAD_SANITIZER is defined in a ThreadSanitizer build, by clang or by GCC.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMORA_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(LUMORA_THREAD_SANITIZER)
#define LUMORA_THREAD_SANITIZER 1
#endif
