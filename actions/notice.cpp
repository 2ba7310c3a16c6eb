#include "actions/notice.h"

#include <cstdint>

#include "base/strings.h"
#include "document/geometry.h"
#include "gfx/font.h"

namespace {
// Where the download message's text starts, and the height of its rows.
constexpr int kNoticeX = 10, kNoticeY = 320, kLineHeight = 24;
}  // namespace

void showNotice(const std::string& headline, const std::string& detail) {
    const int64_t width = kPageWindow.right - kNoticeX;
    const int64_t bottom = detail.empty() ? kNoticeY + kLineHeight - 1 : kPageWindow.bottom;
    fillBox({kPageWindow.left, kNoticeY, kPageWindow.right, bottom}, 7);
    drawText(leftChars(headline, int(width / 12)), 0, kNoticeX, kNoticeY, 2);
    if (detail.empty()) return;
    const bool large = int64_t(detail.size()) * 12 <= width;
    drawText(leftChars(detail, int(width / 6)), 0, kNoticeX, kNoticeY + kLineHeight, large ? 2 : 1);
}
