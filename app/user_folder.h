// Where an installed nuva runs when it is started in a folder without SYS/
// (from the desktop menu, or from a terminal anywhere else): a folder of the
// user's own, stocked from the assets installed beside the program, so that
// nothing is written where it was started.
#pragma once
#include <string>

// The page a new user folder's settings name as home.
extern const char kWelcomePage[];

// share/nuva/ of the tree the running program was installed into, found from
// the program's own path so that an unpacked tree works wherever it is; ""
// when that path cannot be read.
std::string installedAssetsDir();
// $XDG_DATA_HOME/nuva, or ~/.local/share/nuva; "" when neither is known.
std::string userFolderPath();
// Makes `folder` and its SYS/ when missing and copies in the files under
// `assets` when their SYS/VERSION is newer than the folder's (or the folder
// has none); writes settings naming the welcome page when the folder has
// none. Never replaces the settings or anything else the assets do not hold.
// Returns false, with the reason in `error`, when the folder cannot be used.
bool prepareUserFolder(const std::string& assets, const std::string& folder,
                       std::string& error);
// Prepares the user folder and makes it the working directory; when it
// cannot, says why on stderr and stays where it is.
void enterUserFolder();
