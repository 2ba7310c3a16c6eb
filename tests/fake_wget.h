// A wget on PATH for tests, while this object lives: it records every run
// exactly (WGETRC and each argument) and writes its output document, found
// the way the real one finds it (nothing after "--" is an option). What it
// writes depends on the location: "none" writes nothing, "empty" an empty
// file, "tag" a line that looks like a record; any other location gets what
// serve() set, or before any serve() "got LOCATION" and a second line.
// Then it ends as endWith() said (success before any endWith()), after
// taking the name meanwhile() gave, as another program might during a run.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_files.h"

struct WgetRun {
    std::string wgetrc;                  // "unset" when not set
    std::vector<std::string> arguments;  // without the program name
};

class FakeWget {
public:
    explicit FakeWget(const std::filesystem::path& dir) : dir_(dir) {
        oldPath_ = getenv("PATH") ? getenv("PATH") : "";
        std::filesystem::create_directories(dir_ / "bin");
        const std::filesystem::path script = dir_ / "bin/wget";
        writeFile(
            script,
            "#!/bin/sh\n"
            "printf '%s\\0' \"${WGETRC-unset}\" \"$#\" \"$@\" >> '" +
                log().string() +
                "'\n"
                // The settings file is gone once the run ends: keep what
                // it was while the run lasted, its folder's mode and its own.
                "if [ -f \"${WGETRC-}\" ]; then stat -c '%a' \"$(dirname \"$WGETRC\")\" "
                "\"$WGETRC\" > '" +
                settingsSeen().string() + "'; cat \"$WGETRC\" >> '" + settingsSeen().string() +
                "'; fi\n"
                "out= options=1\n"
                "for a in \"$@\"; do\n"
                "  case \"$options$a\" in\n"
                "    1--) options= ;;\n"
                "    1--output-document=*) out=${a#--output-document=} ;;\n"
                "  esac\n"
                "  location=$a\n"
                "done\n"
                "[ -n \"$out\" ] || exit 0\n"
                "served='" +
                (dir_ / "served").string() +
                "'\n"
                "case \"$location\" in\n"
                "  none) ;;\n"
                "  empty) : > \"$out\" ;;\n"
                "  tag) printf '|#1\\n' > \"$out\" ;;\n"
                "  *) if [ -e \"$served\" ]; then cat \"$served\" > \"$out\";\n"
                "     else printf 'got %s\\nsecond\\n' \"$location\" > \"$out\"; fi ;;\n"
                "esac\n"
                "meanwhile='" +
                (dir_ / "meanwhile").string() +
                "'\n"
                "if [ -e \"$meanwhile\" ]; then printf theirs > \"$(cat \"$meanwhile\")\"; fi\n"
                "ending='" +
                (dir_ / "ending").string() +
                "'\n"
                "if [ -e \"$ending\" ]; then\n"
                "  case $(cat \"$ending\") in\n"
                "    [A-Z]*) kill -$(cat \"$ending\") $$ ;;\n"
                "    *) exit $(cat \"$ending\") ;;\n"
                "  esac\n"
                "fi\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
    }
    ~FakeWget() { setenv("PATH", oldPath_.c_str(), 1); }
    FakeWget(const FakeWget&) = delete;
    FakeWget& operator=(const FakeWget&) = delete;

    // What every later run writes, whatever its location.
    void serve(const std::string& bytes) { writeFile(dir_ / "served", bytes); }
    // How every later run ends: an exit status ("8"), or a signal's name
    // ("TERM") that the run sends itself.
    void endWith(const std::string& ending) { writeFile(dir_ / "ending", ending); }
    // A name every later run fills with "theirs" while it runs.
    void meanwhile(const std::string& name) { writeFile(dir_ / "meanwhile", name); }
    // Forgets the runs so far.
    void clearRuns() { std::filesystem::remove(log()); }

    std::vector<WgetRun> runs() const {
        const std::string text = readFile(log());
        std::vector<std::string> items;
        for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
             start = end + 1)
            items.push_back(text.substr(start, end - start));
        std::vector<WgetRun> found;
        for (size_t i = 0; i + 1 < items.size();) {
            WgetRun run{items[i], {}};
            const size_t count = std::stoul(items[i + 1]);
            i += 2;
            // The log the browser reads wget's reasons from is a file of its
            // own, named by a number that changes from run to run of the tests.
            for (size_t k = 0; k < count && i < items.size(); ++k, ++i)
                if (items[i].rfind("--output-file=/dev/fd/", 0) != 0)
                    run.arguments.push_back(items[i]);
            found.push_back(run);
        }
        return found;
    }

    // The last run's settings file as it stood during the run: its folder's
    // mode and its own (octal, a line each), then its text; "" when none.
    std::string lastSettings() const { return readFile(settingsSeen()); }

private:
    std::filesystem::path log() const { return dir_ / "wget.log"; }
    std::filesystem::path settingsSeen() const { return dir_ / "wgetrc.seen"; }

    std::filesystem::path dir_;
    std::string oldPath_;
};
