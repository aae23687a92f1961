// The resident memory of a game a phone must hold.
//
// BM_PeakResidentMemory: the peak of a newcomer's game (no made persons), a sect of 200 and
// one of 2,000, each saved and opened again, then a minute of play and every main screen tab
// opened once and closed. Each case runs in a child process of its own, which opens the save
// a process before it made (as a phone opens a game), so the figure (VmHWM) is the reopened
// game's alone. It reports `peak_rss_mb`, `setup_process_mb` (the peak of the process that
// made the save, not the game's) and, for the frames, the longest whole frame as the other
// frame benchmarks do.
//
// BM_RealTimeResidentMemory (only with VELTMAR_SOAK_MINUTES=N set; scripts/memory_soak): a
// sect of 200 opened again and left open with time running for N minutes of real time, one
// frame every 1/60 s, as a window left open; prints the resident size each minute and
// reports the last minute's against the reference minute's (the tenth, or a third of a
// shorter run): `growth_pct`, which should stay within 5.
//
// With VELTMAR_MEMORY_DETAIL set, each case prints on stderr what holds its memory at each
// step: resident kinds, the largest mappings, the heap, the textures by folder and the caches
// (VELTMAR_MEMORY_NAMES=TEXT adds every live picture whose name holds TEXT and what the caches
// alone hold). VELTMAR_MEMORY_IN_PROCESS runs the case in the benchmark's own process.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/record_heap.h"
#include "engine/headless_driver.h"
#include "engine/render/texture.h"
#include "large_sect.h"
#include "platform/process_memory.h"
#include "shell/host_persistence.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"

using namespace veltmar;

