// The accessibility bus's side of the window back end: ATK's objects for
// what platform/access.h publishes, served by ATK's bridge to the desktop's
// accessibility bus on a thread of its own.
#pragma once
#include <string>
#include <vector>

// Before the logic starts: when the desktop has a session bus (and the
// reader did not turn the bridge off with NO_AT_BRIDGE=1), starts the
// bridge's thread and has the logic publish what it shows. Prints nothing,
// whatever happens.
void startAccessBridge();
// At the end: leaves the bus, waiting a moment at most.
void stopAccessBridge();

// A key event as the desktop gave it (X's codes and modifier mask), for a
// screen reader's key listeners.
struct ScreenReaderKey {
    bool press = true;
    unsigned state = 0, keysym = 0, keycode = 0, time = 0;
    std::string name;  // what it types (UTF-8), else its keysym's name
};
// From the window's thread: a key event with the key queue's entries it
// made (`key` null for entries that came alone). A screen reader hears
// every key first, on the bridge's thread, and the entries of a key it
// takes for itself never reach the key queue; the others are queued in the
// order their keys came. Without a screen reader's side they are queued at
// once.
void offerKey(const ScreenReaderKey* key, std::vector<std::string> entries);
