// Where nuva-shot draws the page: scrolled down as the Down key does, or
// drawn from a row at once. Either says on standard error when it could not
// draw where it was asked; the picture is still the one the window shows.
#pragma once
#include <functional>

// Moves down the page as the Down key does, `rows` rows in steps of 16,
// leaving stale pixels as they are; says where it stopped, and why, when
// that is short of `rows`.
void scrollDown(long rows);
// Draws the page from `rows` rounded down to a step, in one pass from the
// top; says so when the reader's Down key can never get there.
void jumpTo(long rows);
// Runs `draw`, then puts back the picture and the page state as they were,
// keeping only the fragments fetched meanwhile: for a pass that must not
// show.
void drawOutOfSight(const std::function<void()>& draw);
