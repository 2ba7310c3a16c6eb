// The files that fetched pages and fragments are kept in: number 0 holds the
// page, 1 to 4 the include cache slots. Start-up names them once, before the
// first fetch; until it does they are SYS/VEKT00.VEK to SYS/VEKT04.VEK.
#pragma once
#include <string>

// The names become prefix, "0", the number, suffix.
void setFetchFileNames(const std::string& prefix, const std::string& suffix);
std::string fetchFile(int number);
inline std::string fetchedPageFile() { return fetchFile(0); }
