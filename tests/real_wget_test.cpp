// Transfers with the real wget against a small HTTP server of the test's own
// on 127.0.0.1, and against one that accepts connections and never answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "actions/download_link.h"
#include "actions/navigate.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "net/transfer.h"
#include "platform/headless.h"
#include "tests/loopback.h"
#include "tests/test_files.h"
#include "tests/test_font.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

struct Request {
    std::string path, userAgent;
    std::string shown;  // what `watch` read from the surface as it came
};

// Serves fixed bodies by path, one connection at a time, and records what
// was asked for. With `answering` false it only listens: the kernel completes
// every connection and nobody ever reads or writes on it.
struct LoopbackServer {
    int listener = -1;
    int port = 0;
    std::map<std::string, std::string> bodies;
    std::string endlessPath;           // answered with one line that never ends
    std::string cutPath;               // announces 1,000,000 bytes, closes after 100,000
    std::string (*watch)() = nullptr;  // read while wget waits for the answer
    std::vector<Request> requests;
    std::mutex lock;
    std::atomic<bool> stopping{false};
    std::thread worker;

    void start(bool answering) {
        const LoopbackPort bound = bindLoopback(true);
        ASSERT_NE(bound.port, 0);
        listener = bound.fd;
        port = bound.port;
        if (answering) worker = std::thread([this] { serve(); });
    }
    void stop() {
        stopping = true;
        if (worker.joinable()) worker.join();
        if (listener >= 0) close(listener);
    }
    // A body to serve, given while the server runs: under the lock its
    // thread reads them with.
    void put(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> hold(lock);
        bodies[path] = body;
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Bounded: it gives up after a minute even if the test never stops it.
    void serve() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stopping && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{listener, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            int connection = accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            answer(connection);
            close(connection);
        }
    }
    void answer(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd ready{connection, POLLIN, 0};
            if (poll(&ready, 1, 5000) <= 0) return;
            ssize_t got = read(connection, buffer, sizeof buffer);
            if (got <= 0) return;
            head.append(buffer, static_cast<size_t>(got));
        }
        Request request;
        size_t space = head.find(' ');
        request.path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        std::istringstream lines(head);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("User-Agent: ", 0) == 0) request.userAgent = line.substr(12);
            if (!request.userAgent.empty() && request.userAgent.back() == '\r')
                request.userAgent.pop_back();
        }
        if (request.path == endlessPath) {
            sendForever(connection);
            return;
        }
        if (watch) request.shown = watch();
        std::string body, status = "404 Not Found", announced;
        {
            std::lock_guard<std::mutex> hold(lock);
            requests.push_back(request);
            if (request.path == cutPath) {
                body = std::string(100000, 'c');
                announced = "1000000";
                status = "200 OK";
            } else if (bodies.count(request.path)) {
                body = bodies[request.path];
                status = "200 OK";
            }
        }
        std::string response = "HTTP/1.0 " + status +
                               "\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Length: " +
                               (announced.empty() ? std::to_string(body.size()) : announced) +
                               "\r\nConnection: close\r\n\r\n" + body;
        for (size_t sent = 0; sent < response.size();) {
            ssize_t n = write(connection, response.data() + sent, response.size() - sent);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    // Until the client goes away; MSG_NOSIGNAL, since it will.
    void sendForever(int connection) {
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n$";
        std::string chunk;
        while (chunk.size() < (1 << 16)) chunk += "xxxxxxxxx ";
        send(connection, head.data(), head.size(), MSG_NOSIGNAL);
        while (!stopping && send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {}
    }
};

// The browser's own files only, as a reader's SYS/ holds them.
void copyPlainSys(const fs::path& dir) {
    for (const char* name : {"FONT.DAT", "back.f5i", "home.f5i", "nhome.f5i", "VEK.INI"})
        fs::copy_file(fs::path(NUVA_SOURCE_DIR) / "SYS" / name, dir / "SYS" / name);
}

class RealWgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        copyPlainSys(dir);
        useHeadless();
        openSurface(495, 430);
        loadFont();
        clearPageState();
    }
    void TearDown() override { server.stop(); }
    WorkDir work;
    const fs::path dir = work.path();
    LoopbackServer server;
};

