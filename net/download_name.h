// What a download link's target gives to save the file under, shared by the
// browser, which saves under it, and the page checker, which warns when it
// gives nothing.
#pragma once
#include <string>

// Everything after the last "/", the whole target when it has none.
std::string lastSegment(const std::string& target);
// Whether that segment can name a file at all: not empty (a target ending
// in "/"), not "." or "..", and without a NUL byte, which would cut the name
// short for the file system.
bool segmentNamesAFile(const std::string& target);
