// The one way the browser tells the reader that something they asked for
// failed: a band over the lower part of the page, where the download
// message stands, in its colours and size. The page comes back over it with
// the next render, so it never hides a link for longer than one look.
#pragma once
#include <cstdint>
#include <string>

// The headline on the first line; a detail, when given, on a second line
// below it, smaller when it would not fit at the headline's size.
void showNotice(const std::string& headline, const std::string& detail = {});
// One line of the band from kMessageLeft at `top`: in the large letters
// when it fits within the page window, else in the small ones, cut at the
// page window's edge; nothing is drawn outside the band.
void drawMessageLine(const std::string& text, int64_t top);
// The characters a line of the band holds in the small letters.
int messageLineChars();
// `name` as a line leaves room for it: whole when it has `room` characters
// or fewer, else its end after "...", since a name's end (".1", ".tar.gz")
// is what tells it from another.
std::string nameEnd(const std::string& name, int room);
// Tells a screen reader the message the band over the lower page window
// shows now (a notice, the download message), as the window shows it; the
// band reaches down to `bottom`. `anew`: a message that appears, not one
// that changes in place.
void announceMessage(int64_t bottom, bool anew = true);