TEST_F(RealWgetTest, FetchesAPageItsIncludeAndADownload) {
    server.start(true);
    const std::string bytes("\x00\x01\xff binary\r\n", 12);
    const std::string pageText =
        "\"" + server.url("/frag") + "\r\n^get>" + server.url("/files/data.bin") + "\r\n";
    server.put("/page", pageText);
    server.put("/frag", "fragment text\r\n");
    server.put("/files/data.bin", bytes);

    navigate(server.url("/page"));
    EXPECT_EQ(readFile("SYS/VEKT00.VEK"), pageText);
    EXPECT_EQ(readFile("SYS/VEKT01.VEK"), "fragment text\r\n");
    EXPECT_EQ(page.includes[1].location, server.url("/frag"));
    ASSERT_EQ(page.links[1].kind, LinkKind::Download);
    ASSERT_EQ(page.links[1].target, server.url("/files/data.bin"));

    downloadFile(page.links[1].target);
    EXPECT_EQ(readFile("data.bin"), bytes);

    std::lock_guard<std::mutex> hold(server.lock);
    ASSERT_EQ(server.requests.size(), 3u);
    EXPECT_EQ(server.requests[0].path, "/page");
    EXPECT_EQ(server.requests[1].path, "/frag");
    EXPECT_EQ(server.requests[2].path, "/files/data.bin");
    for (const Request& request : server.requests) EXPECT_EQ(request.userAgent, "NUVA/3");
}

TEST_F(RealWgetTest, ASilentServerIsGivenUpWithinSeconds) {
    server.start(false);
    // Far below the hard time-out of the downloader itself, far above the
    // read time-out of the transfer settings: only they can end it in time.
    auto transfer = std::async(std::launch::async, [this] {
        runDownloader("SYS/VEKT00.VEK", server.url("/never"), TransferKind::Page);
    });
    EXPECT_EQ(transfer.wait_for(std::chrono::seconds(40)), std::future_status::ready);
}

TEST_F(RealWgetTest, APageThatNeverEndsStopsAtTheBoundAndIsShown) {
    server.endlessPath = "/endless";
    server.start(true);
    navigate(server.url("/endless"));
    EXPECT_EQ(fs::file_size("SYS/VEKT00.VEK"), uint64_t(kPageSizeLimit));
    // What arrived is shown: one text record that fills the window down to
    // its last row.
    int lit = 0;
    for (int y = 376; y <= 383; ++y)
        for (int x = 2; x <= 482; ++x) lit += surfacePixel(x, y) != 0;
    EXPECT_GT(lit, 0);
    EXPECT_FALSE(fs::exists("core"));
}

TEST_F(RealWgetTest, ADownloadHasNoSizeBound) {
    server.start(true);
    const std::string big(size_t(kPageSizeLimit) + 4096, 'd');
    server.put("/big.bin", big);
    downloadFile(server.url("/big.bin"));
    EXPECT_EQ(fs::file_size("big.bin"), big.size());
}

// The download message, read back through the readable test font: scale-2
// text in colour 0 whose glyphs' top row is y 322.
std::string downloadMessage() { return textAt(10, 322, 0, 2); }

// Hidden download files left in the working directory.
int leftovers() {
    int found = 0;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
        found += e.path().filename().string().rfind(".nuva-download-", 0) == 0;
    return found;
}

// Downloads read back on the surface: a page far below its end draws
// nothing, so the message stays after the page is shown again.
class RealDownloadTest : public RealWgetTest {
protected:
    void SetUp() override {
        RealWgetTest::SetUp();
        writeTestFont();
        loadFont();
        page.location = "missing.vek";
        page.scrollRow = 1600;
        server.watch = downloadMessage;
    }
};

