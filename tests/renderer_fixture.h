// The fixture of the rendering tests: a fresh working directory, a
// synthetic font whose glyphs can be read back from the surface, a headless
// surface painted with a stale colour, and a fake wget on demand.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/timer.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/fake_wget.h"
#include "tests/test_files.h"
#include "tests/test_font.h"
#include "tests/work_dir.h"

namespace rendertest {

using Lines = std::vector<std::string>;
constexpr int32_t kStale = 9;  // what the surface held before a pass

inline std::string rep(int n, char c) { return std::string(size_t(n), c); }

class RendererTest : public ::testing::Test {
protected:
    WorkDir work;
    const std::string dir = work.path().string();

    void SetUp() override {
        writeTestFont();
        loadFont();
        useHeadless();
        openSurface(495, 430);
        fillRectangle(0, 0, 494, 429, kStale);
        clearPageState();
        resetForNavigation();
    }

    void TearDown() override { useRealClock(); }

    void renderBytes(const std::string& bytes, int scroll = 0) {
        writeFile("page.vek", bytes);
        page.location = "page.vek";
        page.scrollRow = scroll;
        renderPage();
    }

    void render(const Lines& lines, int scroll = 0) {
        std::string bytes;
        for (const std::string& l : lines) bytes += l + "\n";
        renderBytes(bytes, scroll);
    }

    // A fake wget on PATH until the test ends (see fake_wget.h).
    void installFakeWget() { fakeWget = std::make_unique<FakeWget>(work.path()); }

    // Each run's arguments, joined by blanks.
    Lines wgetCalls() {
        Lines calls;
        for (const WgetRun& run : fakeWget->runs()) {
            std::string line;
            for (const std::string& a : run.arguments) line += (line.empty() ? "" : " ") + a;
            calls.push_back(line);
        }
        return calls;
    }

    std::unique_ptr<FakeWget> fakeWget;
};

inline void expectRows(const Lines& rows) {
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rowText(int(r)), rows[r]) << "row " << r;
}

}  // namespace rendertest
