// Remote targets asked for host by host: a server that cannot be reached is
// asked once, and its other targets take the same reason without waiting
// for it again; one that takes connections has every target asked, until
// it has answered nothing for a while, so that a run costs what the live
// servers need.
#pragma once
#include <string>
#include <vector>

// How far asking for one target got with its server.
enum class ServerReply {
    Answered,     // it replied, with an error status too, or the target can be had
    Silent,       // it took the connection and said nothing in time
    Unreachable,  // no connection: refused, unreachable, or none within the time-out
};
// What asking for one target gave: `reason` is empty when it can be had.
struct ProbeAnswer {
    std::string reason;
    ServerReply reply = ServerReply::Answered;
};
// Asks for one target; `worker` (0 to workers - 1) is never in use by two
// calls at the same time.
using ProbeFunction = ProbeAnswer (*)(const std::string& target, int worker, void* context);

// The server part of an http:// location, in lower case: host and port.
std::string serverOf(const std::string& location);

// How long a server that takes connections may go without answering any of
// them before its targets not yet asked are given up: with the transfers'
// read time-out of 10 s, 1,000 links to a server that never answers take
// about 20 s.
constexpr double kSilentServerSeconds = 15;

// Asks for every target, `workers` at a time. A server is asked for one
// target until it is known to take connections; one that cannot be reached
// gives its reason to all its targets not yet asked. One that takes them
// has each target asked, servers not yet tried first, until it has gone
// `silentSeconds` without a reply while some target got none; its targets
// not yet asked then say so. The reasons, one a target, "" where it can be
// had.
std::vector<std::string> probeByServer(const std::vector<std::string>& targets, int workers,
                                       ProbeFunction probe, void* context,
                                       double silentSeconds = kSilentServerSeconds);
