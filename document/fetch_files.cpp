#include "document/fetch_files.h"

#include "base/strings.h"

namespace {
std::string namePrefix = "SYS/VEKT", nameSuffix = ".VEK";
}  // namespace

void setFetchFileNames(const std::string& prefix, const std::string& suffix) {
    namePrefix = prefix;
    nameSuffix = suffix;
}

std::string fetchFileName(const std::string& prefix, int number, const std::string& suffix) {
    return prefix + "0" + decimalText(number) + suffix;
}

std::string fetchFile(int number) { return fetchFileName(namePrefix, number, nameSuffix); }
