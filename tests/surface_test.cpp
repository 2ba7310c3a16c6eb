// The drawing surface: clipping, colours, the changed rows, a window that
// would not open, and the PNG writer.
#include "gfx/surface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "gfx/png.h"
#include "gfx/surface_internal.h"
#include "platform/headless.h"
#include "read_png.h"
#include "tests/param_names.h"

namespace {

// Corners are inclusive, so a one-pixel rectangle has left == right and top == bottom.
struct Rect {
    int left, top, right, bottom;
};

// Each test starts on a fresh headless 495x430 surface. TearDown installs the headless back end
// again, so one a test installs, like kNoWindow, does not reach the next test.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadless();
        openSurface(495, 430);
    }
    void TearDown() override { useHeadless(); }

    // How many pixels hold a non-zero colour.
    static int paintedCount() {
        int n = 0;
        // Scans every pixel of the surface, so a stray pixel anywhere counts.
        for (int y = 0; y < surfaceHeight(); ++y)
            for (int x = 0; x < surfaceWidth(); ++x) n += surfacePixel(x, y) != 0;
        return n;
    }
    // Every pixel inside `r` holds `colour`.
    static bool filled(Rect r, uint8_t colour) {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                if (surfacePixel(x, y) != colour) return false;
        return true;
    }
};

// Opening again at a new size starts from black: the colour-3 fill made before it is gone.
TEST_F(SurfaceTest, OpensAllBlackAtTheAskedSize) {
    EXPECT_EQ(surfaceWidth(), 495);
    EXPECT_EQ(surfaceHeight(), 430);
    fillRectangle(0, 0, 494, 429, 3);
    openSurface(640, 480);
    EXPECT_EQ(surfaceWidth(), 640);
    EXPECT_EQ(paintedCount(), 0);
}

struct FillCase {
    int x1, y1, x2, y2;
    Rect expected;
};
// Names each instance after its corners, so a failure says which case it was.
void PrintTo(const FillCase& c, std::ostream* os) { *os << cornersName(c.x1, c.y1, c.x2, c.y2); }

class FillRectangleTest : public SurfaceTest, public ::testing::WithParamInterface<FillCase> {};

// The count check shows that nothing outside the clipped rectangle was painted. For example
// {3,7,1,9} has its x corners swapped and still fills 3 columns by 3 rows, which is 9 pixels.
TEST_P(FillRectangleTest, FillsExactlyTheClippedRectangle) {
    const FillCase& c = GetParam();
    fillRectangle(c.x1, c.y1, c.x2, c.y2, 7);
    const Rect& r = c.expected;
    EXPECT_TRUE(filled(r, 7));
    EXPECT_EQ(paintedCount(), (r.right - r.left + 1) * (r.bottom - r.top + 1));
}

// Corners may come in any order. Parts off the surface are clipped to x 0..494 and y 0..429, as in
// {-20,-20,2,1}, which keeps 3x2 pixels.
INSTANTIATE_TEST_SUITE_P(Corners, FillRectangleTest,
                         ::testing::Values(FillCase{1, 7, 3, 9, {1, 7, 3, 9}},
                                           FillCase{3, 9, 1, 7, {1, 7, 3, 9}},
                                           FillCase{3, 7, 1, 9, {1, 7, 3, 9}},
                                           FillCase{5, 5, 5, 5, {5, 5, 5, 5}},
                                           FillCase{0, 0, 639, 479, {0, 0, 494, 429}},
                                           FillCase{-20, -20, 2, 1, {0, 0, 2, 1}},
                                           FillCase{490, 420, 600, 500, {490, 420, 494, 429}}),
                         ::testing::PrintToStringParamName());

