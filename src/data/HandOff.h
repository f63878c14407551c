#pragma once

// ThreadSanitizer sees only the synchronisation of code built with it. Qt,
// built without, hands a job to a thread of its pool and a future's result
// back to the thread that takes it through locks of its own that the tool
// does not see, and would report the job's captures and the result as
// races. These mark those hand-overs: what a thread did before give(key) is
// seen by a thread that calls take(key) after it. They do nothing in any
// other build.

#if defined(__SANITIZE_THREAD__)
#define TOLM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOLM_THREAD_SANITIZER 1
#endif
#endif

#ifdef TOLM_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace HandOff {

inline void give([[maybe_unused]] const void *key)
{
#ifdef TOLM_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(key));
#endif
}

inline void take([[maybe_unused]] const void *key)
{
#ifdef TOLM_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(key));
#endif
}

} // namespace HandOff
