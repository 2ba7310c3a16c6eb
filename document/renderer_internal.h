// Shared by the renderer's own files in document/ (the passes, the records
// and the scroll walk): the file a pass reads and a pass taken up part-way
// down the page (renderer.cpp). Nothing outside document/ includes this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/pass_layout.h"

// The file a pass reads the current page from.
std::string pageFileName();

// A pass taken up part-way down the page, where an earlier pass with the
// same layout stood when it moved to a new row inside a record.
struct PassResume {
    PassLayout layout;      // at that row move, or at the record's start for kWholeRecord
    std::string_view line;  // the record's whole line
    RecordLeft left;        // what was left of it
    int64_t nextLine = 0;   // offset in the page file of the line after it
};
// Carries a pass on from `from` to its end, as the pass it was taken from
// would have gone on had page.scrollRow been what it is now. The page's
// tables must be as the records above that point left them.
void renderPageFrom(const PassResume& from);
