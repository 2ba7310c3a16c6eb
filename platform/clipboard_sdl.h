// The desktop's clipboard for the real window. SDL's clipboard calls must
// run on the thread that owns the window, so the logic hands each request
// over to it and waits for the answer.
#pragma once
#include <cstddef>
#include <string>

#include "gfx/surface.h"

// The most of a selection that is read: far more than any text box holds,
// and a bound on the memory a huge clipboard takes.
constexpr size_t kMostPastedBytes = size_t(64) << 20;

// On the logic's thread: the back end's clipboard hooks.
std::string windowClipboardText(Selection which);
void setWindowClipboardText(const std::string& utf8);

// On the window's thread. `wake` ends that thread's wait, so that it comes
// to serveClipboard; installed before the logic starts.
void setClipboardWaker(void (*wake)());
// Once the window is open: which desktop the clipboard is read from.
void noteClipboardDriver();
// Carries out the request the logic is waiting on, if any.
void serveClipboard();
// The window is going: a waiting request and every later one get "".
void closeClipboard();
