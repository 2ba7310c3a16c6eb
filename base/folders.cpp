#include "base/folders.h"

#include <sys/stat.h>

#include <filesystem>

bool isFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EnteredDirectory::enter(const std::string& path, std::string& error) {
    std::error_code failed;
    previous_ = std::filesystem::current_path(failed).string();
    if (!failed) std::filesystem::current_path(path, failed);
    if (failed) {
        error = "cannot use " + path + ": " + failed.message();
        previous_.clear();
    }
    return !failed;
}

EnteredDirectory::~EnteredDirectory() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
}
