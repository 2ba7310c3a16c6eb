/*
 * Tests runProgram, which runs a program from an argument vector with added environment pairs, its
 * standard streams on /dev/null, an optional real-time time-out, a file size limit and a stop
 * callback, and gives back an exit status, 128 plus the signal for a killed program, -1 when it
 * cannot start or times out, or kProgramStopped. It also tests killRunningProgram and the
 * sudden-exit machinery: exitSuddenlyOnSignals, addSuddenExitStep and exitSuddenly. Tests that
 * install handlers or exit steps do so in a forked child, so the test process keeps its own. A
 * sleeper script reports its process id through a file, so the helpers can check that it ends and
 * is reaped.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/process.h"
#include "base/sudden_exit.h"
#include "base/timer.h"
#include "tests/ended_by_signal.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace {

// The folder does not become the working directory (WorkDir::Stay); scripts and output files go
// there by full path.
class RunProgramTest : public ::testing::Test {
protected:
    WorkDir work{WorkDir::Stay};
    // Members are initialised in declaration order, so work exists before dir is taken from its
    // path.
    const std::string dir = work.path().string();

    std::string script(const std::string& name, const std::string& body) {
        std::string path = dir + "/" + name;
        writeFile(path, "#!/bin/sh\n" + body);
        // Mode 0755 lets the program be run directly through its #! line.
        chmod(path.c_str(), 0755);
        return path;
    }
};

TEST_F(RunProgramTest, ArgumentsArriveAsGivenWithNoShellInBetween) {
    std::string record = dir + "/argv";
    // The recorder writes each argument after the first, in brackets and one per line, to the file
    // named by the first.
    std::string recorder =
        script("record", "out=$1; shift\nfor a; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n");
    std::string touched = dir + "/touched";
    ProgramRun run;
    // With a shell in between, $(touch ...) would create the touched file and the rm would remove
    // the folder; the check below shows each argument arrives unchanged.
    run.arguments = {recorder,
                     record,
                     "$(touch " + touched + ")",
                     "; rm -rf " + dir,
                     "a  b",
                     "",
                     "\"quoted\"",
                     "*",
                     "`id`",
                     "x\ny"};
    EXPECT_EQ(runProgram(run), 0);
    EXPECT_EQ(readFile(record), "[$(touch " + touched + ")]\n[; rm -rf " + dir +
                                    "]\n[a  b]\n[]\n[\"quoted\"]\n[*]\n[`id`]\n[x\ny]\n");
    EXPECT_NE(access(touched.c_str(), F_OK), 0);
}

TEST_F(RunProgramTest, ExitStatusAndProgramsThatCannotStart) {
    struct Case {
        std::vector<std::string> arguments;
        int expected;
    };
    // A program killed by SIGKILL gives 128 + 9; not found, a directory, an empty name and an
    // empty argument list all give -1.
    const std::vector<Case> cases = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 3"}, 3},  // found on PATH
        {{"sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"nuva-no-such-program-anywhere"}, -1},
        {{dir + "/missing"}, -1},
        {{dir}, -1},  // a directory is no program
        {{""}, -1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.arguments = c.arguments;
        EXPECT_EQ(runProgram(run), c.expected) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST_F(RunProgramTest, EnvironmentIsOursPlusTheGivenPairs) {
    setenv("NUVA_TEST_KEPT", "kept", 1);
    setenv("NUVA_TEST_REPLACED", "old", 1);
    std::string out = dir + "/env";
    std::string probe = script("env",
                               "printf '%s|%s|%s|' \"$NUVA_TEST_KEPT\" \"$NUVA_TEST_REPLACED\" "
                               "\"$NUVA_TEST_ADDED\" > \"$1\"\n"
                               "env | grep -c '^NUVA_TEST_REPLACED=' >> \"$1\"\n");
    ProgramRun run;
    run.arguments = {probe, out};
    // Pairs are NAME=value: one replaces an inherited variable and one is added; the value keeps
    // its space and its second '='. The grep count of 1 shows the replaced name appears once.
    run.environment = {"NUVA_TEST_REPLACED=new", "NUVA_TEST_ADDED=a b=c"};
    EXPECT_EQ(runProgram(run), 0);
    EXPECT_EQ(readFile(out), "kept|new|a b=c|1\n");
    // Removes them again so later tests see the environment as it was.
    unsetenv("NUVA_TEST_KEPT");
    unsetenv("NUVA_TEST_REPLACED");
}

TEST_F(RunProgramTest, StandardStreamsAreTheNullDevice) {
    std::string out = dir + "/fds";
    // readlink on /proc/<pid>/fd/N prints what each of the script's standard streams is open on.
    std::string probe = script("fds",
                               "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                               "printf '%s\\n' \"$fds\" > \"$1\"\n");
    ProgramRun run;
    run.arguments = {probe, out};
    EXPECT_EQ(runProgram(run), 0);
    EXPECT_EQ(readFile(out), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(RunProgramTest, TimeoutKillsTheChildEvenWithAFakeClock) {
    setFakeClock(0);  // the time-out must follow real time, not the test's clock
    ProgramRun run;
    run.arguments = {"sleep", "5"};
    run.timeoutSeconds = 1;
    // steady_clock measures real elapsed time, untouched by the fake clock.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runProgram(run), -1);
    // Waiting for the child instead of killing it would take the full 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
    useRealClock();

    // With a time-out longer than the program needs, its own exit status comes back.
    run.arguments = {"sh", "-c", "exit 7"};
    run.timeoutSeconds = 5;
    EXPECT_EQ(runProgram(run), 7);
}

TEST_F(RunProgramTest, AFileSizeLimitStopsWritesAtItAndKeepsWhatCameBefore) {
    std::string out = dir + "/big";
    ProgramRun run;
    // In sh -c the first argument after the script becomes $0, so out names the output file and
    // $0.status the status file.
    run.arguments = {"sh", "-c", "head -c 100000 /dev/zero > \"$0\"; echo $? > \"$0.status\"", out};
    run.fileSizeLimit = 4096;
    runProgram(run);
    struct stat info;
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4096);
    // The write failed instead of killing the writer (and dropping a core).
    EXPECT_EQ(readFile(out + ".status"), "1\n");

    // A limit of 0 means no limit, so all 100000 bytes are written and the program succeeds.
    run.fileSizeLimit = 0;
    EXPECT_EQ(runProgram(run), 0);
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 100000);
}

// A program that writes its process id to the file named by its first
// argument and then sleeps far longer than any test waits.
const std::vector<std::string> kSleeper = {
    "sh", "-c", "echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; exec sleep 60"};

// The pid file is appended as the script's $0.
std::vector<std::string> sleeperWritingTo(const std::string& pidFile) {
    std::vector<std::string> arguments = kSleeper;
    arguments.push_back(pidFile);
    return arguments;
}

// The process id the sleeper wrote, once it has; 0 after ten seconds.
pid_t sleeperId(const std::string& pidFile) {
    // 1000 tries 10 ms apart make the ten seconds. The sleeper renames its file into place, so a
    // read sees either no file or the whole number.
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(pidFile);
        pid_t pid = 0;
        if (in >> pid) return pid;
        usleep(10000);
    }
    return 0;
}

// Whether the process runs: neither gone nor a zombie left for a parent
// that is not us to collect.
bool isRunning(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // /proc/<pid>/stat reads "pid (name) state ...", and the name may itself hold ')', so the
    // state is the character two past the last ')'. An unreadable file leaves text empty and
    // counts as not running.
    const size_t close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

bool goesWithin10Seconds(pid_t pid) {
    // Polls every 10 ms, up to the same ten seconds as sleeperId.
    for (int i = 0; i < 1000 && isRunning(pid); ++i) usleep(10000);
    return !isRunning(pid);
}

// Atomic because the stopper thread sets it while runProgram reads it on the test's thread through
// stopIsAsked.
std::atomic<bool> stopAsked{false};
bool stopIsAsked() { return stopAsked; }

TEST_F(RunProgramTest, AStopOrAKillEndsTheProgramAtOnceAndLeavesNoChild) {
    enum When { Never, BeforeStart, WhileRunning };
    struct Case {
        const char* what;
        When stop, kill;
        int expected;
    };
    const Case cases[] = {
        {"a stop asked before the start: it never starts", BeforeStart, Never, kProgramStopped},
        {"a stop asked while it runs", WhileRunning, Never, kProgramStopped},
        {"killed from another thread, as on a sudden exit", Never, WhileRunning, 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pidFile = dir + "/pid";
        unlink(pidFile.c_str());
        // A stop asked before the start is set before runProgram is called.
        stopAsked = c.stop == BeforeStart;
        ProgramRun run;
        run.arguments = sleeperWritingTo(pidFile);
        run.stopRequested = stopIsAsked;
        pid_t child = 0;
        std::thread stopper([&] {
            // With nothing to do while the program runs, the thread ends at once.
            if (c.stop != WhileRunning && c.kill != WhileRunning) return;
            // Waiting for the sleeper's pid ensures the stop or kill arrives while it runs; the id
            // is kept for the reaping check.
            child = sleeperId(pidFile);
            if (c.stop == WhileRunning) stopAsked = true;
            if (c.kill == WhileRunning) killRunningProgram();
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(runProgram(run), c.expected);
        stopper.join();
        // Not the sleeper's 60 seconds, nor the 10 the helper gives it to start.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
        if (c.stop == BeforeStart) {
            EXPECT_NE(access(pidFile.c_str(), F_OK), 0) << "it ran";
        }
        // Reaped: its number names no process of ours any more.
        if (child > 0) {
            // Signal 0 only tests whether the process exists; ESRCH means it is gone, and an
            // unreaped zombie would still exist.
            EXPECT_TRUE(kill(child, 0) != 0 && errno == ESRCH);
        }
    }
    // Cleared so later tests that pass stopIsAsked see no stop.
    stopAsked = false;
}

TEST_F(RunProgramTest, AStopNeverAskedChangesNothing) {
    ProgramRun run;
    run.arguments = {"sh", "-c", "exit 5"};
    run.stopRequested = stopIsAsked;
    EXPECT_EQ(runProgram(run), 5);
}

// Runs `body` in a child process of its own, so that what it installs
// (signal handlers, exit steps) stays there; returns the child's id.
template <typename Body>
pid_t inChildProcess(Body body) {
    // The child runs body and then leaves with _exit, which skips exit handlers and the flushing
    // of stdio buffers copied from the parent.
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

// The file a sudden exit step removes, in a buffer a signal handler may read.
char removedBySuddenExit[4096];
void removeMarker() { unlink(removedBySuddenExit); }

TEST_F(RunProgramTest, ProgramDiesWithTheProcessThatWaitsForItEvenOnSigkill) {
    const std::string pidFile = dir + "/pid";
    const pid_t waiter = inChildProcess([&] {
        ProgramRun run;
        run.arguments = sleeperWritingTo(pidFile);
        runProgram(run);
    });
    const pid_t sleeper = sleeperId(pidFile);
    ASSERT_GT(sleeper, 0);
    // SIGKILL lets the waiter run no code at all, so the sleeper's end cannot come from a handler
    // in it.
    kill(waiter, SIGKILL);
    waitpid(waiter, nullptr, 0);
    EXPECT_TRUE(goesWithin10Seconds(sleeper));
    // Cleans up a sleeper that outlived the check.
    if (isRunning(sleeper)) kill(sleeper, SIGKILL);
}

TEST_F(RunProgramTest, ASignalEndsTheProgramWithItsStepsAsTheSignalWould) {
    struct Case {
        int signal;
        bool ignoredAtStart;  // as under nohup
    };
    const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) +
                     (c.ignoredAtStart ? ", ignored at start" : ""));
        const std::string pidFile = dir + "/pid", marker = dir + "/marker";
        unlink(pidFile.c_str());
        writeFile(marker, "x");
        std::snprintf(removedBySuddenExit, sizeof removedBySuddenExit, "%s", marker.c_str());
        const pid_t waiter = inChildProcess([&] {
            // The signal is ignored before exitSuddenlyOnSignals runs; the case then expects it to
            // stay ignored, so the sleeper keeps running and only SIGTERM ends the waiter.
            if (c.ignoredAtStart) signal(c.signal, SIG_IGN);
            exitSuddenlyOnSignals();
            addSuddenExitStep(removeMarker);
            ProgramRun run;
            run.arguments = sleeperWritingTo(pidFile);
            runProgram(run);
        });
        const pid_t sleeper = sleeperId(pidFile);
        ASSERT_GT(sleeper, 0);
        kill(waiter, c.signal);
        if (c.ignoredAtStart) {
            // Gives an unignored signal 100 ms to act before checking that the sleeper still runs.
            usleep(100000);
            EXPECT_TRUE(isRunning(sleeper)) << "an ignored signal ended it";
            kill(waiter, SIGTERM);
        }
        int status = 0;
        ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
        // The waiter must end as killed by that signal, after running its steps, rather than with
        // a normal exit.
        EXPECT_TRUE(endedBySignal(status, c.ignoredAtStart ? SIGTERM : c.signal)) << status;
        EXPECT_TRUE(goesWithin10Seconds(sleeper));
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the step did not run";
        if (isRunning(sleeper)) kill(sleeper, SIGKILL);
    }
}

TEST_F(RunProgramTest, ASuddenExitSaysWhyInOneLineAndEndsWithItsStatus) {
    const std::string marker = dir + "/marker";
    writeFile(marker, "x");
    std::snprintf(removedBySuddenExit, sizeof removedBySuddenExit, "%s", marker.c_str());
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = inChildProcess([&] {
        // The child's standard error goes into the pipe's write end.
        dup2(errors[1], STDERR_FILENO);
        addSuddenExitStep(removeMarker);
        addSuddenExitStep(removeMarker);  // once is enough
        exitSuddenly("nuva: the display is gone", 3);
    });
    // The parent closes its own write end, so the read loop reaches end of file once the child has
    // exited.
    close(errors[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // exitSuddenly ends the process with the status it was given, 3 here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    // The message arrives once, with a single newline added.
    EXPECT_EQ(said, "nuva: the display is gone\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

}  // namespace
