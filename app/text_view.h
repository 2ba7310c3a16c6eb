// nuva-shot's text view of the page window: its 48 rows as the glyphs on
// screen spell them, in UTF-8, then the links, download links, fields and
// submit buttons on screen with their rows, columns and targets. Made from
// the surface as drawn, so it shows what the picture shows, stale pixels
// and all; needs the glyph record kept (platform/headless.h) from the start.
#pragma once
#include <string>

std::string pageTextView();
// The same for the whole page, every row the Down key reaches (the rows of
// each window the reader scrolls to, as drawn there), from the top, without
// the empty rows below its end; the lists name each element once, at its
// row of the page. Leaves the page drawn at its last window.
std::string wholePageTextView();
