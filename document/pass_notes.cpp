#include "document/pass_notes.h"

PassWatcher passWatcher = nullptr;

void setPassWatcher(PassWatcher watcher) { passWatcher = watcher; }
