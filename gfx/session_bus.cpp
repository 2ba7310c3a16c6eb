#include "gfx/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The socket a "unix:" address names; false for any other address.
bool socketOf(const std::string& address, sockaddr_un& to, socklen_t& length) {
    for (size_t at = 0; at < address.size();) {
        const size_t end = std::min(address.find(';', at), address.size());
        const std::string one = address.substr(at, end - at);
        at = end + 1;
        for (const char* key : {"path=", "abstract="}) {
            const size_t found = one.rfind(key);
            if (one.rfind("unix:", 0) != 0 || found == std::string::npos) continue;
            std::string name = one.substr(found + std::strlen(key));
            name = name.substr(0, name.find(','));
            if (name.empty() || name.size() + 1 >= sizeof to.sun_path) return false;
            to = sockaddr_un{};
            to.sun_family = AF_UNIX;
            const bool abstract = key[0] == 'a';
            std::memcpy(to.sun_path + (abstract ? 1 : 0), name.data(), name.size());
            length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 1 : 0));
            return true;
        }
    }
    return false;
}

// Waits for the socket to be readable until the deadline.
bool readable(int fd, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    return left.count() > 0 && poll(&ready, 1, int(left.count())) > 0;
}

}  // namespace

bool sessionBusAnswers(const std::string& address, int milliseconds) {
    sockaddr_un to;
    socklen_t length = 0;
    if (!socketOf(address, to, length)) return true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A bus that refuses is no bus: its library learns that at once too.
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), length) == 0) {
        // The start of every connection: the client's credentials byte, then
        // a request to be known by its user id, which a bus answers at once.
        char hello[64];
        const std::string uid = std::to_string(getuid());
        std::string hex;
        for (const char c : uid) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
            hex += two;
        }
        const int n =
            std::snprintf(hello + 1, sizeof hello - 1, "AUTH EXTERNAL %s\r\n", hex.c_str());
        hello[0] = '\0';
        char reply[64];
        answered = send(fd, hello, size_t(n) + 1, MSG_NOSIGNAL) == n + 1 &&
                   readable(fd, deadline) && read(fd, reply, sizeof reply) > 0;
    }
    close(fd);
    return answered;
}
