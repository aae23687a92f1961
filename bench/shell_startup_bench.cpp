// Start-up of a saved game up to the main screen: the read, the migrations, the loading
// screen's task list frame by frame, and the hand-over. Reports the frames it took, the
// longest of them and the read before the first (beside the 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "engine/render/asset_path.h"
#include "people/recruit_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"

using namespace veltmar;

namespace {

void BM_StartupToMain(benchmark::State& st) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("veltmar-startup-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::set_user_dir(dir.string());
    set_user_root(dir.string());
    set_asset_root(platform::packaged_dir());
    shell::SettingsDialog::register_layout_type();

    shell::GameSession session({});
    session.start();
    session.run_until_loaded();
    session.game().start_game();
    Host& founded = session.game().host();
    // A sect of some size, so the load's per-person migrations do real work.
    for (int64_t i = 0; i < st.range(0); ++i) {
        Dict p = people::generate_recruit_candidate(&founded.people_host);
        p.set("registry_no", i + 2);
        founded.roster.members.push_back(Value(p));
    }
    shell::save_game(founded);

    int64_t frames = 0;
    double longest_ms = 0, start_ms = 0;
    auto ms_since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    };
    for (auto _ : st) {
        auto began = std::chrono::steady_clock::now();
        session.start();
        start_ms = ms_since(began);
        frames = 0;
        longest_ms = 0;
        while (session.game().host().screen_mode == ScreenMode::LOADING && frames < 100000) {
            auto frame_began = std::chrono::steady_clock::now();
            session.frames(1);
            longest_ms = std::max(longest_ms, ms_since(frame_began));
            ++frames;
        }
        if (session.game().host().screen_mode != ScreenMode::MAIN) st.SkipWithError("not in MAIN");
    }
    st.counters["loading_frames"] = static_cast<double>(frames);
    st.counters["longest_frame_ms"] = longest_ms;
    st.counters["start_read_ms"] = start_ms;
    st.counters["frame_budget_ms"] = 16.7;
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_StartupToMain)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);
