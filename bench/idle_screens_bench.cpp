// Screens left open, as the window loop draws them with the software backend at 450 x 800
// (step, draw list, present only when the list changed, the backend drawing again only where
// it changed): the share of a core each costs (the process's CPU, every thread included,
// over the span, beside the 16.7 ms frame), the share of the output drawn again a frame, and
// its longest whole frame (the main thread's CPU). Each state is reached from the main screen
// by the taps of a play script, as a player reaches it, in a sect of 200 made persons with its
// time running (a month ends in the span):
//   lesson:    a new game's first lesson (the shade, the ring and the finger)
//   encounter: an encounter's choice page
//   ranking:   the ranking (天机榜)
//   route map: the expedition's route map, a voyage started
//   battle:    a sect challenge's battle field, its fight running
//   squads:    the wandering squads (云游寻珍), one squad out
//   main:      the main screen
//   victory:   a sect challenge won, its victory page
//   market:    the market (坊市)
// VELTMAR_IDLE_FRAMES=N sets the span (a long one for a profiler); VELTMAR_IDLE_CAPTURE=DIR
// writes each state as it was left, to look at. VELTMAR_IDLE_WINDOW=1 draws into a window of
// the software backend instead (a virtual display's: `Xvfb :57 -screen 0 450x800x24`,
// DISPLAY=:57 SDL_VIDEODRIVER=x11), whose surface a real window presents.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_longest.h"
#include "bench_sect.h"
#include "engine/headless_driver.h"
#include "engine/render/renderer.h"
#include "people/recruit_rules.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host.h"

using namespace veltmar;

