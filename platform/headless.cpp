// The in-memory back end: the core's buffer with nobody copying it out, and
// input that a test scripts. Everything runs on the logic's own thread.
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

#include "gfx/surface_internal.h"

namespace {

// A loop whose script never ends it would otherwise hang the test run.
const int pollLimit = 1000000;

std::function<void(int)> pollScript;
int pollCount = 0;
std::string clipboards[2];  // indexed by Selection

std::string& clipboard(Selection which) { return clipboards[which == Selection::Primary]; }
std::string readClipboard(Selection which) { return clipboard(which); }
void writeClipboard(const std::string& utf8) { clipboard(Selection::Clipboard) = utf8; }

void headlessBeforePoll() {
    ++pollCount;
    if (pollCount > pollLimit) {
        std::fprintf(stderr,
                     "headless surface: pollMouse called %d times; the test's input script "
                     "never ended the loop\n",
                     pollLimit);
        std::abort();
    }
    if (pollScript) pollScript(pollCount);
}

// Opening always succeeds, keys held come from the core's flags, and
// waiting returns at once: scripted input is already there or never comes.
constexpr SurfaceBackEnd headlessHooks() {
    SurfaceBackEnd hooks;
    hooks.beforePollMouse = headlessBeforePoll;
    hooks.clipboardText = readClipboard;
    hooks.setClipboardText = writeClipboard;
    return hooks;
}
constexpr SurfaceBackEnd kHeadlessBackEnd = headlessHooks();

}  // namespace

void useHeadless() {
    installBackEnd(&kHeadlessBackEnd);
    {
        SurfaceBuffer& s = surfaceBuffer();
        std::lock_guard<std::mutex> guard(s.lock);
        s.keepGlyphs = false;
        s.glyphs.clear();
    }
    resetInput();
    pollScript = nullptr;
    pollCount = 0;
    clipboards[0].clear();
    clipboards[1].clear();
}

void keepGlyphRecord() {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.keepGlyphs) s.glyphs.assign(s.pixels.size(), 0);
    s.keepGlyphs = true;
}

int surfaceGlyphAt(int x, int y) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.keepGlyphs || x < 0 || x >= s.width || y < 0 || y >= s.height) return -1;
    const int kept = s.glyphs[size_t(y) * s.width + x];
    return kept >> kGlyphScaleShift == 0 ? kept - 1 : -1;
}

SurfaceSnapshot takeSurfaceSnapshot() {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    return {s.pixels, s.glyphs};
}

void restoreSurfaceSnapshot(const SurfaceSnapshot& snapshot) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    if (snapshot.pixels.size() != s.pixels.size()) return;
    s.pixels = snapshot.pixels;
    if (snapshot.glyphs.size() == s.glyphs.size()) s.glyphs = snapshot.glyphs;
    markRowsDirty(s, 0, s.height - 1);
}

void headlessTypeKey(const std::string& key) { queueKey(key); }
void headlessSetKeyDown(int scanCode, bool down) { setKeyDown(scanCode, down); }
void headlessSetMouse(MouseState state) { setMouseState(state); }
void headlessFileChanged() { noteWatchedFileChange(); }
void headlessOnPoll(std::function<void(int poll)> script) { pollScript = std::move(script); }
int headlessPollCount() { return pollCount; }
void headlessSetClipboard(Selection which, const std::string& utf8) { clipboard(which) = utf8; }
std::string headlessClipboard(Selection which) { return clipboard(which); }
