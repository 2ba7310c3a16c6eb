// SYS/VEK.INI, which holds only the home location.
#pragma once
#include <string>

extern const char kSettingsFile[];

// The first field of the settings file's first line, whole however long;
// "" when the file is missing.
std::string readHomeSetting();
// The line that keeps `location` so that reading it back gives it whole:
// the location as it is whenever that reads back unchanged (so an ordinary
// location is written as it always was), else between double quotes, which
// keep commas and leading blanks. False when neither reads back whole: a
// location that needs the quotes but holds a double quote itself, or one
// holding a line end or the end-of-text byte.
bool homeSettingLine(const std::string& location, std::string& line);
// Replaces the settings file at `path` with the line keeping `location`:
// written under a name of its own beside it, put on disk, then renamed over
// it, so the file is always whole, the old one or the new one, and two
// browsers saving at once never mix their lines. Returns "" when saved,
// else a few words saying why it was not, and the system's error number in
// `error` when one is given (0 for a location refused); the old file is
// then untouched.
std::string writeHomeSetting(const std::string& path, const std::string& location,
                             int* error = nullptr);
// Set home: the same, for SYS/VEK.INI.
std::string saveHomeSetting(const std::string& location);
