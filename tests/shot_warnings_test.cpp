// nuva-shot's reasons for a failed transfer, taken from wget's own log.
#include "app/shot_warnings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TransferFailureReason, LastMessageWithoutTimeStampOrStatusMeaning) {
    struct Case {
        int status;
        const char* log;
        const char* reason;
    };
    const Case cases[] = {
        {4,
         "--2026-12-12 21:32:05--  http://127.0.0.1:1/x\n"
         "Connecting to 127.0.0.1:1... failed: Connection refused.\n",
         "Connecting to 127.0.0.1:1... failed: Connection refused."},
        {8,
         "--2026-12-12 21:32:05--  http://h/missing\nConnecting to h... connected.\n"
         "HTTP request sent, awaiting response... 404 Not Found\n"
         "2026-12-12 21:32:05 ERROR 404: Not Found.\n\n",
         "ERROR 404: Not Found."},
        // Progress lines start with blanks; the rate goes with the stamp.
        {4,
         "Saving to: 'out'\n\n     0K                     1%  104M=0s\n\n"
         "2026-12-12 21:32:11 (104 MB/s) - Connection closed at byte 1000. Giving up.\n\n",
         "Connection closed at byte 1000. Giving up."},
        {4,
         "Resolving x (x)... failed: Name or service not known.\r\n"
         "wget: unable to resolve host address 'x'\r\n",
         "wget: unable to resolve host address 'x'"},
        // Stopped at the time-out in the middle of a line.
        {-1, "Connecting to h... connected.\nHTTP request sent, awaiting response... ",
         "no answer in time, after: HTTP request sent, awaiting response..."},
        // A line shaped almost like a time stamp is kept whole.
        {1, "2026-12-12 21:32 something odd\n", "2026-12-12 21:32 something odd"},
        {3, "", "a file could not be written"},
        {8, "\n\n", "the server answered with an error"},
        {-1, "", "wget could not be started"},
        {137, "", "wget ended by signal 9"},
        {42, "", "wget failed with status 42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transferFailureReason(c.status, c.log), c.reason) << c.log;
}

}  // namespace
