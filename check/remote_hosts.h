// Remote targets asked for host by host: a server that does not answer is
// asked once, and its other targets take the same reason without waiting
// for it again, so that a run costs what the live servers need.
#pragma once
#include <string>
#include <vector>

// What asking for one target gave: `reason` is empty when it can be had;
// `answered` says whether the server gave any reply at all (an error status
// is a reply; a refused or silent connection is not).
struct ProbeAnswer {
    std::string reason;
    bool answered = false;
};
// Asks for one target; `worker` (0 to workers - 1) is never in use by two
// calls at the same time.
using ProbeFunction = ProbeAnswer (*)(const std::string& target, int worker, void* context);

// The server part of an http:// location, in lower case: host and port.
std::string serverOf(const std::string& location);

// Asks for every target, `workers` at a time. A server is asked for one
// target until it has answered once; one that does not answer gives its
// reason to all its targets not yet asked. The reasons, one a target, ""
// where it can be had.
std::vector<std::string> probeByServer(const std::vector<std::string>& targets, int workers,
                                       ProbeFunction probe, void* context);
