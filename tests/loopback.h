// A TCP port on the loopback interface for tests that talk to wget: bound to
// a port the kernel picks, and listening when asked. A port bound and not
// listening refuses every connection, and no other program can take it
// meanwhile; one listening that nobody serves completes connections and
// never answers.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

struct LoopbackPort {
    int fd = -1;
    int port = 0;
};

inline LoopbackPort bindLoopback(bool listening) {
    LoopbackPort bound;
    bound.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bound.fd < 0 ||
        bind(bound.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && listen(bound.fd, 8) != 0))
        return {bound.fd, 0};
    socklen_t length = sizeof address;
    getsockname(bound.fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound.port = ntohs(address.sin_port);
    return bound;
}

inline std::string loopbackUrl(const LoopbackPort& bound, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(bound.port) + path;
}
