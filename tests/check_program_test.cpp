// nuva-check as a program: its output lines, exit status and usage line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace {

// Holds one run of the checker; status stays -1 unless the program exited normally.
struct Outcome {
    // Both streams land here in the order the program wrote them, because runCheck redirects
    // standard error into the pipe with 2>&1.
    std::string output;  // standard output and error together
    int status = -1;
};

// Runs the checker through the shell with the arguments pasted in unquoted, so each caller quotes
// names itself, as the escaped-names test does with single quotes.
Outcome runCheck(const std::string& arguments) {
    Outcome run;
    FILE* p = popen((std::string(NUVA_CHECK_PROGRAM) + " " + arguments + " 2>&1").c_str(), "r");
    // If no pipe can be opened, the result is empty output with status -1, which matches none of
    // the expected statuses 0, 1 or 2.
    if (!p) return run;
    char block[4096];
    // Reads until fread returns 0 at the pipe's end; appending n bytes at a time keeps any zero
    // byte in the output.
    for (size_t n; (n = fread(block, 1, sizeof block, p)) > 0;) run.output.append(block, n);
    // pclose waits for the child and returns its wait status, not its exit code.
    const int status = pclose(p);
    // A child ended by a signal gives -1 here, so it fails every status check instead of passing
    // as 0.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CheckProgram, CleanPageIsSilentWithStatusZero) {
    WorkDir work;
    // The link target home.vek is written too, so the page yields no finding.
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
    // Findings follow the order the files are named in, and any finding makes the status 1.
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
    // The unreadable page is named, the readable clean one adds nothing, and the status is still
    // 1.
    const Outcome run = runCheck("missing.vek clean.vek");
    EXPECT_EQ(run.output, "nuva-check: missing.vek: cannot read: No such file or directory\n");
    EXPECT_EQ(run.status, 1);
}

// A name can hold what a terminal acts on: it is shown escaped, in the
// findings and in the complaint about a page that cannot be read.
TEST(CheckProgram, NamesAreShownWithControlCharactersEscaped) {
    WorkDir work;
    writeFile("\x1b]0;owned\x07\x1b[2J.vek", "$ok\n#red\n");
    // Single quotes keep the shell from acting on the bytes in either name, including the newline
    // inside the second one.
    const Outcome run = runCheck("'\x1b]0;owned\x07\x1b[2J.vek' '\x1b[31mmissing\n.vek'");
    EXPECT_EQ(run.output,
              "\\x1B]0;owned\\x07\\x1B[2J.vek:2:2: warning: \"red\" is not a number, so the "
              "colour counts as 0 (black); colours are 0 to 15\n"
              "nuva-check: \\x1B[31mmissing\\x0A.vek: cannot read: No such file or directory\n");
    EXPECT_EQ(run.status, 1);
}

// A usage error names what is wrong, as nuva-shot's do, then the usage.
TEST(CheckProgram, BadArgumentsNameTheOptionThenTheUsage) {
    WorkDir work;
    writeFile("page.vek", "$x\n");
    const std::vector<std::pair<const char*, const char*>> table = {
        {"", "no page, folder or http:// location to check is given"},
        {"-x page.vek", "unknown option \"-x\""},
        {"--fresh-passes", "no page, folder or http:// location"},
        {"--root",
         "--root takes the folder NUVA will run in (the one that holds SYS/), and none "
         "is given"},
        {"--root page.vek",
         "--root takes the folder NUVA will run in (the one that holds SYS/); "
         "\"page.vek\" is not a folder"},
        {"--root nowhere page.vek", "\"nowhere\" does not exist"},
        {"--remote", "no page, folder or http:// location"},
        {"page.vek --remote", "options come before the pages: \"--remote\" follows a page"},
        {"--published-at page.vek",
         "--published-at takes the http:// location the site will be "
         "served from"},
        {"--published-at ftp://h/ page.vek", "not \"ftp://h/\""},
        {"--published-at http:// page.vek", "not \"http://\""},
        {"--published-at HTTP://h/ page.vek", "not \"HTTP://h/\""},
    };
    const std::string usage =
        "usage: nuva-check [--fresh-passes] [--remote] [--root DIR] [--published-at URL] "
        "PAGE|DIR|URL...\n";
    for (const auto& [arguments, problem] : table) {
        const Outcome run = runCheck(arguments);
        // rfind with position 0 only matches at the start, so this checks the output begins with
        // the program's name.
        EXPECT_EQ(run.output.rfind("nuva-check: ", 0), 0u) << arguments << ": " << run.output;
        EXPECT_NE(run.output.find(problem), std::string::npos) << arguments << ": " << run.output;
        // Compares the output's last usage.size() bytes with the usage line; a shorter output is
        // compared whole, so it fails.
        EXPECT_EQ(run.output.size() > usage.size()
                      ? run.output.substr(run.output.size() - usage.size())
                      : run.output,
                  usage)
            << arguments;
        // Exactly two newlines: one line naming the problem, then the usage line.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2) << arguments;
        // A usage error ends with status 2, unlike the 1 that findings or an unreadable page give.
        EXPECT_EQ(run.status, 2) << arguments;
    }
}

}  // namespace
