// Comma-, blank- and line-separated fields read from an open text file, as
// the settings and data files hold them.
#pragma once
#include <cstdint>
#include <string>

#include "base/textfile.h"

std::string readTextField(FileHandle& h);
// The same text field with no length limit: for a value that must come back
// whole however long it is.
std::string readWholeTextField(FileHandle& h);
int32_t readIntField(FileHandle& h);
// `count` integer fields one after another, each as readIntField reads it;
// a plain number ended by a comma or a line end, as data files hold them,
// costs a few instructions.
void readIntFields(FileHandle& h, int32_t* values, size_t count);