namespace {

using bench::process_cpu_ms;

constexpr const char* OPEN_ALL =
    "set state.feature_unlock_seen "
    "[\"formation\",\"warehouse\",\"challenge\",\"market\",\"sect\",\"welfare\",\"sign_in\","
    "\"blessing\",\"construction\",\"settings\",\"batch\",\"relic_collection\",\"yunyou\","
    "\"tianji\",\"daoyou_gifts\"]\n";

constexpr const char* FOUNDED = "wait 2\ntap_text 开始游戏\nset state.tutorials_skipped_all true\n";

// The made persons every state's sect holds beside whom its script seats.
constexpr int MADE_PERSONS = 200;

struct OpenState {
    const char* name;
    uint64_t seed;
    std::string setup;  // the sect made; the made persons join after it
    std::string reach;  // the taps to the state
};

std::vector<OpenState> states() {
    const std::string quiet = std::string(FOUNDED) + OPEN_ALL + "frames 10\n";
    const std::string team =
        "set members [{\"registry_no\":2,\"name\":\"林青\",\"member_post\":\"外门弟子\","
        "\"gender\":\"男\",\"age_months\":240,\"attack\":120,\"defense\":120,\"vitality\":3000,"
        "\"speed\":600},{\"registry_no\":3,\"name\":\"苏婉\",\"member_post\":\"外门弟子\","
        "\"gender\":\"女\",\"age_months\":230,\"attack\":120,\"defense\":120,\"vitality\":3000,"
        "\"speed\":600}]\n"
        "set state.formations.formation_01.unlocked true\n"
        "set state.formations.formation_01.members [2,3]\n"
        "set state.active_formation_id \"formation_01\"\nframes 5\n";
    // Strong enough to win: the victory page.
    std::string winners = team;
    for (const char* weak : {"\"attack\":120,\"defense\":120", "\"attack\":120,\"defense\":120"})
        winners.replace(winners.find(weak), std::string(weak).size(),
                        "\"attack\":3000,\"defense\":3000");
    const std::string to_battle =
        "tap BottomTabs/FightButton\nframes 30\ntap SectChallengeButton\nframes 30\n"
        "tap SectBattleRivalDialog/CardsViewport/CardsLayer/CenterCard/ChallengeButton\n"
        "wait 1\ntap FormationConfigDialog/StartBattleButton\nframes 60\n";
    return {
        {"lesson", 1, "wait 2\ntap_text 开始游戏\n", "wait 1.5\n"},
        {"encounter", 7,
         std::string(FOUNDED) + "set state.xunyuan_intro_draw_count -1\nframes 10\n",
         "tap BottomTabs/XunyuanButton\nwait 3\n"},
        {"ranking", 21, quiet, "tap TianjiButton\nframes 60\n"},
        {"route map", 11,
         quiet +
             "set members "
             "[{\"registry_no\":2,\"name\":\"林青\",\"member_post\":\"外门弟子\",\"gender\":\"男\","
             "\"age_months\":240,\"attack\":120,\"defense\":120,\"vitality\":120,\"speed\":60}]\n"
             "set state.formations.formation_01.unlocked true\n"
             "set state.formations.formation_01.members [2]\n"
             "set state.active_formation_id \"formation_01\"\n"
             "set state.inventory_items "
             "[{\"instance_id\":41,\"definition_id\":\"xuhai_ship_green_1\",\"quantity\":1,"
             "\"inventory_page\":0,\"gx\":0,\"gy\":0,\"storage_w\":3,\"storage_h\":3}]\n"
             "set state.xuhai_return_safe_items "
             "[{\"instance_id\":\"r1\",\"id\":\"loot_top_red_2\",\"name\":\"真龙逆鳞\",\"quality\":"
             "\"red\",\"top_tier\":true,\"w\":1,\"h\":2,\"gx\":0,\"gy\":0,\"searched\":true,"
             "\"return_zone\":\"safe\"}]\n"
             "frames 5\n",
         "tap BottomTabs/FightButton\n"
         "frames 30\n"
         "tap XuhaiChallengeButton\n"
         "frames 40\n"
         "tap XuhaiExpeditionDialog/MapSelect/JiuweiButton\n"
         "frames 20\n"
         "tap XuhaiExpeditionDialog/XuhaiSecondaryNotice/ContentRoot/AcknowledgeButton\n"
         "frames 20\n"
         "tap 300 1080\n"
         "frames 30\n"
         "tap XuhaiExpeditionDialog/PrepScreen/LoadoutShip\n"
         "frames 20\n"
         "tap XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/EquipmentIcon_0\n"
         "frames 30\n"
         "tap XuhaiExpeditionDialog/PrepScreen/EnterButton/Action\n"
         "frames 20\n"
         "tap XuhaiExpeditionDialog/LowPowerPopup/ContentRoot/ConfirmEnterButton\n"
         "frames 20\n"
         "set rng_state 2\n"
         "tap XuhaiExpeditionDialog/StorageNotEmptyPopup/ContentRoot/ConfirmEnterButton\n"
         "frames 60\n"},
        {"battle", 1, quiet + team, to_battle},
        {"squads", 31, quiet,
         "tap YunyouTreasureButton\nframes 40\ntap_text 一键派遣\nframes 10\n"
         "tap_text 确认出发\nframes 30\n"},
        {"main", 1, quiet, "frames 60\n"},
        {"victory", 1, quiet + winners,
         to_battle + "frames 120\ntap SpeedButton\nframes 10\ntap SpeedButton\nframes 10\n"
                     "wait 40\nframes 120\nexpect_text 击败了\n"},
        {"market", 41, quiet, "tap BottomTabs/TrainButton\nframes 30\nexpect_text 坊市\n"},
    };
}

// Made persons joining the regular members, numbered after everyone there.
void add_made_persons(shell::GameSession& session) {
    Host& host = session.game().host();
    for (int i = 0; i < MADE_PERSONS; ++i) {
        Dict p = people::generate_recruit_candidate(&host.people_host);
        p.set("registry_no", 1000 + i);
        host.roster.members.push_back(Value(p));
    }
}

void BM_IdleScreen(benchmark::State& st) {
    const OpenState open = states()[static_cast<size_t>(st.range(0))];
    const char* span = std::getenv("VELTMAR_IDLE_FRAMES");
    const int frames = span ? std::max(1, std::atoi(span)) : static_cast<int>(st.range(1));
    const auto dir = std::filesystem::temp_directory_path() /
                     ("veltmar-idle-screens-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::set_user_dir(dir.string());
    shell::use_game_folders();  // the UI effects stay on: their motion is what is measured
    double cpu_ms = 0, longest_ms = 0;
    int presented = 0;
    int64_t redrawn_pixels = 0;  // the pixels the backend drew again, over the span
    double canvas_pixels = 1;
    {
        shell::GameSession session({});
        session.seed = open.seed;
        session.start();
        const shell::PlayScript setup = shell::parse_play_script(open.setup);
        const shell::PlayScript reach = shell::parse_play_script(open.reach);
        if (!setup.ok || !reach.ok) st.SkipWithError("a script does not read");
        bool reached = session.play(setup).exit_code() == 0;
        if (reached) {
            add_made_persons(session);
            session.frames(30);  // the chart takes them in
            reached = session.play(reach).exit_code() == 0;
        }
        if (!reached) st.SkipWithError("the state was not reached");
        // Settle: fades and flights that follow the last tap are over.
        session.frames(120);
        // The span holds a month's end, as time running brings one every ten seconds.
        if (reached) session.game().host().month_timer = GAME_SECONDS_PER_MONTH - 1.0;
        std::unique_ptr<Renderer> renderer;
        if (std::getenv("VELTMAR_IDLE_WINDOW")) {
            WindowOptions window;
            window.prefer_software = true;
            renderer = create_window_renderer(window);
            if (!renderer) st.SkipWithError("no window");
        } else {
            renderer = create_offscreen_renderer(450, 800);
        }
        SceneTree& tree = session.driver().tree();
        {
            // The new renderer's first frame uploads every picture (the game's window did so
            // as each first showed): not what an open screen costs.
            DrawList first;
            bench::present(*renderer, bench::draw_list_of(tree, *renderer), first);
        }
        const Vector2 output = renderer->mapping().output_size;
        canvas_pixels = static_cast<double>(output.x) * output.y;
        for (auto _ : st) {
            DrawList shown;
            bool must_present = true;
            presented = 0;
            longest_ms = 0;
            redrawn_pixels = 0;
            const double began = process_cpu_ms();
            for (int f = 0; f < frames; ++f) {
                const int64_t frame_began = platform::thread_cpu_usec();
                tree.step(1.0 / 60.0);
                DrawList list = bench::draw_list_of(tree, *renderer);
                if (must_present || !list.same_as(shown)) {
                    bench::present(*renderer, std::move(list), shown);
                    must_present = false;
                    ++presented;
                    const RenderStats& drawn = renderer->last_frame_stats();
                    redrawn_pixels +=
                        drawn.regions ? drawn.region_pixels : static_cast<int64_t>(canvas_pixels);
                }
                longest_ms = std::max(
                    longest_ms,
                    static_cast<double>(platform::thread_cpu_usec() - frame_began) / 1000.0);
            }
            cpu_ms = process_cpu_ms() - began;
        }
        if (const char* to = std::getenv("VELTMAR_IDLE_CAPTURE"))
            session.capture(std::string(to) + "/idle_" + std::to_string(st.range(0)) + ".png", 450,
                            800);
        session.stop();
    }
    st.counters["cpu_ms_per_frame"] = cpu_ms / frames;
    st.counters["core_share"] = cpu_ms / frames / (1000.0 / 60.0);
    bench::report_whole_frame(st, longest_ms);
    st.counters["presented"] = presented;
    // The share of the output drawn again a frame: a screen where little moves draws little.
    st.counters["redrawn_share"] = static_cast<double>(redrawn_pixels) / frames / canvas_pixels;
    st.SetLabel(open.name);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_IdleScreen)
    ->ArgNames({"state", "frames"})
    ->Args({0, 240})
    ->Args({1, 240})
    ->Args({2, 240})
    ->Args({3, 240})
    ->Args({4, 240})
    ->Args({5, 240})
    ->Args({6, 240})
    ->Args({7, 240})
    ->Args({8, 240})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
