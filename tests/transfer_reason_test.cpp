// The one reading of how wget ended, from logs as the real wget writes them
// (taken from runs against loopback servers) and from its status alone.
#include <gtest/gtest.h>

#include <string>

#include "base/process.h"
#include "net/transfer.h"

namespace {

const char kRefused[] =
    "--2026-12-12 21:32:05--  http://127.0.0.1:1/x\n"
    "Connecting to 127.0.0.1:1... failed: Connection refused.\n";
const char kNoSuchHost[] =
    "--2026-12-13 12:46:06--  http://nonexistent.invalid/x\r\n"
    "Resolving nonexistent.invalid (nonexistent.invalid)... failed: Name or service not known.\r\n"
    "wget: unable to resolve host address 'nonexistent.invalid'\r\n";
const char kSilent[] =
    "--2026-12-13 12:46:03--  http://127.0.0.1:18766/x\n"
    "Connecting to 127.0.0.1:18766... connected.\n"
    "HTTP request sent, awaiting response... Read error (Connection timed out) in headers.\n"
    "Giving up.\n\n";
const char kMissing[] =
    "--2026-12-12 21:32:05--  http://h/missing\nConnecting to h... connected.\n"
    "HTTP request sent, awaiting response... 404 Not Found\n"
    "2026-12-12 21:32:05 ERROR 404: Not Found.\n\n";
const char kForbidden[] =
    "Connecting to h... connected.\n"
    "HTTP request sent, awaiting response... 403 Forbidden\n"
    "2026-12-12 21:32:05 ERROR 403: Forbidden.\n\n";
const char kLoop[] =
    "--2026-12-13 12:46:02--  http://127.0.0.1:18765/loop\n"
    "Connecting to 127.0.0.1:18765... connected.\n"
    "HTTP request sent, awaiting response... 302 Found\n"
    "Location: /loop [following]\n"
    "5 redirections exceeded.\n";
// wget's spider mode (nuva-check's probes) ends with status 4 on a 500.
const char kSpiderServerError[] =
    "Spider mode enabled. Check if remote file exists.\n"
    "--2026-12-13 17:43:23--  http://127.0.0.1:18998/e\n"
    "Connecting to 127.0.0.1:18998... connected.\n"
    "HTTP request sent, awaiting response... 500 Internal Server Error\n";
// Progress lines start with blanks; the rate goes with the time stamp.
const char kClosed[] =
    "Connecting to h... connected.\n"
    "HTTP request sent, awaiting response... 200 OK\nLength: 1000000 (977K)\n"
    "Saving to: 'out'\n\n     0K                     1%  104M=0s\n\n"
    "2026-12-12 21:32:11 (104 MB/s) - Connection closed at byte 1000. Giving up.\n\n";
// Headers, then a body that never came.
const char kBodyNeverCame[] =
    "Connecting to h... connected.\n"
    "HTTP request sent, awaiting response... 200 OK\nLength: 1000 (1K)\n"
    "Saving to: 'out'\n\n"
    "2026-12-12 21:32:11 (0.00 B/s) - Read error at byte 0/1000 (Connection timed out). "
    "Giving up.\n\n";
// Ended at the pages' overall bound in the middle of a line.
const char kCutAtTheBound[] =
    "Connecting to h... connected.\nHTTP request sent, awaiting response... ";

TEST(JudgeTransfer, WordsAndDetailFromStatusAndLog) {
    struct Case {
        int status;
        const char* log;
        int64_t received;
        TransferOutcome outcome;
        const char* reason;
        int64_t sizeBound = 0;
    };
    using O = TransferOutcome;
    const Case cases[] = {
        {0, kClosed, true, O::Done, ""},
        {4, kRefused, false, O::CannotConnect, "cannot connect (Connection refused)"},
        {4, kNoSuchHost, false, O::CannotConnect, "cannot connect (Name or service not known)"},
        // Connected, and then nothing: not the same as a refused connection.
        {4, kSilent, false, O::NoAnswer, "no answer"},
        {8, kMissing, false, O::NotFound, "not found (404 Not Found)"},
        {8, kForbidden, false, O::NotFound, "error from the server (403 Forbidden)"},
        {4, kSpiderServerError, false, O::NotFound,
         "error from the server (500 Internal Server Error)"},
        {8, kLoop, false, O::TooManyRedirects, "too many redirects (5 redirections exceeded)"},
        {4, kClosed, true, O::CutShort, "cut short (Connection closed at byte 1000)"},
        {4, kBodyNeverCame, false, O::CutShort,
         "cut short (Read error at byte 0/1000 (Connection timed out))"},
        {3, "", true, O::DiskFull, "disk full"},
        // A write that failed at the file-size bound is the bound's doing;
        // short of it, the disk's.
        {3, "", kPageSizeLimit, O::CutShort, "cut short (stopped at 64 MiB)", kPageSizeLimit},
        {3, "", 1000, O::DiskFull, "disk full", kPageSizeLimit},
        // runProgram's -1 is a wget that never started, which logs nothing,
        // or one ended at the overall bound.
        {kProgramFailed, "", false, O::Failed, "wget could not be started"},
        {kProgramFailed, kCutAtTheBound, false, O::NoAnswer, "no answer (time ran out)"},
        {kProgramFailed, kClosed, true, O::CutShort, "cut short (time ran out)"},
        {kProgramStopped, kSilent, false, O::Stopped, "stopped"},
        {128 + 9, "", false, O::Stopped, "stopped"},
        // Without a log (a stand-in transfer) the status alone decides.
        {4, "", false, O::CannotConnect, "cannot connect"},
        {4, "", true, O::CutShort, "cut short"},
        {8, "", false, O::NotFound, "not found"},
        {1, "", false, O::Failed, "wget failed (status 1)"},
        // A line shaped almost like a time stamp is kept whole.
        {1, "2026-12-12 21:32 something odd\n", false, O::Failed,
         "wget failed (2026-12-12 21:32 something odd)"},
    };
    for (const Case& c : cases) {
        const TransferResult result = judgeTransfer(c.status, c.log, c.received, c.sizeBound);
        EXPECT_EQ(result.outcome, c.outcome) << c.status << " " << c.log;
        EXPECT_EQ(reasonText(result), c.reason) << c.status << " " << c.log;
    }
}

}  // namespace
