// Start-up of a saved game up to the main screen, as the window build runs it: the loading
// screen first, the save read and loaded on a worker meanwhile, then the screen's task list
// frame by frame and the hand-over. Reports the frames it took, the longest of them and the
// main thread's start before the first (beside the 16.7 ms frame); the longest frame by the
// main thread's CPU too (a busy machine does not lengthen it), over the loading and the first
// second of play after the hand-over. Every frame is paced to
// the 16.7 ms frame as the display would (the workers run meanwhile), so the time column is
// the wait to the main screen and the CPU column the main thread's work.
// The label names the stage the longest frame ran: a task of the list, a step of the main
// view built ahead, the completion delay or the hand-over.
// VELTMAR_STARTUP_TRACE=1 prints every frame's time and stage to stderr;
// VELTMAR_STARTUP_CAPTURE=DIR writes the loading screen's last frame and the main screen after
// the hand-over there as PNG, to look at (each capture outside the frame it follows).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_longest.h"
#include "bench_sect.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "main_screen/main_screen.h"
#include "people/recruit_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"

using namespace veltmar;

namespace {

using bench::thread_cpu_ms;

void BM_StartupToMain(benchmark::State& st) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("veltmar-startup-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::set_user_dir(dir.string());
    shell::use_game_folders();

    shell::GameSession session({});
    session.start();
    session.run_until_loaded();
    session.game().start_game();
    session.settle();  // the world may still be in the making
    Host& founded = session.game().host();
    // A sect of some size, so the load's per-person migrations do real work.
    for (int64_t i = 0; i < st.range(0); ++i) {
        Dict p = people::generate_recruit_candidate(&founded.people_host);
        p.set("registry_no", i + 2);
        founded.roster.members.push_back(Value(p));
    }
    shell::save_game(founded);
    session.load_in_background = true;
    // The window's frames from here: a play script's finish the work a budget left in frames
    // of no time before each frame of time, which would make the whole loading one frame.
    session.driver().set_settle({});
    const bool trace = std::getenv("VELTMAR_STARTUP_TRACE") != nullptr;
    const char* capture_dir = std::getenv("VELTMAR_STARTUP_CAPTURE");
    bool loading_captured = false;

    int64_t frames = 0, read_frames = 0;
    double longest_ms = 0, start_ms = 0, longest_cpu_ms = 0, start_cpu_ms = 0;
    std::string longest_stage, longest_cpu_stage;
    auto ms_since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    };
    for (auto _ : st) {
        auto began = std::chrono::steady_clock::now();
        const double start_cpu_began = thread_cpu_ms();
        session.start();
        start_ms = ms_since(began);
        start_cpu_ms = thread_cpu_ms() - start_cpu_began;
        frames = 0;
        read_frames = 0;
        longest_ms = 0;
        longest_cpu_ms = 0;
        longest_stage.clear();
        longest_cpu_stage.clear();
        shell::GameHost& game = session.game();
        while ((game.save_load_pending() || game.host().screen_mode == ScreenMode::LOADING) &&
               frames < 100000) {
            const bool reading = game.save_load_pending();
            const shell::LoadingProgress& loading = game.loading();
            const bool delay = loading.index >= loading.tasks.size();
            const bool visuals =
                !delay && loading.tasks[loading.index].kind == registry::LoadingStep::VISUALS;
            std::string stage = loading.status().name + (reading ? " (reading the save)" : "");
            auto frame_began = std::chrono::steady_clock::now();
            const double cpu_began = thread_cpu_ms();
            session.frames(1);
            const double ms = ms_since(frame_began);
            const double cpu_ms = thread_cpu_ms() - cpu_began;
            if (game.host().screen_mode != ScreenMode::LOADING)
                stage = "hand-over";
            else if (delay)
                stage = "completion delay";
            else if (visuals && *game.main_screen().prepare_stage())
                stage = stage + " / " + game.main_screen().prepare_stage();
            if (ms > longest_ms) {
                longest_ms = ms;
                longest_stage = stage;
            }
            if (cpu_ms > longest_cpu_ms) {
                longest_cpu_ms = cpu_ms;
                longest_cpu_stage = stage;
            }
            if (trace)
                std::fprintf(stderr, "frame %lld %.2f ms (main thread CPU %.2f) %s\n",
                             static_cast<long long>(frames), ms, cpu_ms, stage.c_str());
            ++frames;
            if (reading) ++read_frames;
            // The loading screen once its last task is done, the main screen built beneath.
            if (capture_dir && !game.save_load_pending() &&
                game.host().screen_mode == ScreenMode::LOADING &&
                game.loading().index == game.loading().tasks.size() && !loading_captured) {
                session.capture(std::string(capture_dir) + "/startup_loading.png");
                loading_captured = true;
            }
            std::this_thread::sleep_until(frame_began + std::chrono::microseconds(16667));
        }
        // The first second of play: what the hand-over left to its next frames.
        for (int i = 0; i < 60; ++i) {
            const double cpu_began = thread_cpu_ms();
            session.frames(1);
            const double cpu_ms = thread_cpu_ms() - cpu_began;
            if (cpu_ms > longest_cpu_ms) {
                longest_cpu_ms = cpu_ms;
                longest_cpu_stage = "play, frame " + std::to_string(i + 1);
            }
        }
        if (capture_dir) {
            session.capture(std::string(capture_dir) + "/startup_handover.png");
            session.frames(30);
            session.capture(std::string(capture_dir) + "/startup_main.png");
        }
        if (session.game().host().screen_mode != ScreenMode::MAIN) st.SkipWithError("not in MAIN");
    }
    st.counters["loading_frames"] = static_cast<double>(frames);
    st.counters["longest_frame_ms"] = longest_ms;
    st.counters["start_ms"] = start_ms;
    bench::report_whole_frame(st, longest_cpu_ms);
    st.counters["start_cpu_ms"] = start_cpu_ms;
    st.counters["read_frames"] = static_cast<double>(read_frames);
    st.SetLabel("longest: " + longest_stage + "; by CPU: " + longest_cpu_stage);
    session.stop();  // the save worker may still be writing in the folder
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_StartupToMain)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// A new game as a player starts it: the loading screen with no save, the naming screen,
// the tap on 开始游戏 and the frames until the main screen shows, then its first second.
// Reports the longest frame by the main thread's CPU of each phase, beside the 16.7 ms frame,
// with the stage it ran (VELTMAR_STARTUP_TRACE=1 prints every frame), and the main thread's
// start before the first frame. One run: a player meets the process's first.
void BM_NewGameToMain(benchmark::State& st) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("veltmar-new-game-bench-" + std::to_string(::getpid()));
    const bool trace = std::getenv("VELTMAR_STARTUP_TRACE") != nullptr;
    double start_ms = 0, loading_ms = 0, founding_ms = 0, play_ms = 0;
    std::string start_stage, loading_stage, founding_stage, play_stage;
    int64_t founding_frames = 0;
    for (auto _ : st) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::set_user_dir(dir.string());
        shell::use_game_folders();
        shell::GameSession session({});
        session.driver().set_settle({});  // the window's frames, as above
        session.seed = 11;
        start_ms = loading_ms = founding_ms = play_ms = 0;
        founding_frames = 0;
        // A tap is two frames (the press and the release): the longest whole frame counts.
        auto frame = [&](double& longest, std::string& at, const std::string& stage, auto&& step) {
            const double began = thread_cpu_ms();
            session.driver().take_longest_frame_cpu_usec();
            step();
            const int64_t frame_usec = session.driver().take_longest_frame_cpu_usec();
            const double ms =
                frame_usec > 0 ? static_cast<double>(frame_usec) / 1000.0 : thread_cpu_ms() - began;
            if (trace) std::fprintf(stderr, "frame %.2f ms %s\n", ms, stage.c_str());
            if (ms > longest) {
                longest = ms;
                at = stage;
            }
        };
        frame(start_ms, start_stage, "start", [&] { session.start(); });
        shell::GameHost* game = &session.game();
        for (int i = 0; i < 100000 && game->host().screen_mode == ScreenMode::LOADING; ++i) {
            const std::string stage = game->loading().status().name;
            frame(loading_ms, loading_stage, stage, [&] { session.frames(1); });
        }
        // The naming screen's first second, as a player reads it before the tap.
        for (int i = 0; i < 60; ++i)
            frame(loading_ms, loading_stage, "naming screen", [&] { session.frames(1); });
        std::string reason;
        frame(founding_ms, founding_stage, "the tap on 开始游戏",
              [&] { session.tap_text("开始游戏", reason); });
        while (game->host().screen_mode != ScreenMode::MAIN && founding_frames < 100000) {
            frame(founding_ms, founding_stage, "founding, frame " + std::to_string(founding_frames),
                  [&] { session.frames(1); });
            ++founding_frames;
        }
        for (int i = 0; i < 60; ++i)
            frame(play_ms, play_stage, "play, frame " + std::to_string(i + 1),
                  [&] { session.frames(1); });
        if (game->host().screen_mode != ScreenMode::MAIN) st.SkipWithError("not in MAIN");
        session.stop();  // the save worker may still be writing in the folder
    }
    st.counters["start_cpu_ms"] = start_ms;
    st.counters["loading_longest_cpu_ms"] = loading_ms;
    st.counters["founding_longest_cpu_ms"] = founding_ms;
    st.counters["founding_frames"] = static_cast<double>(founding_frames);
    st.counters["play_longest_cpu_ms"] = play_ms;
    bench::report_whole_frame(st, std::max({loading_ms, founding_ms, play_ms}));
    st.SetLabel("loading: " + loading_stage + "; founding: " + founding_stage +
                "; play: " + play_stage);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

BENCHMARK(BM_NewGameToMain)->Iterations(1)->Unit(benchmark::kMillisecond);
