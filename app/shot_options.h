// nuva-shot's command line: what to draw, how far down, and where to.
#pragma once
#include <string>

struct ShotOptions {
    bool large = false;
    bool text = false;   // the text view instead of the picture
    bool whole = false;  // that text for the whole page, not the window
    enum { Top, Scroll, Jump } mode = Top;
    long rows = 0;
    int zoom = 0;  // 0 until --zoom is given
    std::string location, output;
};

extern const char kShotUsage[];

// Reads the arguments after the program's name into `options`; "" when they
// are understood, else what is wrong, naming the option and what it takes.
std::string parseShotOptions(int argc, char** argv, ShotOptions& options);
