// What each record of a page does, carried out by the renderer's passes
// (renderer.cpp) and by the scroll walk's layout (scroll_walk.cpp). Nothing
// outside document/ includes this.
#pragma once
#include <string_view>

#include "document/pass_layout.h"

// Carries out one line of the page file as a record.
void carryOutRecord(PassLayout& pass, std::string_view line);
// Carries out what was left of a record (a tag of '$' or '|'; nothing for
// kRecordDone).
void carryOutRest(PassLayout& pass, const RecordLeft& left);
