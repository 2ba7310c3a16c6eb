#pragma once
#include <string>

// Saves the target under its last path segment in the working directory
// (never over an existing file), then shows the same page again.
void downloadFile(const std::string& target);
// The name a download of `target` is saved under, given the files that
// already stand in the working directory; "" when nothing may be written.
std::string downloadName(const std::string& target);
// A download is written under a hidden name, this and eight hex digits,
// until it is whole; a later start removes what a browser that was killed
// meanwhile left under such a name.
constexpr char kPartPrefix[] = ".nuva-download-";
