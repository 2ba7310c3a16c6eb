// What the programs keep on disk only while they run: folders of their own
// in the temporary folder, and files elsewhere that go with them (a
// download's hidden part). Each is held by a lock that the system drops
// when its holder ends, however it ends, so a later start of any of the
// programs can tell what one that no longer runs left behind from what a
// running one still uses (whatever became of its process number), and
// removes only the first. A sudden exit removes what is held; an ordinary
// end lets go of each in turn.
#pragma once
#include <sys/types.h>

#include <string>

struct HeldPath {
    std::string path;  // "" while nothing is held
    int lock = -1;     // the descriptor whose lock holds it
    int entry = -1;    // its entry in what a sudden exit removes
};

// Holds a new folder of mode 0700 in the temporary folder (TMPDIR, or /tmp
// when that is unset or empty); false, with errno set, when none can be
// made.
bool holdNewFolder(HeldPath& folder);

// Holds a new empty file named `prefix` and eight random hex digits
// (`prefix` may begin with a folder). Returns 0, or the errno when none
// can be made.
int holdNewFile(const std::string& prefix, HeldPath& file);

// Lets go of what is held: removed (a folder with everything in it) when
// `remove`, else left where it is, such as a file given its own name.
void letGo(HeldPath& held, bool remove);

// A folder of the program's own, held from the first call until the
// program ends, when it is removed with everything in it; "" when it
// cannot be made.
const std::string& privateFolder();
// Whether `path` names something in that folder; false while there is
// none (asking makes none).
bool insidePrivateFolder(const std::string& path);

// Removes the temporary folders that no running program holds, and in
// the working directory the files named `filePrefix` and eight hex digits
// that none holds. Only what belongs to this user, never through a link.
void removeUnheld(const std::string& filePrefix);

// Removes the files named `prefix` and eight hex digits that none holds;
// `prefix` may begin with a folder, as for holdNewFile.
void removeUnheldFiles(const std::string& prefix);

// Removes a file, or a folder with everything in it; false when something
// stayed. Safe in a signal handler.
bool removeFileOrTree(const char* path);

// The mode a file created with 0666 gets under the process's umask.
mode_t newFileMode();
