// Every transfer goes through here. wget is started directly, never through a
// shell, so a location taken from a page reaches it as one literal argument
// whatever quotes, backquotes or $(...) it holds.
#include "net/transfer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/process.h"
#include "base/sudden_exit.h"
#include "base/textfile.h"
#include "base/timer.h"
#include "base/version.h"

namespace {

// Only a server that trickles data forever gets past the time-outs in the
// settings below; this stops even that.
constexpr int kHardTimeoutSeconds = 60;

// Servers see the browser by name and major version.
const char kUserAgent[] = "--user-agent=NUVA/" NUVA_VERSION_MAJOR;

// The settings of every transfer. They are the program's own, never a file
// the reader's folder may lack or hold an old copy of: the browser waits for
// each transfer before it draws again, so a dead or silent server must give
// up within seconds instead of wget's own minutes of retries. wget still
// reads the system's /etc/wgetrc and the proxy variables first; these only
// take the place of the reader's ~/.wgetrc, whose noclobber or continue
// would break the fixed output files.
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
    "background = off\n";

// The settings in a file of their own for one transfer, in a directory only
// we can enter (mkdtemp makes it 0700), removed as soon as the transfer
// ends. The names live in fixed buffers, so that a signal handler can
// remove the browser's own on a sudden exit (a signal, the display gone);
// `made`, when given, says from when on the buffers name them.
struct SettingsFile {
    char directory[PATH_MAX];
    char path[PATH_MAX];
};
const char kSettingsName[] = "/wgetrc";

// Only unlink and rmdir: a signal handler runs this too, on a sudden exit.
void removeSettingsFile(const SettingsFile& settings) {
    unlink(settings.path);
    rmdir(settings.directory);
}

// False when the file cannot be written: wget then runs with its usual
// settings, and the hard time-out and the size bound still hold.
bool writeSettingsFile(SettingsFile& settings, std::atomic<bool>* made) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nuva-XXXXXX";
    if (pattern.size() + sizeof kSettingsName > sizeof settings.path) return false;
    std::memcpy(settings.directory, pattern.c_str(), pattern.size() + 1);
    if (!mkdtemp(settings.directory)) return false;
    std::memcpy(settings.path, settings.directory, pattern.size());
    std::memcpy(settings.path + pattern.size(), kSettingsName, sizeof kSettingsName);
    if (made) *made = true;
    const int fd = open(settings.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && writeAllTo(fd, kSettings);
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) {
        removeSettingsFile(settings);
        if (made) *made = false;
    }
    return written;
}

// The browser's transfers run one at a time, so one set of names will do.
SettingsFile browserSettings;
std::atomic<bool> settingsMade{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");

void removeSettings() {
    if (settingsMade) removeSettingsFile(browserSettings);
}

void forgetSettings() {
    removeSettings();
    settingsMade = false;
}

bool writeSettings() {
    addSuddenExitStep(removeSettings);  // once is kept: adding it again is a no-op
    return writeSettingsFile(browserSettings, &settingsMade);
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

bool stopAsked() { return stopQuery && stopQuery(); }

TransferFunction transferFunction = nullptr;
TransferObserver transferObserver = nullptr;
std::string transferLog;

// Whether wget wrote anything: it empties its output file when it starts,
// so bytes there arrived in this transfer.
bool received(const std::string& outputName) {
    struct stat info;
    return stat(outputName.c_str(), &info) == 0 && info.st_size > 0;
}

// wget's exit status read as a reason: 3 is a failed write, 4 a network
// failure (a refused or lost connection alike), 8 an error answer from the
// server. runProgram gives kProgramFailed when wget could not be started or
// was killed at the hard time-out, kProgramStopped when the reader stopped
// it, and 128 plus the signal when one ended it.
TransferOutcome outcomeOf(int status, const std::string& outputName) {
    switch (status) {
    case 0: return TransferOutcome::Done;
    case 3: return TransferOutcome::DiskFull;
    case 4:
        return received(outputName) ? TransferOutcome::CutShort : TransferOutcome::CannotConnect;
    case 8: return TransferOutcome::NotFound;
    case kProgramFailed:
        return received(outputName) ? TransferOutcome::CutShort : TransferOutcome::Failed;
    case kProgramStopped: return TransferOutcome::Stopped;
    default: return status > 128 ? TransferOutcome::Stopped : TransferOutcome::Failed;
    }
}

}  // namespace

void setTransferFunction(TransferFunction transfer) { transferFunction = transfer; }

void setTransferStopQuery(StopQuery query) { stopQuery = query; }

bool transferStopped() { return lastTransferStopped; }

void observeTransfers(TransferObserver observer, const std::string& logPath) {
    transferObserver = observer;
    transferLog = logPath;
}

namespace {
TransferOutcome transfer(const std::string& outputName, const std::string& location,
                         TransferKind kind) {
    lastTransferStopped = false;
    // An argument ends at its first NUL, so wget would fetch another
    // location, or write another file, than the one asked for. Nothing runs
    // and the output file stays as it was.
    if (location.find('\0') != std::string::npos || outputName.find('\0') != std::string::npos)
        return TransferOutcome::Refused;
    if (stopAsked()) {
        lastTransferStopped = true;
        leaveEmpty(outputName);
        return TransferOutcome::Stopped;
    }
    if (transferFunction) {
        transferFunction(outputName, location);
        return TransferOutcome::CannotConnect;
    }
    ProgramRun run;
    run.arguments = {"wget", kUserAgent, "--output-document=" + outputName};
    if (transferObserver) run.arguments.push_back("--output-file=" + transferLog);
    // wget would read a location such as "-O/etc/x" as an option.
    if (!location.empty() && location[0] == '-') run.arguments.push_back("--");
    run.arguments.push_back(location);
    if (writeSettings()) run.environment = {std::string("WGETRC=") + browserSettings.path};
    run.timeoutSeconds = kHardTimeoutSeconds;
    if (kind == TransferKind::Page) run.fileSizeLimit = kPageSizeLimit;
    // Escape pressed while wget runs ends it at once; what arrived stays.
    run.stopRequested = stopQuery;
    const int status = runProgram(run);
    forgetSettings();
    lastTransferStopped = status == kProgramStopped;
    if (transferObserver) transferObserver(outputName, location, status);
    return outcomeOf(status, outputName);
}
}  // namespace

TransferOutcome runDownloader(const std::string& outputName, const std::string& location,
                              TransferKind kind) {
    const TransferOutcome outcome = transfer(outputName, location, kind);
    lastEnd = monotonicSeconds();
    return outcome;
}

double lastTransferEnd() { return lastEnd; }

int probeLocation(const std::string& location, const std::string& logFile) {
    ProgramRun run;
    run.arguments = {"wget", kUserAgent, "--spider", "--output-file=" + logFile};
    if (!location.empty() && location[0] == '-') run.arguments.push_back("--");
    run.arguments.push_back(location);
    // Probes run several at a time, each with settings of its own.
    SettingsFile settings;
    const bool written = writeSettingsFile(settings, nullptr);
    if (written) run.environment = {std::string("WGETRC=") + settings.path};
    run.timeoutSeconds = kHardTimeoutSeconds;
    const int status = runProgram(run);
    if (written) removeSettingsFile(settings);
    return status;
}
