// What each note of the renderer means for the page's author: the rules stay
// in the renderer, which says what it did; this file only words it.
#include <cstdio>
#include <string>

#include "base/numbers.h"
#include "base/strings.h"
#include "check/check_internal.h"
#include "document/geometry.h"
#include "document/pass_layout.h"

namespace {

// Ends both first-row findings: a break above moves the item off row 0.
const char kSeeAbove[] = "put a line break record ('|') above it";

// Looks at the whole record, which tells "no '>'" from "empty part before '>'"; both leave the
// parsed part empty.
bool hasGreater(const CheckRun& run) { return run.lineText.find('>') != std::string_view::npos; }

std::string number(int64_t n) { return std::to_string(n); }

// run.line counts LineRead notes, and lineText must be set here, before any other note of the
// record, because columnOf measures views against it. The CR and NUL findings give the first
// occurrence's byte column from 1. Since report keeps one finding per line and kind, passes that
// read the line again add nothing.
void lineRead(CheckRun& run, std::string_view line) {
    ++run.line;
    run.lineText = line;
    const size_t cr = line.find('\r'), nul = line.find('\0');
    if (cr != std::string_view::npos)
        report(run, run.line, kLoneReturn,
               "a lone CR (byte 13) inside the line: the browser ends lines only at LF, so the "
               "records it separates run together into one; end every line with LF or CR LF",
               int64_t(cr) + 1);
    if (nul != std::string_view::npos)
        report(run, run.line, kNulByte,
               "a NUL byte (0) in the line, drawn as character 0; was the page saved as UTF-16?",
               int64_t(nul) + 1);
    highBytes(run, line);
    strayCharacters(run, line);
}

void noTag(CheckRun& run, std::string_view line) {
    const unsigned char first = static_cast<unsigned char>(line[0]);
    std::string what;
    if (run.line == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
        what =
            "the file starts with a byte-order mark, so the browser ignores its first line; "
            "save the page without one";
    } else if (first == ' ' || first == '\t') {
        what = std::string("the line starts with a ") + (first == ' ' ? "blank" : "tab") +
               ", so the browser ignores it; the tag must be the line's very first character";
    } else if (first == 'f' || first == 'b' || first == 'C') {
        // Likely slips of case: lowercase 'f' and 'b', and uppercase 'C'.
        const char* meant = first == 'f'   ? "'F' (page text colour)"
                            : first == 'b' ? "'B' (page fill colour)"
                                           : "'c' (character)";
        what = "'" + std::string(1, char(first)) +
               "' is not a tag (tags are case-sensitive), so "
               "the browser ignores the line; did you mean " +
               meant + "?";
    } else {
        // quoted writes a non-printable first byte as \xNN.
        what = quoted(line.substr(0, 1)) +
               " is not a tag, so the browser ignores the line (a line "
               "of text starts with '$')";
    }
    report(run, run.line, kNoTag, what);
}

// A payload that does not begin with a number returns early. Otherwise rounding and range are
// separate findings and may both occur. Colour "17.6" rounds to 18, gets a not-whole finding, and
// then, since 18 & 255 = 18 is above 15, shows black. Colour 257 shows as colour 1. Colour -1 has
// low byte 255 and shows black. Character code 300 draws character 44.
void numberNote(CheckRun& run, std::string_view payload, double value, bool colour) {
    const char* what = colour ? "colour" : "character code";
    if (!beginsWithNumber(std::string(payload))) {
        report(run, run.line, kNotANumber,
               quoted(payload) + " is not a number, so the " + what + " counts as 0" +
                   (colour ? " (black); colours are 0 to 15" : ""),
               columnOf(run, payload));
        return;
    }
    // Compares the parsed double with its rounded value; any fraction gives the not-whole finding.
    const int32_t n = roundToInt(value);
    if (value != n)
        report(run, run.line, kNotWhole,
               quoted(payload) + " is not a whole number: the browser rounds it to " + number(n),
               columnOf(run, payload));
    const int32_t low = n & 255;
    if (colour && (n < 0 || n > 15)) {
        report(run, run.line, kColourRange,
               low <= 15 ? "colour " + number(n) + " shows as colour " + number(low) +
                               ": only its low 8 bits count; colours are 0 to 15"
                         : "colour " + number(n) + " is outside 0 to 15 and shows black",
               columnOf(run, payload));
    } else if (!colour && (n < 0 || n > 255)) {
        report(run, run.line, kCodeRange,
               "character code " + number(n) + " draws character " + number(low) +
                   ": only its low 8 bits count; codes are 0 to 255",
               columnOf(run, payload));
    }
}

// The label checks run on every link, even one whose label is empty. An empty label hides the
// empty-target finding, but checkTarget still sees any target there is. A download target is also
// checked for a file name.
void linkNote(CheckRun& run, const PassEvent& e) {
    const std::string_view label = e.part, target = e.target;
    const int entry = e.entry;
    labelPastEdge(run, e);
    labelOfWholeRow(run, e);
    const std::string what = run.lineText[0] == '^' ? "download link" : "link";
    if (label.empty()) {
        report(run, run.line, kNoLabel,
               hasGreater(run) ? "the " + what +
                                     " has an empty label before '>': there is "
                                     "nothing to click"
                               : "a " + what +
                                     " without '>' has no label: there is nothing "
                                     "to click, and the whole payload is its target; write "
                                     "LABEL>LOCATION");
    } else if (target.empty()) {
        report(run, run.line, kNoTarget,
               "the " + what + " has nothing after '>': it leads to an empty location",
               columnOf(run, target));
    }
    if (!target.empty())
        checkTarget(run, target, run.lineText[0] == '^' ? TargetUse::Download : TargetUse::Link);
    if (!target.empty() && run.lineText[0] == '^') downloadWithoutName(run, target);
    // Entry 0 is a link the renderer kept no slot for. deadLinkSeen is per pass, so only the first
    // such link of each pass is reported, at its label's column.
    if (entry == 0 && !run.deadLinkSeen) {
        run.deadLinkSeen = true;
        report(run, run.line, kDeadLink,
               "more than 50 links in the window at scroll row " + number(run.position) +
                   ": from this one on they are drawn but cannot be clicked (the browser "
                   "keeps 50 a window)",
               columnOf(run, label));
    }
}

void refreshNote(CheckRun& run, std::string_view seconds, std::string_view target) {
    if (!hasGreater(run)) {
        report(run, run.line, kRefreshTarget,
               "a refresh without '>': the whole payload is its target and it fires within a "
               "second; write SECONDS>LOCATION");
    } else if (!beginsWithNumber(std::string(seconds))) {
        report(run, run.line, kRefreshSeconds,
               (seconds.empty() ? "no seconds before '>'" : quoted(seconds) + " is not a number") +
                   std::string(": the delay counts as 0 and the refresh fires within a second"),
               columnOf(run, seconds));
    }
    if (hasGreater(run) && target.empty())
        report(run, run.line, kRefreshTarget,
               "the refresh has nothing after '>': it leads to an empty location",
               columnOf(run, target));
    if (!target.empty()) checkTarget(run, target, TargetUse::Refresh);
    if (!target.empty()) refreshLoop(run, seconds, target);
    if (run.firstWindowLines >= 0 && run.line > run.firstWindowLines)
        report(run, run.line, kRefreshBelow,
               "the refresh lies below the first window, and the browser arms it only when a "
               "pass reads it: it counts down only once the reader has scrolled this far; put "
               "it at the top of the page");
}

}  // namespace

