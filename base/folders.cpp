#include "base/folders.h"

#include <sys/stat.h>

#include <filesystem>

bool isFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool holdsSysFolder(const std::string& folder) {
    struct stat sys;
    const std::string path = folder.empty() ? "SYS" : folder + "/SYS";
    return ::stat(path.c_str(), &sys) == 0 && S_ISDIR(sys.st_mode);
}

std::string nuvaFolderOf(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path file = fs::absolute(path, failed).lexically_normal();
    if (failed) return {};
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (holdsSysFolder(folder.string())) return folder.string();
        if (folder == folder.root_path()) break;
    }
    return {};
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
