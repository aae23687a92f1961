// Taps in a sect of 2,000 persons beside the 16.7 ms frame: the longest whole frame (step,
// draw list, rendering; the main thread's CPU) from the tap until its save is answered and
// the screen has settled (200 persons beside them). Each tap is made as a player makes it, on
// a headless game a month into play: a task's reward claimed from the main screen, the
// ranking opened and switched to the world scope and its persons, and a ship put on from the
// voyage preparation's picker, and a tournament from its invitation to its next event; and a
// month's end with no screen open (its checkpoint copies every person the month changed).
// The label names the longest frame's moment (the tournament also prints each moment's
// longest, `tNN_..._ms`). One run each: the first tap is the one a player meets.
// VELTMAR_TAPS_TRACE=1 prints every measured frame and its moment to stderr.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/record_io.h"
#include "engine/headless_driver.h"
#include "large_sect.h"
#include "main_screen/main_screen.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "tasks/feature_unlock_rules.h"

using namespace veltmar;
using bench::LargeSect;
using bench::Longest;
using bench::open_ship_picker;
using bench::tap;
using bench::tap_text;

namespace {

// The first task's reward: its condition met, the tap on the shortcut's reward button, the
// claim's save and its settlement.
void BM_TaskClaimFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        LargeSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        s.set_value("state.task_metrics.xunyuan_choices", Value(int64_t{3}));
        s.frames(30);
        longest.over(s, "the tap", [&] { tap(st, s, "TaskShortcutButton/RewardButton"); });
        longest.over_frames(s, "the save and the settlement", 90);
        if (s.game().host().roster.state.get_int("tutorial_task_index") != 1)
            st.SkipWithError("the reward was not claimed");
    }
    longest.report(st);
}
BENCHMARK(BM_TaskClaimFrames)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The ranking opened from its button, its own sect's board, then the world scope.
void BM_RankingBoardFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        LargeSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        longest.over(s, "the ranking's tap", [&] { tap(st, s, "TianjiButton"); });
        longest.over_frames(s, "the ranking opening", 40);
        longest.over(s, "the world scope's tap", [&] { tap(st, s, "TianjiDialog/Page/Scope1"); });
        longest.over_frames(s, "the world's boards", 20);
        longest.over(s, "the world's persons' tap",
                     [&] { tap(st, s, "TianjiDialog/Page/Category1"); });
        longest.over_frames(s, "the world's persons", 20);
    }
    longest.report(st);
}
BENCHMARK(BM_RankingBoardFrames)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The ranking opened a few frames after a month's end, before the bar's recount of every
// person's power has ended.
void BM_RankingAfterMonthFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        LargeSect sect(static_cast<int>(st.range(0)), false);
        shell::GameSession& s = *sect.session;
        longest.over(s, "the ranking's tap", [&] { tap(st, s, "TianjiButton"); });
        longest.over_frames(s, "the ranking opening", 60);
    }
    longest.report(st);
}
BENCHMARK(BM_RankingAfterMonthFrames)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A month's end with no screen open: the month's recounts and its checkpoint's copy of
// every person it changed, frame by frame until the save is written.
void BM_MonthEndFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        LargeSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        s.set_value("month_timer", Value(GAME_SECONDS_PER_MONTH - 0.05));
        longest.over_frames(s, "the month's end", 60);
    }
    longest.report(st);
}
BENCHMARK(BM_MonthEndFrames)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A ship put on from the voyage preparation's picker: the tap on the pick, then its save
// and the page's refresh.
void BM_EquipFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        LargeSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        open_ship_picker(st, s);
        longest.over(s, "the pick's tap", [&] {
            tap(st, s, "XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/EquipmentIcon_0");
        });
        longest.over_frames(s, "the save and the page", 30);
        const Dict ship =
            s.game().host().roster.state.get_dict("xuhai_equipment_loadout").get_dict("ship");
        if (ship.get_string("inventory_instance_id") != "41")
            st.SkipWithError("the ship was not put on");
    }
    longest.report(st);
}
BENCHMARK(BM_EquipFrames)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A solo event of the first realm falls due: the invitation's 参加, the entrant selector's
// opening, the pick and its confirmation, the first round; then the game stops mid-round and
// starts again from the save, leaves the round from the resume question, and shows the
// result, the reward and the next event.
void BM_TournamentFrames(benchmark::State& st) {
    Longest longest;
    for (auto _ : st) {
        LargeSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        s.set_value("state.tournament",
                    parse_json(R"({"version":4,"serial":2,"personal_streak":0,"last_type":"",
                    "last_realm":-1,"event":{"id":1,"type":"solo","realm":0,"year":0,"month":1,
                    "day":1,"tier":0,"seed":20261231,"status":"preview"},"next_event":{"id":2,
                    "type":"team","realm":0,"year":8,"month":1,"day":1,"tier":0,"seed":7,
                    "status":"preview"},"active":{}})")
                        .value);
        s.frames(30);
        longest.over(
            s, "the 参加 tap", [&] { tap(st, s, "TournamentInvitation/ParticipateButton"); },
            "t01_join_tap");
        longest.over_frames(s, "the selector opening", 20, "t02_selector");
        Node* scene = s.driver().tree().current_scene();
        Node* select = scene ? scene->find_child("TournamentCharacterSelect", true) : nullptr;
        Node* grid = select ? select->get_node("Content/CharacterScroll/CharacterGrid") : nullptr;
        if (!grid || grid->get_child_count() == 0) {
            st.SkipWithError("no entrant to pick");
            break;
        }
        const std::string card = grid->get_child(0)->get_name();
        longest.over(
            s, "the pick's tap",
            [&] {
                tap(st, s,
                    "TournamentCharacterSelect/Content/CharacterScroll/CharacterGrid/" + card);
            },
            "t03_pick_tap");
        longest.over_frames(s, "the confirmation", 10, "t04_confirmation");
        longest.over(
            s, "the 确定 tap", [&] { tap_text(st, s, "确定"); }, "t05_confirm_tap");
        longest.over_frames(s, "the first round", 30, "t06_first_round");
        shell::save_game(s.game().host());
        s.stop();
        s.load_in_background = true;
        s.start(true);
        s.run_until_loaded();
        longest.over_frames(s, "the resume question", 30, "t07_resume_question");
        longest.over(
            s, "the 退出比赛 tap", [&] { tap_text(st, s, "退出比赛"); }, "t08_leave_tap");
        longest.over_frames(s, "the result", 150, "t09_result");
        longest.over(
            s, "the result's dismissal", [&] { tap(st, s, "SettlementDialog/DismissHint"); },
            "t10_result_dismissal");
        longest.over_frames(s, "the reward", 150, "t11_reward");
        longest.over(
            s, "the reward's dismissal", [&] { tap(st, s, "SettlementDialog/DismissHint"); },
            "t12_reward_dismissal");
        longest.over_frames(s, "the next event", 60, "t13_next_event");
        if (s.game().host().roster.state.get_dict("tournament").get_dict("event").get_int("id") !=
            2)
            st.SkipWithError("the event did not close");
    }
    longest.report(st);
}
BENCHMARK(BM_TournamentFrames)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The main map after the game stops and starts again from the save: with a card for every
// person on it now, its first second and then its idle frames, no dialog open. The idle
// frames' own longest is printed beside the whole run's.
void BM_MainMapReloadFrames(benchmark::State& st) {
    Longest longest;
    Longest idle;
    for (auto _ : st) {
        LargeSect sect(static_cast<int>(st.range(0)));
        shell::GameSession& s = *sect.session;
        shell::save_game(s.game().host());
        s.stop();
        s.load_in_background = true;
        s.start(true);
        s.run_until_loaded();
        longest.over_frames(s, "the first second after the reload", 60);
        idle.over_frames(s, "the idle map", 120);
        Node* scene = s.driver().tree().current_scene();
        Node* layer = scene ? scene->find_child("MapLayer", true) : nullptr;
        if (!layer || layer->get_child_count() < st.range(0))
            st.SkipWithError("the map holds fewer cards than persons");
    }
    if (idle.ms > longest.ms) {
        longest.ms = idle.ms;
        longest.at = idle.at;
    }
    longest.report(st);
    st.counters["idle_longest_frame_cpu_ms"] = idle.ms;
}
BENCHMARK(BM_MainMapReloadFrames)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
