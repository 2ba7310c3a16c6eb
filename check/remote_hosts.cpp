// Hands out targets to the workers: one a server until it has shown it
// takes connections, then all of them, servers not yet tried first.
#include "check/remote_hosts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "base/timer.h"

namespace {

enum class ServerState { Unknown, Asking, Reachable, Dead };

struct Server {
    std::vector<size_t> targets;
    size_t next = 0;  // the first target not yet handed out
    ServerState state = ServerState::Unknown;
    std::string reason;  // of a dead server; of the last target that got no reply
    // Since when it has given no reply (its first ask, else its last
    // reply), and whether a target got none meanwhile.
    double quietSince = 0;
    bool silenceSeen = false;
};

struct Schedule {
    std::vector<Server> servers;
    std::vector<std::string> reasons;
    double silentSeconds = 0;
    std::mutex lock;
    std::condition_variable changed;
};

// Gives every target of `h` not yet handed out the reason `reason`.
void giveUp(Schedule& s, Server& h, const std::string& reason) {
    for (; h.next < h.targets.size(); ++h.next) s.reasons[h.targets[h.next]] = reason;
}

// Under the lock: whether `h` may have a target handed out now; gives up
// on the rest of a server that cannot be reached or has long been silent.
bool mayAsk(Schedule& s, Server& h, bool& wait) {
    if (h.next == h.targets.size()) return false;
    if (h.state == ServerState::Dead) {
        giveUp(s, h, h.reason);
        return false;
    }
    if (h.state == ServerState::Asking) {
        wait = true;
        return false;
    }
    if (h.state == ServerState::Reachable && h.silenceSeen &&
        monotonicSeconds() - h.quietSince >= s.silentSeconds) {
        const long seconds = std::lround(s.silentSeconds);
        giveUp(s, h,
               h.reason + " (its server answered nothing for " + std::to_string(seconds) +
                   " s, so it was not asked)");
        return false;
    }
    return true;
}

// Under the lock: the next target to ask for and its server, or false when
// none is left to hand out now; `wait` says whether one may be later.
bool nextTarget(Schedule& s, size_t& target, size_t& server, bool& wait) {
    wait = false;
    // A server not yet tried before more of one that is known.
    for (const ServerState wanted : {ServerState::Unknown, ServerState::Reachable}) {
        for (size_t i = 0; i < s.servers.size(); ++i) {
            Server& h = s.servers[i];
            if (!mayAsk(s, h, wait) || h.state != wanted) continue;
            if (h.state == ServerState::Unknown) {
                h.state = ServerState::Asking;
                h.quietSince = monotonicSeconds();
            }
            target = h.targets[h.next++];
            server = i;
            return true;
        }
    }
    return false;
}

// Under the lock: what one answer tells about its server.
void learn(Server& h, const ProbeAnswer& answer) {
    if (h.state == ServerState::Dead) return;
    switch (answer.reply) {
    case ServerReply::Unreachable:
        h.state = ServerState::Dead;
        h.reason = answer.reason;
        return;
    case ServerReply::Silent:
        h.silenceSeen = true;
        h.reason = answer.reason;
        break;
    case ServerReply::Answered:
        h.silenceSeen = false;
        h.quietSince = monotonicSeconds();
        break;
    }
    h.state = ServerState::Reachable;
}

void work(Schedule& s, int worker, ProbeFunction probe, void* context,
          const std::vector<std::string>& targets) {
    std::unique_lock<std::mutex> held(s.lock);
    for (;;) {
        size_t target = 0, server = 0;
        bool wait = false;
        if (!nextTarget(s, target, server, wait)) {
            if (!wait) return;
            s.changed.wait(held);
            continue;
        }
        held.unlock();
        ProbeAnswer answer = probe(targets[target], worker, context);
        held.lock();
        learn(s.servers[server], answer);
        s.reasons[target] = std::move(answer.reason);
        s.changed.notify_all();
    }
}

}  // namespace

std::string serverOf(const std::string& location) {
    const size_t start = location.find("://");
    const size_t from = start == std::string::npos ? 0 : start + 3;
    size_t end = location.find_first_of("/?#", from);
    if (end == std::string::npos) end = location.size();
    std::string server = location.substr(from, end - from);
    const size_t user = server.rfind('@');
    if (user != std::string::npos) server.erase(0, user + 1);
    for (char& c : server) c = char(std::tolower(static_cast<unsigned char>(c)));
    return server;
}

std::vector<std::string> probeByServer(const std::vector<std::string>& targets, int workers,
                                       ProbeFunction probe, void* context, double silentSeconds) {
    Schedule s;
    s.reasons.resize(targets.size());
    s.silentSeconds = silentSeconds;
    std::map<std::string, size_t> known;
    for (size_t t = 0; t < targets.size(); ++t) {
        const auto [at, added] = known.emplace(serverOf(targets[t]), s.servers.size());
        if (added) s.servers.emplace_back();
        s.servers[at->second].targets.push_back(t);
    }
    std::vector<std::thread> running;
    const size_t count = std::min(size_t(std::max(workers, 1)), targets.size());
    for (size_t w = 0; w < count; ++w)
        running.emplace_back(work, std::ref(s), int(w), probe, context, std::cref(targets));
    for (std::thread& t : running) t.join();
    return std::move(s.reasons);
}
