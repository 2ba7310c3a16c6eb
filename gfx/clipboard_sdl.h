// The desktop's clipboard for the real window. SDL's clipboard calls must
// run on the thread that owns the window, so the logic hands each request
// over to it and waits for the answer.
#pragma once
#include <string>

#include "gfx/surface.h"

// On the logic's thread: the back end's clipboard hooks.
std::string windowClipboardText(Selection which);
void setWindowClipboardText(const std::string& utf8);

// On the window's thread. `wake` ends that thread's wait, so that it comes
// to serveClipboard; installed before the logic starts.
void setClipboardWaker(void (*wake)());
// Carries out the request the logic is waiting on, if any.
void serveClipboard();
// The window is going: a waiting request and every later one get "".
void closeClipboard();
