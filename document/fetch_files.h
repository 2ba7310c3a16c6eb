// The files that fetched pages and fragments are kept in: number 0 holds the
// page, 1 to 4 the include cache slots. Start-up names them once, before the
// first fetch; until it does they are SYS/VEKT00.VEK to SYS/VEKT04.VEK.
#pragma once
#include <string>

#include "document/page_state.h"

// The highest number: the page's file and one for each include slot.
constexpr int kLastFetchFile = kIncludeCount;
// A fetch file's name: prefix, "0", the number, suffix.
std::string fetchFileName(const std::string& prefix, int number, const std::string& suffix);
// The names this program's fetches use from now on.
void setFetchFileNames(const std::string& prefix, const std::string& suffix);
std::string fetchFile(int number);
inline std::string fetchedPageFile() { return fetchFile(0); }
