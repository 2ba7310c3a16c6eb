// One layout of the page from its top that never draws. Whenever it reaches
// the first row of the next scroll position, that position's pass is taken
// up right there, in the same process, and drawn to its end; then the
// layout goes on as if nothing had happened. What a pass from the top would
// have done above the window is exactly what the layout has done, since
// nothing above the window depends on where the window is, as long as the
// fragment cache is what it was when the layout went by. A pass that takes a
// slot of the cache for a fragment changes it: an include without a location
// above the window then reads another slot, whose file may hold anything an
// earlier page left. The layout is then made again from the top, as the next
// pass from the top would lay the page out; the cache has four slots, so
// that happens at most four times.
#include "document/scroll_walk.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "base/textfile.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/records.h"
#include "document/renderer.h"
#include "document/renderer_internal.h"

namespace {

struct Walk {
    ScrollWalk hooks;
    int32_t nextPosition = 0, last = 0;
    bool inPass = false, done = false;
    bool layOutAgain = false;      // a pass took a fragment slot
    PassLayout* layout = nullptr;  // the layout's own
    // The record the layout is carrying out, and where the layout stood
    // before it.
    PassLayout recordStart;
    std::string_view line;
    int64_t nextLine = 0;
    // The page colours of 'F' and 'B' records outlive a pass: until a pass
    // meets one of its own, it has the last one the pass before it met.
    // The same goes for a '#' or ':' record without a colour, which takes
    // the page's: the layout's colour is then the carried one.
    bool ownText = false, ownFill = false;
    bool textCarried = false, fillCarried = false;
    int32_t carriedText = 0, carriedFill = 0;
    PageState lastPass;  // the page state the last position's pass left
};

// The walk under way, for stopLayout, which its watcher calls from inside
// it; every other function is handed the walk.
Walk* walking = nullptr;

int takenSlots() {
    int taken = 0;
    for (int n = 1; n <= kIncludeCount; ++n) taken += page.includes[n].location.empty() ? 0 : 1;
    return taken;
}

// Draws one position; whether the walk goes on after it.
bool drawPosition(Walk& walk, int32_t position, const PassResume* from) {
    void* const context = walk.hooks.context;
    if (!from && walk.hooks.layoutStarts) walk.hooks.layoutStarts(context);
    page.scrollRow = position;
    if (walk.hooks.passStarts) walk.hooks.passStarts(position, context);
    walk.inPass = true;
    if (from) {
        renderPageFrom(*from);
    } else {
        renderPage();
    }
    walk.inPass = false;
    walk.carriedText = page.pageTextColour;
    walk.carriedFill = page.pageFillColour;
    const bool more = page.atEnd == 0 && position < walk.last;
    const bool wanted =
        !walk.hooks.passEnds || walk.hooks.passEnds(position, walk.nextLine, context);
    return more && wanted;
}

// The layout has just reached the first row of the next position.
void takeUpPass(Walk& walk, const PassEvent& e) {
    PassResume from;
    from.left = {e.leftTag, e.part};
    from.layout = from.left.tag == kWholeRecord ? walk.recordStart : e.layout;
    from.line = walk.line;
    from.nextLine = walk.nextLine;
    if (walk.textCarried) from.layout.textColour = walk.carriedText;
    if (walk.fillCarried) from.layout.fillColour = walk.carriedFill;
    const int takenBefore = takenSlots();
    PageState layoutsOwn = page;
    if (!walk.ownText) page.pageTextColour = walk.carriedText;
    if (!walk.ownFill) page.pageFillColour = walk.carriedFill;
    const bool more = drawPosition(walk, e.layout.row, &from);
    // The fragment cache is one for every pass, as in the browser: what a
    // pass put in it stays.
    for (int n = 1; n <= kIncludeCount; ++n) layoutsOwn.includes[n] = page.includes[n];
    walk.layOutAgain = more && takenSlots() != takenBefore;
    std::swap(page, layoutsOwn);
    walk.lastPass = std::move(layoutsOwn);
    walk.nextPosition += kScrollStep;
    walk.done = !more;
    // The rest of the layout is of no use.
    if (walk.done || walk.layOutAgain) walk.layout->stopped = true;
}

void watchWalk(const PassEvent& e, void* context) {
    Walk& walk = *static_cast<Walk*>(context);
    // What a stopped layout still says on its way out is of no use either.
    if (walk.done || walk.layOutAgain) return;
    if (!walk.inPass && e.note == PassNote::NewRow && e.layout.row == walk.nextPosition) {
        takeUpPass(walk, e);
        if (walk.done || walk.layOutAgain) return;
    }
    if (walk.hooks.watcher) walk.hooks.watcher(e);
}

void noteColours(Walk& walk, std::string_view line) {
    if (line.empty()) return;
    if (line[0] == 'F') walk.ownText = true;
    if (line[0] == 'B') walk.ownFill = true;
    if (line[0] == '#') walk.textCarried = line.size() == 1 && !walk.ownText;
    if (line[0] == ':') walk.fillCarried = line.size() == 1 && !walk.ownFill;
}

// From the top of the page, with the page state the last pass left, as
// the next pass from the top starts.
void layOut(Walk& walk) {
    walk.ownText = walk.ownFill = walk.textCarried = walk.fillCarried = false;
    walk.layOutAgain = false;
    if (walk.hooks.layoutStarts) walk.hooks.layoutStarts(walk.hooks.context);
    FileHandle file;
    openFile(file, pageFileName(), FileMode::Input);
    resetForPass();
    page.scrollRow = INT32_MAX;  // the layout itself never draws
    PassLayout layout;
    walk.layout = &layout;
    startOrStopDrawing(layout);
    std::string line;
    // As in a pass, the first line is read untested.
    for (bool first = true; isOpen(file) && !layout.stopped && (first || !atEndOfFile(file));
         first = false) {
        walk.recordStart = layout;
        readLine(file, line);
        walk.line = line;
        walk.nextLine = filePosition(file);
        noteColours(walk, line);
        if (passWatcher) passWatcher({PassNote::LineRead, layout, line});
        carryOutRecord(layout, line);
    }
    walk.layout = nullptr;
}

}  // namespace

