#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/temporary_files.h"

namespace {

// Through a temporary file beside `path`, renamed over it once whole. The
// file is held while it is written: a signal meanwhile removes it, and what
// a killed writer left is removed by the next one to the same path.
bool replaceFile(const std::string& path, const OutputWriter& write, std::string& message) {
    const std::string prefix = path + ".";
    removeUnheldFiles(prefix);
    HeldPath temp;
    if (const int error = holdNewFile(prefix, temp)) {
        message = std::strerror(error);
        return false;
    }
    // Written through a second descriptor, whose close reports a failed
    // write-back, while the first keeps the file held until it is renamed.
    const int fd = dup(temp.lock);
    bool ok = fd >= 0 && write(fd, message);
    if (fd < 0) message = std::strerror(errno);
    if (fd >= 0 && close(fd) != 0 && ok) {
        ok = false;
        message = std::strerror(errno);
    }
    if (ok && std::rename(temp.path.c_str(), path.c_str()) != 0) {
        ok = false;
        message = std::strerror(errno);
    }
    letGo(temp, !ok);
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
