// Every transfer goes through here. wget is started directly, never through a
// shell, so a location taken from a page reaches it as one literal argument
// whatever quotes, backquotes or $(...) it holds.
#include "net/transfer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/process.h"
#include "base/strings.h"
#include "base/temporary_files.h"
#include "base/textfile.h"
#include "base/timer.h"
#include "base/version.h"

namespace {

// Only a server that trickles data forever gets past the time-outs in the
// settings below; this stops even that, for everything but a download the
// reader asked for and can stop.
constexpr int kHardTimeoutSeconds = 60;
int pageTimeLimit = kHardTimeoutSeconds;

// Servers see the browser by name and major version.
const char kUserAgent[] = "--user-agent=NUVA/" NUVA_VERSION_MAJOR;

// The settings of every transfer. They are the program's own, never a file
// the reader's folder may lack or hold an old copy of: the browser waits for
// each transfer before it draws again, so a dead or silent server must give
// up within seconds instead of wget's own minutes of retries. wget still
// reads the system's /etc/wgetrc and the proxy variables first; these only
// take the place of the reader's ~/.wgetrc, whose noclobber or continue
// would break the fixed output files. wget's log, which the browser keeps in
// memory, gets a progress line for every 32 MB instead of every 50 KB: a
// few kilobytes for a download of gigabytes.
const char kSettings[] =
    "tries = 1\n"
    "waitretry = 0\n"
    "retry_connrefused = off\n"
    "dns_timeout = 10\n"
    "connect_timeout = 10\n"
    "read_timeout = 10\n"
    "max_redirect = 5\n"
    "noclobber = off\n"
    "continue = off\n"
    "timestamping = off\n"
    "recursive = off\n"
    "page_requisites = off\n"
    "spider = off\n"
    "delete_after = off\n"
    "background = off\n"
    "progress = dot:giga\n";

// The settings in a file of their own for one transfer, in a folder only
// we can enter, removed as soon as the transfer ends (or by the sudden
// exit, or by a later start after a kill). False when the file cannot be
// written: wget then runs with its usual settings, and the hard time-out
// and the size bound still hold.
bool writeSettings(HeldPath& folder, std::string& path) {
    if (!holdNewFolder(folder)) return false;
    path = folder.path + "/wgetrc";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && writeAllTo(fd, kSettings);
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) letGo(folder, true);
    return written;
}

// What a transfer kept from starting by a stop leaves: what a transfer
// that fetched nothing leaves, an empty output file. Never an earlier
// page's or fragment's copy, which would be shown as if fetched now.
void leaveEmpty(const std::string& outputName) {
    const int fd =
        open(outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
}

bool lastTransferStopped = false;
double lastEnd = -1e9;  // monotonicSeconds when the latest transfer ended
StopQuery stopQuery = nullptr;
TransferHold transferHold = nullptr;

bool stopAsked() { return stopQuery && stopQuery(); }

TransferFunction transferFunction = nullptr;
TransferObserver transferObserver = nullptr;

// Bytes in the output file: wget empties it when it starts, so they arrived
// in this transfer.
int64_t sizeOf(const std::string& outputName) {
    struct stat info;
    return stat(outputName.c_str(), &info) == 0 ? int64_t(info.st_size) : 0;
}

// wget's messages go to a file that lives in memory only, left open for
// wget, which reaches it through /dev/fd: a browser that is killed leaves
// nothing behind. -1 when there is none; the reasons then come from wget's
// status alone.
int logFd() {
    static const int fd = memfd_create("nuva-wget-log", 0);
    return fd;
}

std::string readLogPart(off_t from, size_t most) {
    std::string text;
    char block[4096];
    ssize_t got;
    for (off_t at = from;
         logFd() >= 0 && text.size() < most && (got = pread(logFd(), block, sizeof block, at)) > 0;
         at += got)
        text.append(block, size_t(got));
    return text;
}

// Enough of the log for a reason: its head, which holds the connection and
// the answer, and its tail, which holds the last message; a long download's
// progress lines in between are left out.
std::string logForReason() {
    constexpr size_t kPart = 65536;
    struct stat info;
    if (logFd() < 0 || fstat(logFd(), &info) != 0) return {};
    if (size_t(info.st_size) <= 2 * kPart) return readLogPart(0, 2 * kPart);
    return readLogPart(0, kPart) + "\n" + readLogPart(info.st_size - off_t(kPart), kPart);
}

// A fresh log for each transfer: a wget that cannot be started never opens
// it, and must not be blamed with the last one's words.
void emptyLog() {
    if (logFd() >= 0) (void)!ftruncate(logFd(), 0);
}

// What the server announced: the last "Length: 1000 (1K)" before wget
// started saving, -1 for "Length: unspecified" or none yet.
int64_t announcedLength(const std::string& log) {
    const size_t saving = log.find("\nSaving to:");
    const size_t at = log.rfind("\nLength: ", saving);
    if (saving == std::string::npos || at == std::string::npos) return -1;
    int64_t length = -1;
    for (size_t i = at + 9; i < log.size() && log[i] >= '0' && log[i] <= '9'; ++i)
        length = (length < 0 ? 0 : length * 10) + (log[i] - '0');
    return length;
}

// The download under way, watched while wget runs: how far it got, and
// what it got a few reports ago, for a rate over about a second.
struct Watch {
    std::string outputName;
    ProgressFunction progress = nullptr;
    int64_t total = -2;  // -2: not read yet
    double startedAt = 0, reportedAt = 0;
    struct Sample {
        double at;
        int64_t bytes;
    } samples[5];
    int sampleCount = 0;
};
constexpr double kReportInterval = 0.25;

// Told while wget runs, with the download's Watch.
void reportProgress(void* context) {
    Watch& watch = *static_cast<Watch*>(context);
    const double now = monotonicSeconds();
    if (now - watch.reportedAt < kReportInterval) return;
    watch.reportedAt = now;
    TransferProgress progress;
    progress.received = sizeOf(watch.outputName);
    // Only the head of the log holds the answer; the progress lines follow.
    if (watch.total == -2 || watch.total == -1) {
        const std::string head = readLogPart(0, 65536);
        if (head.find("\nSaving to:") != std::string::npos) watch.total = announcedLength(head);
    }
    progress.total = watch.total < 0 ? -1 : watch.total;
    const int kept = sizeof watch.samples / sizeof watch.samples[0];
    const Watch::Sample oldest =
        watch.sampleCount < kept ? Watch::Sample{watch.startedAt, 0} : watch.samples[0];
    if (now > oldest.at)
        progress.bytesPerSecond = double(progress.received - oldest.bytes) / (now - oldest.at);
    if (watch.sampleCount == kept) {
        for (int i = 1; i < kept; ++i) watch.samples[i - 1] = watch.samples[i];
        --watch.sampleCount;
    }
    watch.samples[watch.sampleCount++] = {now, progress.received};
    watch.progress(progress);
}

}  // namespace

