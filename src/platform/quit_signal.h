#pragma once

// SIGTERM, SIGINT, SIGHUP and SIGQUIT ask the game to quit like closing its window (SIGPIPE
// is ignored): the handler only notes
// the request, and the loop that polls it saves and ends the run.

namespace veltmar::platform {

// Installs the handlers (and ignores SIGPIPE); true when all are in place.
bool install_quit_signal_handlers();
// True once any of them arrived (safe from any thread).
bool quit_signal_received();
// Forgets a received signal (tests).
void clear_quit_signal();

}  // namespace veltmar::platform