TEST_F(SurfaceTest, ShapesWhollyOutsideDrawNothing) {
    fillRectangle(-10, -10, -1, -1, 7);
    fillRectangle(495, 0, 600, 10, 7);
    fillRectangle(0, 430, 10, 431, 7);
    drawRectangle(-10, -10, -1, -1, 7);
    drawRectangle(500, 5, 600, 10, 7);
    drawLine(-5, 3, -1, 9, 7);
    EXPECT_EQ(paintedCount(), 0);
    int top, bottom;
    // takeDirtyRows is called with the buffer's lock held. The first call drains the rows that
    // opening the surface marked, so the second finds none: shapes clipped away entirely mark no
    // rows.
    std::lock_guard<std::mutex> guard(surfaceBuffer().lock);
    takeDirtyRows(top, bottom);  // the opening itself
    EXPECT_FALSE(takeDirtyRows(top, bottom));
}

TEST_F(SurfaceTest, OutlineEdgeOffTheSurfaceIsNotDrawnAtAll) {
    // The top edge at y -1 is dropped, not clamped onto row 0. The left and right edges cover rows
    // 0..384 (385 each), and the bottom edge fills x 2..482 between them (481), for 1251 pixels.
    drawRectangle(1, -1, 483, 384, 8);
    EXPECT_TRUE(filled({1, 0, 1, 384}, 8));      // left edge
    EXPECT_TRUE(filled({483, 0, 483, 384}, 8));  // right edge
    EXPECT_TRUE(filled({1, 384, 483, 384}, 8));  // bottom edge
    EXPECT_TRUE(filled({2, 0, 482, 0}, 0));      // no top edge moved onto row 0
    EXPECT_EQ(paintedCount(), 2 * 385 + 481);
}

TEST_F(SurfaceTest, OutlineCornersInEitherOrderAndEdgesClippedAlongTheirLength) {
    drawRectangle(483, 384, 1, -1, 8);
    EXPECT_EQ(paintedCount(), 2 * 385 + 481);
    openSurface(495, 430);
    // The left edge at x -3 is off the surface. The top and bottom edges keep x 0..10 (11 each),
    // and the right edge adds only rows 3 and 4, giving 24 pixels.
    drawRectangle(-3, 2, 10, 5, 9);  // left edge off the surface
    EXPECT_TRUE(filled({0, 2, 10, 2}, 9));
    EXPECT_TRUE(filled({0, 5, 10, 5}, 9));
    EXPECT_TRUE(filled({10, 2, 10, 5}, 9));
    EXPECT_EQ(surfacePixel(0, 3), 0);
    EXPECT_EQ(paintedCount(), 11 + 11 + 2);
}

struct LineCase {
    int x1, y1, x2, y2;
    Rect expected;
    bool none;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << cornersName(c.x1, c.y1, c.x2, c.y2); }

class StraightLineTest : public SurfaceTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(StraightLineTest, CoversEveryPixelBetweenTheEnds) {
    const LineCase& c = GetParam();
    drawLine(c.x1, c.y1, c.x2, c.y2, 5);
    // `none` marks lines lying wholly off the surface, which must paint nothing; their `expected`
    // is unused.
    if (c.none) {
        EXPECT_EQ(paintedCount(), 0);
        return;
    }
    const Rect& r = c.expected;
    EXPECT_TRUE(filled(r, 5));
    EXPECT_EQ(paintedCount(), (r.right - r.left + 1) * (r.bottom - r.top + 1));
}

// Horizontal and vertical lines are clipped along their length, with ends in either order. A line
// one row or column beyond the edge draws nothing, and a zero-length line draws its one pixel.
INSTANTIATE_TEST_SUITE_P(Clipping, StraightLineTest,
                         ::testing::Values(LineCase{-5, 0, 5, 0, {0, 0, 5, 0}, false},
                                           LineCase{5, 0, -5, 0, {0, 0, 5, 0}, false},
                                           LineCase{10, -1, 20, -1, {}, true},
                                           LineCase{10, 430, 20, 430, {}, true},
                                           LineCase{100, 7, 100, 3, {100, 3, 100, 7}, false},
                                           LineCase{494, -9, 494, 1000, {494, 0, 494, 429}, false},
                                           LineCase{495, 0, 495, 10, {}, true},
                                           LineCase{7, 7, 7, 7, {7, 7, 7, 7}, false}),
                         ::testing::PrintToStringParamName());

