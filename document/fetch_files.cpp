#include "document/fetch_files.h"

#include "base/strings.h"

namespace {
std::string namePrefix = "SYS/VEKT", nameSuffix = ".VEK";
}  // namespace

void setFetchFileNames(const std::string& prefix, const std::string& suffix) {
    namePrefix = prefix;
    nameSuffix = suffix;
}

std::string fetchFile(int number) { return namePrefix + "0" + decimalText(number) + nameSuffix; }
