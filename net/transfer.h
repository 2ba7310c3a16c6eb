// The one way the browser starts wget: directly, never through a shell, with
// the output name and the location each as a single argument.
#pragma once
#include <cstdint>
#include <string>

// A page or fragment the browser reads itself is cut off at this size, far
// above any real page, so a server cannot fill the disk or the memory; what
// arrived is shown. A download the reader asked for has no bound.
constexpr int64_t kPageSizeLimit = int64_t(64) << 20;
enum class TransferKind { Page, Download };

void runDownloader(const std::string& outputName, const std::string& location, TransferKind kind);

// What carries out a transfer. The browser starts wget; a tool that must
// never fetch anything (the page checker, the fuzz targets) puts in its own,
// which should leave the output file as an unreachable location would: empty.
using TransferFunction = void (*)(const std::string& outputName, const std::string& location);
// nullptr puts wget back.
void setTransferFunction(TransferFunction transfer);

// Asks whether `location` can be had, without fetching it (wget's spider
// mode), under the settings and bounds of every transfer; wget writes what
// it did to `logFile`. Returns wget's exit status (0: it can be had), -1
// when wget could not be started or had to be stopped. Safe to call from
// several threads at once.
int probeLocation(const std::string& location, const std::string& logFile);
