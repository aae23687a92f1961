// What a player of a large sect meets after a restart, beside the 16.7 ms frame: the sect of
// 200 or 2,000 persons saved and opened again, so that the map holds a card for every person
// as a restarted save does, then one moment each: the reload's loading and its hand-over to
// the main screen, the taps that open the market, the treasury and an encounter, the back from
// the market, the treasury and the ranking, a month's end with the ranking open, the
// ranking's tap and its world scope, the voyage's route map entered and a voyage given up
// after a month's end (and as the next one ends), the sect's pages opened and closed after a
// month's end, a month's end on the main screen, and the recruit dialog's close. Each row
// reports its longest whole frame (step, draw list and rendering; the main thread's CPU) as
// `longest_frame_cpu_ms`, with its moment in the label. One run each: the first is the one a
// player meets. The first reload of a fresh process runs in a child process of its own; the
// ranking is also tapped a second after a month's end.
//
// VELTMAR_TAPS_TRACE=1 prints every measured frame and its moment to stderr.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "large_sect.h"
#include "sect/roster_rules.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"
#include "ui/ui_effects.h"

using namespace veltmar;
using bench::LargeSect;
using bench::Longest;
using bench::open_ship_picker;
using bench::tap;

namespace {

// The sect saved and opened again; the loading's frames and the hand-over's first second
// measured into `loading` and `handover` when given.
struct ReloadedSect : LargeSect {
    explicit ReloadedSect(int members, Longest* loading = nullptr, Longest* handover = nullptr,
                          const std::function<void(shell::GameSession&)>& before_save = {})
        : LargeSect(members) {
        shell::GameSession& s = *session;
        if (before_save) before_save(s);
        shell::save_game(s.game().host());
        s.stop();
        s.load_in_background = true;
        s.start(true);
        Longest ignored;
        (loading ? *loading : ignored).over(s, "the loading", [&] { s.run_until_loaded(); });
        (handover ? *handover : ignored).over_frames(s, "the hand-over", 60);
        s.settle();
        s.frames(30);
    }
};

bool placed_every_card(benchmark::State& st, shell::GameSession& s) {
    Node* scene = s.driver().tree().current_scene();
    Node* layer = scene ? scene->find_child("MapLayer", true) : nullptr;
    if (layer && layer->get_child_count() >= st.range(0)) return true;
    st.SkipWithError("the map holds fewer cards than persons");
    return false;
}

void month_end(shell::GameSession& s, Longest& longest, const std::string& moment, int frames) {
    s.set_value("month_timer", Value(GAME_SECONDS_PER_MONTH - 0.05));
    longest.over_frames(s, moment, frames);
}

#define ROWS(name) \
    BENCHMARK(name)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)

void BM_ReloadLoadingFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)), &longest);
        placed_every_card(st, *sect.session);
    }
    longest.report(st);
}
ROWS(BM_ReloadLoadingFrames);

void BM_ReloadHandOverFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)), nullptr, &longest);
        placed_every_card(st, *sect.session);
    }
    longest.report(st);
}
ROWS(BM_ReloadHandOverFrames);

// The first reload of a process, in a child process of its own (the rows above share one
// process, whose first loading fills what later ones find), of a save made just as the
// formation opened: the tournament's first schedule and its checkpoint come in the
// hand-over's first second, before the sect's persons are copied for a save.
constexpr const char* FRESH_CHILD_ANSWER = "VELTMAR_BENCH_FRESH_ANSWER";

void BM_FreshProcessReloadFrames(benchmark::State& st) {
    Longest longest;
    const int members = static_cast<int>(st.range(0));
    if (const char* answer = std::getenv(FRESH_CHILD_ANSWER)) {
        for (auto _ : st) {
            ReloadedSect sect(members, &longest, &longest, [](shell::GameSession& s) {
                s.set_value("state.tournament", Value(Dict()));
            });
            placed_every_card(st, *sect.session);
        }
        std::ofstream(answer) << longest.ms << '\n' << longest.at << '\n';
        longest.report(st);
        return;
    }
    for (auto _ : st) {
        char path[] = "/tmp/veltmar-fresh-reload-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            st.SkipWithError("no file for the child's answer");
            break;
        }
        close(fd);
        const std::string filter =
            "--benchmark_filter=^BM_FreshProcessReloadFrames/" + std::to_string(members) + "/";
        const std::string env = std::string(FRESH_CHILD_ANSWER) + "=" + path;
        std::vector<std::string> args = {"/proc/self/exe", filter};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_strings = {env};
        for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env_strings) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Its own table stays out of this one's.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        int status = 0;
        const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            st.SkipWithError("the child process failed");
        } else {
            std::ifstream in(path);
            in >> longest.ms;
            in.ignore();
            std::getline(in, longest.at);
            if (!in) st.SkipWithError("the child gave no answer");
        }
        std::remove(path);
    }
    longest.report(st);
}
ROWS(BM_FreshProcessReloadFrames);

