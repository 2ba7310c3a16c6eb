#include "actions/notice.h"

#include <cstdint>

#include "base/strings.h"
#include "document/geometry.h"
#include "gfx/access.h"
#include "gfx/cp437.h"
#include "gfx/font.h"

namespace {
// The height of a line in the download message's letters.
constexpr int kLineHeight = 24;
}  // namespace

void showNotice(const std::string& headline, const std::string& detail) {
    const int64_t width = kPageWindow.right - kMessageLeft;
    const int64_t bottom = detail.empty() ? kMessageTop + kLineHeight - 1 : kPageWindow.bottom;
    fillBox({kPageWindow.left, kMessageTop, kPageWindow.right, bottom}, 7);
    const std::string shownHeadline = leftChars(headline, int(width / 12));
    drawText(shownHeadline, 0, kMessageLeft, kMessageTop, 2);
    // A screen reader is told what the reader sees.
    if (detail.empty()) {
        publishAccessStatus(utf8FromCp437(shownHeadline));
        return;
    }
    // A detail too long for the large letters within the page window goes in
    // small ones, so that nothing is drawn over the frame or the scroll buttons.
    const bool large = int64_t(detail.size()) * 12 <= width;
    const std::string shownDetail = leftChars(detail, int(width / 6));
    drawText(shownDetail, 0, kMessageLeft, kMessageTop + kLineHeight, large ? 2 : 1);
    publishAccessStatus(utf8FromCp437(shownHeadline + "\n" + shownDetail));
}
