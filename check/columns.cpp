// Where a finding shows, as an editor's "go to line and column" counts:
// characters, not bytes, so that a column after a UTF-8 letter lands on the
// letter meant.
#include <fstream>
#include <map>
#include <string>

#include "check/check_internal.h"

namespace {

// Characters in the first `bytes` bytes of a line: a whole UTF-8 character
// is one, and so is each byte that is not part of one.
int64_t charactersIn(const std::string& line, size_t bytes) {
    int64_t characters = 0;
    for (size_t i = 0; i < bytes && i < line.size(); ++characters) {
        uint32_t code = 0;
        const size_t length = utf8SequenceAt(line, i, code);
        i += length > 0 ? length : 1;
    }
    return characters;
}

}  // namespace

void countColumnsInCharacters(const std::string& path, std::vector<Finding>& findings,
                              RemoteTargets* remote) {
    // Only lines with a column past the first need reading.
    std::map<int64_t, std::string> lines;
    for (const Finding& f : findings)
        if (f.column > 1) lines[f.line];
    if (remote)
        for (const auto& entry : *remote)
            for (const auto& place : entry.second)
                if (place.second > 1) lines[place.first];
    if (lines.empty()) return;
    std::ifstream in(path, std::ios::binary);
    int64_t number = 0;
    for (std::string text; std::getline(in, text) && number < lines.rbegin()->first;) {
        auto wanted = lines.find(++number);
        if (wanted != lines.end()) wanted->second = std::move(text);
    }
    const auto column = [&](int64_t line, int64_t byteColumn) {
        return byteColumn > 1 ? charactersIn(lines[line], size_t(byteColumn - 1)) + 1 : byteColumn;
    };
    for (Finding& f : findings) f.column = column(f.line, f.column);
    if (!remote) return;
    for (auto& entry : *remote) {
        std::set<std::pair<int64_t, int64_t>> places;
        for (const auto& place : entry.second)
            places.insert({place.first, column(place.first, place.second)});
        entry.second = std::move(places);
    }
}
