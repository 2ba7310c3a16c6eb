/*
 * Draws a notice as a band over the lower page window: the band is cleared and hidden from focus,
 * the headline and any detail are drawn one per line, and the rows then shown are told to a screen
 * reader. Each line picks its letter size on its own.
 */
#include "actions/notice.h"

#include <cstdint>

#include "base/strings.h"
#include "document/drawing.h"
#include "document/focus.h"
#include "document/geometry.h"
#include "gfx/font.h"
#include "platform/access.h"

void drawMessageLine(const std::string& text, int64_t top) {
    const int64_t width = kPageWindow.right - kMessageLeft;
    constexpr int64_t kLargeWidth = kCellWidth * kMessageScale;
    // A line takes the large letters only when all of it fits; the cut below always uses the
    // small-letter count.
    const bool large = int64_t(text.size()) * kLargeWidth <= width;
    drawText(leftChars(text, messageLineChars()), kLabelColour, kMessageLeft, int(top),
             large ? kMessageScale : kSmallScale);
}

int messageLineChars() {
    return int((kPageWindow.right - kMessageLeft) / (kCellWidth * kSmallScale));
}

std::string nameEnd(const std::string& name, int room) {
    // For "archive.tar.gz" with room 10, the result is "..." plus the last 7 characters,
    // "....tar.gz".
    if (int(name.size()) <= room || room <= 3) return name;
    return "..." + rightChars(name, room - 3);
}

void showNotice(const std::string& headline, const std::string& detail) {
    const int64_t bottom =
        detail.empty() ? kMessageTop + kMessageLineHeight - 1 : kPageWindow.bottom;
    const IntRect band{kPageWindow.left, kMessageTop, kPageWindow.right, bottom};
    fillBox(band, kWindowColour);
    hideFromFocus(band);
    // Either line too long for the large letters within the page window goes
    // in small ones, so that nothing is drawn over the frame or the scroll
    // buttons.
    drawMessageLine(headline, kMessageTop);
    if (!detail.empty()) drawMessageLine(detail, kMessageTop + kMessageLineHeight);
    announceMessage(bottom);
}

void announceMessage(int64_t bottom, bool anew) {
    if (!accessWanted()) return;
    std::string message;
    for (const std::string& row :
         shownRows(kMessageLeft, kMessageTop, int(kPageWindow.right), int(bottom)))
        if (!row.empty()) message += (message.empty() ? "" : "\n") + row;
    publishAccessStatus(message, anew);
}
