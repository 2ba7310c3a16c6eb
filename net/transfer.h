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

// Whether a location is fetched through a transfer: only one that starts
// with "http://", in exactly these lower-case letters; anything else,
// "HTTP://x" too, names a local file. A remote page is read from the copy
// its transfer leaves.
bool isRemote(const std::string& location);

// How a transfer ended, as far as wget tells it. A page or fragment shows
// what its file holds whatever this says; a download keeps its file only
// when it is Done.
enum class TransferOutcome {
    Done,              // wget reported success
    NotFound,          // the server answered with an error, such as 404 or 500
    CannotConnect,     // refused, unreachable, or a name that resolves nowhere
    NoAnswer,          // connected, and no answer came within the time-outs
    TooManyRedirects,  // the server kept sending it elsewhere
    CutShort,          // the network failed, time ran out, or a page reached its
                       // size bound, after part arrived
    DiskFull,          // writing the output file failed
    Stopped,           // the reader stopped it, or a signal ended wget
    Refused,           // never started: no program can be handed the location
    Failed,            // wget could not be started, or failed otherwise
};

// A transfer's end in the reader's words: a few words for the outcome ("not
// found", "no answer"), and wget's own detail when it gave one ("404 Not
// Found", "Connection refused"); both empty when it was Done.
struct TransferResult {
    TransferOutcome outcome = TransferOutcome::Done;
    std::string words, detail;
};
// The one reading of wget's exit status (or runProgram's kProgramFailed and
// kProgramStopped) and of the messages it logged; `received` is how many
// bytes of the body arrived, `sizeBound` the file-size bound wget ran under
// (0: none), so that a page cut at it is not taken for a full disk. Every
// program that says why a transfer failed (the browser, nuva-shot,
// nuva-check) words it through here. wget always logs in English: its
// environment is set so whatever the reader's language.
TransferResult judgeTransfer(int status, const std::string& log, int64_t received,
                             int64_t sizeBound = 0);
// The words, then the detail in brackets: "not found (404 Not Found)".
std::string reasonText(const TransferResult& result);

// A location or output name holding a NUL byte is Refused: nothing runs and
// the output file stays as it was. For a Download the output is a hidden
// file of the caller's own, which it removes unless the transfer is Done.
// A stop the reader asks for (the stop query) ends the transfer at once,
// keeping what arrived, and keeps every later one from starting until it is
// cleared: such a one leaves the output file empty, as a transfer that
// fetched nothing. Both are Stopped.
//
// A Page has an overall bound of a minute; a Download runs as long as data
// keeps arriving (the read time-out ends a stall) and, while it runs,
// `progress` is told how far it got a few times a second.
struct TransferProgress {
    int64_t received = 0;       // bytes in the output file
    int64_t total = -1;         // what the server announced; -1 when it did not
    double bytesPerSecond = 0;  // over the last second or so
};
using ProgressFunction = void (*)(const TransferProgress& progress);
TransferResult runDownloader(const std::string& outputName, const std::string& location,
                             TransferKind kind, ProgressFunction progress = nullptr);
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

// Told true as each transfer starts and false as it ends. The browser holds
// back the keys pressed meanwhile, so that none acts later on a page the
// reader has not seen. nullptr (the default): nobody is told.
using TransferHold = void (*)(bool held);
void setTransferHold(TransferHold hold);

// What carries out a transfer. The browser starts wget; a tool that must
// never fetch anything (the page checker, the fuzz targets) puts in its own,
// which should leave the output file as an unreachable location would: empty.
// Its transfers end as CannotConnect.
using TransferFunction = void (*)(const std::string& outputName, const std::string& location);
// nullptr puts wget back.
void setTransferFunction(TransferFunction transfer);

// For a tool that says why a transfer failed (nuva-shot): while an observer
// is set, it is told each transfer's output name, location and result.
// nullptr stops it.
using TransferObserver = void (*)(const std::string& outputName, const std::string& location,
                                  const TransferResult& result);
void observeTransfers(TransferObserver observer);

// For tests alone, which must see a download outlast it: the overall bound
// of a page's or fragment's transfer, in seconds.
void setPageTimeLimit(int seconds);

// Asks whether `location` can be had, without fetching it (wget's spider
// mode), under the settings and bounds of every transfer; wget writes what
// it did to `logFile`. Returns wget's exit status (0: it can be had), -1
// when wget could not be started or had to be stopped. Safe to call from
// several threads at once.
int probeLocation(const std::string& location, const std::string& logFile);