namespace {

// The page's first row is window row 0 of the pass at scroll row 0, and the
// browser takes a row of 0 for "not on screen".
bool onFirstRow(const CheckRun& run, const PassLayout& pass) {
    // Only the pass at scroll row 0 draws the page's first row at window row 0.
    return run.position == 0 && pass.drawing && pass.row == 0;
}

// The character column (from 1) that window x `right` lies in.
int64_t columnAtX(int64_t right) { return (right - kMargin + kCellWidth - 1) / kCellWidth; }

// Only a right edge beyond kRightEdge is reported; columnAtX turns that x into a character column
// for the message.
void pastRightEdge(CheckRun& run, const char* what, int64_t right) {
    if (right > kRightEdge)
        report(run, run.line, kPastRightEdge,
               std::string(what) + " reaches column " + number(columnAtX(right)) +
                   ", past the window's last column (" + number(kWrapWidth) +
                   "); it is not moved to a new row, so start one before it");
}

// Form 0 means no open form, and entry 0 means the form is full. Only a registered field lands in
// fieldLine and fieldForm, which finishPassNotes and finishPageNotes read, so an unregistered
// field never gets the never-usable finding.
void fieldNote(CheckRun& run, const PassEvent& e) {
    const int form = e.form, entry = e.entry;
    if (form == 0) {
        report(run, run.line, kFieldUnregistered,
               "no form is open (all four already have their Submit button): the field is "
               "drawn but can be neither typed into nor sent");
    } else if (entry == 0) {
        report(run, run.line, kFieldUnregistered,
               "form " + number(form) +
                   " already has four fields: this one is drawn but can "
                   "be neither typed into nor sent");
    } else {
        // Remembered per pass so that finishPassNotes can map the renderer's on-screen fields back
        // to page lines.
        run.fieldLine[form][entry] = run.line;
        run.fieldForm[run.line] = form;
        if (e.part.empty())
            report(run, run.line, kFieldNoName,
                   "a field without a name: the next field of its form takes its place, and "
                   "if none does, it is sent as \"=value\"");
    }
    pastRightEdge(run, "the field's box", e.rightEdge);
    frameOverRowAbove(run, e);
    if (onFirstRow(run, e.layout))
        report(run, run.line, kFirstRow,
               std::string("a field on the page's first row can never be clicked nor sent: the "
                           "browser takes row 0 for \"not on screen\"; ") +
                   kSeeAbove);
}

// Records the Submit button's line for finishPassNotes. formsWithSubmit, kept over all passes,
// chooses finishPageNotes' wording.
void submitNote(CheckRun& run, const PassEvent& e) {
    const int form = e.form;
    if (form == 0) {
        report(run, run.line, kSubmitUnregistered,
               "no form is open (all four already have their Submit button): this one is "
               "drawn but does nothing");
    } else {
        run.submitLine[form] = run.line;
        run.formsWithSubmit.insert(form);
        // Cursor x 0 means nothing precedes the button on its row.
        if (e.layout.cursorX == 0)
            report(run, run.line, kSubmitAtMargin,
                   "a Submit button at the left margin leaves its form open: the fields after "
                   "it join the same form and the next Submit button takes the form over; put "
                   "something before it on its row (a text record of blanks will do)");
    }
    pastRightEdge(run, "the Submit button", e.rightEdge);
    if (onFirstRow(run, e.layout))
        report(run, run.line, kFirstRow,
               std::string("a Submit button on the page's first row can never be clicked: the "
                           "browser takes row 0 for \"not on screen\"; ") +
                   kSeeAbove);
}

// Form 0 is a fifth form the renderer dropped. Only a kept form with an action has its target
// checked.
void formNote(CheckRun& run, std::string_view action, int form) {
    if (form == 0) {
        report(run, run.line, kFormDropped,
               "a fifth form: the browser keeps four forms a page, so this form record is "
               "dropped");
    } else if (action.empty()) {
        report(run, run.line, kFormNoAction,
               "the form has no action after '>': the browser takes the form as still free, "
               "so the next form record fills it in instead; write NAME>LOCATION",
               columnOf(run, action));
    } else {
        checkTarget(run, action, TargetUse::FormAction);
    }
}

// `slot` is the renderer's fragment slot; 0 means none was free. Only an include that got a slot
// is checked and has its fragment read.
void includeNote(CheckRun& run, std::string_view location, int slot) {
    if (location.empty()) {
        report(run, run.line, kIncludeEmpty,
               "an include without a location shows whatever an earlier page left in the "
               "first free fragment slot (nothing, at first)");
    } else if (slot == 0) {
        report(run, run.line, kIncludeDropped,
               "a fifth different fragment location on this page: the browser keeps four, so "
               "it shows this location as text instead of the fragment",
               columnOf(run, location));
    } else {
        checkTarget(run, location, TargetUse::Include);
        fragmentText(run, location, slot);
    }
}

}  // namespace