namespace {

double mb(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void print_detail(const char* label, shell::GameSession* s = nullptr) {
    if (!std::getenv("VELTMAR_MEMORY_DETAIL")) return;
    std::fprintf(stderr, "== %s (peak so far %.0f MB)\n", label,
                 mb(platform::peak_resident_bytes()));
    if (std::FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (!std::strncmp(line, "Rss:", 4) || !std::strncmp(line, "Anonymous:", 10) ||
                !std::strncmp(line, "Shared_Clean:", 13))
                std::fprintf(stderr, "  %s", line);
        std::fclose(f);
    }
    struct Map {
        size_t rss_kb;
        size_t size_kb;
        std::string name;
    };
    std::vector<Map> maps;
    if (std::FILE* f = std::fopen("/proc/self/smaps", "r")) {
        char line[512];
        std::string name;
        size_t size_kb = 0;
        while (std::fgets(line, sizeof line, f)) {
            unsigned long a = 0, b = 0;
            if (std::sscanf(line, "%lx-%lx ", &a, &b) == 2) {
                const char* slash = std::strchr(line, '/');
                const char* bracket = std::strchr(line, '[');
                name = slash ? slash : bracket ? bracket : "anonymous\n";
                name.pop_back();
                size_kb = (b - a) / 1024;
            } else if (!std::strncmp(line, "Rss:", 4)) {
                maps.push_back({std::strtoul(line + 4, nullptr, 10), size_kb, name});
            }
        }
        std::fclose(f);
    }
    std::sort(maps.begin(), maps.end(),
              [](const Map& x, const Map& y) { return x.rss_kb > y.rss_kb; });
    for (size_t i = 0; i < maps.size() && i < 12; ++i)
        std::fprintf(stderr, "  %7zu kB resident of %7zu  %s\n", maps[i].rss_kb, maps[i].size_kb,
                     maps[i].name.c_str());
    const struct mallinfo2 mi = mallinfo2();
    std::fprintf(stderr, "  heap: %.0f MB from the system, %.0f MB in use, %.0f MB free\n",
                 mb(mi.arena + mi.hblkhd), mb(mi.uordblks + mi.hblkhd), mb(mi.fordblks));
    std::fprintf(stderr,
                 "  textures alive %.0f MB; shared cache %zu entries %.0f MB (%.0f MB held by it "
                 "alone), variants %.0f MB\n",
                 mb(live_texture_bytes()), texture_cache().size(), mb(texture_cache().bytes()),
                 mb(texture_cache().sole_bytes()), mb(texture_cache().variant_bytes()));
    {
        // The live pictures by folder (the name's part before its last '/'), largest first.
        std::map<std::string, std::pair<size_t, int>> folders;
        for (const LiveTexture& t : live_textures()) {
            if (std::getenv("VELTMAR_MEMORY_NAMES") &&
                t.name.find(std::getenv("VELTMAR_MEMORY_NAMES")) != std::string::npos)
                std::fprintf(stderr, "    %s %dx%d\n", t.name.c_str(), t.width, t.height);
            // A derived copy ("face.png#1/2") counts with its picture's folder.
            const std::string name = t.name.substr(0, t.name.find('#'));
            const size_t slash = name.rfind('/');
            auto& f = folders[slash == std::string::npos ? "(" + name.substr(0, 24) + ")"
                                                         : name.substr(0, slash)];
            f.first += static_cast<size_t>(t.width) * t.height * 4;
            ++f.second;
        }
        std::vector<std::pair<size_t, std::string>> order;
        for (const auto& [name, f] : folders)
            order.push_back({f.first, name + " x" + std::to_string(f.second)});
        std::sort(order.rbegin(), order.rend());
        for (size_t i = 0; i < order.size() && i < 16; ++i)
            std::fprintf(stderr, "    %6.1f MB  %s\n", mb(order[i].first), order[i].second.c_str());
    }
    std::fprintf(stderr, "  font caches: %.1f, %.1f, %.1f MB\n", mb(ui::ui_font()->cache_bytes()),
                 mb(ui::figure_font()->cache_bytes()), mb(ui::heavy_font()->cache_bytes()));
    const RecordHeap::Figures rh = RecordHeap::figures();
    std::fprintf(stderr, "  record heap: %.0f MB carved in %zu areas, %.0f MB of it free\n",
                 mb(rh.carved_bytes), rh.areas, mb(rh.free_bytes));
    if (std::getenv("VELTMAR_MEMORY_NAMES")) {
        for (const std::string& key : texture_cache().sole_keys())
            std::fprintf(stderr, "    the shared cache's alone: %s\n", key.c_str());
        if (s)
            for (const std::string& key : s->game().assets().feature_texture_cache().sole_keys())
                std::fprintf(stderr, "    the preloads' alone: %s\n", key.c_str());
    }
    if (s)
        std::fprintf(stderr,
                     "  the renderer's own pixels %.0f MB; the preloads' cache %zu entries %.0f "
                     "MB (%.0f MB held by it alone)\n",
                     mb(s->driver().renderer().held_pixel_bytes()),
                     s->game().assets().feature_texture_cache().size(),
                     mb(s->game().assets().feature_texture_cache().bytes()),
                     mb(s->game().assets().feature_texture_cache().sole_bytes()));
}

// A sect of `members` made and saved, then opened again as a phone opens it: in a process of
// its own that made nothing before (the set-up runs in a child that ends first, its save left
// in its folder). With VELTMAR_MEMORY_SAME_PROCESS set, the set-up runs in this process
// instead, is stopped, its freed memory handed back and the peak started anew: what the
// stopped game leaves behind (caches, the record heap's blocks) then counts too.
struct Reopened {
    std::filesystem::path dir;
    std::unique_ptr<bench::LargeSect> same_process;
    std::unique_ptr<shell::GameSession> own;
    shell::GameSession* s = nullptr;
    double setup_peak_mb = 0;  // the set-up's own peak, before the reopened game's
    explicit Reopened(int members) {
        if (std::getenv("VELTMAR_MEMORY_SAME_PROCESS")) {
            same_process = std::make_unique<bench::LargeSect>(members);
            s = same_process->session.get();
            shell::save_game(s->game().host());
            s->stop();
            setup_peak_mb = mb(platform::peak_resident_bytes());
        } else {
            int pipe_fd[2];
            if (::pipe(pipe_fd) != 0) std::abort();
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(pipe_fd[0]);
                // Left unfreed: the process ends here, its save stays in its folder.
                auto* sect = new bench::LargeSect(members);
                shell::save_game(sect->session->game().host());
                const std::string made = sect->dir.string();
                double peak = mb(platform::peak_resident_bytes());
                [[maybe_unused]] ssize_t n = ::write(pipe_fd[1], &peak, sizeof peak);
                n = ::write(pipe_fd[1], made.c_str(), made.size());
                ::_exit(0);
            }
            ::close(pipe_fd[1]);
            char path[4096] = {};
            [[maybe_unused]] ssize_t n = ::read(pipe_fd[0], &setup_peak_mb, sizeof setup_peak_mb);
            size_t got = 0;
            while (got + 1 < sizeof path) {
                const ssize_t r = ::read(pipe_fd[0], path + got, sizeof path - 1 - got);
                if (r <= 0) break;
                got += static_cast<size_t>(r);
            }
            ::close(pipe_fd[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            if (got == 0) std::abort();
            dir = path;
            platform::set_user_dir(dir.string());
            shell::use_game_folders();
            ui::set_ui_effects_override(false);
            own = std::make_unique<shell::GameSession>(std::vector<std::string>{});
            own->seed = 7;
            s = own.get();
        }
        platform::give_back_free_memory();
        platform::reset_peak_resident();
        print_detail("saved and stopped");
        s->load_in_background = true;
        s->start(true);
    }
    ~Reopened() {
        own.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

struct Figures {
    double peak_mb = 0;
    double setup_peak_mb = 0;
    double longest_ms = 0;
    double reference_mb = 0;
    double last_mb = 0;
    int reference_minute = 0;
    char at[96] = {};
    int ok = 0;
};

Figures play(int members) {
    Figures out;
    Reopened game(members);
    shell::GameSession& s = *game.s;
    bench::Longest longest;
    longest.over(s, "the loading", [&] { s.run_until_loaded(); });
    print_detail("loaded", &s);
    // A minute of play.
    longest.over_frames(s, "the minute", 3600);
    print_detail("a minute", &s);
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
        if (std::getenv("VELTMAR_MEMORY_DETAIL"))
            std::fprintf(stderr, "  after %s: peak so far %.0f MB, resident %.0f MB\n", tab,
                         mb(platform::peak_resident_bytes()), mb(platform::resident_bytes()));
    }
    print_detail("the tabs", &s);
    out.peak_mb = mb(platform::peak_resident_bytes());
    out.setup_peak_mb = game.setup_peak_mb;
    out.longest_ms = longest.ms;
    std::snprintf(out.at, sizeof out.at, "%s", longest.at.c_str());
    out.ok = 1;
    return out;
}

Figures soak(int members, int minutes) {
    Figures out;
    Reopened game(members);
    shell::GameSession& s = *game.s;
    s.run_until_loaded();
    out.reference_minute = std::max(1, minutes >= 30 ? 10 : (minutes + 2) / 3);
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(16667);
    auto next = clock::now();
    for (int minute = 1; minute <= minutes; ++minute) {
        for (int i = 0; i < 3600; ++i) {
            s.frames(1);
            next += frame;
            std::this_thread::sleep_until(next);
            if (clock::now() > next + frame * 30) next = clock::now();  // a stall: start anew
        }
        const double now_mb = mb(platform::resident_bytes());
        std::fprintf(stderr, "minute %d: %.1f MB resident\n", minute, now_mb);
        if (minute == out.reference_minute) out.reference_mb = now_mb;
        out.last_mb = now_mb;
    }
    print_detail("the soak's end", &s);
    out.peak_mb = mb(platform::peak_resident_bytes());
    out.ok = 1;
    return out;
}

// `run` in a child process, so its memory is its own; false when it ended early.
template <typename Run>
bool in_child(Figures& figures, Run&& run) {
    // For a heap profiler (heaptrack follows no fork): the case in this process.
    if (std::getenv("VELTMAR_MEMORY_IN_PROCESS")) {
        figures = run();
        return true;
    }
    int pipe_fd[2];
    if (::pipe(pipe_fd) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fd[0]);
        Figures f = run();
        [[maybe_unused]] ssize_t n = ::write(pipe_fd[1], &f, sizeof f);
        ::_exit(0);
    }
    ::close(pipe_fd[1]);
    const bool ok = ::read(pipe_fd[0], &figures, sizeof figures) == sizeof figures && figures.ok;
    ::close(pipe_fd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ok;
}

void BM_PeakResidentMemory(benchmark::State& st) {
    Figures figures;
    for (auto _ : st)
        if (!in_child(figures, [&] { return play(static_cast<int>(st.range(0))); }))
            st.SkipWithError("the game's process ended early");
    st.counters["peak_rss_mb"] = figures.peak_mb;
    // Named apart from `peak_rss_mb`: a search for that one must not find this one too.
    st.counters["setup_process_mb"] = figures.setup_peak_mb;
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

void BM_RealTimeResidentMemory(benchmark::State& st, int minutes) {
    Figures figures;
    for (auto _ : st)
        if (!in_child(figures, [&] { return soak(static_cast<int>(st.range(0)), minutes); }))
            st.SkipWithError("the game's process ended early");
    st.counters["minutes"] = minutes;
    st.counters["reference_minute"] = figures.reference_minute;
    st.counters["reference_rss_mb"] = figures.reference_mb;
    st.counters["last_rss_mb"] = figures.last_mb;
    st.counters["growth_pct"] =
        figures.reference_mb > 0 ? 100.0 * (figures.last_mb / figures.reference_mb - 1.0) : 0;
    st.counters["peak_rss_mb"] = figures.peak_mb;
}

// Registered only when asked for: it takes its minutes in real time.
const bool soak_registered = [] {
    const char* minutes = std::getenv("VELTMAR_SOAK_MINUTES");
    if (!minutes || std::atoi(minutes) <= 0) return false;
    benchmark::RegisterBenchmark("BM_RealTimeResidentMemory", BM_RealTimeResidentMemory,
                                 std::atoi(minutes))
        ->Arg(200)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
