#pragma once

// SIGTERM and SIGINT ask the game to quit like closing its window: the handler only notes
// the request, and the loop that polls it saves and ends the run.

namespace veltmar::platform {

// Installs the handlers for SIGTERM and SIGINT; true when both are in place.
bool install_quit_signal_handlers();
// True once either signal arrived (safe from any thread).
bool quit_signal_received();
// Forgets a received signal (tests).
void clear_quit_signal();

}  // namespace veltmar::platform
