// The headless surface's record of the character each glyph cell shows, which
// nuva-shot's text view reads: what keeps a glyph there and what wipes it out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/headless.h"

namespace {

// "AB" drawn with its cells' top-left corners at (12, 16) and (18, 16).
void drawAB() { drawText("AB", 7, 12, 15, 1); }

TEST(GlyphRecord, KeepsWhatStillShowsAndForgetsWhatIsCoveredOrMixed) {
    struct Case {
        const char* what;
        std::function<void()> after;
        int a, b;  // the codes recorded at A's and B's corners then
    };
    const std::vector<Case> cases = {
        {"nothing more", [] {}, 'A', 'B'},
        {"a fill over A's whole cell", [] { fillRectangle(12, 16, 17, 23, 1); }, -1, 'B'},
        {"a fill one pixel short of it", [] { fillRectangle(12, 16, 17, 22, 1); }, 'A', 'B'},
        {"an underline on the cells' last row", [] { drawLine(12, 23, 23, 23, 7); }, 'A', 'B'},
        {"a box outline around both", [] { drawRectangle(12, 15, 23, 23, 7); }, 'A', 'B'},
        {"a glyph drawn over both halfway", [] { drawText("x", 7, 15, 15, 1); }, -1, -1},
        {"a glyph a row lower, overlapping", [] { drawText("x", 7, 12, 19, 1); }, -1, 'B'},
        {"a glyph on the next row", [] { drawText("x", 7, 12, 23, 1); }, 'A', 'B'},
        {"another glyph on A's corner", [] { drawText("y", 7, 12, 15, 1); }, 'y', 'B'},
        {"large letters over B", [] { drawText("L", 0, 18, 16, 2); }, 'A', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useHeadless();
        keepGlyphRecord();
        openSurface(60, 40);
        drawAB();
        c.after();
        EXPECT_EQ(surfaceGlyphAt(12, 16), c.a);
        EXPECT_EQ(surfaceGlyphAt(18, 16), c.b);
    }
}

TEST(GlyphRecord, ASnapshotPutsBackThePixelsAndTheRecord) {
    useHeadless();
    keepGlyphRecord();
    openSurface(60, 40);
    drawAB();
    const SurfaceSnapshot shown = takeSurfaceSnapshot();
    fillRectangle(0, 0, 59, 39, 4);
    drawText("z", 7, 0, -1, 1);
    ASSERT_EQ(surfaceGlyphAt(12, 16), -1);
    restoreSurfaceSnapshot(shown);
    EXPECT_EQ(surfaceGlyphAt(12, 16), 'A');
    EXPECT_EQ(surfaceGlyphAt(0, 0), -1);
    EXPECT_EQ(surfacePixel(0, 0), 0);
}

TEST(GlyphRecord, NoneIsKeptUnlessAsked) {
    useHeadless();
    openSurface(60, 40);
    drawAB();
    EXPECT_EQ(surfaceGlyphAt(12, 16), -1);
}

}  // namespace
