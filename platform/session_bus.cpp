#include "platform/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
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

// The bus's first method call, Hello, as its wire format has it: a
// little-endian header with the fields path, destination, interface and
// member, each a struct of a code and a variant aligned to 8; no body.
std::string helloCall() {
    std::string fields;
    const auto field = [&fields](char code, char type, const std::string& value) {
        fields.resize((fields.size() + 7) / 8 * 8, '\0');
        fields += std::string{code, 1, type, '\0'};
        const uint32_t size = uint32_t(value.size());
        fields.append(reinterpret_cast<const char*>(&size), 4);
        fields += value + '\0';
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    std::string call{'l', 1, 0, 1};
    const uint32_t header[3] = {0, 1, uint32_t(fields.size())};  // body size, serial, fields
    call.append(reinterpret_cast<const char*>(header), sizeof header);
    call += fields;
    call.resize((call.size() + 7) / 8 * 8, '\0');
    return call;
}

// Sends all of `bytes` and waits for the first bytes of an answer.
bool answers(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline,
             std::string& reply) {
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) return false;
    char got[256];
    const ssize_t n = readable(fd, deadline) ? read(fd, got, sizeof got) : -1;
    if (n > 0) reply.assign(got, size_t(n));
    return n > 0;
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
        std::string hex;
        for (const char c : std::to_string(getuid())) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
            hex += two;
        }
        std::string reply;
        answered =
            answers(fd, std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n", deadline, reply);
        // Accepted: the bus must then answer Hello too, which its library
        // asks next and would wait for without end. A bus that refuses the
        // user is left to its library, which gives up at once.
        if (answered && reply.rfind("OK ", 0) == 0)
            answered = answers(fd, "BEGIN\r\n" + helloCall(), deadline, reply);
    }
    close(fd);
    return answered;
}
