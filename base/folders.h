// Files and folders as paths: what a path names, and a working directory
// held for the length of a scope.
#pragma once
#include <string>

// Whether `path` names a regular file (a link to one counts).
bool isFile(const std::string& path);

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
