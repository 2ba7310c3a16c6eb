// Ending the program at once: on SIGTERM, SIGINT, SIGHUP or SIGQUIT, or when
// its caller finds it cannot go on. The programs being waited for are
// killed, what the work under way holds on disk is removed and the
// registered steps run; then the process ends without running destructors
// or exit handlers, since another thread may hold what they would wait for.
// exitSuddenly runs inside a signal handler, so all it does itself is safe
// there; the steps it runs are only as safe as whoever adds them makes them
// (see addSuddenExitStep).
#pragma once
#include <functional>
#include <string>

// The one owner of what a sudden exit removes: a file, or a folder with
// everything in it, until it is forgotten. Returns the entry to forget it
// by, or -1 when it cannot be kept (the list is full, the path too long).
// Any thread may add and forget entries.
int removeOnSuddenExit(const std::string& path);
void forgetOnSuddenExit(int entry);

// Runs `make`, which makes something on disk and passes it to
// removeOnSuddenExit, so that no sudden exit falls between the two: the
// four signals wait for it in this thread, and a sudden exit begun in
// another one waits for it to end. Once a sudden exit has begun, nothing
// more is made: the thread waits for the end instead.
void withoutSuddenExit(const std::function<void()>& make);

using SuddenExitStep = void (*)();

// Registers a step to run on a sudden exit, after the removals; at most
// four, each once. A step runs inside a signal handler, on whichever thread
// the signal came to, while the other threads may be stopped anywhere, even
// holding the allocator's or stdio's locks. So a step must be
// async-signal-safe: only calls signal-safety(7) lists (write, tcsetattr,
// unlink...), no allocation, no locks, no stdio, nothing that waits on another
// thread; it may read only what was set up before it was added.
void addSuddenExitStep(SuddenExitStep step);

// Kills the programs being waited for, removes what is registered, runs
// the steps, writes `line` and a line end to standard error (nothing when
// null) and ends with `status`.
[[noreturn]] void exitSuddenly(const char* line, int status);

// From now on those four signals do what exitSuddenly does, and then end
// the process as the signal would have.
void exitSuddenlyOnSignals();
