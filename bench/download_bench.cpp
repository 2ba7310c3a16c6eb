// A 1 GB download over loopback: the browser's download link (part file,
// progress under the message four times a second, the final name) against
// wget alone fetching the same body, side by side in one run, interleaved
// so that the machine's other work weighs on both alike. Prints figures;
// never fails.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "actions/download_link.h"
#include "base/process.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/loopback.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kBodyBytes = int64_t(1) << 30;
constexpr int kRounds = 5;

// Sends kBodyBytes of one repeated megabyte to every connection, one at a
// time, until stopped.
class Server {
public:
    Server() : bound_(bindLoopback(true)), worker_([this] { serve(); }) {}
    ~Server() {
        stopping_ = true;
        worker_.join();
        close(bound_.fd);
    }
    std::string url() const { return loopbackUrl(bound_, "/big.bin"); }

private:
    void serve() {
        const std::string block(1 << 20, 'n');
        const std::string head =
            "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n";
        while (!stopping_) {
            pollfd ready{bound_.fd, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            const int connection = accept(bound_.fd, nullptr, nullptr);
            if (connection < 0) continue;
            char request[4096];
            if (read(connection, request, sizeof request) > 0 &&
                send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0)
                for (int64_t sent = 0; sent < kBodyBytes;) {
                    const ssize_t n = send(connection, block.data(), block.size(), MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += n;
                }
            close(connection);
        }
    }
    LoopbackPort bound_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

double processorSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage used;
        getrusage(who, &used);
        total += double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                 double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

struct Timing {
    double wall = 1e30, processor = 1e30;
};

// The best of the rounds, wall and processor time each; the file it leaves
// is checked for size and removed.
void timeOnce(Timing& best, const std::function<void()>& run, const char* file) {
    const double processorStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.wall = std::min(best.wall, wall);
    best.processor = std::min(best.processor, processorSeconds() - processorStart);
    std::error_code error;
    if (fs::file_size(file, error) != uint64_t(kBodyBytes))
        std::printf("  (a run of %s saved %lld bytes)\n", file,
                    static_cast<long long>(fs::file_size(file, error)));
    fs::remove(file, error);
}

}  // namespace

int main() {
    const fs::path work =
        fs::temp_directory_path() / ("nuva-download-bench-" + std::to_string(getpid()));
    fs::create_directories(work / "SYS");
    fs::copy_file(fs::path(NUVA_SOURCE_DIR) / "SYS" / "FONT.DAT", work / "SYS" / "FONT.DAT");
    fs::current_path(work);
    useHeadless();
    openSurface(495, 430);
    loadFont();
    clearPageState();
    writeFile("page.vek", "$A page with a download.\r\n|\r\n");
    page.location = "page.vek";

    Server server;
    Timing wgetAlone, browser;
    const auto alone = [&] {
        ProgramRun run;
        run.arguments = {"wget", "--user-agent=NUVA/3", "--output-document=alone.bin",
                         server.url()};
        runProgram(run);
    };
    const auto withBrowser = [&] { downloadFile(server.url()); };
    // Each goes first in every other round: the page cache still writing
    // out the file before weighs on both alike.
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) timeOnce(wgetAlone, alone, "alone.bin");
        timeOnce(browser, withBrowser, "big.bin");
        if (round % 2 == 1) timeOnce(wgetAlone, alone, "alone.bin");
    }
    std::printf("download of 1 GB over loopback, best of %d (goal: browser at most 1.1x):\n",
                kRounds);
    std::printf("  wget alone     %6.2f s wall  %6.2f s processor\n", wgetAlone.wall,
                wgetAlone.processor);
    std::printf("  browser        %6.2f s wall  %6.2f s processor\n", browser.wall,
                browser.processor);
    std::printf("  ratio          %6.2fx wall  %6.2fx processor\n", browser.wall / wgetAlone.wall,
                browser.processor / wgetAlone.processor);
    fs::current_path(work.parent_path());
    fs::remove_all(work);
    return 0;
}
