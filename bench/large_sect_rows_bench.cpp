// What a player of a large sect meets after a restart, beside the 16.7 ms frame: the sect of
// 200 or 2,000 persons saved and opened again, so that the map holds a card for every person
// as a restarted save does, then one moment each: the reload's loading and its hand-over to
// the main screen, the back from the market, the treasury and the ranking, a month's end with
// the ranking open, the ranking's tap and its world scope, a voyage given up after a month's
// end, the sect's pages opened and closed after a month's end, and a month's end on the main
// screen. Each row reports its longest whole frame (step,
// draw list and rendering; the main thread's CPU) as `longest_frame_cpu_ms`, with its moment
// in the label. One run each: the first is the one a player meets.
// VELTMAR_TAPS_TRACE=1 prints every measured frame and its moment to stderr.

#include <benchmark/benchmark.h>

#include <string>

#include "large_sect.h"
#include "shell/host_persistence.h"

using namespace veltmar;
using bench::LargeSect;
using bench::Longest;
using bench::open_ship_picker;
using bench::tap;

namespace {

// The sect saved and opened again; the loading's frames and the hand-over's first second
// measured into `loading` and `handover` when given.
struct ReloadedSect : LargeSect {
    explicit ReloadedSect(int members, Longest* loading = nullptr, Longest* handover = nullptr)
        : LargeSect(members) {
        shell::GameSession& s = *session;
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
// the sect shown again with the month's changes.
void BM_VoyageGiveUpFrames(benchmark::State& st) {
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
        longest.over(s, "the 确定 tap", [&] {
            tap(st, s, "XuhaiExpeditionDialog/AbandonExplorationPopup/ContentRoot/ConfirmButton");
        });
        longest.over_frames(s, "the sect shown again", 60);
        if (s.live_record().get_string("screen_mode") != "MAIN")
            st.SkipWithError("the main screen did not come back");
    }
    longest.report(st);
}
ROWS(BM_VoyageGiveUpFrames);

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

}  // namespace
