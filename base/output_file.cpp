#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/sudden_exit.h"
#include "base/temporary_files.h"

namespace {

// Through a temporary file renamed over `path` once whole.
bool replaceFile(const std::string& path, const OutputWriter& write, std::string& message) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        message = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    // A file system that keeps no modes of ours (a FAT stick) refuses, and
    // the picture is as good there: a refusal only leaves it private.
    (void)!fchmod(fd, newFileMode());
    // A signal while it is written leaves no half picture beside the target.
    const int entry = removeOnSuddenExit(temp);
    bool ok = write(fd, message);
    if (close(fd) != 0 && ok) {
        ok = false;
        message = std::strerror(errno);
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        message = std::strerror(errno);
    }
    if (!ok) unlink(temp.c_str());
    forgetOnSuddenExit(entry);
    return ok;
}

// Into something that exists and is no regular file. Opening a FIFO waits
// for its reader, as any writer to it does.
bool writeInPlace(const std::string& path, const OutputWriter& write, std::string& message) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        message = std::strerror(errno);
        return false;
    }
    bool ok = write(fd, message);
    if (close(fd) != 0 && ok) {
        ok = false;
        message = std::strerror(errno);
    }
    return ok;
}

}  // namespace

bool writeOutputFile(const std::string& path, const OutputWriter& write, std::string& error) {
    struct stat info;
    const bool inPlace = stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    std::string message;
    const bool ok =
        inPlace ? writeInPlace(path, write, message) : replaceFile(path, write, message);
    if (!ok) error = "cannot write " + path + ": " + message;
    return ok;
}
