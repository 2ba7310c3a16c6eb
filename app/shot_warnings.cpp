// nuva-shot's warnings. wget's messages go to a file that lives in memory
// only, open in nuva-shot and left open for wget, which reaches it through
// /dev/fd: a nuva-shot that is killed leaves nothing behind.
#include "app/shot_warnings.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "document/fetch_files.h"
#include "document/renderer.h"
#include "net/transfer.h"

namespace {

int logFd = -1;

void warn(const std::string& message) { std::fprintf(stderr, "nuva-shot: %s\n", message.c_str()); }

// Why a file that opened is no page: only regular files are read.
std::string notAFile(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "Is a FIFO, not a file";
    return "Not a regular file";
}

std::string readLog() {
    std::string text;
    char block[4096];
    ssize_t got;
    for (off_t at = 0; logFd >= 0 && (got = pread(logFd, block, sizeof block, at)) > 0; at += got)
        text.append(block, size_t(got));
    return text;
}

void reportTransfer(const std::string& outputName, const std::string& location, int status) {
    if (status == 0) return;
    const char* what = outputName == fetchedPageFile() ? "page" : "fragment";
    warn(std::string("cannot fetch ") + what + " " + location + ": " +
         transferFailureReason(status, readLog()));
}

// Emptied after every transfer: a wget that cannot be started never opens
// the log, and must not be blamed with the last one's words.
void observeTransfer(const std::string& outputName, const std::string& location, int status) {
    reportTransfer(outputName, location, status);
    if (logFd >= 0 && ftruncate(logFd, 0) != 0) {
        close(logFd);
        logFd = -1;
    }
}

// What wget's exit status means, for a failure that logged nothing.
std::string statusMeaning(int status) {
    static const char* const meanings[] = {"",
                                           "wget failed",
                                           "wget did not understand its command line",
                                           "a file could not be written",
                                           "network failure",
                                           "the server's certificate could not be verified",
                                           "the server refused the user name or password",
                                           "the server broke the protocol",
                                           "the server answered with an error"};
    if (status == -1) return "wget could not be started";
    if (status > 0 && status < int(sizeof meanings / sizeof meanings[0])) return meanings[status];
    if (status > 128) return "wget ended by signal " + std::to_string(status - 128);
    return "wget failed with status " + std::to_string(status);
}

// "2026-12-12 21:32:11 (104 MB/s) - Connection closed ..." and
// "2026-12-12 21:32:11 ERROR 404: Not Found." without their time stamps.
std::string withoutTimeStamp(const std::string& line) {
    static const char shape[] = "0000-00-00 00:00:00 ";
    const size_t length = sizeof shape - 1;
    if (line.size() <= length) return line;
    for (size_t i = 0; i < length; ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) return line;
    }
    std::string rest = line.substr(length);
    const size_t dash = rest.find(") - ");
    if (!rest.empty() && rest[0] == '(' && dash != std::string::npos) rest.erase(0, dash + 4);
    return rest;
}

}  // namespace

std::string transferFailureReason(int status, const std::string& log) {
    // The last message line: progress lines start with blanks, and a
    // message cut off by the time-out has no line end.
    std::string last;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != ' ') last = line;
    }
    if (last.empty()) return statusMeaning(status);
    // Killed at the time-out, wget never says why it stopped.
    if (status == -1) return "no answer in time, after: " + last;
    return withoutTimeStamp(last);
}

void warnIfPageUnreadable(const std::string& location) {
    if (isRemote(location)) return;
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(location.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    std::string reason;
    if (fd < 0)
        reason = std::strerror(errno);
    else if (fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = notAFile(info.st_mode);
    if (fd >= 0) close(fd);
    if (!reason.empty())
        warn("cannot read page " + location + ": " + reason + "; it is drawn as an empty page");
}

void startTransferWarnings() {
    // wget opens the log anew, emptied, for each transfer. Without a file
    // for it the reasons come from wget's status alone.
    logFd = memfd_create("nuva-shot-wget-log", 0);
    observeTransfers(observeTransfer,
                     logFd >= 0 ? "/dev/fd/" + std::to_string(logFd) : "/dev/null");
}

void endTransferWarnings() {
    observeTransfers(nullptr, "");
    if (logFd >= 0) close(logFd);
    logFd = -1;
}