// Each record's LineRead note must come before its other notes, since it sets run.line and
// lineText, which every handler uses. recordStartX keeps the cursor from before the record, and
// labelOfWholeRow compares it with 0.
void takeNote(CheckRun& run, const PassEvent& e) {
    switch (e.note) {
    case PassNote::LineRead:
        run.recordStartX = e.layout.cursorX;
        lineRead(run, e.part);
        break;
    case PassNote::NoTag: noTag(run, e.part); break;
    case PassNote::Number: numberNote(run, e.part, e.number, e.use == kColourNumber); break;
    case PassNote::Link: linkNote(run, e); break;
    case PassNote::Field: fieldNote(run, e); break;
    case PassNote::Form: formNote(run, e.target, e.form); break;
    case PassNote::Submit: submitNote(run, e); break;
    case PassNote::Include: includeNote(run, e.part, e.entry); break;
    case PassNote::Refresh: refreshNote(run, e.part, e.target); break;
    case PassNote::NewRow: break;
    case PassNote::CutShort: run.cutShort = true; break;
    }
}

// The scroll-row-0 pass fixes how many lines the first window reads. The cut-short finding needs
// the note from this pass and page.atEnd equal to 1.
void finishPassNotes(CheckRun& run) {
    if (run.position == 0) run.firstWindowLines = run.line;
    if (run.cutShort && page.atEnd == 1)
        report(run, run.line, kCutShort,
               "the page's last record runs past the bottom of the window at scroll row " +
                   number(run.position) +
                   ", and the browser then takes the page as ended: the "
                   "rest of it can never be scrolled to; end the page with a line break record "
                   "('|')");
    // What the event loop could hit after this pass: a form whose Submit
    // button is on screen, below the first row, and those of its fields that
    // are too.
    for (int f = 1; f <= kFormCount; ++f) {
        // A row of 0 is the browser's "not on screen": such a form's Submit button and fields
        // count as unusable in this pass.
        if (page.forms[f].row == 0) continue;
        run.usable.insert(run.submitLine[f]);
        for (int k = 1; k <= kFieldsPerForm; ++k)
            if (page.fields[f][k].row != 0) run.usable.insert(run.fieldLine[f][k]);
    }
}

