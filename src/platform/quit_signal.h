#pragma once

// Every signal that would end the process by default asks the game to quit like closing its
// window, or is ignored where ending is wrong; the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS) keep their default, since the state they leave is not worth a
// save. The handler only notes the request; the loop that polls it saves and ends the run.

#include <vector>

namespace veltmar::platform {

// The signals that end the game with the quit save.
const std::vector<int>& quit_signals();
// The signals ignored: their cause comes back as an error code instead.
const std::vector<int>& ignored_signals();
// Installs the handlers and the ignores; true when all are in place.
bool install_quit_signal_handlers();
// True once any of the quit signals arrived (safe from any thread).
bool quit_signal_received();

}  // namespace veltmar::platform
