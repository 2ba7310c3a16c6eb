// Transfers with the real wget against a small HTTP server of the test's own
// on 127.0.0.1, and against one that accepts connections and never answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/headless.h"
#include "gfx/surface.h"
#include "net/download_link.h"
#include "net/transfer.h"
#include "net/navigate.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

// The path taken from the request line and the value of the User-Agent header.
struct Request {
    std::string path, userAgent;
};

// Serves fixed bodies by path, one connection at a time, and records what
// was asked for. With `answering` false it only listens: the kernel completes
// every connection and nobody ever reads or writes on it.
struct LoopbackServer {
    // Port stays 0 until start reads back the port the kernel chose.
    int listener = -1;
    int port = 0;
    // Keyed by the request path, which includes its leading '/'; a path with no entry gets a 404
    // with an empty body.
    std::map<std::string, std::string> bodies;
    std::string endlessPath;  // answered with one line that never ends
    std::vector<Request> requests;
    // Guards requests and the reads of bodies made on the worker thread; the test takes it before
    // reading requests.
    std::mutex lock;
    std::atomic<bool> stopping{false};
    std::thread worker;

    // sin_port is left 0 by the zero-initialisation, so bind lets the kernel pick a free port, and
    // getsockname then reads it back. Without a worker nothing ever accepts, and the kernel still
    // completes connections up to the backlog of 8.
    void start(bool answering) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 8), 0);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (answering) worker = std::thread([this] { serve(); });
    }
    // The worker is joined before the listener is closed, so its poll never runs on a closed
    // descriptor. Called from TearDown even when start never ran: there is then no worker and
    // listener is still -1.
    void stop() {
        stopping = true;
        if (worker.joinable()) worker.join();
        if (listener >= 0) close(listener);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Bounded: it gives up after a minute even if the test never stops it.
    void serve() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stopping && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{listener, POLLIN, 0};
            // The 100 ms timeout brings the loop back to check stopping and the deadline at least
            // that often.
            if (poll(&ready, 1, 100) <= 0) continue;
            int connection = accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            answer(connection);
            close(connection);
        }
    }
    // Reads until the blank line that ends the headers, or 64 KiB. The connection is dropped when
    // no data comes within 5 s or the client closes.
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
        // The path lies between the first two spaces, so "GET /page HTTP/1.1" gives "/page".
        request.path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        std::istringstream lines(head);
        for (std::string line; std::getline(lines, line);) {
            // 12 is the length of "User-Agent: ".
            if (line.rfind("User-Agent: ", 0) == 0) request.userAgent = line.substr(12);
            // getline splits only at '\n', so the '\r' of the CRLF is left behind and removed
            // here.
            if (!request.userAgent.empty() && request.userAgent.back() == '\r')
                request.userAgent.pop_back();
        }
        // The endless path is not recorded in requests.
        if (request.path == endlessPath) {
            sendForever(connection);
            return;
        }
        std::string body, status = "404 Not Found";
        {
            std::lock_guard<std::mutex> hold(lock);
            requests.push_back(request);
            if (bodies.count(request.path)) {
                body = bodies[request.path];
                status = "200 OK";
            }
        }
        // Content-Length and "Connection: close" let the client know where the body ends.
        std::string response = "HTTP/1.0 " + status + "\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
        // write may send only part of the buffer, so this loops until every byte has gone out.
        for (size_t sent = 0; sent < response.size();) {
            ssize_t n = write(connection, response.data() + sent, response.size() - sent);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    // Until the client goes away; MSG_NOSIGNAL, since it will.
    void sendForever(int connection) {
        // The body starts with '$', so the page reads as one text record, and no line end is ever
        // sent. The chunk is built from 10-byte pieces until it reaches at least 65536 bytes,
        // which gives 65540.
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n$";
        std::string chunk;
        while (chunk.size() < (1 << 16)) chunk += "xxxxxxxxx ";
        send(connection, head.data(), head.size(), MSG_NOSIGNAL);
        // Stops when a send fails after the client has closed, or when the test is stopping.
        while (!stopping && send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
    }
};

// The browser's own files only, as a reader's SYS/ holds them.
void copyPlainSys(const fs::path& dir) {
    // Copies these five files into the test directory's SYS folder.
    for (const char* name : {"FONT.DAT", "back.f5i", "home.f5i", "nhome.f5i", "VEK.INI"})
        fs::copy_file(fs::path(NUVA_SOURCE_DIR) / "SYS" / name, dir / "SYS" / name);
}

class RealWgetTest : public ::testing::Test {
protected:
    // No PATH change here, so transfers use the wget already found on PATH.
    void SetUp() override {
        copyPlainSys(dir);
        useHeadless();
        openSurface(495, 430);
        loadFont();
        clearPageState();
    }
    // Stops the server even when a test fails, so no worker thread outlives its test.
    void TearDown() override {
        server.stop();
    }
    WorkDir work;
    const fs::path dir = work.path();
    LoopbackServer server;
};

// The page holds one include line and one download link, both pointing back at this server.
TEST_F(RealWgetTest, FetchesAPageItsIncludeAndADownload) {
    server.start(true);
    // The explicit length keeps the embedded NUL, which a plain C string would cut off.
    const std::string bytes("\x00\x01\xff binary\r\n", 12);
    server.bodies["/page"] = "\"" + server.url("/frag") + "\r\n^get>" + server.url("/files/data.bin") + "\r\n";
    server.bodies["/frag"] = "fragment text\r\n";
    server.bodies["/files/data.bin"] = bytes;

    navigate(server.url("/page"));
    EXPECT_EQ(readFile("SYS/VEKT00.VEK"), server.bodies["/page"]);
    EXPECT_EQ(readFile("SYS/VEKT01.VEK"), "fragment text\r\n");
    EXPECT_EQ(page.includes[1].location, server.url("/frag"));
    ASSERT_EQ(page.links[1].kind, LinkKind::Download);
    ASSERT_EQ(page.links[1].target, server.url("/files/data.bin"));

    downloadFile(page.links[1].target);
    EXPECT_EQ(readFile("data.bin"), bytes);

    // The worker may still be running, so the lock is held while requests is read.
    std::lock_guard<std::mutex> hold(server.lock);
    ASSERT_EQ(server.requests.size(), 3u);
    EXPECT_EQ(server.requests[0].path, "/page");
    EXPECT_EQ(server.requests[1].path, "/frag");
    EXPECT_EQ(server.requests[2].path, "/files/data.bin");
    for (const Request& request : server.requests) EXPECT_EQ(request.userAgent, "NUVA/3");
}

TEST_F(RealWgetTest, ASilentServerIsGivenUpWithinSeconds) {
    // With no worker, the kernel accepts the connection and nothing is ever sent back.
    server.start(false);
    // Far below the hard time-out of the downloader itself, far above the
    // read time-out of the transfer settings: only they can end it in time.
    auto transfer = std::async(std::launch::async, [this] {
        runDownloader("SYS/VEKT00.VEK", server.url("/never"), TransferKind::Page);
    });
    // If the future is not ready within 40 s, the transfer is counted as not given up in time.
    EXPECT_EQ(transfer.wait_for(std::chrono::seconds(40)), std::future_status::ready);
}

// The server sends endlessly until the client stops reading, so the fetch must stop at the page
// size bound.
TEST_F(RealWgetTest, APageThatNeverEndsStopsAtTheBoundAndIsShown) {
    server.endlessPath = "/endless";
    server.start(true);
    navigate(server.url("/endless"));
    EXPECT_EQ(fs::file_size("SYS/VEKT00.VEK"), uint64_t(kPageSizeLimit));
    // What arrived is shown: one text record that fills the window down to
    // its last row.
    int lit = 0;
    // Lit pixels in these rows show that the text drawn reaches down to the window's last row.
    for (int y = 376; y <= 383; ++y)
        for (int x = 2; x <= 482; ++x) lit += surfacePixel(x, y) != 0;
    EXPECT_GT(lit, 0);
    // No core file in the working directory shows that the transfer did not end in a crash.
    EXPECT_FALSE(fs::exists("core"));
}

TEST_F(RealWgetTest, ADownloadHasNoSizeBound) {
    server.start(true);
    // 4096 bytes over the page bound, and it must still arrive in full.
    const std::string big(size_t(kPageSizeLimit) + 4096, 'd');
    server.bodies["/big.bin"] = big;
    downloadFile(server.url("/big.bin"));
    EXPECT_EQ(fs::file_size("big.bin"), big.size());
}

}  // namespace