// A registered field that no pass marked usable is reported on its own line. Fields already
// reported as on the first row or without a name are left out. The wording depends on whether any
// pass saw a Submit button for its form.
void finishPageNotes(CheckRun& run) {
    for (const auto& [line, form] : run.fieldForm) {
        if (run.usable.count(line) || run.reported.count({line, kFirstRow}) ||
            run.reported.count({line, kFieldNoName}))
            continue;
        report(run, line, kNeverUsable,
               run.formsWithSubmit.count(form)
                   ? "the field can never be clicked: the browser lets a field be used only "
                     "while its form's Submit button is on screen below the first row, and "
                     "the two are never in one window"
                   : "the field can never be clicked: its form has no Submit button, and the "
                     "browser lets a field be used only while that button is on screen");
    }
}

// One finding per line and kind over all passes. Later calls are dropped, so the first message and
// column win.
void report(CheckRun& run, int64_t line, FindingKind kind, std::string message, int64_t column) {
    if (!run.reported.insert({line, kind}).second) return;
    run.findings.push_back({line, column, kind, std::move(message)});
}

// Deduplicates by column as well. It also records the line and kind in `reported`, so checks that
// look there, like fragmentText, see it.
void reportAt(CheckRun& run, int64_t line, FindingKind kind, std::string message, int64_t column) {
    if (!run.reportedAt.insert({line, kind, column}).second) return;
    run.reported.insert({line, kind});
    run.findings.push_back({line, column, kind, std::move(message)});
}

// `part` must be a view into lineText, since a copy's address falls outside it and gives 1. For
// lineText "_Go>x" and the target view at offset 4, the column is 5. An empty view just past the
// end also counts.
int64_t columnOf(const CheckRun& run, std::string_view part) {
    const char* start = run.lineText.data();
    if (!start || part.data() < start || part.data() > start + run.lineText.size()) return 1;
    return part.data() - start + 1;
}

std::string quoted(std::string_view text, size_t shown) {
    const std::string bytes(text.substr(0, shown));
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        // A whole UTF-8 character is shown as the author typed it; only
        // broken bytes are written as \xNN.
        const size_t length = bytes[i] & 0x80 ? printableCharacterAt(bytes, i) : 0;
        if (length > 0) {
            out.append(bytes, i, length);
            i += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(bytes[i++]);
        if (c >= 32 && c < 127 && c != '\\') {
            out += char(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    // "..." before the closing quote marks a payload longer than `shown`.
    return out + (text.size() > shown ? "...\"" : "\"");
}
