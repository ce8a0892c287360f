#pragma once

#include <qcoro/qcorotask.h>

// Work started as the program quits that must end before the process does (a token
// that has to reach the keychain). The event loop has stopped by then, so the entry
// point runs it once more, for a bounded time, until all held work has ended.

// Starts `task` and counts it as held until it ends; a failure is logged.
void holdQuitUntilDone(QCoro::Task<> task);
// Runs the event loop until all held work has ended, for at most `timeoutMs`; whether
// it all ended.
bool finishQuitWork(int timeoutMs);
