// Starting a program: forked and executed directly with its argument
// vector, never through a shell, so nothing in an argument can become a
// command. fork rather than posix_spawn, because only the child itself can
// take the file-size bound that keeps what it writes from filling the disk,
// and ask to die with the thread that waits for it.
#include "base/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "base/timer.h"

extern char** environ;

namespace {

std::string nameOf(const std::string& pair) { return pair.substr(0, pair.find('=')); }

// Our environment with the given pairs added; a given pair replaces a
// variable of ours with the same name.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& added) {
    std::vector<std::string> merged;
    for (char** e = environ; e && *e; ++e) {
        std::string pair = *e;
        bool replaced = false;
        for (const std::string& a : added)
            if (nameOf(a) == nameOf(pair)) replaced = true;
        if (!replaced) merged.push_back(pair);
    }
    merged.insert(merged.end(), added.begin(), added.end());
    return merged;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int waitBlocking(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return exitStatus(status);
}

// The children runProgram waits for, on any thread; 0 marks a free place.
// Each is cleared before its child is reaped: until then a dead child keeps
// its number, so a signal handler that reads them can never kill another
// process by mistake. A child that finds no place still dies with the
// thread that started it.
constexpr int kChildPlaces = 16;
std::atomic<pid_t> runningChildren[kChildPlaces];
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in signal handlers");

void noteChild(pid_t pid) {
    for (auto& place : runningChildren) {
        pid_t free = 0;
        if (place.compare_exchange_strong(free, pid)) return;
    }
}

// Whether the child has ended, leaving it unreaped; `block` waits for that.
bool hasEnded(pid_t pid, bool block) {
    siginfo_t info{};
    const int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    while (waitid(P_PID, id_t(pid), &info, options) != 0)
        if (errno != EINTR) return true;  // no such child: nothing to wait for
    return info.si_pid == pid;
}

int reap(pid_t pid) {
    for (auto& place : runningChildren) {
        pid_t mine = pid;
        if (place.compare_exchange_strong(mine, 0)) break;
    }
    return waitBlocking(pid);
}

// Polls with a growing pause while a time-out, a stop request or someone
// told while the program runs is to be watched: a child that fails at once is seen within a
// millisecond, a long one costs no more than one wake-up per 20 ms, and a stop acts within that.
int waitForProgram(pid_t pid, const ProgramRun& run) {
    const bool watched = run.timeoutSeconds > 0 || run.stopRequested || run.whileRunning;
    const double deadline = monotonicSeconds() + run.timeoutSeconds;
    long pauseNanoseconds = 1000000;
    while (!hasEnded(pid, !watched)) {
        if (run.whileRunning) run.whileRunning(run.context);
        const bool stopped = run.stopRequested && run.stopRequested();
        if (stopped || (run.timeoutSeconds > 0 && monotonicSeconds() >= deadline)) {
            kill(pid, SIGKILL);
            reap(pid);
            return stopped ? kProgramStopped : kProgramFailed;
        }
        struct timespec pause = {0, pauseNanoseconds};
        nanosleep(&pause, nullptr);
        if (pauseNanoseconds < 20000000) pauseNanoseconds *= 2;
    }
    return reap(pid);
}

bool isProgram(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Where PATH finds the program, as a shell would; a name holding "/" is used
// as it is. Empty when nothing executable is found.
std::string findOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return isProgram(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = directories.find(':', start);
        std::string directory = directories.substr(start, end - start);
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (isProgram(candidate)) return candidate;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

// In the child, between fork and exec: only async-signal-safe calls, since
// the program's other threads may hold locks that will never be released
// here. The child starts with no blocked signals and the usual dispositions,
// so a signal the program set up for itself cannot leak into it. On failure
// the errno goes down the pipe, which exec closes on success.
[[noreturn]] void becomeProgram(const char* path, char** argv, char** envp, int64_t fileSizeLimit,
                                pid_t parent, int reportFd) {
    // Whatever ends the thread that waits for it ends the program too, even
    // a kill that leaves no time to clean up; a parent already gone when
    // this is set is caught by the second test.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGXFSZ}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (fileSizeLimit > 0) {
        const struct rlimit bound = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
        // Ignored, so that a write past the bound fails instead of killing
        // the program (and leaving a core file where the reader works).
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0) {
            int error = errno;
            (void)!write(reportFd, &error, sizeof error);
            _exit(127);
        }
    }
    const int input = open("/dev/null", O_RDONLY), output = open("/dev/null", O_WRONLY);
    if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(output, 2) < 0) {
        int error = errno;
        (void)!write(reportFd, &error, sizeof error);
        _exit(127);
    }
    execve(path, argv, envp);
    int error = errno;
    (void)!write(reportFd, &error, sizeof error);
    _exit(127);
}

// True when the child reported that it could not become the program.
bool childFailedToStart(int reportFd) {
    int error = 0;
    ssize_t got;
    do {
        got = read(reportFd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got > 0;
}

}  // namespace

int runProgram(const ProgramRun& run) {
    if (run.stopRequested && run.stopRequested()) return kProgramStopped;
    if (run.arguments.empty() || run.arguments[0].empty()) return kProgramFailed;
    const std::string path = findOnPath(run.arguments[0]);
    if (path.empty()) return kProgramFailed;
    std::vector<std::string> arguments = run.arguments;
    std::vector<std::string> environment = mergedEnvironment(run.environment);
    std::vector<char*> argv = pointersTo(arguments), envp = pointersTo(environment);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return kProgramFailed;
    const pid_t parent = getpid();
    // No signal until the child has set back the usual dispositions: a
    // handler of ours run in the child would clean up our files.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = fork();
    if (pid == 0)
        becomeProgram(path.c_str(), argv.data(), envp.data(), run.fileSizeLimit, parent, report[1]);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return kProgramFailed;
    }
    noteChild(pid);
    const bool failed = childFailedToStart(report[0]);
    close(report[0]);
    if (failed) {
        reap(pid);
        return kProgramFailed;
    }
    return waitForProgram(pid, run);
}

void killRunningPrograms() {
    for (const auto& place : runningChildren)
        if (const pid_t pid = place; pid > 0) kill(pid, SIGKILL);
}

namespace {
bool streamWasClosed[3] = {};
}  // namespace

bool openClosedStandardStreams() {
    for (int stream = 0; stream <= 2; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        streamWasClosed[stream] = true;
        // The lowest free number: this one, as those below it are open.
        const int opened = open("/dev/null", O_RDONLY);
        if (opened == stream) continue;
        if (opened >= 0) close(opened);
        return false;
    }
    return true;
}

bool standardStreamWasClosed(int stream) {
    return stream >= 0 && stream <= 2 && streamWasClosed[stream];
}
