/*
 * Tests for the FileHandle API from base/textfile.h and the field readers from base/fields.h. They
 * write real files into a WorkDir, open them as Input, Output or Binary, and check line reading,
 * the end-of-file test, the line ending and Ctrl-Z rules, and that seekLine resumes at a
 * filePosition. They also check that comma-separated text and integer fields parse as expected,
 * and that readIntFields agrees with repeated readIntField calls. Further cases cover closed
 * handles, files that grow or shrink while open, written CR LF lines, write failures, and console
 * output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/fields.h"
#include "base/textfile.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace {

class TextFileTest : public ::testing::Test {
protected:
    WorkDir work{WorkDir::Stay};
    const std::string dir = work.path().string();

    // Overwrites any earlier file of the same name, so each table row can reuse a single name.
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        writeFile(path, bytes);
        return path;
    }
    // Reads a page the way the renderer does: one line, then the end test.
    std::vector<std::string> pageLines(const std::string& bytes) {
        FileHandle h;
        openFile(h, file("page", bytes), FileMode::Input);
        std::vector<std::string> lines;
        std::string line;
        do {
            readLine(h, line);
            lines.push_back(line);
        } while (!atEndOfFile(h) && lines.size() < 100);
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LinesAndTheEndTest) {
    struct Case {
        std::string bytes;
        Lines expected;
    };
    // LF ends a line, and a CR inside a line is kept. Up to two CRs right before an LF are dropped
    // with it, so "a\r\r\r\nb" keeps one CR. A single CR at the very end is also dropped. Ctrl-Z
    // ends the text wherever it stands, and a final line end adds no empty line.
    const std::vector<Case> cases = {
        {"$a\r\n$b\r\n", {"$a", "$b"}},
        {"$a\r\n$b", {"$a", "$b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"a\rb\rc", {"a\rb\rc"}},
        {"a\r\r\nb", {"a", "b"}},
        {"a\r\r\r\nb", {"a\r", "b"}},
        {"a\r", {"a"}},
        {"a\r\r", {"a\r"}},
        {"\ra", {"\ra"}},
        {" \ta \t\n", {" \ta \t"}},
        {"", {""}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {std::string("\0\xff\n", 3), {std::string("\0\xff", 2)}},
        {"a\n\x1a", {"a"}},
        {"a\r\n\x1a"
         "b\n",
         {"a"}},
        {"a\x1a"
         "b\nc\n",
         {"a"}},
        {"a\r\x1a", {"a"}},
        {"\x1a", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(pageLines(c.bytes), c.expected) << c.bytes;
}

// A second handle taken to where the first stood after each line reads on
// exactly as the first does, end test included, over the same table of line
// ends, Ctrl-Z and CR as the line reader's.
TEST_F(TextFileTest, SeekLineGoesOnAsTheHandleThatReadThatFar) {
    const std::vector<std::string> pages = {
        "$a\r\n$b\r\n",
        "$a\r\n$b",
        "a\rb\n",
        "a\r\r\nb",
        "a\r\r",
        "",
        "\n",
        "\r\n\r\n",
        "a\n\nb\n",
        "a\n\x1a",
        "a\r\n\x1a"
        "b\n",
        "a\x1a"
        "b\nc\n",
        "a\r\x1a",
        "\x1a",
        "one\ntwo\nthree",
        std::string(70000, 'x') + "\n" + std::string(70000, 'y') + "\nz\n",
    };
    // After each line that first reads, second jumps there with seekLine while rest reads forward
    // from the top. The two must then give the same lines and end tests for up to five lines. The
    // 70000-byte lines put positions well past any small buffer.
    for (const std::string& bytes : pages) {
        const std::string path = file("page", bytes);
        FileHandle first;
        openFile(first, path, FileMode::Input);
        std::string line;
        do {
            readLine(first, line);
            FileHandle second, rest;
            openFile(second, path, FileMode::Input);
            openFile(rest, path, FileMode::Input);
            seekLine(second, filePosition(first));
            // `rest` reads what is left the long way, from the top.
            std::string skipped;
            while (filePosition(rest) < filePosition(first)) readLine(rest, skipped);
            EXPECT_EQ(atEndOfFile(second), atEndOfFile(first)) << bytes;
            for (int n = 0; n < 5 && !atEndOfFile(rest); ++n) {
                std::string a, b;
                readLine(second, a);
                readLine(rest, b);
                EXPECT_EQ(a, b) << bytes;
                EXPECT_EQ(atEndOfFile(second), atEndOfFile(rest)) << bytes;
            }
        } while (!atEndOfFile(first));
    }
}

TEST_F(TextFileTest, EndTestRightAfterOpening) {
    FileHandle empty, one, ctrlZ;
    openFile(empty, file("empty", ""), FileMode::Input);
    openFile(one, file("one", "x"), FileMode::Input);
    openFile(ctrlZ, file("z", "\x1a"), FileMode::Input);
    EXPECT_TRUE(isOpen(empty));
    EXPECT_TRUE(atEndOfFile(empty));
    EXPECT_FALSE(atEndOfFile(one));
    EXPECT_FALSE(atEndOfFile(ctrlZ));  // a byte on disk, but no text in it
    std::string line = "old";
    // The destination is cleared even though no text comes before Ctrl-Z.
    readLine(ctrlZ, line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(atEndOfFile(ctrlZ));
}

TEST_F(TextFileTest, ReadingPastTheEndKeepsGivingNothing) {
    FileHandle h;
    openFile(h, file("p", "a\n"), FileMode::Input);
    std::string line;
    readLine(h, line);
    EXPECT_EQ(line, "a");
    for (int i = 0; i < 3; ++i) {
        line = "stale";
        readLine(h, line);
        EXPECT_EQ(line, "");
        EXPECT_TRUE(atEndOfFile(h));
        EXPECT_TRUE(isOpen(h));
    }
    // Past the end, fields read as empty text and as 0.
    EXPECT_EQ(readTextField(h), "");
    EXPECT_EQ(readIntField(h), 0);
}

TEST_F(TextFileTest, ClosedHandleReadsAsEmptyAndKeepsDestinations) {
    FileHandle h;
    openFile(h, dir + "/missing", FileMode::Input);
    EXPECT_FALSE(isOpen(h));
    std::string line = "previous line";
    // On a handle that is not open, readLine and readByte leave their destinations untouched, and
    // closeFile reports success even when repeated.
    readLine(h, line);
    EXPECT_EQ(line, "previous line");
    EXPECT_TRUE(atEndOfFile(h));
    EXPECT_EQ(readTextField(h), "");
    EXPECT_EQ(readIntField(h), 0);
    uint8_t byte = 42;
    readByte(h, byte);
    EXPECT_EQ(byte, 42);
    EXPECT_TRUE(closeFile(h));
    EXPECT_TRUE(closeFile(h));

    // A directory cannot be read as a file either.
    openFile(h, dir, FileMode::Input);
    EXPECT_FALSE(isOpen(h));
    openFile(h, "", FileMode::Input);
    EXPECT_FALSE(isOpen(h));
}

TEST_F(TextFileTest, OpeningAnOpenHandleKeepsItsFile) {
    FileHandle h;
    openFile(h, file("first", "first\n"), FileMode::Input);
    // A handle that is already open ignores a second openFile; it has to be closed before it can
    // take another file.
    openFile(h, file("second", "second\n"), FileMode::Input);
    std::string line;
    readLine(h, line);
    EXPECT_EQ(line, "first");
    closeFile(h);
    openFile(h, dir + "/second", FileMode::Input);
    readLine(h, line);
    EXPECT_EQ(line, "second");
}

TEST_F(TextFileTest, LongLinesAcrossBufferBoundaries) {
    const std::string line2000(2000, 'w');
    EXPECT_EQ(pageLines(line2000 + "\r\n"), Lines({line2000}));

    // A CR LF split over every plausible block boundary, and a line of
    // several megabytes.
    for (size_t length : {4095u, 4096u, 65535u, 65536u, 65537u, 131071u}) {
        // With a length of 4096, for example, the CR is byte 4097 and the LF is byte 4098. This
        // puts the pair on either side of the common 4 KiB and 64 KiB block sizes.
        std::string a(length, 'a'), b(10, 'b');
        EXPECT_EQ(pageLines(a + "\r\n" + b + "\r\r\n"), Lines({a, b})) << length;
        EXPECT_EQ(pageLines(a + "\r"), Lines({a})) << length;
    }
    std::string big(5 * 1000 * 1000 + 7, 'q');
    // A CR inside a line of several megabytes stays in the line.
    big[123456] = '\r';
    EXPECT_EQ(pageLines(big + "\nz"), Lines({big, "z"}));
}

TEST_F(TextFileTest, SizeIsTakenAtOpening) {
    std::string path = file("grows", "a\n");
    FileHandle h;
    openFile(h, path, FileMode::Input);
    // The handle saw 2 bytes at opening, so the appended lines are never read.
    std::ofstream(path, std::ios::binary | std::ios::app) << "b\nc\n";
    std::string line;
    readLine(h, line);
    EXPECT_EQ(line, "a");
    EXPECT_TRUE(atEndOfFile(h));
    readLine(h, line);
    EXPECT_EQ(line, "");
}

TEST_F(TextFileTest, FileThatShrinksWhileReadEndsEarly) {
    std::string page;
    for (int i = 0; i < 50000; ++i) page += "line " + std::to_string(i) + "\n";
    std::string path = file("shrinks", page);
    FileHandle h;
    openFile(h, path, FileMode::Input);
    std::string line;
    readLine(h, line);
    EXPECT_EQ(line, "line 0");
    // The file is cut to 3 bytes after the first line was read. Reading must stop early and not
    // invent data; the loop cap only keeps the test finite.
    ASSERT_EQ(truncate(path.c_str(), 3), 0);
    int count = 1;
    while (!atEndOfFile(h) && count < 100000) {
        readLine(h, line);
        ++count;
    }
    EXPECT_TRUE(atEndOfFile(h));
    EXPECT_LT(count, 50000);  // it ended early, instead of inventing data
    readLine(h, line);
    EXPECT_EQ(line, "");

    // The same for fields and bytes.
    FileHandle fields, bytes;
    path = file("shrinks2", std::string(300000, '7') + ",1");
    openFile(fields, path, FileMode::Input);
    openFile(bytes, path, FileMode::Binary);
    uint8_t b = 0;
    readByte(bytes, b);
    EXPECT_EQ(b, '7');
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    // Only that these calls return is checked, not their values. After 300000 reads past the cut,
    // the byte reads as 0.
    for (int i = 0; i < 10; ++i) readIntField(fields);
    for (int i = 0; i < 300000; ++i) readByte(bytes, b);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(atEndOfFile(bytes));
}

TEST_F(TextFileTest, TextFields) {
    struct Case {
        std::string bytes;
        Lines expected;
    };
    // Leading blanks are skipped, but trailing ones are kept. A quote closes a field only if the
    // field opened with one; otherwise the quote is kept as text, and an unclosed quote runs to
    // the end. Text after a closing quote, such as "tail", comes back as the next field. A field
    // holds at most 4096 bytes, so 5000 bytes are split into 4096 and 904.
    const std::vector<Case> cases = {
        {"  pages/a b,c\r\n", {"pages/a b", "c", ""}},
        {"\"pages/x,y\"\r\n", {"pages/x,y", ""}},
        {"\"pages/x\"  ,b", {"pages/x", "b"}},
        {"\"a\" tail", {"a", "tail"}},
        {"ab\"c\",d", {"ab\"c\"", "d"}},
        {"\"open, never closed", {"open, never closed"}},
        {"abc  \t,x", {"abc  \t", "x"}},
        {"\t x", {"x"}},
        {"a\rb", {"a", "b"}},
        {"a\r\r\nb", {"a", "b"}},
        // After a closing quote or the end of a number only CR with LF is
        // a separator; a lone CR is left and ends the next field, empty.
        {"\"abc\"\rnext\n", {"abc", "", "next"}},
        {"\"abc\" \r\nnext", {"abc", "next"}},
        {"\"abc\"\r\r\nnext", {"abc", "next"}},
        {"a,\nb", {"a", "", "b"}},
        {"a\x1a,b", {"a", ""}},
        {"", {"", ""}},
        {std::string(5000, 'x') + ",y", {std::string(4096, 'x'), std::string(904, 'x'), "y"}},
        {std::string(4096, 'x') + ",y", {std::string(4096, 'x'), "y"}},
    };
    for (const auto& c : cases) {
        FileHandle h;
        openFile(h, file("ini", c.bytes), FileMode::Input);
        Lines got;
        for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(readTextField(h));
        EXPECT_EQ(got, c.expected) << c.bytes.substr(0, 40);
    }
}

TEST_F(TextFileTest, IntegerFields) {
    struct Case {
        std::string bytes;
        std::vector<int32_t> expected;
    };
    // Values wrap modulo 2^32: 3000000000 - 4294967296 = -1294967296, and -4294967295 gives 1.
    // Magnitudes of 2^32 or more give -1. &H, &O and &B select the base, while &X is not a prefix
    // and gives 0. Fractions round half to even (2.5 gives 2), E or D marks an exponent, and 1e10
    // gives INT32_MIN.
    const std::vector<Case> cases = {
        {"1,0", {1, 0}},
        {"1 0", {1, 0}},
        {"1 0 1", {1, 0, 1}},
        {"1,0,1", {1, 0, 1}},
        {"1\n0\n1", {1, 0, 1}},
        {"1\r\n0\r\n1\r\n", {1, 0, 1, 0}},
        {"1,\n0", {1, 0, 0}},
        {"1 , 0", {1, 0}},
        {"1\t\t2\r3", {1, 2, 3}},
        {"1 \r2", {1, 0, 2}},
        {"1 \r\n2", {1, 2}},
        {"0,-1,0\n-1 0 -1", {0, -1, 0, -1, 0, -1}},
        {"-1,+12,12abc,x,-", {-1, 12, 12, 0, 0}},
        {"4294967295,3000000000,-4294967295", {-1, -1294967296, 1}},
        {"4294967296,99999999999999999999,-4294967296", {-1, -1, -1}},
        {"&HFF,&o17,&b101,&h,&hffffffff,&H100000000", {255, 15, 5, 0, -1, -1}},
        {"&HE,&X5", {14, 0}},
        {"1.5,2.5,-2.5,1e3,1D1,.4", {2, 2, -2, 1000, 10, 0}},
        {"1e10", {INT32_MIN}},
        {"\"12\",\"1\"2,\"1 2\",\" 7\"", {12, 12, 1, 7}},
        {"", {0, 0}},
        {std::string(100, '1') + ",5", {-1, -1, 5}},
        // Alone on a line, the form readIntFields takes straight from the
        // buffer, and its near misses.
        {"123456789\n1234567890\n-5\r\n007\n-\n-0\n", {123456789, 1234567890, -5, 7, 0, 0}},
        {"5\r7\n 8\n9 \n3", {5, 7, 8, 9, 3, 0}},
        {"4294967295\n99999999999\n1\n", {-1, -1, 1}},
        {"1\n2\x1a\n3\n", {1, 2, 0}},
        {"0,-1,7 ,8,\n9", {0, -1, 7, 8, 0, 9}},
    };
    for (const auto& c : cases) {
        FileHandle h, all;
        openFile(h, file("font", c.bytes), FileMode::Input);
        // Every row is read twice, once field by field and once in a single readIntFields call,
        // and both results must match the expected values.
        std::vector<int32_t> got, gotAll(c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(readIntField(h));
        EXPECT_EQ(got, c.expected) << c.bytes.substr(0, 40);
        openFile(all, file("font", c.bytes), FileMode::Input);
        readIntFields(all, gotAll.data(), gotAll.size());
        EXPECT_EQ(gotAll, c.expected) << c.bytes.substr(0, 40);
    }
}

// Many fields in a file longer than the read buffer, in the usual form and
// now and then not: readIntFields reads what readIntField does, field by field.
TEST_F(TextFileTest, IntegerFieldsInBulkAsOneByOne) {
    const std::vector<std::string> forms = {"1\n",     "0\r\n", "-37\n", "12,", " 4\n",
                                            "\"9\"\n", "2\r",   "7",     "\n",  "&H1F\n"};
    // A fixed linear congruential seed keeps the file the same on every run. About one field in
    // four takes any form; the rest take one of the first three forms, the plain ones. Asking for
    // 41000 fields reads past the end, so the final positions must agree as well.
    std::string bytes;
    uint32_t seed = 5;
    for (int i = 0; i < 40000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes += forms[(seed >> 16) % 4 == 0 ? (seed >> 8) % forms.size() : (seed >> 20) % 3];
    }
    const std::string path = file("fields", bytes);
    FileHandle one, many;
    openFile(one, path, FileMode::Input);
    openFile(many, path, FileMode::Input);
    std::vector<int32_t> oneByOne, inBulk(41000);
    for (size_t i = 0; i < inBulk.size(); ++i) oneByOne.push_back(readIntField(one));
    readIntFields(many, inBulk.data(), inBulk.size());
    EXPECT_EQ(inBulk, oneByOne);
    EXPECT_EQ(filePosition(many), filePosition(one));
}

TEST_F(TextFileTest, WrittenLinesEndInCrLfAndReadBack) {
    std::string path = file("VEK.INI", "an old and longer home location\r\n");
    FileHandle h;
    openFile(h, path, FileMode::Output);
    // Each line gets CR LF, and bytes inside a line are written raw. That makes 15+2, 2, and 3+2
    // bytes, 24 in all, and the longer old content is truncated away.
    writeLine(h, " pages/home.vek");
    writeLine(h, "");
    writeLine(h, std::string("\0\x1a\n", 3));
    EXPECT_TRUE(closeFile(h));
    EXPECT_EQ(readFile(path), std::string(" pages/home.vek\r\n\r\n\0\x1a\n\r\n", 24));

    openFile(h, path, FileMode::Input);
    EXPECT_EQ(readTextField(h), "pages/home.vek");
    closeFile(h);

    // A write to a closed handle changes nothing, so the size stays at 24.
    writeLine(h, "to a closed handle");
    EXPECT_EQ(readFile(path).size(), 24u);
}

TEST_F(TextFileTest, OutputThatCannotBeWritten) {
    FileHandle h;
    openFile(h, dir + "/no/such/dir/VEK.INI", FileMode::Output);
    EXPECT_FALSE(isOpen(h));
    writeLine(h, "lost");

    // /dev/full opens, but its writes fail. The failure shows only at closeFile, which returns
    // false and leaves the handle closed.
    openFile(h, "/dev/full", FileMode::Output);
    ASSERT_TRUE(isOpen(h));
    writeLine(h, "lost");
    EXPECT_FALSE(closeFile(h));
    EXPECT_FALSE(isOpen(h));

    // A later successful file starts with a clean record.
    openFile(h, dir + "/fine", FileMode::Output);
    writeLine(h, "kept");
    EXPECT_TRUE(closeFile(h));
}

TEST_F(TextFileTest, BinaryReadsRawBytesAndCreatesMissingFiles) {
    std::string path = file("icon", std::string("\x1a\r\n\0\xff", 5));
    FileHandle h;
    // Binary mode returns raw bytes without any CR or Ctrl-Z handling, and reads past the end give
    // 0.
    openFile(h, path, FileMode::Binary);
    EXPECT_FALSE(atEndOfFile(h));
    std::vector<int> got;
    for (int i = 0; i < 7; ++i) {
        uint8_t b = 99;
        readByte(h, b);
        got.push_back(b);
    }
    EXPECT_EQ(got, std::vector<int>({26, 13, 10, 0, 255, 0, 0}));
    EXPECT_TRUE(atEndOfFile(h));
    closeFile(h);

    std::string missing = dir + "/nhome.f5i";
    // A missing file is created empty in Binary mode. A directory fails to open, and reading from
    // it leaves the byte untouched.
    openFile(h, missing, FileMode::Binary);
    EXPECT_TRUE(isOpen(h));
    EXPECT_TRUE(atEndOfFile(h));
    uint8_t b = 7;
    readByte(h, b);
    EXPECT_EQ(b, 0);
    closeFile(h);
    EXPECT_EQ(access(missing.c_str(), F_OK), 0);
    EXPECT_EQ(readFile(missing), "");

    openFile(h, dir, FileMode::Binary);
    EXPECT_FALSE(isOpen(h));
    b = 7;
    readByte(h, b);
    EXPECT_EQ(b, 7);
}

TEST(ConsoleLine, EndsEachStringWithCrLf) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // stdout is flushed first so that earlier buffered output does not land in the pipe. Then fd 1
    // is pointed at the pipe, restored, and the pipe is read back.
    fflush(stdout);
    int saved = dup(1);
    dup2(pipeFds[1], 1);
    writeConsoleLine("NUVA 3");
    writeConsoleLine("");
    dup2(saved, 1);
    close(saved);
    close(pipeFds[1]);
    char buffer[64];
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "NUVA 3\r\n\r\n");
}

}  // namespace
