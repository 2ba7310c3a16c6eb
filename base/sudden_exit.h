// Ending the program at once: on SIGTERM, SIGINT or SIGHUP, or when its
// caller finds it cannot go on. The program being waited for is killed and
// the registered steps remove what the work under way holds on disk;
// then the process ends without running destructors or exit handlers,
// since another thread may hold what they would wait for. exitSuddenly and
// the steps are safe in a signal handler.
#pragma once

using SuddenExitStep = void (*)();

// Registers a step to run on a sudden exit; at most four, each once.
void addSuddenExitStep(SuddenExitStep step);

// Kills the program being waited for, runs the steps, writes `line` and a
// line end to standard error (nothing when null) and ends with `status`.
[[noreturn]] void exitSuddenly(const char* line, int status);

// From now on SIGTERM, SIGINT and SIGHUP kill the program being waited for
// and run the steps, and then end the process as the signal would have.
void exitSuddenlyOnSignals();
