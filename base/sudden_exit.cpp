#include "base/sudden_exit.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/process.h"
#include "base/temporary_files.h"

namespace {

constexpr int kStepCount = 4;
std::atomic<SuddenExitStep> steps[kStepCount];
static_assert(std::atomic<SuddenExitStep>::is_always_lock_free, "read in signal handlers");

// What to remove, in fixed buffers, since a signal handler can neither
// allocate nor take a lock. An entry is Free, being Written, Armed, or
// Taken by the exit under way: the exit takes each Armed entry before it
// reads the path, so no thread can write a new path into it meanwhile.
enum EntryState { Free, Written, Armed, Taken };
constexpr int kEntryCount = 32;
struct Entry {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};
Entry entries[kEntryCount];
static_assert(std::atomic<int>::is_always_lock_free, "read in signal handlers");

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Set by the first sudden exit; `making` counts the threads inside
// withoutSuddenExit. Each side sets its own before it reads the other's,
// so either the maker sees the exit and makes nothing, or the exit sees the
// maker and waits for what it makes to be registered.
std::atomic<bool> exiting{false};
std::atomic<int> making{0};
static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");

void waitForMakers() {
    exiting = true;
    const struct timespec moment = {0, 1000000};
    while (making.load() > 0) nanosleep(&moment, nullptr);
}

void cleanUp() {
    waitForMakers();
    killRunningPrograms();
    for (Entry& entry : entries) {
        int armed = Armed;
        if (entry.state.compare_exchange_strong(armed, Taken)) removeFileOrTree(entry.path);
    }
    for (const auto& step : steps)
        if (const SuddenExitStep s = step.load()) s();
}

// The handler is reset to the default on entry and the signal is not
// blocked meanwhile, so raising it again ends the process the way the
// sender meant, as its parent will see.
void onSignal(int signalNumber) {
    cleanUp();
    raise(signalNumber);
    _exit(128 + signalNumber);
}

// The path made absolute, so that it still names the same thing when the
// working directory has changed by the time of the exit.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : std::string();
}

}  // namespace

int removeOnSuddenExit(const std::string& path) {
    const std::string full = absolute(path);
    if (full.empty() || full.size() >= PATH_MAX || full.find('\0') != std::string::npos) return -1;
    for (int i = 0; i < kEntryCount; ++i) {
        int free = Free;
        if (!entries[i].state.compare_exchange_strong(free, Written)) continue;
        std::memcpy(entries[i].path, full.c_str(), full.size() + 1);
        entries[i].state = Armed;
        return i;
    }
    return -1;
}

void forgetOnSuddenExit(int entry) {
    int armed = Armed;
    if (entry >= 0 && entry < kEntryCount)
        entries[entry].state.compare_exchange_strong(armed, Free);
}

void withoutSuddenExit(const std::function<void()>& make) {
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (const int s : kSignals) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    ++making;
    if (exiting) {
        // The exit under way ends the process; it removes only what was
        // registered, so nothing may be made now.
        --making;
        for (;;) pause();
    }
    make();
    --making;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void addSuddenExitStep(SuddenExitStep step) {
    for (auto& slot : steps) {
        SuddenExitStep expected = nullptr;
        if (slot.load() == step || slot.compare_exchange_strong(expected, step)) return;
    }
}

void exitSuddenly(const char* line, int status) {
    cleanUp();
    if (line) {
        (void)!write(STDERR_FILENO, line, std::strlen(line));
        (void)!write(STDERR_FILENO, "\n", 1);
    }
    _exit(status);
}

void exitSuddenlyOnSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        // A signal ignored when the program started (nohup) stays ignored.
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        // Refused only for a signal this system lacks, which nothing can
        // send; said all the same, since the program then runs without
        // its clean-up on that signal.
        if (sigaction(s, &action, nullptr) != 0) {
            const std::string line =
                std::string("cannot catch ") + strsignal(s) + ": " + std::strerror(errno) + "\n";
            (void)!write(STDERR_FILENO, line.data(), line.size());
        }
    }
}
