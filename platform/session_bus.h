// Whether the desktop's session bus answers at all, asked with a deadline.
// The bus's own library waits for an answer without one, so a bus that
// takes connections and never answers would hold the window's start-up
// (the window library and the accessibility bridge both use the bus) for
// ever.
#pragma once
#include <string>

// Whether the bus at a D-Bus `address` ("unix:path=..." or
// "unix:abstract=...", the first that is one of these) answers the start
// of a connection and the first call on it within `milliseconds`. True for
// any other kind of
// address, which is not asked.
bool sessionBusAnswers(const std::string& address, int milliseconds);
// The address that stands for no session bus: the bus's library refuses it
// at once, without trying to start a bus of its own.
constexpr const char* kNoSessionBus = "disabled:";
