// Long downloads and pages that cannot be had, with the real wget against a
// loopback server of the test's own that can send slowly, send a client
// round in circles, or accept and never answer; read back from the surface
// through the readable test font.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "actions/download_link.h"
#include "actions/navigate.h"
#include "net/transfer.h"
#include "tests/loopback.h"
#include "tests/renderer_fixture.h"

namespace rendertest {
namespace {

namespace fs = std::filesystem;

constexpr size_t kSlowChunk = 40000;
constexpr int kSlowChunks = 15;     // 600,000 bytes ...
constexpr int kSlowPauseMs = 250;   // ... over about 3.5 seconds
constexpr int kShortPageBound = 2;  // seconds; the download must outlast it

// The slow body: every byte different from its neighbours, so that a lost
// or repeated chunk shows.
std::string slowBody() {
    std::string body(kSlowChunk * kSlowChunks, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char((i * 131 + i / 977) & 0xff);
    return body;
}

// 70 MB of page, over the bound of what a page may be: a text record and
// then line breaks, so the window shows the text at the top.
constexpr size_t kBigPageBytes = 70000000;
std::string bigPage() {
    std::string body = "$the big page\r\n";
    body.resize(kBigPageBytes, '|');
    return body;
}

// Answers by path, each connection on a thread of its own: "/slow/..." with
// the slow body a chunk at a time ("/slow/unsized/..." without saying how
// long it is), "/loop" with a redirection to itself, "/page.vek" with a
// small page, "/big.vek" with the big one, "/error" with 500, anything else
// with 404.
class Server {
public:
    Server() : bound_(bindLoopback(true)) {
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~Server() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& t : handlers_) t.join();
        close(bound_.fd);
    }
    std::string url(const std::string& path) const { return loopbackUrl(bound_, path); }

private:
    void acceptAll() {
        while (!stopping_) {
            pollfd ready{bound_.fd, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const int connection = accept(bound_.fd, nullptr, nullptr);
            if (connection >= 0) handlers_.emplace_back([this, connection] { answer(connection); });
        }
    }
    void send(int connection, const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n =
                ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }
    void answer(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && !stopping_) {
            const ssize_t got = read(connection, buffer, sizeof buffer);
            if (got <= 0) break;
            head.append(buffer, size_t(got));
        }
        const size_t space = head.find(' ');
        const std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        if (path.rfind("/slow/", 0) == 0) {
            const std::string body = slowBody();
            const bool sized = path.rfind("/slow/unsized/", 0) != 0;
            send(connection, "HTTP/1.0 200 OK\r\n" +
                                 (sized ? "Content-Length: " + std::to_string(body.size()) + "\r\n"
                                        : std::string()) +
                                 "\r\n");
            for (size_t at = 0; at < body.size() && !stopping_; at += kSlowChunk) {
                send(connection, body.substr(at, kSlowChunk));
                std::this_thread::sleep_for(std::chrono::milliseconds(kSlowPauseMs));
            }
        } else if (path == "/loop") {
            send(connection, "HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/page.vek") {
            send(connection, "HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\n$a page\r\n|\r\n");
        } else if (path == "/big.vek") {
            send(connection, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kBigPageBytes) +
                                 "\r\n\r\n" + bigPage());
        } else if (path == "/error") {
            send(connection, "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        } else {
            send(connection, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        close(connection);
    }

    LoopbackPort bound_;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> handlers_;  // only the acceptor adds to it
};

// The first line of the download message or a notice, and the second, in
// the large letters or, for a detail too long for them, the small ones.
std::string firstLine() { return textAt(10, 322, 0, 2); }
std::string secondLine(int scale) { return textAt(10, scale == 2 ? 346 : 345, 0, scale); }

std::vector<TransferProgress> progressSeen;
void recordProgress(const TransferProgress& progress) { progressSeen.push_back(progress); }

class TransferFailuresTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        progressSeen.clear();
        setPageTimeLimit(kShortPageBound);
    }
    void TearDown() override {
        setPageTimeLimit(60);
        RendererTest::TearDown();
    }
    Server server;
};

TEST_F(TransferFailuresTest, ADownloadOutlastsThePagesBoundWholeAndTellsHowFarItGot) {
    struct Case {
        std::string path;
        int64_t total;  // as the progress gives it
    };
    const Case cases[] = {
        {"/slow/slow.bin", int64_t(slowBody().size())},
        {"/slow/unsized/slow.bin", -1},
    };
    for (const Case& c : cases) {
        progressSeen.clear();
        const auto started = std::chrono::steady_clock::now();
        const TransferResult result =
            runDownloader("slow.bin", server.url(c.path), TransferKind::Download, recordProgress);
        EXPECT_GT(std::chrono::steady_clock::now() - started,
                  std::chrono::seconds(kShortPageBound));
        EXPECT_EQ(result.outcome, TransferOutcome::Done) << reasonText(result);
        EXPECT_TRUE(readFile("slow.bin") == slowBody()) << "not the bytes sent: " << c.path;

        // A few reports a second, never falling back, the total as announced.
        ASSERT_GE(progressSeen.size(), 4u) << c.path;
        EXPECT_LE(progressSeen.size(), 40u) << c.path;
        int64_t before = 0, rising = 0;
        for (const TransferProgress& p : progressSeen) {
            EXPECT_GE(p.received, before) << c.path;
            EXPECT_TRUE(p.total == -1 || p.total == c.total) << c.path;
            rising += p.received > before;
            before = p.received;
        }
        EXPECT_GE(rising, 3) << c.path;
        EXPECT_EQ(progressSeen.back().total, c.total) << c.path;
        EXPECT_GT(progressSeen.back().bytesPerSecond, 0) << c.path;
    }
}

TEST_F(TransferFailuresTest, TheDownloadLinkDrawsItsProgressUnderTheMessage) {
    // A page drawn far below its end draws nothing, so what stands on the
    // surface afterwards is the last the download drew.
    writeFile("page.vek", "|\r\n");
    page.location = "page.vek";
    page.scrollRow = 1600;
    downloadFile(server.url("/slow/file.bin"));
    EXPECT_TRUE(readFile("file.bin") == slowBody());
    EXPECT_EQ(firstLine(), "Downloading 'file.bin'");
    const std::string progress = secondLine(2);
    EXPECT_NE(progress.find(" of 585.9 KB at "), std::string::npos) << progress;
    EXPECT_EQ(progress.substr(progress.size() - 4), "KB/s") << progress;
}

TEST_F(TransferFailuresTest, AFailedPageIsDrawnWithANoticeNamingLocationAndReason) {
    const LoopbackPort closed = bindLoopback(false);  // refuses every connection
    struct Case {
        std::string location, headline, detail;
    };
    const std::vector<Case> cases = {
        {loopbackUrl(closed, "/x.vek"), "Cannot open: cannot connect", " (Connection refused)"},
        {server.url("/gone.vek"), "Cannot open: not found", " (404 Not Found)"},
        {server.url("/loop"), "Cannot open: too many redirects", " (5 redirections exceeded)"},
        // The pages' bound ends it, with part of the body in the page file.
        {server.url("/slow/page.vek"), "Cannot open: cut short", " (time ran out)"},
    };
    for (const Case& c : cases) {
        navigate(c.location);
        EXPECT_EQ(firstLine(), c.headline) << c.location;
        EXPECT_EQ(secondLine(1), c.location + c.detail);
        // Above the notice, the page as it is drawn without one.
        EXPECT_TRUE(rectIs(2, 0, 482, 319, 0)) << c.location;
    }
    // A location too long for the line loses its start, not the reason.
    const std::string longPath = "/" + rep(100, 'd') + "/end.vek";
    navigate(loopbackUrl(closed, longPath));
    EXPECT_EQ(secondLine(1), "..." + rep(46, 'd') + "/end.vek (Connection refused)");
    close(closed.fd);

    // A page that loads is drawn as it always was, with nothing over it.
    navigate(server.url("/page.vek"));
    EXPECT_EQ(rowText(0), "a page");
    EXPECT_TRUE(rectIs(2, 320, 482, 383, 0));
}

TEST_F(TransferFailuresTest, ALocalPageThatCannotBeReadIsDrawnWithANotice) {
    fs::create_directory("folder.vek");
    writeFile("locked.vek", "$secret\r\n");
    fs::permissions("locked.vek", fs::perms::none);
    struct Case {
        std::string location, reason;
    };
    std::vector<Case> cases = {
        {"missing.vek", "No such file or directory"},
        {"folder.vek", "Is a directory"},
    };
    // Root reads a file whatever its mode.
    if (geteuid() != 0) cases.push_back({"locked.vek", "Permission denied"});
    for (const Case& c : cases) {
        navigate(c.location);
        EXPECT_EQ(firstLine(), "Cannot open: " + c.reason);
        EXPECT_EQ(secondLine(2), c.location);
        EXPECT_TRUE(rectIs(2, 0, 482, 319, 0)) << c.location;
    }
    // The empty location stands for no page at all: nothing to say.
    navigate("");
    EXPECT_TRUE(rectIs(2, 0, 482, 383, 0));
}

// A page over the bound: cut there and shown, the notice saying so; the
// disk had room, so never "disk full".
TEST_F(TransferFailuresTest, APageOverTheSizeBoundIsShownCutThere) {
    navigate(server.url("/big.vek"));
    EXPECT_EQ(fs::file_size("SYS/VEKT00.VEK"), uint64_t(kPageSizeLimit));
    EXPECT_EQ(rowText(0), "the big page");
    EXPECT_EQ(firstLine(), "Cannot open: cut short");
    EXPECT_EQ(secondLine(1), server.url("/big.vek") + " (stopped at 64 MiB)");
}

// wget speaks the reader's language, and its log is read for the reasons:
// a translated log gives the reasons an English one does.
TEST_F(TransferFailuresTest, TheReasonsAreTheSameInAnyLanguage) {
    if (!fs::exists("/usr/share/locale/de/LC_MESSAGES/wget.mo"))
        GTEST_SKIP() << "wget has no German messages here";
    struct Saved {
        const char* name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LANG", "LANGUAGE", "LC_MESSAGES"}) {
        const char* value = getenv(name);
        saved.push_back({name, value != nullptr, value ? value : ""});
    }
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // Without de_DE.UTF-8 generated, LANGUAGE alone still translates.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LANGUAGE", "de", 1);

    const LoopbackPort closed = bindLoopback(false), silent = bindLoopback(true);
    struct Case {
        std::string location, reason;
    };
    const std::vector<Case> cases = {
        {loopbackUrl(closed, "/x"), "cannot connect (Connection refused)"},
        {loopbackUrl(silent, "/x"), "no answer"},
        {server.url("/gone"), "not found (404 Not Found)"},
        {server.url("/error"), "error from the server (500 Internal Server Error)"},
        {server.url("/loop"), "too many redirects (5 redirections exceeded)"},
    };
    // Asked all at once, as nuva-check does, so the silent one costs one
    // read time-out in all; the page's own fetch once.
    std::vector<std::future<std::string>> asked;
    for (size_t i = 0; i < cases.size(); ++i)
        asked.push_back(std::async(std::launch::async, [&cases, i] {
            const std::string log = "probe-" + std::to_string(i) + ".log";
            const int status = probeLocation(cases[i].location, log);
            return reasonText(judgeTransfer(status, readFile(log), 0));
        }));
    const TransferResult page =
        runDownloader("SYS/VEKT00.VEK", server.url("/error"), TransferKind::Page);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(asked[i].get(), cases[i].reason) << cases[i].location;
    EXPECT_EQ(reasonText(page), "error from the server (500 Internal Server Error)");

    close(closed.fd);
    close(silent.fd);
    for (const Saved& s : saved) s.had ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
}

// Connected, and then nothing: told apart from a server that refuses.
TEST_F(TransferFailuresTest, ADownloadFromASilentServerEndsAsNoAnswer) {
    const LoopbackPort silent = bindLoopback(true);
    writeFile("page.vek", "|\r\n");
    page.location = "page.vek";
    page.scrollRow = 1600;
    downloadFile(loopbackUrl(silent, "/file.bin"));
    close(silent.fd);
    EXPECT_EQ(firstLine(), "Download failed: no answer");
    EXPECT_FALSE(fs::exists("file.bin"));
}

}  // namespace
}  // namespace rendertest
