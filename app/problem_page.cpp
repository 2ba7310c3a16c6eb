/*
 * Writes a page into the private folder saying what is wrong with NUVA's folder, where, and what
 * to do, with links where they can be opened, and picks which SYS folder to draw it with. Each
 * field becomes one line, and the file is made anew each time, never over an existing one.
 */
#include "app/problem_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/shared_folder.h"
#include "base/textfile.h"

namespace {
// Only a non-empty regular file the process may read counts, so an empty FONT.DAT counts as
// missing.
bool isReadableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
           ::access(path.c_str(), R_OK) == 0;
}

// A record's payload is one line: a line end in a path must not start a
// record of its own.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}
}  // namespace

std::string drawingAssets(const FolderProblem& problem) {
    // With no problem given, or a font in the local SYS, that SYS is used; else the installed one,
    // falling back to "SYS" when it has no font either.
    if (problem.what.empty() || isReadableFile("SYS/FONT.DAT")) return "SYS";
    const std::string installed = installedAssetsDir() + "/SYS";
    return isReadableFile(installed + "/FONT.DAT") ? installed : "SYS";
}

std::string writeProblemPage(const FolderProblem& problem, const std::string& home) {
    const std::string folder = privateFolder();
    if (folder.empty()) return "";
    std::string page = "#14\n$NUVA cannot use its folder\n||\n#15\n";
    page += "$What is wrong: " + oneLine(problem.what) + ".\n||\n";
    page += "$Where: " + oneLine(problem.where) + "\n||\n";
    page += "$What to do: " + oneLine(problem.todo) + "\n||\n#7\n";
    if (problem.canEnter)
        page += "$Until then NUVA runs in that folder as far as it can.\n||\n";
    else
        page +=
            "$Until then NUVA runs without its folder: pages open and links work, "
            "but neither a home page nor a download can be saved.\n||\n";
    if (problem.canEnter && isReadableFile(kWelcomePage))
        page += std::string("_Open the welcome page>") + kWelcomePage + "\n||\n";
    if (!home.empty()) page += "_Open your home page>" + oneLine(home) + "\n";
    const std::string location = folder + "/problem.vek";
    // With O_EXCL the open fails when problem.vek already exists, and "" is returned instead of
    // replacing it.
    const int fd = ::open(location.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && writeAllTo(fd, page);
    if (fd >= 0) ::close(fd);
    return written ? location : "";
}
