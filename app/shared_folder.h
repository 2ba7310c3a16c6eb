// Several browsers in one folder. The first keeps its fetched page and
// fragments under the usual names in SYS/; each later one takes the lowest
// numbered set of names of its own there, so no window ever shows another's
// page. Who holds which set is a lock on one file a set, which the system
// drops when its holder ends however it ends, so a set left behind by a
// browser that was killed is found free, and its files removed, by a later
// start. A browser that ends removes its lock file, so that nothing of it
// stays in the author's folder but the first set's fetched files.
#pragma once
#include <string>

// The lowest set of fetch files in SYS/ that no running browser holds, now
// held through `lockFd` until that is closed; -1 when no lock file can be
// made there (no SYS/, or one that cannot be written) or all are held.
int takeFetchSet(int& lockFd);
// Removes the files of every numbered set that no running browser holds,
// but `own`'s, and the lock files they left.
void removeFreeFetchSets(int own);
// Lets a set taken with takeFetchSet go, removing its lock file.
void releaseFetchSet(int set, int lockFd);

// Removes what programs that no longer run left in the working directory
// and the temporary folder: hidden parts of downloads, private folders.
void removeLeftovers();

// Takes a set for this browser and names its fetch files after it;
// without a usable SYS/, they go in the program's private folder.
// Everything is let go, and the numbered set's files removed, when the
// program exits.
void claimFetchFiles();
// For a program that draws a page and ends (nuva-shot): its fetch files in
// its private folder, so that it leaves nothing of its own in SYS/ (the
// folder an author publishes from), starting with copies of the fragment
// slot files a browser here left in SYS/, which a window would read; a set
// in SYS/ only when no private folder can be made.
void claimPrivateFetchFiles();
