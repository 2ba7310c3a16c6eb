// A program's output file, named by its user: a regular file gets the output
// whole or not at all (it goes to a temporary file beside the target and is
// renamed over it only when complete); anything else that already exists (a
// FIFO, a device) is written in place and never replaced.
#pragma once
#include <functional>
#include <string>

// Writes into the open descriptor, which the caller closes; false with the
// reason in `message`.
using OutputWriter = std::function<bool(int fd, std::string& message)>;

// False with `error` naming the file and the reason.
bool writeOutputFile(const std::string& path, const OutputWriter& write, std::string& error);
