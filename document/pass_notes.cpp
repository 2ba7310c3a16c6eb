/*
 * Holds the single watcher that every pass note is sent to.
 */
#include "document/pass_notes.h"

PassWatcher passWatcher;

void setPassWatcher(PassWatcher watcher) { passWatcher = watcher; }
