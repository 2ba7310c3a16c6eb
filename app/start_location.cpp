/*
 * Reads nuva's command line into a StartRequest and decides where a start page is read from.
 * readCommandLine keeps the first argument that is not an option, passed through
 * locationFromDesktop, which turns a local file: URI into its percent-decoded path.
 * placeOfStartPage then finds the NUVA folder holding that page and addresses the page from there.
 */
#include "app/start_location.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/commandline.h"
#include "base/strings.h"
#include "net/transfer.h"

namespace fs = std::filesystem;

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes as the bytes they stand for; a stray % stays.
std::string percentDecoded(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        // A hex digit is read only when two characters follow the current one: "%20" gives a
        // space, while a trailing "%4" is kept as it is.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (text[i] == '%' && low >= 0) {
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

}  // namespace

StartRequest readCommandLine(int argc, char** argv) {
    StartRequest request;
    request.version = upperCase(commandTail(argc, argv)) == "-VER";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Once a location is taken, every later argument is skipped, -S included.
        if (!request.location.empty()) continue;  // what follows the page is ignored
        // A lone "-" is not an option here; it is taken as the location.
        if (arg.size() > 1 && arg[0] == '-') {
            if (upperCase(arg) == "-S") request.large = true;
        } else if (!arg.empty()) {
            request.location = locationFromDesktop(arg);
        }
    }
    return request;
}

std::string locationFromDesktop(const std::string& location) {
    if (leftChars(location, 7) != "file://") return location;
    std::string rest = location.substr(7);
    if (leftChars(rest, 9) == "localhost") rest.erase(0, 9);
    // Another machine's file cannot be read here; it shows as a missing page.
    if (rest.empty() || rest[0] != '/') return location;
    return percentDecoded(rest);
}

StartPlace placeOfStartPage(const std::string& location) {
    if (location.empty() || isRemote(location)) return {"", location};
    std::error_code ec;
    // Normalizing first lets lexically_relative below give a path inside the folder rather than
    // one full of "..".
    const fs::path page = fs::absolute(location, ec).lexically_normal();
    if (ec) return {"", location};
    const std::string folder = nuvaFolderOf(page.string());
    if (!folder.empty()) return {folder, page.lexically_relative(folder).string()};
    // When the current folder holds SYS/, the location is kept as given; otherwise the full path
    // is used, so it still names the page after the move to another folder.
    return {"", holdsSysFolder("") ? location : page.string()};
}
