// Every signal that would end the game by default either asks for the quit save or is
// ignored; each case runs in a child, so one that still kills cannot take the tests along.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/quit_signal.h"

using namespace veltmar::platform;

namespace {

enum class Heard { QUIT, IGNORED };

// The child's exit: 0 when the signal was heard as `want`, 3 when it was not, killed when
// the signal still ends the process.
int run_signal_child(int sig, Heard want) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!install_quit_signal_handlers()) _exit(4);
        raise(sig);
        const bool quit = quit_signal_received();
        _exit(quit == (want == Heard::QUIT) ? 0 : 3);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

}  // namespace

TEST(QuitSignals, EverySignalThatWouldEndTheGameSavesOrIsIgnored) {
    struct Case {
        int sig;
        Heard heard;
    };
    const Case cases[] = {
        {SIGTERM, Heard::QUIT},  {SIGINT, Heard::QUIT},     {SIGHUP, Heard::QUIT},
        {SIGQUIT, Heard::QUIT},  {SIGUSR1, Heard::QUIT},    {SIGUSR2, Heard::QUIT},
        {SIGALRM, Heard::QUIT},  {SIGVTALRM, Heard::QUIT},  {SIGPROF, Heard::QUIT},
        {SIGXCPU, Heard::QUIT},  {SIGPWR, Heard::QUIT},     {SIGRTMIN, Heard::QUIT},
        {SIGRTMAX, Heard::QUIT}, {SIGPIPE, Heard::IGNORED}, {SIGXFSZ, Heard::IGNORED},
        {SIGIO, Heard::IGNORED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)));
        const int status = run_signal_child(c.sig, c.heard);
        ASSERT_NE(status, -1);
        EXPECT_FALSE(WIFSIGNALED(status)) << "ended by the signal itself";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << (c.heard == Heard::QUIT ? "not heard as a quit" : "heard as a quit");
    }
}
