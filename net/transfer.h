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

// How a transfer ended, as far as wget tells it. A page or fragment shows
// what its file holds whatever this says; a download keeps its file only
// when it is Done.
enum class TransferOutcome {
    Done,           // wget reported success
    NotFound,       // the server answered with an error, such as 404
    CannotConnect,  // the network failed before anything arrived
    CutShort,       // the network failed, or time ran out, after part arrived
    DiskFull,       // writing the output file failed
    Stopped,        // the reader stopped it, or a signal ended wget
    Refused,        // never started: no program can be handed the location
    Failed,         // wget could not be started, or failed otherwise
};

// A location or output name holding a NUL byte is Refused: nothing runs and
// the output file stays as it was. For a Download the output is a hidden
// file of the caller's own, which it removes unless the transfer is Done.
// A stop the reader asks for (the stop query) ends the transfer at once,
// keeping what arrived, and keeps every later one from starting until it is
// cleared: such a one leaves the output file empty, as a transfer that
// fetched nothing. Both are Stopped.
TransferOutcome runDownloader(const std::string& outputName, const std::string& location,
                              TransferKind kind);
// Whether the latest runDownloader was stopped, or kept from starting, by a
// stop the reader asked for.
bool transferStopped();
// When the latest runDownloader returned, on the monotonic clock
// (base/timer.h); long ago when none ran.
double lastTransferEnd();

// Asks whether the reader wants the transfers stopped; while set, a wget
// under way is watched with it and ended as soon as it answers true. The
// browser sets the window's Escape latch; nullptr (the default) never stops.
using StopQuery = bool (*)();
void setTransferStopQuery(StopQuery query);

// What carries out a transfer. The browser starts wget; a tool that must
// never fetch anything (the page checker, the fuzz targets) puts in its own,
// which should leave the output file as an unreachable location would: empty.
// Its transfers end as CannotConnect.
using TransferFunction = void (*)(const std::string& outputName, const std::string& location);
// nullptr puts wget back.
void setTransferFunction(TransferFunction transfer);

// For a tool that says why a transfer failed (nuva-shot): while an observer
// is set, wget writes its messages into `logPath`, and the observer is told
// each transfer's output name, location and runProgram's result for wget
// (its exit status, kProgramFailed or kProgramStopped). nullptr stops it.
using TransferObserver = void (*)(const std::string& outputName, const std::string& location,
                                  int status);
void observeTransfers(TransferObserver observer, const std::string& logPath);

// Asks whether `location` can be had, without fetching it (wget's spider
// mode), under the settings and bounds of every transfer; wget writes what
// it did to `logFile`. Returns wget's exit status (0: it can be had), -1
// when wget could not be started or had to be stopped. Safe to call from
// several threads at once.
int probeLocation(const std::string& location, const std::string& logFile);
