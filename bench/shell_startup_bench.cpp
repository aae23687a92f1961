// Start-up of a saved game up to the main screen: the read, the migrations, the loading
// screen's task list frame by frame, and the hand-over. Reports the frames it took.
#include <benchmark/benchmark.h>

#include <unistd.h>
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
    for (auto _ : st) {
        session.start();
        frames = 0;
        while (session.game().host().screen_mode == ScreenMode::LOADING && frames < 100000) {
            session.frames(1);
            ++frames;
        }
        if (session.game().host().screen_mode != ScreenMode::MAIN) st.SkipWithError("not in MAIN");
    }
    st.counters["loading_frames"] = static_cast<double>(frames);
    st.counters["frame_budget_ms"] = 16.7;
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_StartupToMain)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);
