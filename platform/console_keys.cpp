// The surface's hooks when no window could be opened.
#include "platform/console_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "base/sudden_exit.h"
#include "gfx/keys.h"

namespace {

// Without a window Escape can still end the program from the terminal it
// was started in: the terminal is read byte by byte, and a lone 27 counts
// as Escape held for the check that read it.
termios savedConsole;
std::atomic<bool> consoleRaw{false};

void prepareConsole() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedConsole) != 0) return;
    termios raw = savedConsole;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;  // reads return at once
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    consoleRaw = true;
    // However the program ends, the terminal is left as it was found: the
    // signals are the sudden exit's, which takes this as one of its steps.
    std::atexit(restoreConsole);
    addSuddenExitStep(restoreConsole);
}

bool consoleKeyHeld(int scanCode) {
    if (scanCode != kEscapeScanCode || !consoleRaw) return false;
    unsigned char bytes[64];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    // Cursor and function keys send sequences that start with 27 too.
    for (ssize_t i = 0; i < n; ++i)
        if (bytes[i] == kEscapeByte && (i + 1 == n || (bytes[i + 1] != '[' && bytes[i + 1] != 'O')))
            return true;
    return false;
}

// Nothing but the terminal can bring input, so the wait is on it alone (a
// refresh deadline still ends it); without a terminal only the deadline can.
void waitForConsole(int milliseconds) {
    if (!consoleRaw) {
        waitForInputSignal(milliseconds);
        return;
    }
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    const int got = poll(&terminal, 1, milliseconds < 0 ? -1 : milliseconds);
    // A terminal that hung up stays "ready" forever, and a poll that fails
    // for another reason than a signal fails again at once: wait without it.
    if ((got < 0 && errno != EINTR) || (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)))
        waitForInputSignal(milliseconds);
}

// Opening is done and failed already; the mouse stays at -1.
constexpr SurfaceBackEnd consoleHooks() {
    SurfaceBackEnd hooks;
    hooks.keyHeld = consoleKeyHeld;
    hooks.waitForInput = waitForConsole;
    return hooks;
}
constexpr SurfaceBackEnd kConsoleBackEnd = consoleHooks();

}  // namespace

// Also a step of the sudden exit, so only what a signal handler may call.
// A terminal left without echo is a reader's problem after the program has
// gone: a signal's interruption is tried again, and any other refusal said.
void restoreConsole() {
    if (!consoleRaw.exchange(false)) return;
    int done;
    while ((done = tcsetattr(STDIN_FILENO, TCSANOW, &savedConsole)) != 0 && errno == EINTR) {}
    static const char kLine[] =
        "cannot set the terminal back: type 'stty sane' to see what you type\n";
    if (done != 0) (void)!write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

const SurfaceBackEnd* consoleBackEnd() {
    prepareConsole();
    return &kConsoleBackEnd;
}
