// nuva-check: what the browser will do with a page that its author probably
// did not mean, found by rendering the page at every scroll position the Down
// key can reach and listening to the renderer's own notes.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/transfer.h"

struct Finding {
    int64_t line = 0;    // of the record that causes it, counted from 1
    int64_t column = 1;  // the character of that line where it shows, counted from 1
    int kind = 0;        // orders findings on the same line; one of each a line
    std::string message;
};

// Findings in the order they are reported: by line, then by kind, keeping
// the order of equal ones.
void sortFindings(std::vector<Finding>& findings);

enum class CheckMode {
    // One layout of the whole page; each scroll position is drawn by a pass
    // taken up where that layout reaches the position's first row. Grows
    // with the page's length.
    OneLayout,
    // A fresh rendering pass for every scroll position, exactly as the Down
    // key has them drawn. Grows with the square of the page's length.
    FreshPasses,
};

struct CheckOptions {
    CheckOptions(CheckMode checkMode = CheckMode::OneLayout, std::string rootFolder = {})
        : mode(checkMode), root(std::move(rootFolder)) {}

    CheckMode mode;
    // The folder the browser will run in, which local targets are read
    // from; empty for the current directory.
    std::string root;
    // Where the site will be served from, ending in "/": every local
    // location then gets the http:// one it must have. "" for a site that
    // stays on the reader's machine.
    std::string publishedAt;
    // The page was fetched from a server (from `publishedAt`, its folder).
    bool served = false;
    // Called now and then while a page is checked: bytes of it laid out so
    // far, of `total`; `progressContext` is handed back with each call.
    void (*progress)(int64_t done, int64_t total, void* context) = nullptr;
    void* progressContext = nullptr;
    // What stands for wget while the page is checked; nullptr for the
    // checker's own, which fetches nothing. A test may fill the fragment
    // files as wget would.
    TransferFunction transfer = nullptr;
    // Fragments fetched with wget, as the browser fetches them, instead of
    // read as empty: what they show is then checked too.
    bool fetchFragments = false;
};

// Each remote (http://) target of a page, with the places (line, column in
// characters) that name it.
using RemoteTargets = std::map<std::string, std::set<std::pair<int64_t, int64_t>>>;

// Checks one local page file, in file and line order. Never fetches and never
// writes beside the page: fragments are "fetched" as empty files inside a
// private temporary directory. `remote`, when given, gathers the page's
// remote targets for the caller to ask after. False, with `error` set, when
// the page cannot be read or checked.
bool checkPage(const std::string& path, const CheckOptions& options, std::vector<Finding>& findings,
               std::string& error, RemoteTargets* remote = nullptr);

// An http:// location up to and with its last "/" before any query.
std::string folderOfLocation(const std::string& location);
// Fetches a served page as the browser fetches a page, under the same
// bounds, into a private file that lasts as long as the program; its name
// in `file`. False, with `error` set, when it cannot be had.
bool fetchServedPage(const std::string& location, std::string& file, std::string& error);

// Asks each server, several at a time, whether each target can be had,
// without fetching it, under the bounds of the browser's own transfers;
// the failures, each with wget's reason. A server that does not answer is
// asked once: its other targets get the same reason. Works inside a
// private temporary directory. False, with `error` set, when the check
// itself cannot be made.
bool probeRemoteTargets(const std::vector<std::string>& targets,
                        std::map<std::string, std::string>& failures, std::string& error);
// The finding for a place that names a remote target that failed.
Finding remoteFinding(std::pair<int64_t, int64_t> place, const std::string& target,
                      const std::string& reason);