namespace {

// The layout ended above the next position: the page is shorter than the
// passes before saw it, since one of them took a fragment slot that an
// include without a location above had read. A pass from the top at that
// position, and at each after it, lays the whole page out above its
// window and draws nothing; they differ only in the page colours the one
// before left, so the second such pass leaves what every later one does.
void drawPastTheEnd(Walk& walk) {
    std::swap(page, walk.lastPass);
    if (drawPosition(walk, walk.nextPosition, nullptr)) drawPosition(walk, walk.last, nullptr);
    std::swap(page, walk.lastPass);
}

void walkPositions(int32_t first, int32_t last, const ScrollWalk& hooks, bool draws) {
    Walk walk;
    walk.hooks = hooks;
    walk.last = last;
    walk.carriedText = page.pageTextColour;
    walk.carriedFill = page.pageFillColour;
    walk.lastPass = page;
    const PassWatcher before = passWatcher;
    setPassWatcher({watchWalk, &walk});
    Walk* const outer = walking;
    walking = &walk;
    walk.nextPosition = first;
    if (first == 0) {
        walk.done = !drawPosition(walk, 0, nullptr);
        walk.lastPass = page;
        walk.nextPosition = kScrollStep;
    }
    while (!walk.done && walk.nextPosition <= last) {
        layOut(walk);
        if (!walk.layOutAgain) break;
        page = walk.lastPass;
    }
    // The page is left as the last position's pass left it, with whatever
    // the fragment cache holds by now.
    for (int n = 1; n <= kIncludeCount; ++n) walk.lastPass.includes[n] = page.includes[n];
    if (draws && !walk.done && walk.nextPosition <= last) drawPastTheEnd(walk);
    page = std::move(walk.lastPass);
    setPassWatcher(before);
    walking = outer;
}

}  // namespace

void walkScrollPositions(int32_t first, int32_t last, const ScrollWalk& hooks) {
    walkPositions(first, last, hooks, true);
}

namespace {

// What the layout tells about the page's end: a pass ends with the page
// inside the window (atEnd) when it started drawing, since the page
// reaches its first row, and either the page ends above the window's last
// row or the record that fills the window is the page's last.
struct PageEnd {
    int32_t from = 0;           // the position Down starts from
    int32_t lastRow = 0;        // the row the page ends on
    int64_t lines = 0;          // records read so far
    std::vector<int64_t> fill;  // for each position after `from`: the record
                                // that first reached the row below its window
};

void watchEnd(const PassEvent& e, void* context) {
    PageEnd& pageEnd = *static_cast<PageEnd*>(context);
    if (e.note == PassNote::LineRead) ++pageEnd.lines;
    if (e.note != PassNote::NewRow) return;
    pageEnd.lastRow = std::max(pageEnd.lastRow, e.layout.row);
    const int64_t below = int64_t(pageEnd.from) + kScrollStep + kWindowRows;
    const int64_t n = (e.layout.row - below) / kScrollStep;
    if (e.layout.row >= below && (e.layout.row - below) % kScrollStep == 0 &&
        n == int64_t(pageEnd.fill.size()))
        pageEnd.fill.push_back(pageEnd.lines);
}

}  // namespace

void layOutPage(PassWatcher watcher) {
    ScrollWalk hooks;
    hooks.watcher = watcher;
    // A position no page reaches: the walk lays the page out and draws none.
    constexpr int32_t kNowhere = INT32_MAX / kScrollStep * kScrollStep;
    walkPositions(kNowhere, kNowhere, hooks, false);
}

void stopLayout() {
    if (!walking || walking->inPass || !walking->layout) return;
    walking->done = true;
    walking->layout->stopped = true;
}

int32_t lastScrollPosition() {
    PageEnd pageEnd;
    pageEnd.from = page.scrollRow;
    layOutPage({watchEnd, &pageEnd});
    int32_t found = page.scrollRow;
    for (int64_t q = int64_t(page.scrollRow) + kScrollStep, n = 0; q <= pageEnd.lastRow;
         q += kScrollStep, ++n) {
        const bool endsInside = q + kWindowRows > pageEnd.lastRow;
        if (endsInside ||
            (n < int64_t(pageEnd.fill.size()) && pageEnd.fill[size_t(n)] == pageEnd.lines)) {
            found = int32_t(q);
            break;
        }
    }
    return found;
}

void scrollToPageEnd() {
    if (page.atEnd != 0) return;
    const int32_t last = lastScrollPosition();
    if (last > page.scrollRow) walkScrollPositions(last, last, {});
}

bool pageHasIncludes() {
    FileHandle file;
    openFile(file, pageFileName(), FileMode::Input);
    std::string line;
    // As in a pass, the first line is read untested.
    for (bool first = true; isOpen(file) && (first || !atEndOfFile(file)); first = false) {
        readLine(file, line);
        if (!line.empty() && line[0] == '"') return true;
    }
    return false;
}
