// Opens the real window the way nuva does, reports what the window layer set
// up that no screenshot shows, and ends. Usage: window_probe, on the display
// in DISPLAY.
#include <cstdio>

#include "gfx/surface.h"
#include "platform/window.h"

namespace {
int probe(int, char**) {
    openSurface(495, 430);
    std::printf("screen saver allowed: %d\n", windowAllowsScreenSaver() ? 1 : 0);
    return 0;
}
}  // namespace

int main(int argc, char** argv) { return runWithWindow(probe, argc, argv); }
