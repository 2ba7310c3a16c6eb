// How a test tells that a child process ended by a signal, as the sudden
// exit means it to: the handler runs its steps, then raises the signal
// again so that the parent sees the signal. ThreadSanitizer holds back a
// signal raised inside a handler until the handler returns, so under it
// the handler's fallback ends the process instead, with exit status
// 128 + the signal; that is taken as the same ending there alone.
#pragma once
#include <sys/wait.h>

#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

inline bool endedBySignal(int status, int signal) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) == signal;
    return kUnderThreadSanitizer && WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal;
}