// One pixel per step along the longer axis, both ends included.
TEST_F(SurfaceTest, SlopedLineTakesOnePixelPerStepAlongItsLongerAxis) {
    // From (2,1) to (12,4), dx is 10 and dy is 3, so x is the longer axis: 11 pixels, one in each
    // column 2..12.
    drawLine(2, 1, 12, 4, 6);
    EXPECT_EQ(surfacePixel(2, 1), 6);
    EXPECT_EQ(surfacePixel(12, 4), 6);
    EXPECT_EQ(paintedCount(), 11);
    for (int x = 2; x <= 12; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 10; ++y) inColumn += surfacePixel(x, y) == 6;
        EXPECT_EQ(inColumn, 1) << "column " << x;
    }
    openSurface(495, 430);
    // A steep line drawn bottom to top: dy is 10, so there are again 11 pixels, ends included.
    drawLine(3, 20, 0, 10, 6);
    EXPECT_EQ(paintedCount(), 11);
    EXPECT_EQ(surfacePixel(3, 20), 6);
    EXPECT_EQ(surfacePixel(0, 10), 6);
}

TEST_F(SurfaceTest, SetPixelOutsideTheSurfaceChangesNothing) {
    for (auto [x, y] : {std::pair{-1, 5}, {495, 5}, {5, -1}, {5, 430}}) setPixel(x, y, 9);
    EXPECT_EQ(paintedCount(), 0);
    setPixel(494, 429, 9);
    EXPECT_EQ(surfacePixel(494, 429), 9);
    // Reading outside the surface gives 0.
    EXPECT_EQ(surfacePixel(495, 429), 0);
}

struct ColourCase {
    int32_t colour;
    uint8_t stored;
    Rgb shown;
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << "Colour" << numberName(c.colour); }

class ColourTest : public SurfaceTest, public ::testing::WithParamInterface<ColourCase> {};

// Only the low 8 bits are stored, so 271 gives 15, -1 gives 255 and -250 gives 6. Numbers 16 and
// up show black through the palette, as 16 and 255 do here.
TEST_P(ColourTest, KeepsOnlyTheLowEightBits) {
    const ColourCase& c = GetParam();
    setPixel(1, 1, c.colour);
    fillRectangle(2, 2, 3, 3, c.colour);
    drawLine(4, 4, 5, 4, c.colour);
    EXPECT_EQ(surfacePixel(1, 1), c.stored);
    EXPECT_EQ(surfacePixel(3, 3), c.stored);
    EXPECT_EQ(surfacePixel(5, 4), c.stored);
    const Rgb shown = paletteColour(c.stored);
    EXPECT_EQ(shown.r, c.shown.r);
    EXPECT_EQ(shown.g, c.shown.g);
    EXPECT_EQ(shown.b, c.shown.b);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ColourTest,
    ::testing::Values(ColourCase{15, 15, {255, 255, 255}}, ColourCase{271, 15, {255, 255, 255}},
                      ColourCase{16, 16, {0, 0, 0}}, ColourCase{-1, 255, {0, 0, 0}},
                      ColourCase{-250, 6, {170, 85, 0}}, ColourCase{1, 1, {0, 0, 170}},
                      ColourCase{8, 8, {85, 85, 85}}, ColourCase{12, 12, {255, 85, 85}}),
    ::testing::PrintToStringParamName());

