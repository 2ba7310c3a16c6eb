// SYS/VEK.INI, which holds only the home location.
#pragma once
#include <string>

extern const char kSettingsFile[];

// The first field of the settings file's first line, whole however long;
// "" when the file is missing.
std::string readHomeSetting(const std::string& path = kSettingsFile);
// Replaces the settings file at `path` with the line keeping `location`:
// written whole (replaceFile), so the file is always the old one or the
// new one, and two browsers saving at once never mix their lines. Returns
// "" when saved, else a few words saying why it was not, and the system's
// error number in `error` when one is given (0 for a location refused); the
// old file is then untouched.
std::string writeHomeSetting(const std::string& path, const std::string& location,
                             int* error = nullptr);
// Set home: the same, for SYS/VEK.INI.
std::string saveHomeSetting(const std::string& location);
// The Set home button: keeps the page on screen as home, in the settings
// file and for the Home button; with no page on screen, or when the file
// cannot be written, keeps the old home and says why in the notice place.
void setHomeToPage();
