// nuva-check: tells a page's author, by file and line, what the browser will
// do with the page that they probably did not mean, like a compiler's
// warnings. Exit status 0 when nothing was found, 1 when anything was (or a
// page could not be read), 2 for bad arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "check/check.h"

namespace {
const char kUsage[] = "usage: nuva-check [--fresh-passes] PAGE...\n";
}  // namespace

int main(int argc, char** argv) {
    CheckOptions options;
    int first = 1;
    if (first < argc && std::string(argv[first]) == "--fresh-passes") {
        options.mode = CheckMode::FreshPasses;
        ++first;
    }
    // A page whose name begins with "-" is given as ./-name.
    bool bad = first == argc;
    for (int i = first; i < argc; ++i) bad = bad || argv[i][0] == '-' || argv[i][0] == '\0';
    if (bad) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        std::vector<Finding> findings;
        std::string error;
        if (!checkPage(argv[i], options, findings, error)) {
            std::fprintf(stderr, "nuva-check: %s: %s\n", argv[i], error.c_str());
            status = 1;
            continue;
        }
        for (const Finding& f : findings)
            std::printf("%s:%lld: warning: %s\n", argv[i], static_cast<long long>(f.line),
                        f.message.c_str());
        if (!findings.empty()) status = 1;
    }
    return status;
}
