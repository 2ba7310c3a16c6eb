// What nuva-shot says on standard error when its picture is not the page
// its author meant: a page it cannot read, a page or fragment it cannot
// fetch. The picture is still the one the browser would show, so these are
// warnings and the exit status stays 0.
#pragma once
#include <string>

// Warns when the local page `location` cannot be read as a file (missing,
// unreadable, a directory, a FIFO, a device): the browser shows it empty.
// Never waits on a FIFO.
void warnIfPageUnreadable(const std::string& location);

// From here on, every transfer that fails is reported with wget's reason,
// until endTransferWarnings.
void startTransferWarnings();
void endTransferWarnings();