TEST_F(SurfaceTest, ChangedRowsAreRecordedOnceEach) {
    SurfaceBuffer& s = surfaceBuffer();
    int top = -1, bottom = -1;
    {
        // The guard lives in its own block, so the lock is not held while the drawing below runs.
        std::lock_guard<std::mutex> guard(s.lock);
        ASSERT_TRUE(takeDirtyRows(top, bottom));
        EXPECT_EQ(top, 0);
        EXPECT_EQ(bottom, 429);
        EXPECT_FALSE(takeDirtyRows(top, bottom));
    }
    setPixel(0, 40, 1);
    fillRectangle(0, 12, 5, 20, 2);
    drawRectangle(0, 425, 3, 440, 3);
    std::lock_guard<std::mutex> guard(s.lock);
    // The rows come back as one span from the lowest to the highest changed row. Row 40, rows
    // 12..20 and rows 425..440 (clipped to 429) give 12..429.
    ASSERT_TRUE(takeDirtyRows(top, bottom));
    EXPECT_EQ(top, 12);
    EXPECT_EQ(bottom, 429);
}

// A back end whose open call reports failure, with every other entry null.
const SurfaceBackEnd kNoWindow = {[](int, int) { return false; }, nullptr, nullptr, nullptr};

TEST_F(SurfaceTest, NoWindowMeansDrawingDoesNothing) {
    installBackEnd(&kNoWindow);
    // With the window refused, drawing is ignored, the mouse reports buttons as -1 and no key is
    // read.
    openSurface(495, 430);
    fillRectangle(0, 0, 494, 429, 7);
    setPixel(1, 1, 7);
    EXPECT_EQ(surfacePixel(1, 1), 0);
    EXPECT_EQ(pollMouse().buttons, -1);
    EXPECT_EQ(readKey(), "");
}

// --- PNG output ---

class PngTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        // The folder name carries the process id, so concurrent test processes get folders of
        // their own; TearDown removes it whole.
        dir = std::filesystem::temp_directory_path() / ("nuva-png-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        SurfaceTest::TearDown();
    }
    std::filesystem::path dir;
};

TEST_F(PngTest, WritesTheWholeSurfaceThroughThePalette) {
    // Colour 1 is the background, against which the later pixels are checked.
    fillRectangle(0, 0, 494, 429, 1);
    // Every colour number a pixel can hold, one to a pixel along a row, and
    // the bottom-right pixel, whose packed byte is half empty.
    for (int colour = 0; colour < 256; ++colour) setPixel(colour, 7, colour);
    setPixel(494, 429, 12);
    const std::string path = (dir / "shot.png").string();
    std::string error;
    ASSERT_TRUE(writeSurfacePng(path, error)) << error;

    const PngPicture png = readPng(path);
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 495u);
    EXPECT_EQ(png.height, 430u);
    // Held as the surface holds it: 16 palette entries.
    EXPECT_TRUE(png.paletted);
    EXPECT_EQ(png.paletteEntries, 16u);
    // Every number 0..255 reads back as the palette shows it, including numbers above 15.
    for (int colour = 0; colour < 256; ++colour) {
        const Rgb c = paletteColour(uint8_t(colour));
        EXPECT_EQ(png.at(colour, 7), (std::vector<int>{c.r, c.g, c.b})) << "colour " << colour;
    }
    EXPECT_EQ(png.at(255, 7), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(png.at(494, 429), (std::vector<int>{255, 85, 85}));
    // The pixel sharing the half-empty byte keeps the background colour, so writing (494,429) did
    // not disturb its neighbour.
    EXPECT_EQ(png.at(493, 429), (std::vector<int>{0, 0, 170}));
    EXPECT_EQ(png.at(200, 200), (std::vector<int>{0, 0, 170}));
    // Exactly one entry, shot.png itself, is in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
}

TEST_F(PngTest, FailureIsReportedAndLeavesNoFile) {
    // The parent folder does not exist, so the write must fail. The error must name the path, and
    // no file may be left at it.
    const std::filesystem::path missing = dir / "no-such-dir" / "shot.png";
    std::string error;
    EXPECT_FALSE(writeSurfacePng(missing.string(), error));
    EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
