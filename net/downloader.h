// The one way the browser starts wget: directly, never through a shell, with
// the output name and the location each as a single argument.
#pragma once
#include <string>

void runDownloader(const std::string& outputName, const std::string& location);

// What carries out a transfer. The browser starts wget; a tool that must
// never fetch anything (the page checker, the fuzz targets) puts in its own,
// which should leave the output file as an unreachable location would: empty.
using TransferFunction = void (*)(const std::string& outputName, const std::string& location);
// nullptr puts wget back.
void setTransferFunction(TransferFunction transfer);
