/*
 * Builds the names of fetch files from a folder, a set and a file number; useFetchFiles stores the
 * folder and set that fetchFile uses afterwards.
 */
#include "document/fetch_files.h"

#include "base/strings.h"

namespace {
std::string fetchFolder = "SYS";
int fetchSet = 0;
}  // namespace

std::string fetchFileName(const std::string& folder, int set, int number) {
    // Set 0 adds no set number, e.g. folder SYS, set 2, number 3 gives SYS/VEKT03-2.VEK.
    const std::string suffix = set == 0 ? ".VEK" : "-" + decimalText(set) + ".VEK";
    return folder + "/VEKT0" + decimalText(number) + suffix;
}

void useFetchFiles(const std::string& folder, int set) {
    fetchFolder = folder;
    fetchSet = set;
}

std::string fetchFile(int number) { return fetchFileName(fetchFolder, fetchSet, number); }
