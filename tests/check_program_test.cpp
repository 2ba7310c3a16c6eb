// nuva-check as a program: its output lines, exit status and usage line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace {

struct Outcome {
    std::string output;  // standard output and error together
    int status = -1;
};

Outcome runCheck(const std::string& arguments) {
    Outcome run;
    FILE* p = popen((std::string(NUVA_CHECK_PROGRAM) + " " + arguments + " 2>&1").c_str(), "r");
    if (!p) return run;
    char block[4096];
    for (size_t n; (n = fread(block, 1, sizeof block, p)) > 0;) run.output.append(block, n);
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CheckProgram, CleanPageIsSilentWithStatusZero) {
    WorkDir work;
    writeFile("clean.vek", "$Hello\n|\n_home>home.vek\n");
    writeFile("home.vek", "$Home\n");
    const Outcome run = runCheck("clean.vek");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
}

TEST(CheckProgram, FindingsAreCompilerStyleLinesInFileOrder) {
    WorkDir work;
    writeFile("a.vek", "$ok\n#red\n");
    writeFile("b.vek", " $x\n");
    const Outcome run = runCheck("a.vek b.vek");
    EXPECT_EQ(run.output,
              "a.vek:2:2: warning: \"red\" is not a number, so the colour counts as 0 (black); "
              "colours are 0 to 15\n"
              "b.vek:1:1: warning: the line starts with a blank, so the browser ignores it; the "
              "tag must be the line's very first character\n");
    EXPECT_EQ(run.status, 1);
}

TEST(CheckProgram, MissingFileIsNamedWithStatusOne) {
    WorkDir work;
    writeFile("clean.vek", "$Hello\n");
    const Outcome run = runCheck("missing.vek clean.vek");
    EXPECT_EQ(run.output, "nuva-check: missing.vek: cannot read: No such file or directory\n");
    EXPECT_EQ(run.status, 1);
}

TEST(CheckProgram, BadArgumentsGiveOneUsageLine) {
    for (const char* arguments :
         {"", "-x page.vek", "--fresh-passes", "--root", "--root page.vek", "--remote",
          "page.vek --remote", "--published-at page.vek", "--published-at ftp://h/ page.vek",
          "--published-at http:// page.vek", "--published-at HTTP://h/ page.vek"}) {
        const Outcome run = runCheck(arguments);
        EXPECT_EQ(run.output,
                  "usage: nuva-check [--fresh-passes] [--remote] [--root DIR] [--published-at "
                  "URL] PAGE|DIR|URL...\n")
            << arguments;
        EXPECT_EQ(run.status, 2) << arguments;
    }
}

}  // namespace
