// One frame of a live battle of five against five in the running game, with artifacts,
// damage digits and cards in motion: the tree's step (the battle's ticks, the coroutines,
// tweens and layout) and the draw list, each printed beside the 16.7 ms frame budget, and the
// longest whole frame (step, list and the software backend's rendering at 450 x 800).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "battle/battle_module.h"
#include "battle/battle_template_rules.h"
#include "battle_view/battle_dialog.h"
#include "bench_longest.h"
#include "bench_sect.h"
#include "engine/control.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/scene_tree.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host.h"

namespace {

using namespace veltmar;

constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;

Dict fighter(const char* side, int64_t index) {
    return Dict{{"id", std::string(side) + std::to_string(index)},
                {"name", std::string(side[0] == 'e' ? "敌修" : "弟子") + std::to_string(index)},
                {"side", side},
                {"index", index},
                {"hp", int64_t{900000}},  // nobody falls while the frames are measured
                {"max_hp", int64_t{900000}},
                {"attack", int64_t{40}},
                {"defense", int64_t{10}},
                {"speed", int64_t{10 + index}},
                {"realm_index", int64_t{2}},
                {"artifact_speed_scale", 1.0 + 0.2 * static_cast<double>(index)},
                {"alive", true}};
}

void BM_LiveBattleFrameFiveAgainstFive(benchmark::State& state) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("veltmar-battle-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::set_user_dir(dir.string());
    set_user_root(dir.string());
    set_asset_root(platform::packaged_dir());
    {
        shell::GameSession session(std::vector<std::string>{});
        session.start();
        session.run_until_loaded();
        session.game().start_game();
        session.settle();  // the world may still be in the making
        session.frames(2);
        Array players, enemies;
        for (int i = 0; i < 5; ++i) {
            players.push_back(fighter("player", i));
            enemies.push_back(fighter("enemy", i));
        }
        Dict run = battle::SectBattleTemplate::make_run();
        run.set("player_team", players);
        run.set("enemy_team", enemies);
        run.set("battle_speed", 3.0);
        run.set("battle_default_speed_applied", true);
        battle::battle_fields(session.game().host()).battle_host().set_sect_battle_run(run);
        battle_view::open_team_battle_dialog(session.game(), run);
        SceneTree& tree = session.driver().tree();
        for (int i = 0; i < 60 * 4; ++i) tree.step(1.0 / 60.0);  // past the gate, into a wave

        // The whole frame too: the list rendered as the window's software backend does.
        auto renderer = create_offscreen_renderer(450, 800);
        if (renderer) {
            // Its first frame uploads every picture, which the game's window did as each showed.
            DrawList first;
            bench::present(*renderer, bench::draw_list_of(tree, *renderer), first);
        }
        double step_ms = 0.0, draw_ms = 0.0, longest_ms = 0.0;
        int64_t frames = 0, commands = 0;
        for (auto _ : state) {
            session.game().set_user_time_paused(true);
            const int64_t cpu_began = platform::thread_cpu_usec();
            auto t0 = std::chrono::steady_clock::now();
            tree.step(1.0 / 60.0);
            auto t1 = std::chrono::steady_clock::now();
            DrawList list;
            if (renderer) list.set_text_raster_scale(renderer->mapping().scale);
            draw_tree(&tree, list);
            auto t2 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(list);
            commands += static_cast<int64_t>(list.commands().size());
            if (renderer) {
                DrawList shown;
                bench::present(*renderer, std::move(list), shown);
            }
            longest_ms = std::max(
                longest_ms, static_cast<double>(platform::thread_cpu_usec() - cpu_began) / 1000.0);

            step_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
            draw_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
            ++frames;
        }
        double n = static_cast<double>(std::max<int64_t>(1, frames));
        state.counters["step_ms"] = step_ms / n;
        state.counters["draw_list_ms"] = draw_ms / n;
        state.counters["budget_ms"] = FRAME_BUDGET_MS;
        state.counters["of_budget"] = (step_ms + draw_ms) / n / FRAME_BUDGET_MS;
        state.counters["draw_commands"] = static_cast<double>(commands) / n;
        bench::report_whole_frame(state, longest_ms);
        state.counters["artifacts_in_flight"] =
            static_cast<double>(run.get_int("active_artifacts", 0));
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

BENCHMARK(BM_LiveBattleFrameFiveAgainstFive)->Unit(benchmark::kMillisecond);

}  // namespace
