// The text layer under the line and field readers, shared by textfile.cpp
// and fields.cpp only.
#pragma once
#include <string_view>
#include <vector>

#include "base/textfile.h"

struct OpenFile {
    int fd = -1;
    FileMode mode = FileMode::Input;
    int64_t size = 0;         // taken at opening, for Input and Binary
    int64_t position = 0;     // bytes of the file consumed (Output: written)
    bool sourceDone = false;  // the file has given all it will give
    bool endMet = false;      // a read met the end of the readable text
    bool writeFailed = false;
    // Input and Binary: bytes read ahead, [bufferStart, bufferEnd) unread.
    // Output: bytes waiting to be written.
    std::vector<unsigned char> buffer;
    size_t bufferStart = 0, bufferEnd = 0;
};

// Whether the handle is open in that mode.
bool isOpenAs(const FileHandle& h, FileMode mode);

// The next byte of the readable text of an open Input handle, with a CR LF
// pair read as one LF; -1 at the end of the text, which is then remembered
// in endMet. Does not move on.
int peekTextByte(FileHandle& h);
// The readable text byte after the one peekTextByte gives (again with a
// CR LF pair as one LF); -1 when there is none. Does not move on.
int peekNextTextByte(FileHandle& h);
// Moves past the byte peekTextByte gave (both bytes of a CR LF pair).
void skipTextByte(FileHandle& h);
// The unread bytes of an open Input handle's readable text as they stand
// in its buffer, at least `wanted` of them unless the text ends first: a
// reader that knows the usual form of what comes next takes it from here,
// and moves on past what it took with skipBufferedText.
std::string_view bufferedText(FileHandle& h, size_t wanted);
void skipBufferedText(FileHandle& h, size_t n);
