// Several browsers in one folder. The first keeps its fetched page and
// fragments under the usual names in SYS/; each later one takes the lowest
// numbered set of names of its own there, so no window ever shows another's
// page. Who holds which set is a lock on one file a set, which the system
// drops when its holder ends however it ends, so a set left behind by a
// browser that was killed is found free, and its files removed, by a later
// start.
#pragma once
#include <string>

// The lowest set of fetch files in SYS/ that no running browser holds, now
// held through `lockFd` until that is closed; -1 when no lock file can be
// made there (no SYS/, or one that cannot be written) or all are held.
int takeFetchSet(int& lockFd);
// The file of number `number` (0 the page, 1 to 4 the fragments) in set `set`.
std::string fetchSetFile(int set, int number);
// Removes the files of every numbered set that no running browser holds,
// but `own`'s.
void removeFreeFetchSets(int own);

// Removes the private folders in TMPDIR of browsers that were killed.
void removeFreePrivateFolders();

// Takes a set for this browser and names its fetch files after it; without
// a usable SYS/, they go in the private folder. Everything is let go, and
// the numbered set's files and the private folder removed, when the program
// exits.
void claimFetchFiles();
// For a program that draws a page and ends (nuva-shot): its fetch files in
// its private folder, so that it leaves nothing of its own in SYS/ (the
// folder an author publishes from); a set in SYS/ only when no private
// folder can be made.
void claimPrivateFetchFiles();
// A folder of this browser's own in TMPDIR, made at the first call and
// removed with everything in it at exit, or, after a kill, by a later
// start; "" when it cannot be made.
std::string privateFolder();
