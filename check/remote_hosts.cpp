// Hands out targets to the workers one server at a time until that server
// has shown it answers.
#include "check/remote_hosts.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

enum class ServerState { Unknown, Asking, Live, Dead };

struct Server {
    std::vector<size_t> targets;
    size_t next = 0;  // the first target not yet handed out
    ServerState state = ServerState::Unknown;
    std::string reason;  // of a dead server
};

struct Schedule {
    std::vector<Server> servers;
    std::vector<std::string> reasons;
    std::mutex lock;
    std::condition_variable changed;
};

// Under the lock: the next target to ask for and its server, or false when
// none is left to hand out now; `wait` says whether one may be later.
bool nextTarget(Schedule& s, size_t& target, size_t& server, bool& wait) {
    wait = false;
    for (size_t i = 0; i < s.servers.size(); ++i) {
        Server& h = s.servers[i];
        if (h.next == h.targets.size()) continue;
        if (h.state == ServerState::Dead) {
            for (; h.next < h.targets.size(); ++h.next) s.reasons[h.targets[h.next]] = h.reason;
            continue;
        }
        if (h.state == ServerState::Asking) {
            wait = true;
            continue;
        }
        if (h.state == ServerState::Unknown) h.state = ServerState::Asking;
        target = h.targets[h.next++];
        server = i;
        return true;
    }
    return false;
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
        Server& h = s.servers[server];
        if (answer.reason.empty() || answer.answered) {
            if (h.state == ServerState::Asking) h.state = ServerState::Live;
        } else if (h.state != ServerState::Dead) {
            h.state = ServerState::Dead;
            h.reason = answer.reason;
        }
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
                                       ProbeFunction probe, void* context) {
    Schedule s;
    s.reasons.resize(targets.size());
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
