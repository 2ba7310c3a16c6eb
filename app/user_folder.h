// Where an installed nuva runs when it is started in a folder without SYS/
// (from the desktop menu, or from a terminal anywhere else): a folder of the
// user's own, stocked from the assets installed beside the program, so that
// nothing is written where it was started.
#pragma once
#include <string>

// The page a new user folder's settings name as home.
extern const char kWelcomePage[];

// What keeps a NUVA folder from being used, where, and what the reader can
// do about it; `what` is empty when nothing does. `canEnter`: the folder and
// a real SYS/ folder in it stand, so NUVA can still run there, with what the
// problem leaves working.
struct FolderProblem {
    std::string what, where, todo;
    bool canEnter = false;
};
// The one line a terminal shows: what, where, and what to do.
std::string describeProblem(const FolderProblem& problem);

// share/nuva/ of the tree the running program was installed into, found from
// the program's own path so that an unpacked tree works wherever it is; ""
// when that path cannot be read.
std::string installedAssetsDir();
// $XDG_DATA_HOME/nuva, or ~/.local/share/nuva; "" when neither is known.
std::string userFolderPath();
// Makes `folder` and its SYS/ when missing and copies in the files under
// `assets` when their SYS/VERSION is newer than the folder's (or the folder
// has none); writes settings naming the welcome page when the folder has
// none, or only an empty or unreadable file. Never replaces the user's
// settings or anything else the assets do not hold, and never writes
// through a SYS that is a link.
FolderProblem prepareUserFolder(const std::string& assets, const std::string& folder);
// A settings file that is a folder can be neither read nor replaced.
FolderProblem checkSettingsFile(const std::string& folder);
// Whether NUVA runs in the user's own folder, with settings of the user's
// own there, and can write it: the one folder the pages opened are kept
// in, since a site's folder or one shared with others is no place for them.
bool runsInOwnFolder();
// Prepares the user folder and, when it can be worked in, makes it the
// working directory; returns what is wrong with it.
FolderProblem enterUserFolder();
