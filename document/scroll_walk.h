// The page drawn at one scroll position after another, as the Down key has
// it drawn from the top, without a pass from the top for each position.
#pragma once
#include <cstdint>

#include "document/pass_notes.h"

struct ScrollWalk {
    // Hears every note of the layout and of each position's pass, as
    // setPassWatcher would; nullptr for none.
    PassWatcher watcher;
    // Just before and just after each position's pass. After it, the page
    // state is that pass's; false ends the walk there.
    void (*passStarts)(int32_t position, void* context) = nullptr;
    bool (*passEnds)(int32_t position, int64_t bytesLaidOut, void* context) = nullptr;
    // Just before each reading of the page from its top: each layout (the
    // first, and another whenever a pass changed what the page's includes
    // read) and each position's pass that is not taken up from a layout.
    void (*layoutStarts)(void* context) = nullptr;
    // The caller's own object, handed to the three hooks above.
    void* context = nullptr;
};

// Draws the page at the scroll positions from `first` to `last` (multiples
// of the scroll step), in order, each with the same pixels and the same page
// state as a pass from the top at that position after one at each position
// before it, and stops after a pass that reaches the end of the page. Where
// the page has come to end above a position (a pass took a fragment slot
// that an include above read), the passes there draw nothing and the walk
// goes on to `last`, as the Down key does.
// Positions before `first` are taken as drawn already, with the page's
// colours as they left them. It costs one layout of the page down to the
// last position and one window of records a position: each position's pass
// is taken up where the layout reaches that position's first row. A pass
// that fetches a fragment costs one more layout, from the top.
void walkScrollPositions(int32_t first, int32_t last, const ScrollWalk& walk);

// One layout of the whole page that draws nothing, each of its notes told
// to `watcher` (rows are page rows); the page state is left as it was, but
// for the fragments the layout fetched.
void layOutPage(PassWatcher watcher);
// Called by a layOutPage watcher that has heard all it needs: the layout
// ends there, so that the rest of a long page costs nothing.
void stopLayout();

// The scroll position the Down key stops at from page.scrollRow: the first
// position after it, a scroll step apart, whose pass reaches the end of
// the page. Found with one layout of the page that draws nothing; returns
// page.scrollRow when there is no such position.
int32_t lastScrollPosition();
// The End key: the window moved at once to lastScrollPosition() and drawn
// there as the Down presses on the way would leave it; nothing when the
// page already ends inside the window.
void scrollToPageEnd();
// Whether the page has an include record. Without one, every pass lays out
// above its window exactly what one layout does, so that layout tells what
// each pass on the way down does; with one, the fragments are fetched as
// passes reach them, and an include without a location reads whichever
// slot is free by then.
bool pageHasIncludes();
