// Asking for remote targets server by server: a server that cannot be
// reached is asked once, one that takes connections for every target,
// within a bound for one that never answers.
#include "check/remote_hosts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
    return known == s.answers.end() ? ProbeAnswer{} : known->second;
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

TEST(RemoteHosts, AnUnreachableServerIsAskedOnceAndOneThatTakesConnectionsForEveryTarget) {
    const ProbeAnswer refused{"cannot connect", ServerReply::Unreachable},
        silent{"no answer", ServerReply::Silent},
        missing{"not found (404 Not Found)", ServerReply::Answered};
    struct Case {
        const char* name;
        std::map<std::string, ProbeAnswer> answers;  // unlisted: can be had
        std::vector<std::string> targets;
        std::vector<std::string> reasons;
        size_t asked;
    };
    const std::vector<Case> table = {
        {"one unreachable server",
         {{"http://d/1", refused}, {"http://d/2", refused}, {"http://d/3", refused}},
         {"http://d/1", "http://d/2", "http://d/3"},
         {"cannot connect", "cannot connect", "cannot connect"},
         1},
        {"an error status is an answer",
         {{"http://a/1", missing}, {"http://a/2", missing}},
         {"http://a/1", "http://a/2", "http://a/3"},
         {"not found (404 Not Found)", "not found (404 Not Found)", ""},
         3},
        // The silent path asked first keeps the others from nothing.
        {"one silent path on a live server",
         {{"http://a/silent", silent}, {"http://a/gone", missing}},
         {"http://a/silent", "http://a/here", "http://a/gone"},
         {"no answer", "", "not found (404 Not Found)"},
         3},
        {"a dead server among live ones",
         {{"http://d/1", refused}, {"http://d/2", refused}},
         {"http://a/1", "http://d/1", "http://a/2", "http://d/2", "http://b/1"},
         {"", "cannot connect", "", "cannot connect", ""},
         4},
        {"servers told apart by port",
         {{"http://h:1/x", refused}, {"http://h:1/y", refused}},
         {"http://h:1/x", "http://h:1/y", "http://h:2/x"},
         {"cannot connect", "cannot connect", ""},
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

// A server that cannot be reached part-way: what was not yet asked takes
// its reason; what it answered keeps its own.
TEST(RemoteHosts, AServerThatGoesAwayGivesItsReasonToTheRest) {
    Script script;
    script.answers = {{"http://h/2", {"cannot connect", ServerReply::Unreachable}}};
    const std::vector<std::string> targets = {"http://h/1", "http://h/2", "http://h/3",
                                              "http://h/4"};
    EXPECT_EQ(probeByServer(targets, 1, scripted, &script),
              (std::vector<std::string>{"", "cannot connect", "cannot connect", "cannot connect"}));
    EXPECT_EQ(script.asked, (std::vector<std::string>{"http://h/1", "http://h/2"}));
}

// Every target silent, each taking a while: asked only until the server
// has been silent for the bound, the rest told they were not asked.
ProbeAnswer slowSilence(const std::string& target, int, void* context) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return scripted(target, 0, context);
}

TEST(RemoteHosts, AServerThatNeverAnswersIsAskedOnlyWithinTheBound) {
    std::vector<std::string> targets;
    Script script;
    for (int i = 0; i < 200; ++i) {
        targets.push_back("http://s/" + std::to_string(i));
        script.answers[targets.back()] = {"no answer", ServerReply::Silent};
    }
    targets.push_back("http://live/1");
    const std::vector<std::string> reasons = probeByServer(targets, 4, slowSilence, &script, 0.2);
    // 200 asks would take a second at the least.
    EXPECT_GE(script.asked.size(), 3u);
    EXPECT_LT(script.asked.size(), 100u);
    EXPECT_EQ(reasons.back(), "");
    size_t notAsked = 0;
    for (size_t i = 0; i + 1 < reasons.size(); ++i)
        notAsked += reasons[i] ==
                    "no answer (its server answered nothing for 0 s, so it was "
                    "not asked)";
    EXPECT_EQ(notAsked + script.asked.size(), targets.size());
}

}  // namespace
