#include "app/browser.h"
#include "base/process.h"
#include "base/sudden_exit.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    if (!openClosedStandardStreams()) return 1;
    // A signal then ends a transfer under way with the program.
    exitSuddenlyOnSignals();
    return runWithWindow(browserMain, argc, argv);
}
