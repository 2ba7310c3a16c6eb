// The page that tells a reader, in the window, what keeps NUVA from using
// its folder and what to do about it: a desktop user never sees stderr.
#pragma once
#include <string>

#include "app/user_folder.h"

// The SYS folder to draw with: the one NUVA runs in when it holds a font,
// else the installed one, so the page can always be read.
std::string drawingAssets(const FolderProblem& problem);
// Writes the page into the private folder, with links to the welcome page
// and to `home` where they can be opened; returns its location, "" when it
// cannot be written.
std::string writeProblemPage(const FolderProblem& problem, const std::string& home);
