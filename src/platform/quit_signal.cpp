#include "platform/quit_signal.h"

#include <signal.h>

#include <atomic>

namespace veltmar::platform {

namespace {

volatile sig_atomic_t quit_signal = 0;

extern "C" void note_quit_signal(int) {
    quit_signal = 1;
}

}  // namespace

bool install_quit_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // A closed terminal or a logout (SIGHUP) and SIGQUIT end the game as SIGTERM does, with
    // the quit save; a reader that went away (SIGPIPE) is an error code, not an end.
    bool ok = true;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ok = sigaction(sig, &action, nullptr) == 0 && ok;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGPIPE, &ignore, nullptr) == 0 && ok;
}

bool quit_signal_received() {
    std::atomic_signal_fence(std::memory_order_acquire);
    return quit_signal != 0;
}

void clear_quit_signal() {
    quit_signal = 0;
}

}  // namespace veltmar::platform
