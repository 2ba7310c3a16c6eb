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

// For a tool that says why a transfer failed (nuva-shot): while an observer
// is set, wget writes its messages into `logPath`, and the observer is told
// each transfer's output name, location and wget's exit status (-1 when it
// could not be started or was stopped at the time-out). nullptr stops it.
using TransferObserver = void (*)(const std::string& outputName, const std::string& location, int status);
void observeTransfers(TransferObserver observer, const std::string& logPath);
