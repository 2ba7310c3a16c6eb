// Asking for remote targets server by server: a server that gives no reply
// is asked once, one that answers is asked for every target.
#include "check/remote_hosts.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Scripted servers: each target's answer, and which targets were asked.
struct Script {
    std::map<std::string, ProbeAnswer> answers;
    std::vector<std::string> asked;
    std::mutex lock;
};

ProbeAnswer scripted(const std::string& target, int, void* context) {
    Script& s = *static_cast<Script*>(context);
    std::lock_guard<std::mutex> held(s.lock);
    s.asked.push_back(target);
    const auto known = s.answers.find(target);
    return known == s.answers.end() ? ProbeAnswer{"", true} : known->second;
}

TEST(RemoteHosts, ServerOfALocation) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"http://h/p", "h"},
        {"http://H.Example:8080/p?q#f", "h.example:8080"},
        {"http://user:pw@h:1", "h:1"},
        {"http://h?q=/x", "h"},
        {"http://", ""},
    };
    for (const auto& [location, server] : table) EXPECT_EQ(serverOf(location), server) << location;
}

TEST(RemoteHosts, ASilentServerIsAskedOnceAndALiveOneForEveryTarget) {
    const ProbeAnswer silent{"no answer", false}, missing{"the server answered 404", true};
    struct Case {
        const char* name;
        std::map<std::string, ProbeAnswer> answers;  // unlisted: can be had
        std::vector<std::string> targets;
        std::vector<std::string> reasons;
        size_t asked;
    };
    const std::vector<Case> table = {
        {"one silent server",
         {{"http://d/1", silent}, {"http://d/2", silent}, {"http://d/3", silent}},
         {"http://d/1", "http://d/2", "http://d/3"},
         {"no answer", "no answer", "no answer"},
         1},
        {"an error status is an answer",
         {{"http://a/1", missing}, {"http://a/2", missing}},
         {"http://a/1", "http://a/2", "http://a/3"},
         {"the server answered 404", "the server answered 404", ""},
         3},
        {"a dead server among live ones",
         {{"http://d/1", silent}, {"http://d/2", silent}},
         {"http://a/1", "http://d/1", "http://a/2", "http://d/2", "http://b/1"},
         {"", "no answer", "", "no answer", ""},
         4},
        {"servers told apart by port",
         {{"http://h:1/x", silent}, {"http://h:1/y", silent}},
         {"http://h:1/x", "http://h:1/y", "http://h:2/x"},
         {"no answer", "no answer", ""},
         2},
    };
    for (const Case& c : table) {
        for (int workers : {1, 8}) {
            Script script;
            script.answers = c.answers;
            EXPECT_EQ(probeByServer(c.targets, workers, scripted, &script), c.reasons) << c.name;
            EXPECT_EQ(script.asked.size(), c.asked) << c.name << ", " << workers << " workers";
        }
    }
}

// A server that stops answering part-way: what was not yet asked takes its
// reason; what it answered keeps its own.
TEST(RemoteHosts, AServerThatFallsSilentGivesItsReasonToTheRest) {
    Script script;
    script.answers = {{"http://h/2", {"no answer", false}}};
    const std::vector<std::string> targets = {"http://h/1", "http://h/2", "http://h/3",
                                              "http://h/4"};
    EXPECT_EQ(probeByServer(targets, 1, scripted, &script),
              (std::vector<std::string>{"", "no answer", "no answer", "no answer"}));
    EXPECT_EQ(script.asked, (std::vector<std::string>{"http://h/1", "http://h/2"}));
}

}  // namespace