void setPageTimeLimit(int seconds) { pageTimeLimit = seconds; }

void setTransferFunction(TransferFunction transfer) { transferFunction = transfer; }

void setTransferStopQuery(StopQuery query) { stopQuery = query; }

void setTransferHold(TransferHold hold) { transferHold = hold; }

bool transferStopped() { return lastTransferStopped; }

void observeTransfers(TransferObserver observer) { transferObserver = observer; }

namespace {

// Runs wget as `run` says, with `location` as its last argument and the
// transfers' own settings, which go as soon as it ends.
int runWget(ProgramRun& run, const std::string& location) {
    // wget would read a location such as "-O/etc/x" as an option.
    if (!location.empty() && location[0] == '-') run.arguments.push_back("--");
    run.arguments.push_back(location);
    HeldPath settings;
    std::string settingsFile;
    // wget's log is read for the reasons, so it is always in English,
    // whatever language the reader chose: LANGUAGE would outrank LC_ALL.
    run.environment = {"LC_ALL=C", "LANGUAGE="};
    if (writeSettings(settings, settingsFile)) run.environment.push_back("WGETRC=" + settingsFile);
    const int status = runProgram(run);
    letGo(settings, true);
    return status;
}

TransferResult transfer(const std::string& outputName, const std::string& location,
                        TransferKind kind, ProgressFunction progress) {
    lastTransferStopped = false;
    // An argument ends at its first NUL, so wget would fetch another
    // location, or write another file, than the one asked for. Nothing runs
    // and the output file stays as it was.
    if (location.find('\0') != std::string::npos || outputName.find('\0') != std::string::npos)
        return {TransferOutcome::Refused, "bad location", ""};
    if (stopAsked()) {
        lastTransferStopped = true;
        leaveEmpty(outputName);
        return judgeTransfer(kProgramStopped, "", false);
    }
    if (transferFunction) {
        transferFunction(outputName, location);
        return judgeTransfer(4, "", false);
    }
    ProgramRun run;
    run.arguments = {"wget", kUserAgent, "--output-document=" + outputName};
    if (logFd() >= 0) run.arguments.push_back("--output-file=/dev/fd/" + std::to_string(logFd()));
    // Escape pressed while wget runs ends it at once; what arrived stays.
    run.stopRequested = stopQuery;
    if (kind == TransferKind::Page) {
        run.timeoutSeconds = pageTimeLimit;
        run.fileSizeLimit = kPageSizeLimit;
    }
    Watch watch;
    if (kind != TransferKind::Page && progress) {
        watch.outputName = outputName;
        watch.progress = progress;
        watch.startedAt = watch.reportedAt = monotonicSeconds();
        run.whileRunning = reportProgress;
        run.context = &watch;
    }
    emptyLog();
    const int status = runWget(run, location);
    lastTransferStopped = status == kProgramStopped;
    const TransferResult result =
        judgeTransfer(status, logForReason(), sizeOf(outputName), run.fileSizeLimit);
    if (transferObserver) transferObserver(outputName, location, result);
    return result;
}
}  // namespace

TransferResult runDownloader(const std::string& outputName, const std::string& location,
                             TransferKind kind, ProgressFunction progress) {
    if (transferHold) transferHold(true);
    const TransferResult result = transfer(outputName, location, kind, progress);
    lastEnd = monotonicSeconds();
    if (transferHold) transferHold(false);
    return result;
}

double lastTransferEnd() { return lastEnd; }

int probeLocation(const std::string& location, const std::string& logFile) {
    ProgramRun run;
    run.arguments = {"wget", kUserAgent, "--spider", "--output-file=" + logFile};
    run.timeoutSeconds = kHardTimeoutSeconds;
    // Probes run several at a time, each with settings of its own.
    return runWget(run, location);
}

bool isRemote(const std::string& location) { return leftChars(location, 7) == "http://"; }
