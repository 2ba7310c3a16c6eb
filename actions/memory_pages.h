// What the bookmarks and the history have in common: both are ordinary VEK
// pages in the reader's NUVA folder, whose entries are link records that
// NUVA writes so that nuva-check finds nothing in them, and both show a
// short page of NUVA's own while they hold nothing.
#pragma once
#include <string>

// The characters of a row of the standard window: a label longer than the
// room left on its row is cut off at the window's edge.
constexpr int kRowCharacters = 79;

// The line end NUVA writes text files with.
inline const char kLineEnd[] = "\r\n";

// A link record's label showing `location` in at most `room` characters:
// only what the font shows as it is and the record keeps whole (the
// characters 32 to 126 but ">", which would end the label), anything else
// as "?"; a location too long loses its start to "...".
std::string locationLabel(const std::string& location, int room);
// The link record leading to `location`, with its line end.
std::string linkRecord(const std::string& location, int room);
// Whether a location can be the target of a record: one line, no NUL, no
// byte that ends the readable text.
bool fitsInARecord(const std::string& location);
// The target of the link record `line` (a line of a page, without its line
// end); false when it is no link record.
bool linkTarget(const std::string& line, std::string& target);

// The file at `path` whole, in `text`; a missing file reads as empty.
// False when it stands but cannot be read, with the reason in `reason`.
bool readPageFile(const std::string& path, std::string& text, std::string& reason);

// Shows `text` as a page of NUVA's own named `name` (written into the
// program's private folder, gone when it ends); with no private folder,
// `fallback` is opened instead.
void showOwnPage(const std::string& name, const std::string& text, const std::string& fallback);
// Whether `location` is a page NUVA wrote for itself, which goes when it
// ends: such a page is neither bookmarked nor kept in the history.
bool isOwnPage(const std::string& location);
