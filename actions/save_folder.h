// Whether the reader's files may be written into the working directory.
// Started outside any NUVA folder, NUVA runs in a folder of its own; when
// that one cannot be used it runs on in the folder it was started in,
// which is the reader's (from the desktop menu, their home folder) and is
// never written: downloads and Set home are then refused.
#pragma once
#include <string>

// From now on nothing is saved, for `reason` (a few words for the reader).
void refuseSaving(const std::string& reason);
// Why nothing may be saved; "" when the working directory may be written.
const std::string& savingRefused();
