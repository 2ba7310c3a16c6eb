/*
 * Takes a download target's last path segment and judges whether it can name a file at all.
 */
#include "net/download_name.h"

#include "base/strings.h"

std::string lastSegment(const std::string& target) {
    int length = static_cast<int>(target.size());
    return rightChars(target, length - findTextLast(target, "/", -1));
}

bool segmentNamesAFile(const std::string& target) {
    const std::string name = lastSegment(target);
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}
