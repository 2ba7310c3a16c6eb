// Starting external programs. There is deliberately no shell here: programs
// are started with their arguments as given, so no text that ends up in an
// argument can ever be read as a command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ProgramRun {
    std::vector<std::string> arguments;    // arguments[0] is looked up on PATH
    std::vector<std::string> environment;  // NAME=value pairs added to ours
    int timeoutSeconds = 0;                // 0: wait as long as it takes
    // The largest file the program may write, in bytes; 0: no bound. A
    // write past it fails (the program is not killed), so what was written
    // up to the bound stays.
    int64_t fileSizeLimit = 0;
    // Asked before the program starts and every few milliseconds while it
    // runs: true ends it at once (or keeps it from starting), so that a
    // person need not wait for a time-out. Null: never.
    bool (*stopRequested)() = nullptr;
    // Told every few milliseconds while the program runs, just before
    // stopRequested is asked, with `context`: for a caller that shows how
    // far the program got. Null: nobody.
    void (*whileRunning)(void* context) = nullptr;
    void* context = nullptr;
};

// runProgram's result when the program could not be started or had to be
// stopped at its time-out.
constexpr int kProgramFailed = -1;
// runProgram's result when stopRequested ended the program or kept it from
// starting.
constexpr int kProgramStopped = -2;

// Runs the program with standard input, output and error on /dev/null and
// waits for it. Returns its exit status, kProgramFailed or kProgramStopped.
// The program ends with the thread that started it, however that ends.
int runProgram(const ProgramRun& run);

// Kills every program runProgram is waiting for, on any thread. Safe in a
// signal handler and from any thread: for a process that must end at once.
void killRunningPrograms();

// Opens /dev/null on each of the program's own standard input, output and
// error that is closed, so that no file the program opens later takes its
// number and receives what was meant for the stream. It is opened for
// reading only, so that a write to a stream that was closed still fails
// (EBADF) and can be told. False when one cannot be opened: the program
// should then end before it opens anything.
bool openClosedStandardStreams();
// Whether standard stream `stream` (0 to 2) was closed when the program
// started, which says better than the errno why a write to it failed.
bool standardStreamWasClosed(int stream);
