/*
 * Answers what paths name through stat, finds the NUVA folder above a file, and keeps a remembered
 * working-folder path. rememberWorkingFolder must run first: until it does, or when it failed,
 * followWorkingFolder returns false and byWorkingFolderPath returns paths unchanged.
 * EnteredDirectory saves the working directory before changing it and enters it again when
 * destroyed.
 */
#include "base/folders.h"

#include <sys/stat.h>
#include <unistd.h>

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
    // The path is made absolute and normalised first, so ".." is resolved by name before any
    // folder is climbed: for /a/b/../c/page.txt the climb checks /a/c, then /a, then /.
    const fs::path file = fs::absolute(path, failed).lexically_normal();
    if (failed) return {};
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (holdsSysFolder(folder.string())) return folder.string();
        if (folder == folder.root_path()) break;
    }
    return {};
}

namespace {
std::string workingFolder;
}  // namespace

void rememberWorkingFolder() {
    std::error_code failed;
    workingFolder = std::filesystem::current_path(failed).string();
    if (failed) workingFolder.clear();
}

bool followWorkingFolder() {
    struct stat here, named;
    if (workingFolder.empty() || ::stat(workingFolder.c_str(), &named) != 0 ||
        !S_ISDIR(named.st_mode))
        return false;
    // The same device and inode means the program already stands in the folder under that path, so
    // nothing is entered.
    if (::stat(".", &here) == 0 && here.st_dev == named.st_dev && here.st_ino == named.st_ino)
        return false;
    return ::chdir(workingFolder.c_str()) == 0;
}

std::string byWorkingFolderPath(const std::string& path) {
    if (workingFolder.empty() || path.empty() || path[0] == '/') return path;
    return workingFolder + "/" + path;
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