// A screen opened from the main screen, then closed by the back request: the back and the
// main screen's return.
void back_from(benchmark::State& st, const std::string& opener, int open_frames = 40) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        tap(st, s, opener);
        s.frames(open_frames);
        s.settle();
        longest.over(s, "the back", [&] { s.back(); });
        longest.over_frames(s, "the main screen's return", 40);
    }
    longest.report(st);
}

void BM_MarketBackFrames(benchmark::State& st) {
    back_from(st, "BottomTabs/TrainButton");
}
ROWS(BM_MarketBackFrames);

void BM_TreasuryBackFrames(benchmark::State& st) {
    back_from(st, "BottomTabs/WarehouseButton");
}
ROWS(BM_TreasuryBackFrames);

void BM_RankingBackFrames(benchmark::State& st) {
    back_from(st, "TianjiButton");
}
ROWS(BM_RankingBackFrames);

// A tap from the main screen and the first `frames` of the dialog `opened` it opens.
void tap_opens(benchmark::State& st, const std::string& opener, const std::string& opened,
               int frames) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        longest.over(s, "the tap", [&] { tap(st, s, opener); });
        longest.over_frames(s, "the opening", frames);
        Node* top = s.game().dialogs().top_most_dialog();
        if (!top || top->get_name() != opened) st.SkipWithError((opened + " did not open").c_str());
    }
    longest.report(st);
}

void BM_MarketTapFrames(benchmark::State& st) {
    tap_opens(st, "BottomTabs/TrainButton", "FangshiDialog", 40);
}
ROWS(BM_MarketTapFrames);

void BM_TreasuryTapFrames(benchmark::State& st) {
    tap_opens(st, "BottomTabs/WarehouseButton", "TreasuryDialog", 40);
}
ROWS(BM_TreasuryTapFrames);

// 寻缘: the encounter's page and its reveal, three seconds.
void BM_EncounterTapFrames(benchmark::State& st) {
    tap_opens(st, "BottomTabs/XunyuanButton", "XunyuanTemplateDialog", 180);
}
ROWS(BM_EncounterTapFrames);

void BM_RankingMonthEndFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        tap(st, s, "TianjiButton");
        s.frames(40);
        s.settle();
        month_end(s, longest, "the month's end under the ranking", 60);
    }
    longest.report(st);
}
ROWS(BM_RankingMonthEndFrames);

void BM_RankingTapFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        longest.over(s, "the ranking's tap", [&] { tap(st, s, "TianjiButton"); });
        longest.over_frames(s, "the ranking opening", 40);
    }
    longest.report(st);
}
ROWS(BM_RankingTapFrames);

// The ranking tapped a second after a month's end, the month's boards new.
void BM_RankingTapAfterMonthFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        s.set_value("month_timer", Value(GAME_SECONDS_PER_MONTH - 0.05));
        s.frames(60);
        longest.over(s, "the ranking's tap", [&] { tap(st, s, "TianjiButton"); });
        longest.over_frames(s, "the ranking opening", 40);
    }
    longest.report(st);
}
ROWS(BM_RankingTapAfterMonthFrames);

void BM_RankingWorldScopeFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        tap(st, s, "TianjiButton");
        s.frames(40);
        s.settle();
        longest.over(s, "the world scope's tap", [&] { tap(st, s, "TianjiDialog/Page/Scope1"); });
        longest.over_frames(s, "the world's boards", 20);
    }
    longest.report(st);
}
ROWS(BM_RankingWorldScopeFrames);

// Taps `path` when it is there (a question the voyage asks only of some sects).
void tap_if_shown(shell::GameSession& s, const std::string& path) {
    std::string reason;
    if (s.tap_path(path, reason)) s.frames(20);
}

// A voyage entered from the fight tab, a month's end while on it, then 放弃探索 and 确定:
// the sect shown again with the month's changes; with `month_frame`, the next month also due
// that many frames after the 确定 tap, as the sect comes back.
void give_up_voyage(benchmark::State& st, int month_frame) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        open_ship_picker(st, s);
        tap(st, s, "XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/EquipmentIcon_0");
        s.frames(30);
        tap(st, s, "XuhaiExpeditionDialog/PrepScreen/EnterButton/Action");
        s.frames(20);
        tap_if_shown(s, "XuhaiExpeditionDialog/LowPowerPopup/ContentRoot/ConfirmEnterButton");
        tap_if_shown(s,
                     "XuhaiExpeditionDialog/StorageNotEmptyPopup/ContentRoot/ConfirmEnterButton");
        s.frames(60);
        s.settle();
        if (!s.game().host().roster.state.get_dict("xuhai_saved_run").get_bool("active")) {
            st.SkipWithError("the voyage did not start");
            break;
        }
        s.set_value("month_timer", Value(GAME_SECONDS_PER_MONTH - 0.05));
        s.frames(60);
        s.settle();
        if (s.game().host().month_timer > GAME_SECONDS_PER_MONTH - 0.05)
            st.SkipWithError("no month passed on the voyage");
        tap(st, s, "XuhaiExpeditionDialog/MapScreen/FixedHUD/AbandonExplorationButton");
        s.frames(20);
        if (month_frame > 0)
            s.set_value("month_timer", Value(GAME_SECONDS_PER_MONTH - (month_frame - 0.5) / 60.0));
        longest.over(s, "the 确定 tap", [&] {
            tap(st, s, "XuhaiExpeditionDialog/AbandonExplorationPopup/ContentRoot/ConfirmButton");
        });
        longest.over_frames(s, "the sect shown again", 60);
        if (s.live_record().get_string("screen_mode") != "MAIN")
            st.SkipWithError("the main screen did not come back");
        if (month_frame > 0 && s.game().host().month_timer > 1.0)
            st.SkipWithError("no month passed as the sect came back");
    }
    longest.report(st);
}

