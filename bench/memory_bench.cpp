// The peak resident memory of a game a phone must hold: a newcomer's (no made persons), a
// sect of 200 and one of 2,000, each saved and opened again, then a minute of play and every
// main screen tab opened once and closed. Each case runs in a child process of its own, so
// its peak (VmHWM) is its own; it reports `peak_rss_mb` and, for the frames, the longest
// whole frame as the other frame benchmarks do.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "large_sect.h"
#include "shell/host_persistence.h"

using namespace veltmar;

namespace {

// The process's peak resident size in MB, from /proc/self/status.
double peak_rss_mb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtod(line + 6, nullptr);
    std::fclose(f);
    return kb / 1024.0;
}

struct Figures {
    double peak_mb = 0;
    double longest_ms = 0;
    char at[96] = {};
    int ok = 0;
};

Figures play(int members) {
    Figures out;
    bench::LargeSect sect(members);
    shell::GameSession& s = *sect.session;
    shell::save_game(s.game().host());
    s.stop();
    s.load_in_background = true;
    s.start(true);
    bench::Longest longest;
    longest.over(s, "the loading", [&] { s.run_until_loaded(); });
    // A minute of play.
    longest.over_frames(s, "the minute", 3600);
    std::string reason;
    for (const char* tab :
         {"BottomTabs/SectButton", "BottomTabs/WarehouseButton", "BottomTabs/XunyuanButton",
          "BottomTabs/TrainButton", "BottomTabs/FightButton"}) {
        longest.over(s, tab, [&] { s.tap_path(tab, reason); });
        longest.over_frames(s, tab, 60);
        const std::string back = std::string("the back from ") + tab;
        longest.over(s, back, [&] { s.back(); });
        longest.over_frames(s, back, 60);
        s.settle();
    }
    out.peak_mb = peak_rss_mb();
    out.longest_ms = longest.ms;
    std::snprintf(out.at, sizeof out.at, "%s", longest.at.c_str());
    out.ok = 1;
    return out;
}

void BM_PeakResidentMemory(benchmark::State& st) {
    Figures figures;
    for (auto _ : st) {
        int pipe_fd[2];
        if (::pipe(pipe_fd) != 0) {
            st.SkipWithError("no pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fd[0]);
            Figures f = play(static_cast<int>(st.range(0)));
            [[maybe_unused]] ssize_t n = ::write(pipe_fd[1], &f, sizeof f);
            ::_exit(0);
        }
        ::close(pipe_fd[1]);
        if (::read(pipe_fd[0], &figures, sizeof figures) != sizeof figures || !figures.ok)
            st.SkipWithError("the game's process ended early");
        ::close(pipe_fd[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    st.counters["peak_rss_mb"] = figures.peak_mb;
    st.counters["longest_frame_cpu_ms"] = figures.longest_ms;
    st.counters["frame_ms"] = bench::FRAME_MS;
    st.SetLabel(std::string("longest: ") + figures.at);
}
BENCHMARK(BM_PeakResidentMemory)
    ->Arg(0)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
