// The files that fetched pages and fragments are kept in: number 0 holds the
// page, 1 to 4 the include cache slots. Each browser in a folder uses a set
// of its own: set 0 is VEKT00.VEK to VEKT04.VEK, set n VEKT00-n.VEK to
// VEKT04-n.VEK. Start-up chooses the folder and the set once, before the
// first fetch; until it does they are set 0 in SYS/.
#pragma once
#include <string>

#include "document/page_state.h"

// The highest number: the page's file and one for each include slot.
constexpr int kLastFetchFile = kIncludeCount;
// The name of fetch file `number` of set `set` in `folder`.
std::string fetchFileName(const std::string& folder, int set, int number);
// The folder and set this program's fetches use from now on.
void useFetchFiles(const std::string& folder, int set);
std::string fetchFile(int number);
inline std::string fetchedPageFile() { return fetchFile(0); }
