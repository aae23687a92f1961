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
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

bool quit_signal_received() {
    std::atomic_signal_fence(std::memory_order_acquire);
    return quit_signal != 0;
}

void clear_quit_signal() {
    quit_signal = 0;
}

}  // namespace veltmar::platform
