/*
 * Provides the shared pieces of the bookmarks and history pages. These are the record format,
 * written by linkRecord from locationLabel and read back by linkTarget, and file reading through
 * readPageFile. showOwnPage writes temporary pages into the private folder and opens them.
 */
#include "actions/memory_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "actions/navigate.h"
#include "base/strings.h"
#include "base/temporary_files.h"
#include "base/textfile.h"

std::string locationLabel(const std::string& location, int room) {
    std::string label = location;
    for (char& c : label)
        if (c < 32 || c > 126 || c == '>') c = '?';
    if (int(label.size()) <= room) return label;
    // Keeps the end of the location: with room 10, "..." is followed by the last 7 characters.
    return "..." + rightChars(label, room - 3);
}

std::string linkRecord(const std::string& location, int room) {
    return "_" + locationLabel(location, room) + ">" + location + kLineEnd;
}

bool fitsInARecord(const std::string& location) {
    // Built with an explicit length of 4 so that the NUL byte is among the characters searched
    // for. A plain literal would stop at it.
    return location.find_first_of(std::string("\r\n\x1a\0", 4)) == std::string::npos;
}

bool linkTarget(const std::string& line, std::string& target) {
    if (line.empty() || line[0] != '_') return false;
    const size_t split = line.find('>');
    // The split is at the first ">", so a target may itself contain ">". A record with no ">"
    // leads to everything after the "_".
    target = split == std::string::npos ? line.substr(1) : line.substr(split + 1);
    return true;
}

bool readPageFile(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    // O_NONBLOCK keeps the open from waiting on a FIFO. The S_ISREG check below then refuses
    // anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        reason = path + " cannot be read: " + std::strerror(errno);
        return false;
    }
    struct stat info;
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    ssize_t got = 0;
    while (read && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, size_t(got));
    }
    ::close(fd);
    // Success needs both a regular file and a read that reached end of file. A read error leaves
    // `got` negative and falls through to failure.
    if (read && got == 0) return true;
    reason = path + " cannot be read";
    return false;
}

void showOwnPage(const std::string& name, const std::string& text, const std::string& fallback) {
    const std::string& folder = privateFolder();
    const std::string location = folder + "/" + name;
    const int fd = folder.empty()
                       ? -1
                       : ::open(location.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && writeAllTo(fd, text);
    if (fd >= 0) ::close(fd);
    // With no private folder, or a failed write, the fallback location is opened instead.
    navigate(written ? location : fallback);
}

bool isOwnPage(const std::string& location) { return insidePrivateFolder(location); }