TEST_F(RealDownloadTest, AWholeDownloadIsSavedAsBeforeWithTheSameMessage) {
    server.start(true);
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes += char(i * 7);
    server.put("/files/data.bin", bytes);
    downloadFile(server.url("/files/data.bin"));
    EXPECT_EQ(readFile("data.bin"), bytes);
    EXPECT_EQ(downloadMessage(), "Downloading 'data.bin'");
    EXPECT_EQ(leftovers(), 0);
    std::lock_guard<std::mutex> hold(server.lock);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].shown, "Downloading 'data.bin'");
}

TEST_F(RealDownloadTest, AFailedDownloadLeavesNoFileAndSaysWhy) {
    server.cutPath = "/cut/part.bin";
    server.start(true);
    // Bound and never listening: every connection to it is refused, and
    // no other program can take the port meanwhile.
    const LoopbackPort closed = bindLoopback(false);
    ASSERT_NE(closed.port, 0);
    const int closedPort = closed.fd;
    const std::string refused = loopbackUrl(closed, "/r.bin");

    struct Case {
        std::string target, name, failure;
    };
    const std::vector<Case> cases = {
        {server.url("/cut/part.bin"), "part.bin", "cut short"},
        {server.url("/missing/gone.bin"), "gone.bin", "not found"},
        {refused, "r.bin", "cannot connect"},
    };
    for (const Case& c : cases) {
        downloadFile(c.target);
        EXPECT_FALSE(fs::exists(c.name)) << c.failure;
        EXPECT_EQ(leftovers(), 0) << c.failure;
        EXPECT_EQ(downloadMessage(), "Download failed: " + c.failure);
    }
    close(closedPort);
    std::lock_guard<std::mutex> hold(server.lock);
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[0].shown, "Downloading 'part.bin'");
    EXPECT_EQ(server.requests[1].shown, "Downloading 'gone.bin'");
}

// A small file system of its own, entered for the test and unmounted after.
class SmallFolder {
public:
    SmallFolder(const fs::path& where, unsigned long flags) : where_(where) {
        fs::create_directory(where_);
        if (mount("tmpfs", where_.c_str(), "tmpfs", flags, "size=64k") != 0) {
            error_ = std::strerror(errno);
            return;
        }
        previous_ = fs::current_path();
        fs::current_path(where_);
    }
    ~SmallFolder() {
        if (!error_.empty()) return;
        fs::current_path(previous_);
        umount2(where_.c_str(), MNT_DETACH);
    }
    // Why it could not be mounted; "" when it was.
    const std::string& error() const { return error_; }

private:
    fs::path where_, previous_;
    std::string error_;
};

TEST_F(RealDownloadTest, AFullDiskLeavesNoFileAndSaysSo) {
    server.bodies["/files/big.bin"] = std::string(200000, 'b');
    server.start(true);
    SmallFolder small(dir / "small", 0);
    if (!small.error().empty())
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs to fill (" << small.error()
                     << "); run as root to test a full disk";
    writeFile("kept.txt", "the reader's own");
    downloadFile(server.url("/files/big.bin"));
    EXPECT_FALSE(fs::exists("big.bin"));
    EXPECT_EQ(leftovers(), 0);
    EXPECT_EQ(readFile("kept.txt"), "the reader's own");
    EXPECT_EQ(downloadMessage(), "Download failed: disk full");
}

TEST_F(RealDownloadTest, AFolderThatCannotBeWrittenFetchesNothingAndSaysSo) {
    server.bodies["/files/a.bin"] = "data";
    server.start(true);
    // Read-only for root too, which a folder's mode is not.
    SmallFolder small(dir / "small", MS_RDONLY);
    if (!small.error().empty())
        GTEST_SKIP() << "cannot mount a read-only tmpfs (" << small.error()
                     << "); run as root to test it";
    downloadFile(server.url("/files/a.bin"));
    EXPECT_FALSE(fs::exists("a.bin"));
    EXPECT_EQ(downloadMessage(), "Download failed: cannot save here");
    std::lock_guard<std::mutex> hold(server.lock);
    EXPECT_TRUE(server.requests.empty());
}

}  // namespace