void BM_VoyageGiveUpFrames(benchmark::State& st) {
    give_up_voyage(st, 0);
}
ROWS(BM_VoyageGiveUpFrames);

// The same with a month's end due as the sect comes back (in the frame that shows it, or the
// next): it waits for the view's return.
void BM_VoyageGiveUpAtMonthEndFrames(benchmark::State& st) {
    give_up_voyage(st, static_cast<int>(st.range(1)));
}
BENCHMARK(BM_VoyageGiveUpAtMonthEndFrames)
    ->ArgNames({"", "month_frame"})
    ->Args({200, 2})
    ->Args({2000, 2})
    ->Args({2000, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The voyage entered from its preparation page with a ship on: the 出航 tap (and the
// questions some sects are asked) and the route map's first second.
void BM_RouteMapFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        open_ship_picker(st, s);
        tap(st, s, "XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/EquipmentIcon_0");
        s.frames(30);
        s.settle();
        longest.over(s, "the 出航 tap",
                     [&] { tap(st, s, "XuhaiExpeditionDialog/PrepScreen/EnterButton/Action"); });
        longest.over_frames(s, "the voyage's start", 20);
        // The questions a weak or loaded sect is asked first, when asked.
        for (const char* question : {"LowPowerPopup", "StorageNotEmptyPopup"}) {
            Node* scene = s.driver().tree().current_scene();
            if (!scene || !scene->find_child(question, true)) continue;
            longest.over(s, std::string("the ") + question + "'s 确定", [&] {
                tap(st, s,
                    std::string("XuhaiExpeditionDialog/") + question +
                        "/ContentRoot/ConfirmEnterButton");
            });
            longest.over_frames(s, "the voyage's start", 20);
        }
        longest.over_frames(s, "the route map", 60);
        Node* scene = s.driver().tree().current_scene();
        if (!scene || !scene->find_child("MapScreen", true))
            st.SkipWithError("the route map did not open");
    }
    longest.report(st);
}
ROWS(BM_RouteMapFrames);

// A month's end on the main screen, then the sect's pages (宗门) opened and closed by the
// back request: the main view parked at the tap comes back a month older.
void BM_SectPagesBackFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        s.set_value("month_timer", Value(GAME_SECONDS_PER_MONTH - 0.05));
        s.frames(60);
        s.settle();
        longest.over(s, "the 宗门 tap", [&] { tap(st, s, "BottomTabs/SectButton"); });
        longest.over_frames(s, "the sect's pages", 60);
        s.settle();
        longest.over(s, "the back", [&] { s.back(); });
        longest.over_frames(s, "the main screen's return", 60);
        if (s.live_record().get_string("screen_mode") != "MAIN")
            st.SkipWithError("the main screen did not come back");
    }
    longest.report(st);
}
ROWS(BM_SectPagesBackFrames);

void BM_MainMonthEndFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        month_end(s, longest, "the month's end", 60);
    }
    longest.report(st);
}
ROWS(BM_MainMonthEndFrames);

// An encounter's recruit offer to a sect of 200 with a free seat (a rank of 237 seats), its
// dialog closed: the signing, the new card on the map and its save; with the motions on (the
// recruit's flight to its card) and off (the map shown at once). No rank seats 2,000.
void BM_RecruitCloseFrames(benchmark::State& st) {
    Longest longest;
    ui::set_ui_effects_override(st.range(1) != 0);
    for (auto _ : st) {
        ReloadedSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        if (!placed_every_card(st, s)) break;
        s.set_value("state.sect_level_index", Value(int64_t{9}));
        s.set_value("state.sect_star", Value(int64_t{1}));
        s.frames(10);
        s.settle();
        const auto offer = [&] {
            s.game().open_feature("recruit_offer",
                                  Dict{{"roll_mode", "xunyuan_normal"}, {"charged", Dict{}}});
            s.frames(20);
            s.settle();
        };
        // A first recruit seats the sect as its rank lays out (its new halls filled).
        offer();
        tap(st, s, "CloseButton");
        s.frames(60);
        s.settle();
        const size_t before = sect::get_roster(s.game().host().roster).size();
        offer();
        longest.over(s, "the close's tap", [&] { tap(st, s, "CloseButton"); });
        longest.over_frames(s, "the signing", 120);
        if (sect::get_roster(s.game().host().roster).size() != before + 1)
            st.SkipWithError("the recruit was not signed");
    }
    ui::set_ui_effects_override(std::nullopt);
    longest.report(st);
}
BENCHMARK(BM_RecruitCloseFrames)
    ->ArgNames({"", "motions"})
    ->Args({200, 1})
    ->Args({200, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
