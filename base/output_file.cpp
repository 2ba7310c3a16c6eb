#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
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
