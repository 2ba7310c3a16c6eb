// The event loop driven through the headless back end: each step of a script
// is what one mouse poll sees, plus the keys typed and the clock at that
// moment. Past the script's end Escape is held, which ends the loop.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/browser.h"
#include "base/timer.h"
#include "document/page_state.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/work_dir.h"

namespace looptest {

struct Step {
    int x = -1, y = -1, buttons = 0;
    std::string keys;              // typed before this poll, one byte per key
    double clock = 0;              // 0: leave the clock as it is
    std::string special;           // a two-byte key, typed after `keys`
    int polls = 1;                 // how many polls see this step
    std::function<void()> before;  // run first, at this step's first poll
};

// The pointer outside the window, no button down.
inline const Step kRelease{};
// The pointer at (x, y) with `buttons` down (1: the left alone).
inline Step pointer(int x, int y, int buttons) {
    Step step;
    step.x = x;
    step.y = y;
    step.buttons = buttons;
    return step;
}
inline Step press(int x, int y) { return pointer(x, y, 1); }
// Keys typed while the pointer rests, lasting long enough for the box to
// read each of them (one key per cycle).
inline Step typing(int x, int y, int buttons, const std::string& keys) {
    Step step = pointer(x, y, buttons);
    step.keys = keys;
    step.polls = int(keys.size()) + 1;
    return step;
}
inline Step specialKey(const std::string& key) {
    Step step;
    step.special = key;
    step.polls = 2;
    return step;
}
inline Step atClock(double seconds) {
    Step step;
    step.clock = seconds;
    step.polls = 2;
    return step;
}

class EventLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        setFakeClock(1000.0);
        useHeadless();
        openSurface(495, 430);
        clearPageState();
    }
    void TearDown() override { useRealClock(); }
    // Runs the loop over the script and returns how many polls it took.
    int run(const std::vector<Step>& steps) {
        std::vector<Step> script;
        for (const Step& step : steps) {
            script.push_back(step);
            Step held = step;
            held.keys.clear();
            held.special.clear();
            held.clock = 0;
            held.before = nullptr;
            for (int i = 1; i < step.polls; ++i) script.push_back(held);
        }
        headlessSetKeyDown(1, false);
        const int start = headlessPollCount();
        headlessOnPoll([script, start](int poll) {
            poll -= start;
            if (poll > int(script.size())) {
                headlessSetMouse(MouseState{-1, -1, -1, -1});
                headlessSetKeyDown(1, true);
                return;
            }
            const Step& step = script[poll - 1];
            if (step.before) step.before();
            for (char c : step.keys) headlessTypeKey(std::string(1, c));
            if (!step.special.empty()) headlessTypeKey(step.special);
            if (step.clock > 0) setFakeClock(step.clock);
            headlessSetMouse(MouseState{step.x, step.y, 0, step.buttons});
        });
        runEventLoop();
        return headlessPollCount() - start;
    }
    // A page with a link on window row 2 at cursor x 0, labelled "Next".
    std::string linkPage(const std::string& target) { return "||\n_Next>" + target + "\n"; }
    // Many rows, so the page continues below the window.
    std::string longPage(int rows) {
        std::string text;
        for (int i = 0; i < rows; ++i) text += "$row " + std::to_string(i) + "\n|\n";
        return text;
    }

    WorkDir work;
};

}  // namespace looptest
