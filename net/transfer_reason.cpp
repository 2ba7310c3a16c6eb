// Why a transfer failed, read from wget's exit status and its log. wget's
// statuses are coarse (4 is any network failure, refused or silent alike),
// so the log decides between them; without a log (a wget that never
// started, a stand-in for tests) the status alone does.
#include <sstream>
#include <string>
#include <vector>

#include "base/process.h"
#include "net/transfer.h"

namespace {

// The log's lines without their line ends and trailing blanks.
std::vector<std::string> linesOf(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string withoutEnd(std::string text, const std::string& end) {
    if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
        text.erase(text.size() - end.size());
    return text;
}

std::string withoutFullStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

// "2026-12-12 21:32:11 (104 MB/s) - Connection closed at byte 1000. Giving
// up." and "2026-12-12 21:32:11 ERROR 404: Not Found." without the stamp and
// the rate; any other line as it is.
std::string withoutTimeStamp(const std::string& line) {
    static const char shape[] = "0000-00-00 00:00:00 ";
    const size_t length = sizeof shape - 1;
    if (line.size() <= length) return line;
    for (size_t i = 0; i < length; ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) return line;
    }
    std::string rest = line.substr(length);
    const size_t dash = rest.find(") - ");
    if (!rest.empty() && rest[0] == '(' && dash != std::string::npos) rest.erase(0, dash + 4);
    return rest;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What the log says, in the few facts the reasons need.
struct LogFacts {
    bool connected = false;  // a connection was made
    bool answered = false;   // the server sent a status line
    bool redirectLoop = false;
    std::string connectFailure;  // "Connection refused", "Name or service not known"
    std::string errorAnswer;     // "404 Not Found"
    std::string lastMessage;     // the last line that is not progress
};

LogFacts factsOf(const std::string& log) {
    static const std::string kAwaiting = "awaiting response... ", kFailed = "failed: ";
    LogFacts facts;
    for (const std::string& line : linesOf(log)) {
        // Progress lines start with blanks.
        if (line.empty() || line[0] == ' ') continue;
        if (line != "Giving up.") facts.lastMessage = withoutTimeStamp(line);
        if (line.size() >= 10 && line.compare(line.size() - 10, 10, "connected.") == 0)
            facts.connected = true;
        const size_t awaiting = line.find(kAwaiting);
        const size_t failed = line.find(kFailed);
        if (awaiting != std::string::npos) {
            const std::string rest = line.substr(awaiting + kAwaiting.size());
            facts.answered = facts.answered || (!rest.empty() && isDigit(rest[0]));
            // The last answer counts: a redirection may lead to an error.
            if (!rest.empty() && isDigit(rest[0])) facts.errorAnswer.clear();
            if (rest.size() > 3 && rest[0] >= '4' && rest[0] <= '5') facts.errorAnswer = rest;
        } else if (failed != std::string::npos && facts.connectFailure.empty()) {
            facts.connectFailure = withoutFullStop(line.substr(failed + kFailed.size()));
        }
        if (withoutEnd(line, "redirections exceeded.") != line) facts.redirectLoop = true;
    }
    facts.lastMessage = withoutFullStop(withoutEnd(facts.lastMessage, " Giving up."));
    return facts;
}

TransferResult result(TransferOutcome outcome, const std::string& words,
                      const std::string& detail = {}) {
    return {outcome, words, detail};
}

TransferResult serverError(const LogFacts& facts) {
    if (facts.redirectLoop)
        return result(TransferOutcome::TooManyRedirects, "too many redirects", facts.lastMessage);
    const std::string& code = facts.errorAnswer;
    const bool gone = code.empty() || code.rfind("404", 0) == 0 || code.rfind("410", 0) == 0;
    return result(TransferOutcome::NotFound, gone ? "not found" : "error from the server", code);
}

TransferResult networkFailure(const LogFacts& facts, bool received) {
    // wget's spider mode ends with 4 on an error status other than 404.
    if (!received && !facts.errorAnswer.empty()) return serverError(facts);
    if (received || facts.answered)
        return result(TransferOutcome::CutShort, "cut short", facts.lastMessage);
    if (facts.connected) return result(TransferOutcome::NoAnswer, "no answer");
    return result(TransferOutcome::CannotConnect, "cannot connect", facts.connectFailure);
}

// wget's 3 is any failure to write its output. A write past the size bound
// fails as one on a full disk would; the bound is ours, so a file that
// reached it was cut there, and the disk may well have room.
TransferResult writeFailure(int64_t received, int64_t sizeBound) {
    if (sizeBound > 0 && received >= sizeBound)
        return result(TransferOutcome::CutShort, "cut short",
                      "stopped at " + std::to_string(sizeBound >> 20) + " MiB");
    return result(TransferOutcome::DiskFull, "disk full");
}

}  // namespace

TransferResult judgeTransfer(int status, const std::string& log, int64_t received,
                             int64_t sizeBound) {
    const LogFacts facts = factsOf(log);
    switch (status) {
    case 0: return {};
    case 3: return writeFailure(received, sizeBound);
    case 4: return networkFailure(facts, received);
    case 8: return serverError(facts);
    case kProgramStopped: return result(TransferOutcome::Stopped, "stopped");
    case kProgramFailed:
        // Either wget never started, and so never logged a line, or it was
        // ended at the overall bound of a page's transfer.
        if (facts.lastMessage.empty())
            return result(TransferOutcome::Failed, "wget could not be started");
        if (received) return result(TransferOutcome::CutShort, "cut short", "time ran out");
        return result(TransferOutcome::NoAnswer, "no answer", "time ran out");
    default: break;
    }
    if (status > 128) return result(TransferOutcome::Stopped, "stopped");
    return result(TransferOutcome::Failed, "wget failed",
                  facts.lastMessage.empty() ? "status " + std::to_string(status)
                                            : facts.lastMessage);
}

std::string reasonText(const TransferResult& result) {
    return result.detail.empty() ? result.words : result.words + " (" + result.detail + ")";
}
