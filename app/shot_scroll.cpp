#include "app/shot_scroll.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>

#include "document/page_state.h"
#include "document/renderer.h"
#include "document/scroll_walk.h"
#include "platform/headless.h"

namespace {

void say(const std::string& message) { std::fprintf(stderr, "nuva-shot: %s\n", message.c_str()); }

std::string rowText(long row) { return "row " + std::to_string(row); }

// The position the Down key stops at on its way to `last`: the first where
// the page ends inside the window, or `last`.
int32_t walkDown(int32_t last) {
    if (last >= kScrollStep && page.atEnd == 0) walkScrollPositions(kScrollStep, last, {});
    return page.scrollRow;
}

// Why the Down key went no further than `reached` on the way to `asked`.
std::string whyStopped(long asked, int32_t reached) {
    if (page.atEnd != 0 && asked - reached >= kScrollStep)
        return "the page ends in the window there, so the Down key goes no further";
    return "the window scrolls " + std::to_string(kScrollStep) + " rows at a time";
}

}  // namespace

void scrollDown(long rows) {
    const int32_t reached = walkDown(int32_t(rows / kScrollStep * kScrollStep));
    if (reached < rows)
        say("--scroll " + std::to_string(rows) + " stopped at " + rowText(reached) + ": " +
            whyStopped(rows, reached));
}

void drawOutOfSight(const std::function<void()>& draw) {
    const SurfaceSnapshot shown = takeSurfaceSnapshot();
    const PageState before = page;
    draw();
    restoreSurfaceSnapshot(shown);
    // The fragments fetched on the way stay fetched: a later pass would
    // fetch them again, and warn twice of any that fail.
    IncludeSlot fetched[kIncludeCount + 1];
    std::copy(std::begin(page.includes), std::end(page.includes), fetched);
    page = before;
    std::copy(std::begin(fetched), std::end(fetched), page.includes);
}

namespace {

// Where the Down key stops on its way from the top (drawn there) to
// `position`. Without includes, every pass lays out what one layout does
// above its window, so that layout tells where the first pass that reaches
// the page's end is; with them, the way is scrolled out of sight.
int32_t downStopsAt(int32_t position) {
    if (page.atEnd != 0) return 0;
    if (!pageHasIncludes()) {
        const int32_t last = lastScrollPosition();
        return last > page.scrollRow ? std::min(last, position) : position;
    }
    int32_t reached = position;
    drawOutOfSight([&] { reached = walkDown(position); });
    return reached;
}

}  // namespace

void jumpTo(long rows) {
    const int32_t position = int32_t(rows / kScrollStep * kScrollStep);
    const int32_t reached = position >= kScrollStep ? downStopsAt(position) : position;
    if (reached < position)
        say("--jump " + std::to_string(rows) + " draws from " + rowText(position) + ", past " +
            rowText(reached) + ", the last the Down key reaches on this page");
    page.scrollRow = position;
    renderPage();
}
