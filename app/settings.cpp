#include "app/settings.h"

#include "actions/notice.h"
#include "actions/save_folder.h"
#include "base/fields.h"
#include "base/replace_file.h"
#include "base/textfile.h"
#include "document/page_state.h"

const char kSettingsFile[] = "SYS/VEK.INI";

namespace {
// Bytes the field reader never gives back inside a field: line ends, and
// the byte that ends a text file's readable text.
bool holdsLineEnd(const std::string& s) { return s.find_first_of("\r\n\x1a") != std::string::npos; }

// The line that keeps `location` so that reading it back gives it whole:
// the location as it is whenever that reads back unchanged (so an ordinary
// location is written as it always was), else between double quotes, which
// keep commas and leading blanks. False when neither reads back whole: a
// location that needs the quotes but holds a double quote itself, or one
// holding a line end or the end-of-text byte.
bool homeSettingLine(const std::string& location, std::string& line) {
    if (holdsLineEnd(location)) return false;
    const bool readsAsItIs = location.find(',') == std::string::npos &&
                             (location.empty() || location.find_first_of(" \t\"") != 0);
    if (readsAsItIs) {
        line = location;
        return true;
    }
    if (location.find('"') != std::string::npos) return false;
    line = "\"" + location + "\"";
    return true;
}
}  // namespace

std::string readHomeSetting(const std::string& path) {
    FileHandle settings;
    openFile(settings, path, FileMode::Input);
    std::string home = readWholeTextField(settings);
    closeFile(settings);
    return home;
}

std::string writeHomeSetting(const std::string& path, const std::string& location, int* error) {
    if (error) *error = 0;
    std::string line;
    if (!homeSettingLine(location, line))
        return holdsLineEnd(location) ? "it holds a line end" : "its \" cannot be kept in " + path;
    return replaceFile(path, line + "\r\n", error);
}

std::string saveHomeSetting(const std::string& location) {
    return writeHomeSetting(kSettingsFile, location);
}

void setHomeToPage() {
    // An empty home would open a blank page at every start, for good; and a
    // home that was not saved would be lost at the next start, so the Home
    // button keeps the one that was.
    std::string failure = page.location.empty() ? "there is no page to keep" : savingRefused();
    if (failure.empty()) failure = saveHomeSetting(page.location);
    if (failure.empty())
        page.homeLocation = page.location;
    else
        showNotice("Home not set:", failure);
}
