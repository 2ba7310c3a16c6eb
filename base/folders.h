// Files and folders as paths: what a path names, and a working directory
// held for the length of a scope.
#pragma once
#include <string>

// Whether `path` names a regular file (a link to one counts).
bool isFile(const std::string& path);

// Whether `folder` ("" for the working directory) holds a SYS folder (a
// link to one counts), which makes it a NUVA folder.
bool holdsSysFolder(const std::string& folder);
// The NUVA folder that a file at `path` belongs to: the nearest folder above
// it that holds SYS/, as an absolute path; "" when none does. The one rule
// by which nuva, nuva-shot and nuva-check find the folder a page is read
// from.
std::string nuvaFolderOf(const std::string& path);

// The folder a program runs in, followed by its path: a site generator
// that removes the folder and makes it again, or an author who moves
// another folder in under its name, leaves the program standing in a
// folder that is gone or elsewhere. Remembers the working folder's path.
void rememberWorkingFolder();
// Enters the folder under the remembered path again when it is not the one
// the program stands in; true when it did.
bool followWorkingFolder();
// `path` (relative to the working folder) by the remembered path, so that
// it names what is under that path whichever folder is there.
std::string byWorkingFolderPath(const std::string& path);

// The working directory for the length of a scope: entered with enter, and
// the one before it entered again when this goes.
class EnteredDirectory {
public:
    // False, with `error` saying why, when the directory cannot be entered;
    // the working directory then stays as it was.
    bool enter(const std::string& path, std::string& error);
    ~EnteredDirectory();

private:
    std::string previous_;
};
