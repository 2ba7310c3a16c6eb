// The accessibility bus's side of the window back end: ATK's objects for
// what gfx/access.h publishes, served by ATK's bridge to the desktop's
// accessibility bus on a thread of its own.
#pragma once

// Before the logic starts: when the desktop has a session bus (and the
// reader did not turn the bridge off with NO_AT_BRIDGE=1), starts the
// bridge's thread and has the logic publish what it shows. Prints nothing,
// whatever happens.
void startAccessBridge();
// At the end: leaves the bus, waiting a moment at most.
void stopAccessBridge();
