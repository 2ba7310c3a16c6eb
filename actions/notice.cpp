#include "actions/notice.h"

#include <cstdint>

#include "base/strings.h"
#include "document/drawing.h"
#include "document/geometry.h"
#include "gfx/access.h"
#include "gfx/font.h"

void showNotice(const std::string& headline, const std::string& detail) {
    const int64_t width = kPageWindow.right - kMessageLeft;
    const int64_t bottom =
        detail.empty() ? kMessageTop + kMessageLineHeight - 1 : kPageWindow.bottom;
    fillBox({kPageWindow.left, kMessageTop, kPageWindow.right, bottom}, kWindowColour);
    constexpr int64_t kLargeWidth = kCellWidth * kMessageScale,
                      kSmallWidth = kCellWidth * kSmallScale;
    drawText(leftChars(headline, int(width / kLargeWidth)), kLabelColour, kMessageLeft, kMessageTop,
             kMessageScale);
    if (!detail.empty()) {
        // A detail too long for the large letters within the page window goes
        // in small ones, so that nothing is drawn over the frame or the scroll
        // buttons.
        const bool large = int64_t(detail.size()) * kLargeWidth <= width;
        drawText(leftChars(detail, int(width / kSmallWidth)), kLabelColour, kMessageLeft,
                 kMessageTop + kMessageLineHeight, large ? kMessageScale : kSmallScale);
    }
    announceMessage(bottom);
}

void announceMessage(int64_t bottom) {
    if (!accessWanted()) return;
    std::string message;
    for (const std::string& row :
         shownRows(kMessageLeft, kMessageTop, int(kPageWindow.right), int(bottom)))
        if (!row.empty()) message += (message.empty() ? "" : "\n") + row;
    publishAccessStatus(message);
}
