// Text and binary files read and written by one set of text rules. Nothing
// here reports an error: a handle that failed to open simply stays closed and
// reads as an empty file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class FileMode { Input, Output, Binary };

// The descriptor, position and buffer of a file; only the file layer knows
// what it holds, so everything else goes through the operations below.
struct OpenFile;

struct FileHandle {
    FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    std::unique_ptr<OpenFile> file;  // made at the first openFile
};

void openFile(FileHandle& h, const std::string& path, FileMode mode);
// Returns false when anything written through the handle was lost, so that
// a caller who must not lose data can tell; others may ignore it.
bool closeFile(FileHandle& h);
bool isOpen(const FileHandle& h);
// Bytes of the file read so far (Output: written); 0 when not open.
int64_t filePosition(const FileHandle& h);

void readLine(FileHandle& h, std::string& destination);
bool atEndOfFile(FileHandle& h);
// Goes on reading an Input handle at byte `offset`, exactly as a handle that
// has just read a line ending there would (a Ctrl-Z or the end of the file
// right there is then already met), so that a reading can be taken up
// part-way down a file from the offset an earlier one gave by filePosition.
void seekLine(FileHandle& h, int64_t offset);
// A line in the text files' own form, the line then CR LF. No program
// writes through it today (the settings file is written whole, under a
// name of its own, by the settings writer); it stays so that the reader's
// tests read back exactly what a writer of these files produces.
void writeLine(FileHandle& h, const std::string& s);
// A line and CR LF on standard output; false when it cannot be written.
bool writeConsoleLine(const std::string& s);
// Writes every byte to an open descriptor (a file, a pipe), going on after
// short writes and interruptions; false when a write fails.
bool writeAllTo(int fd, std::string_view bytes);
void readByte(FileHandle& h, uint8_t& destination);
// Why the file at `path` cannot be read as a page (missing, unreadable, a
// folder, a FIFO, a device), in the system's words; "" when it can. Never
// waits on a FIFO.
std::string unreadableReason(const std::string& path);
