// The main screen left open: a loaded sect of 200 members on the main screen, drawn by the
// software backend at 450 x 800 as the window loop draws it (step, draw list, present only
// when the list changed), for a fixed span of frames. Reports the process CPU time per frame
// (every thread: workers and autosave included) beside the 16.7 ms frame, so the share of a
// core the open screen costs reads as cpu_ms / 16.7.
//   still: the same span with the screen frozen (the tree is not stepped), so every frame
//          draws what is already shown: the floor of the loop itself.
//   idle:  the screen as the player leaves it: the riders, the motes and the chatter move.
// VELTMAR_IDLE_TRACE=1 prints, per presented frame, the commands that changed;
// VELTMAR_IDLE_FRAMES=N sets the span (a long one for a profiler).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_longest.h"
#include "bench_sect.h"
#include "engine/control.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/render/renderer.h"
#include "people/recruit_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"

using namespace veltmar;

namespace {

using bench::process_cpu_ms;

// A sect saved with `members` people and loaded again, up to the main screen.
struct OpenSect {
    std::filesystem::path dir;
    std::unique_ptr<shell::GameSession> owned;
    shell::GameSession& session;

    explicit OpenSect(int64_t members)
        : owned(std::make_unique<shell::GameSession>(std::vector<std::string>{})), session(*owned) {
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-idle-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::set_user_dir(dir.string());
        shell::use_game_folders();  // the UI effects stay on: their motion is what is measured
        session.start();
        session.run_until_loaded();
        session.game().start_game();
        while (session.game().host().screen_mode != ScreenMode::MAIN) session.frames(1);
        Host& host = session.game().host();
        host.roster.state.set("tutorials_skipped_all", true);
        for (int64_t i = 1; i < members; ++i) {
            Dict p = people::generate_recruit_candidate(&host.people_host);
            p.set("registry_no", i + 1);
            host.roster.members.push_back(Value(p));
        }
        shell::save_game(host);
        session.start();
        session.run_until_loaded();
        // Settle: the hand-over's fades and the first chatter are over.
        session.frames(120);
    }
    ~OpenSect() {
        owned.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void trace_changes(const DrawList& shown, const DrawList& now, int frame) {
    const auto& a = shown.commands();
    const auto& b = now.commands();
    size_t head = 0;
    auto same_command = [&](size_t i, size_t j) {
        const DrawCommand& x = a[i];
        const DrawCommand& y = b[j];
        if (x.texture != y.texture || x.kind != y.kind || x.vertex_count != y.vertex_count)
            return false;
        for (uint32_t v = 0; v < x.vertex_count; ++v) {
            const Vertex& p = shown.vertices()[x.vertex_offset + v];
            const Vertex& q = now.vertices()[y.vertex_offset + v];
            if (p.position.x != q.position.x || p.position.y != q.position.y ||
                p.color.a != q.color.a || p.color.r != q.color.r)
                return false;
        }
        return true;
    };
    while (head < a.size() && head < b.size() && same_command(head, head)) ++head;
    size_t tail = 0;
    while (tail + head < a.size() && tail + head < b.size() &&
           same_command(a.size() - 1 - tail, b.size() - 1 - tail))
        ++tail;
    std::fprintf(stderr, "frame %d: %zu -> %zu commands, same head %zu, same tail %zu\n", frame,
                 a.size(), b.size(), head, tail);
    if (a.size() != b.size()) return;
    for (size_t i = head; i + tail < b.size(); ++i) {
        if (same_command(i, i)) continue;
        const DrawCommand& c = b[i];
        Rect2 box;
        for (uint32_t v = 0; v < c.vertex_count; ++v) {
            Vector2 p = now.vertices()[c.vertex_offset + v].position;
            box = v == 0 ? Rect2(p, {}) : box.merge(Rect2(p, {}));
        }
        std::fprintf(stderr, "  %zu kind %d tex %s box %.0f,%.0f %.0fx%.0f\n", i,
                     static_cast<int>(c.kind), c.texture ? c.texture->name().c_str() : "-",
                     box.position.x, box.position.y, box.size.x, box.size.y);
    }
}

void BM_IdleMainScreen(benchmark::State& st) {
    const bool moving = st.range(0) != 0;
    const char* span = std::getenv("VELTMAR_IDLE_FRAMES");
    const int frames = span ? std::max(1, std::atoi(span)) : static_cast<int>(st.range(1));
    OpenSect sect(200);
    auto renderer = create_offscreen_renderer(450, 800);
    SceneTree& tree = sect.session.driver().tree();
    const bool trace = std::getenv("VELTMAR_IDLE_TRACE") != nullptr;
    int presented = 0;
    double cpu_ms = 0, longest_ms = 0;
    for (auto _ : st) {
        DrawList shown;
        bool must_present = true;
        presented = 0;
        longest_ms = 0;
        const double began = process_cpu_ms();
        for (int f = 0; f < frames; ++f) {
            const double frame_began = bench::thread_cpu_ms();
            if (moving) tree.step(1.0 / 60.0);
            DrawList list = bench::draw_list_of(tree, *renderer);
            if (must_present || !list.same_as(shown)) {
                if (trace && !must_present) trace_changes(shown, list, f);
                bench::present(*renderer, std::move(list), shown);
                must_present = false;
                ++presented;
            }
            // The renderer's first frame uploads every picture: not what an open screen costs.
            if (f > 0) longest_ms = std::max(longest_ms, bench::thread_cpu_ms() - frame_began);
        }
        cpu_ms = process_cpu_ms() - began;
    }
    if (sect.session.game().host().screen_mode != ScreenMode::MAIN)
        st.SkipWithError("not on the main screen");
    st.counters["cpu_ms_per_frame"] = cpu_ms / frames;
    st.counters["core_share"] = cpu_ms / frames / (1000.0 / 60.0);
    st.counters["presented"] = presented;
    bench::report_whole_frame(st, longest_ms);
}

}  // namespace

BENCHMARK(BM_IdleMainScreen)
    ->ArgNames({"moving", "frames"})
    ->Args({0, 480})
    ->Args({1, 480})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
