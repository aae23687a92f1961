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

const std::vector<int>& quit_signals() {
    // Every signal whose default would end the game unsaved: a closed terminal or a logout
    // (SIGHUP), a stray kill -USR1 or timer signal, a power warning, a CPU limit about to
    // be enforced, the real-time signals nobody here sends.
    static const std::vector<int> signals = [] {
        std::vector<int> s{SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1,
                           SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
#ifdef SIGPWR
        s.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
        s.push_back(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
#endif
        return s;
    }();
    return signals;
}

const std::vector<int>& ignored_signals() {
    // A reader that went away (SIGPIPE) and a file over the size limit (SIGXFSZ) are error
    // codes of the write, which the save already reports; SIGIO is a notice never asked for.
    static const std::vector<int> signals{SIGPIPE, SIGXFSZ, SIGIO};
    return signals;
}

bool install_quit_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    bool ok = true;
    for (int sig : quit_signals()) ok = sigaction(sig, &action, nullptr) == 0 && ok;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig : ignored_signals()) ok = sigaction(sig, &ignore, nullptr) == 0 && ok;
    return ok;
}

bool quit_signal_received() {
    std::atomic_signal_fence(std::memory_order_acquire);
    return quit_signal != 0;
}

}  // namespace veltmar::platform
