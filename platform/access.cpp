// The exchange between the logic, which publishes what is on screen, and
// the accessibility back end, which takes a copy on its own thread.
#include "platform/access.h"

#include <atomic>
#include <mutex>

#include "base/timer.h"
#include "platform/access_internal.h"
#include "platform/headless.h"

namespace {

std::atomic<bool> wanted{false};
std::atomic<void (*)()> waker{nullptr};
constexpr size_t kMostEdits = 256;
// A message shown for less than this is left in the status when the page
// comes back: a screen reader asks for its text some time after it appears.
constexpr double kReadableSeconds = 2;

struct Exchange {
    std::mutex lock;
    AccessPublished latest;
    WindowPlacement placement;
    std::vector<std::string> edits;  // each text an open box held, oldest first
    double appearedAt = -1e300;      // timerSeconds when the status's message appeared
};
Exchange& exchange() {
    static Exchange e;
    return e;
}

void wakeBackEnd() {
    if (void (*wake)() = waker.load()) wake();
}

bool sameElement(const AccessElement& a, const AccessElement& b) {
    return a.role == b.role && a.name == b.name && a.text == b.text && a.left == b.left &&
           a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.clickX == b.clickX &&
           a.clickY == b.clickY && a.enabled == b.enabled && a.focused == b.focused;
}

bool sameBox(const AccessBox& a, const AccessBox& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool sameView(const AccessView& a, const AccessView& b) {
    if (!sameBox(a.pageWindow, b.pageWindow) || !sameBox(a.messageBand, b.messageBand) ||
        a.location != b.location || a.rows != b.rows || a.page != b.page ||
        a.scrollRow != b.scrollRow || a.atEnd != b.atEnd || a.elements.size() != b.elements.size())
        return false;
    for (size_t i = 0; i < a.elements.size(); ++i)
        if (!sameElement(a.elements[i], b.elements[i])) return false;
    return true;
}

}  // namespace

bool accessWanted() { return wanted; }

void setAccessWanted(bool on) {
    wanted = on;
    {
        // A message from an earlier run of the window is not held.
        Exchange& e = exchange();
        std::lock_guard<std::mutex> guard(e.lock);
        e.appearedAt = -1e300;
    }
    // What the window shows is read back from the glyphs drawn.
    if (on) keepGlyphRecord();
}

void setAccessWaker(void (*wake)()) { waker = wake; }

void publishAccessView(AccessView view) {
    if (!wanted) return;
    {
        Exchange& e = exchange();
        std::lock_guard<std::mutex> guard(e.lock);
        if (e.latest.viewCount > 0 && sameView(e.latest.view, view)) return;
        e.latest.view = std::move(view);
        ++e.latest.viewCount;
    }
    wakeBackEnd();
}

void publishEditedText(const std::string& utf8) {
    if (!wanted) return;
    {
        Exchange& e = exchange();
        std::lock_guard<std::mutex> guard(e.lock);
        AccessElement* entry = nullptr;
        for (AccessElement& element : e.latest.view.elements)
            if (element.focused &&
                (element.role == AccessRole::Field || element.role == AccessRole::AddressBar))
                entry = &element;
        if (!entry || entry->text == utf8) return;
        entry->text = utf8;
        // Each step, not only the last, so that every character typed or
        // removed is told even when the bus's thread comes late.
        if (e.edits.size() >= kMostEdits) e.edits.erase(e.edits.begin());
        e.edits.push_back(utf8);
        ++e.latest.viewCount;
    }
    wakeBackEnd();
}

void publishAccessStatus(const std::string& utf8, bool anew) {
    if (!wanted) return;
    {
        Exchange& e = exchange();
        std::lock_guard<std::mutex> guard(e.lock);
        const double now = timerSeconds();
        if (utf8.empty() && now - e.appearedAt < kReadableSeconds) return;
        if (e.latest.status == utf8 && !anew) return;
        if (!utf8.empty() && (anew || e.latest.status.empty())) {
            ++e.latest.appearances;
            e.appearedAt = now;
        }
        e.latest.status = utf8;
        ++e.latest.statusCount;
    }
    wakeBackEnd();
}

bool takeAccessPublished(AccessPublished& known, std::vector<std::string>& edits) {
    Exchange& e = exchange();
    std::lock_guard<std::mutex> guard(e.lock);
    edits.swap(e.edits);
    e.edits.clear();
    if (e.latest.viewCount == known.viewCount && e.latest.statusCount == known.statusCount &&
        e.latest.activeCount == known.activeCount)
        return false;
    known = e.latest;
    return true;
}

void setWindowActive(bool active) {
    if (!wanted) return;
    {
        Exchange& e = exchange();
        std::lock_guard<std::mutex> guard(e.lock);
        if (e.latest.windowActive == active) return;
        e.latest.windowActive = active;
        ++e.latest.activeCount;
    }
    wakeBackEnd();
}

void setWindowPlacement(WindowPlacement placement) {
    Exchange& e = exchange();
    std::lock_guard<std::mutex> guard(e.lock);
    e.placement = placement;
}

WindowPlacement windowPlacement() {
    Exchange& e = exchange();
    std::lock_guard<std::mutex> guard(e.lock);
    return e.placement;
}
