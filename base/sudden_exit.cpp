#include "base/sudden_exit.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "base/process.h"

namespace {

constexpr int kStepCount = 4;
std::atomic<SuddenExitStep> steps[kStepCount];
static_assert(std::atomic<SuddenExitStep>::is_always_lock_free, "read in signal handlers");

void cleanUp() {
    killRunningProgram();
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

}  // namespace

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
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored when the program started (nohup) stays ignored.
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}
