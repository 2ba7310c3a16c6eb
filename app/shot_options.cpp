/*
 * Turns nuva-shot's arguments into a ShotOptions. parseShotOptions hands each leading argument
 * that starts with '-' to parseOption, which sets a flag or reads the value after it and moves the
 * index past that value. The first message that is not empty ends the parse. Once the options are
 * read, it checks how they combine: --zoom is refused with --text, and --whole needs --text and no
 * --scroll or --jump. Exactly two names must then follow.
 */
#include "app/shot_options.h"

#include <cstdlib>

#include "gfx/zoom.h"

const char kShotUsage[] =
    "usage: nuva-shot [-S] [--zoom K] [--scroll ROWS | --jump ROWS] LOCATION OUT.png\n"
    "       nuva-shot --text [-S] [--scroll ROWS | --jump ROWS | --whole] LOCATION OUT.txt\n";

namespace {

// At most nine digits, so that any count fits the row numbers of a pass.
bool parseRows(const std::string& text, long& rows) {
    // The largest value allowed, 999999999, fits a long even where long is 32 bits; a sign such as
    // "+5" or "-5" fails the digit check below.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    rows = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The option at argv[i] and, for those that take one, its value; moves i
// past what it used.
std::string parseOption(int argc, char** argv, int& i, ShotOptions& options) {
    const std::string arg = argv[i];
    if (arg == "-S" || arg == "-s") {
        options.large = true;
        return "";
    }
    if (arg == "--text") {
        options.text = true;
        return "";
    }
    if (arg == "--whole") {
        options.whole = true;
        return "";
    }
    const bool rows = arg == "--scroll" || arg == "--jump";
    if (!rows && arg != "--zoom") return "unknown option " + arg;
    const std::string takes = rows ? " takes a number of rows: digits alone, 0 to 999999999"
                                   : " takes a whole number from 1 to " + std::to_string(kMaxZoom);
    if (i + 1 >= argc) return arg + takes + ", and none is given";
    const std::string value = argv[++i];
    if (rows) {
        // Checked before the value is read, so "--scroll 5 --jump x" reports the repeat, not the
        // bad number.
        if (options.mode != ShotOptions::Top) return "--scroll and --jump: give one of them, once";
        options.mode = arg == "--scroll" ? ShotOptions::Scroll : ShotOptions::Jump;
        if (!parseRows(value, options.rows)) return arg + takes + ", not " + quoted(value);
        return "";
    }
    if (options.zoom != 0) return "--zoom is given twice";
    options.zoom = parseZoom(value.c_str());
    if (options.zoom == 0) return arg + takes + ", not " + quoted(value);
    return "";
}

}  // namespace

std::string parseShotOptions(int argc, char** argv, ShotOptions& options) {
    int i = 1;
    // Options come first; "-" alone is a name, the standard output.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string problem = parseOption(argc, argv, i, options);
        if (!problem.empty()) return problem;
    }
    if (options.text && options.zoom != 0)
        return "--zoom draws a larger picture: a text view has none";
    if (options.whole && !options.text)
        return "--whole is a text of the whole page: give --text too";
    if (options.whole && options.mode != ShotOptions::Top)
        return "--whole is every row from the top: give no --scroll or --jump with it";
    const char* what = options.text ? "OUT.txt" : "OUT.png";
    // For "nuva-shot page.vek", argc - i is 1, so the message adds that only "page.vek" is given.
    if (argc - i < 2)
        return std::string("LOCATION and ") + what + " must follow the options" +
               (argc - i == 1 ? std::string(": only ") + quoted(argv[i]) + " is given" : "");
    if (argc - i > 2)
        return std::string("only LOCATION and ") + what + " follow the options; " +
               quoted(argv[i + 2]) + " is one too many";
    options.location = argv[i];
    options.output = argv[i + 1];
    // An empty argument "" gets here; "-" alone is kept as the name of standard output.
    if (options.output.empty())
        return std::string(what) + " is empty: name a file, or - for standard output";
    return "";
}
