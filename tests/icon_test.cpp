// Icons: the .f5i byte order, transparency, short, long and missing files.
#include "gfx/icon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/param_names.h"
#include "tests/work_dir.h"

namespace {

namespace fs = std::filesystem;

// Transparent pixels leave this colour in place, while black (0) is a change that changedCount
// sees.
const uint8_t kBackground = 4;
const int kX0 = 100, kY0 = 50;

// Each test in a fresh working directory, restored after; the surface is
// painted so that black and transparent pixels differ.
class IconTest : public ::testing::Test {
protected:
    // Each test starts on a fresh 495 x 430 headless surface painted entirely in kBackground.
    void SetUp() override {
        useHeadless();
        openSurface(495, 430);
        fillRectangle(0, 0, 494, 429, kBackground);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // drawIcon reads it.
    static void writeIcon(const std::vector<uint8_t>& bytes) {
        std::ofstream("SYS/test.f5i", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The icon's 32 x 32 area as drawn, by column then row.
    static std::vector<uint8_t> iconArea(int left, int top) {
        // The pixels are collected column by column, the same order as the bytes in the file, so a
        // drawn area can be compared with a file's bytes or with another drawing.
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) pixels.push_back(surfacePixel(left + i, top + j));
        return pixels;
    }
    // Pixels changed anywhere on the surface.
    static int changedCount() {
        int n = 0;
        for (int y = 0; y < surfaceHeight(); ++y)
            for (int x = 0; x < surfaceWidth(); ++x) n += surfacePixel(x, y) != kBackground;
        return n;
    }
    WorkDir work;
};

// Byte 16 is transparent, so a file of 1024 of them leaves the whole surface untouched.
TEST_F(IconTest, AllSixteensDrawNothing) {
    writeIcon(std::vector<uint8_t>(1024, 16));
    drawIcon("SYS/test.f5i", kX0, kY0);
    EXPECT_EQ(changedCount(), 0);
}

TEST_F(IconTest, FirstThirtyTwoBytesAreTheLeftmostColumn) {
    std::vector<uint8_t> bytes(1024, 16);
    std::fill(bytes.begin(), bytes.begin() + 32, 15);
    writeIcon(bytes);
    drawIcon("SYS/test.f5i", kX0, kY0);
    for (int j = 0; j < 32; ++j) EXPECT_EQ(surfacePixel(kX0, kY0 + j), 15) << "row " << j;
    EXPECT_EQ(changedCount(), 32);
}

// Byte n sits at column n / 32 and row n % 32. For example, 33 gives column 1, row 1, and 32 * 30
// + 2 = 962 gives column 30, row 2.
TEST_F(IconTest, ByteNIsColumnNOver32RowNMod32) {
    std::vector<uint8_t> bytes(1024, 16);
    bytes[33] = 9;           // column 1, row 1
    bytes[32 * 30 + 2] = 3;  // column 30, row 2
    writeIcon(bytes);
    drawIcon("SYS/test.f5i", kX0, kY0);
    EXPECT_EQ(surfacePixel(kX0 + 1, kY0 + 1), 9);
    EXPECT_EQ(surfacePixel(kX0 + 30, kY0 + 2), 3);
    EXPECT_EQ(changedCount(), 2);
}

struct ByteCase {
    uint8_t byte;
    bool opaque;
};
// The parameter name is built from the byte, so each instance is named after the value it tests.
void PrintTo(const ByteCase& c, std::ostream* os) { *os << "Byte" << numberName(c.byte); }

class IconByteTest : public IconTest, public ::testing::WithParamInterface<ByteCase> {};

// Signed below 16 is opaque, so bytes 128..255 draw (as black colour
// numbers) rather than vanish.
TEST_P(IconByteTest, OpaqueOnlyBelowSixteenAsASignedByte) {
    std::vector<uint8_t> bytes(1024, 16);
    bytes[0] = GetParam().byte;
    writeIcon(bytes);
    drawIcon("SYS/test.f5i", kX0, kY0);
    EXPECT_EQ(surfacePixel(kX0, kY0), GetParam().opaque ? GetParam().byte : kBackground);
}

// The cases sit on both edges. 15 draws and 16 does not. 127 is transparent, but 128 read as a
// signed byte is -128, below 16, so it draws.
INSTANTIATE_TEST_SUITE_P(Bytes, IconByteTest,
                         ::testing::Values(ByteCase{0, true}, ByteCase{15, true},
                                           ByteCase{16, false}, ByteCase{127, false},
                                           ByteCase{128, true}, ByteCase{200, true},
                                           ByteCase{255, true}),
                         ::testing::PrintToStringParamName());

// 1000 bytes is 31 full columns of 32 plus 8 bytes. Columns 0 to 30 and rows 0 to 7 of column 31
// come from the file. The remaining 24 pixels, where bytes are missing, are drawn black rather
// than left transparent.
TEST_F(IconTest, ShortFileEndsInBlack) {
    writeIcon(std::vector<uint8_t>(1000, 9));
    drawIcon("SYS/test.f5i", kX0, kY0);
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j < 32; ++j) ASSERT_EQ(surfacePixel(kX0 + i, kY0 + j), 9) << i << "," << j;
    for (int j = 0; j < 8; ++j) EXPECT_EQ(surfacePixel(kX0 + 31, kY0 + j), 9) << "row " << j;
    for (int j = 8; j < 32; ++j) EXPECT_EQ(surfacePixel(kX0 + 31, kY0 + j), 0) << "row " << j;
}

// The bytes n % 20 mix opaque values (0 to 15) with transparent ones (16 to 19). Appending 476
// sevens must leave the drawn area exactly as before, so nothing past byte 1024 is drawn.
TEST_F(IconTest, BytesAfterThe1024thAreNotRead) {
    std::vector<uint8_t> bytes(1024);
    for (size_t n = 0; n < bytes.size(); ++n) bytes[n] = uint8_t(n % 20);
    writeIcon(bytes);
    drawIcon("SYS/test.f5i", kX0, kY0);
    const auto exact = iconArea(kX0, kY0);
    // The surface is repainted so that the second drawing starts from the same background as the
    // first.
    fillRectangle(0, 0, 494, 429, kBackground);
    bytes.resize(1500, 7);
    writeIcon(bytes);
    drawIcon("SYS/test.f5i", kX0, kY0);
    EXPECT_EQ(iconArea(kX0, kY0), exact);
}

// The missing file is created with no bytes and then drawn as a file that is short by all 1024
// bytes, hence the all-black square.
TEST_F(IconTest, MissingFileIsCreatedEmptyAndDrawsABlackSquare) {
    drawIcon("SYS/none.f5i", kX0, kY0);
    EXPECT_EQ(iconArea(kX0, kY0), std::vector<uint8_t>(1024, 0));
    EXPECT_EQ(changedCount(), 1024);
    ASSERT_TRUE(fs::exists("SYS/none.f5i"));
    EXPECT_EQ(fs::file_size("SYS/none.f5i"), 0u);
}

// A path whose directory is missing still gives the black square, and drawIcon does not create the
// directory.
TEST_F(IconTest, FileThatCannotBeCreatedDrawsABlackSquare) {
    drawIcon("no-such-dir/x.f5i", kX0, kY0);
    EXPECT_EQ(iconArea(kX0, kY0), std::vector<uint8_t>(1024, 0));
    EXPECT_FALSE(fs::exists("no-such-dir"));
}

// Column i is filled with i / 2. Drawn at x = -16, surface column x shows icon column x + 16, so
// it holds (x + 16) / 2. Only 16 columns of 32 rows land on the surface.
TEST_F(IconTest, IconPartlyLeftOfTheSurfaceShowsItsRightHalf) {
    std::vector<uint8_t> bytes(1024);
    for (int i = 0; i < 32; ++i)
        std::fill(bytes.begin() + 32 * i, bytes.begin() + 32 * (i + 1), uint8_t(i / 2));
    writeIcon(bytes);
    drawIcon("SYS/test.f5i", -16, 0);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(surfacePixel(x, 0), (x + 16) / 2) << "column " << x;
    EXPECT_EQ(surfacePixel(16, 0), kBackground);
    EXPECT_EQ(changedCount(), 16 * 32);
}

// From (480, 420), 495 - 480 = 15 columns and 430 - 420 = 10 rows fit, so 150 pixels change.
TEST_F(IconTest, IconPartlyOffTheBottomRightIsClipped) {
    writeIcon(std::vector<uint8_t>(1024, 2));
    drawIcon("SYS/test.f5i", 480, 420);
    EXPECT_EQ(surfacePixel(494, 429), 2);
    EXPECT_EQ(changedCount(), 15 * 10);
}

}  // namespace
