#pragma once

// The one point where the host meets the application library.

namespace platform {
struct Services;
}

#define PELARVINDE_APP_ENTRY "pelarvinde_app_run"

extern "C" {
// Runs the application with the host's platform services until its last window
// closes; returns the process exit code.
typedef int (*PelarvindeAppRun)(const platform::Services *services);
__attribute__((visibility("default"))) int pelarvinde_app_run(const platform::Services *services);
}
