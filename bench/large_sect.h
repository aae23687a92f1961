#pragma once

// The frame benchmarks' large sect and their longest-frame measure: a founded sect with
// made persons, every feature met, timed frame by frame beside the 16.7 ms frame. Each
// measured row reports `longest_frame_cpu_ms` (its longest whole frame: step, draw list and
// rendering, the main thread's CPU) and `frame_ms`, which scripts/bench judges.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench_sect.h"
#include "engine/headless_driver.h"
#include "main_screen/main_screen.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "tasks/feature_unlock_rules.h"

namespace veltmar::bench {

inline constexpr double FRAME_MS = 16.7;

// A founded sect with `members` made persons beside its leader, every feature met, its
// first second of play behind it.
struct LargeSect : bench::BenchSect {
    explicit LargeSect(int members, bool month_settled = true) : BenchSect("large-sect-taps", 7) {
        shell::GameSession& s = *session;
        Host& host = s.game().host();
        host.roster.state.set("tutorials_skipped_all", true);
        host.roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        s.set_value("made_members", Value(int64_t{members}));
        // A month's end: the persons as a sect played a while keeps them (their month's
        // fields written), and the bar's power sum passed over them all (it counts a few
        // persons a frame).
        s.settle();
        s.set_value("month_timer", Value(GAME_SECONDS_PER_MONTH - 0.1));
        if (!month_settled) {
            // Just past the month's end: its recounts still under way.
            s.frames(10);
            return;
        }
        s.frames(60);
        s.settle();
        benchmark::DoNotOptimize(s.game().main_screen().sect_power_total());
        s.frames(60);
    }
};

// The longest whole frame of what `step` plays, in ms, kept with its moment when longest;
// with a `key`, also the longest of that moment alone (printed as the counter KEY_ms).
struct Longest {
    double ms = 0;
    std::string at;
    std::map<std::string, double> moments;
    template <typename Step>
    void over(shell::GameSession& s, const std::string& moment, Step&& step,
              const std::string& key = {}) {
        s.driver().take_longest_frame_cpu_usec();
        step();
        const double frame = static_cast<double>(s.driver().take_longest_frame_cpu_usec()) / 1e3;
        if (std::getenv("VELTMAR_TAPS_TRACE"))
            std::fprintf(stderr, "%.2f ms %s\n", frame, moment.c_str());
        if (frame > ms) {
            ms = frame;
            at = moment;
        }
        if (!key.empty()) moments[key] = std::max(moments[key], frame);
    }
    // `count` frames, each its own moment ("the save, frame 3").
    void over_frames(shell::GameSession& s, const std::string& moment, int count,
                     const std::string& key = {}) {
        for (int i = 1; i <= count; ++i)
            over(
                s, moment + ", frame " + std::to_string(i), [&] { s.frames(1); }, key);
    }
    void report(benchmark::State& st) const {
        st.counters["longest_frame_cpu_ms"] = ms;
        st.counters["frame_ms"] = FRAME_MS;
        for (const auto& [key, longest] : moments) st.counters[key + "_ms"] = longest;
        st.SetLabel("longest: " + at);
    }
};

inline void tap(benchmark::State& st, shell::GameSession& s, const std::string& path) {
    std::string reason;
    if (!s.tap_path(path, reason)) st.SkipWithError(("no tap on " + path + ": " + reason).c_str());
}

inline void tap_text(benchmark::State& st, shell::GameSession& s, const std::string& text) {
    std::string reason;
    if (!s.tap_text(text, reason)) st.SkipWithError(("no tap on " + text + ": " + reason).c_str());
}

// What a voyage needs to set out: a ship in the treasury and a formation of one, active.
inline void give_ship_and_formation(shell::GameSession& s) {
    s.set_value("state.inventory_items", Value(Array{Dict{{"instance_id", 41},
                                                          {"definition_id", "xuhai_ship_green_1"},
                                                          {"quantity", 1},
                                                          {"inventory_page", 0},
                                                          {"gx", 0},
                                                          {"gy", 0},
                                                          {"storage_w", 3},
                                                          {"storage_h", 3}}}));
    s.set_value("state.formations.formation_01.unlocked", Value(true));
    s.set_value("state.formations.formation_01.members", Value(Array{int64_t{2}}));
    s.set_value("state.active_formation_id", Value("formation_01"));
    s.frames(5);
}

// The voyage's preparation page of 青岚浮山 opened from the fight tab with a ship in the
// treasury and a formation of one, its ship slot's picker open.
inline void open_ship_picker(benchmark::State& st, shell::GameSession& s) {
    give_ship_and_formation(s);
    tap(st, s, "BottomTabs/FightButton");
    s.frames(30);
    tap(st, s, "XuhaiChallengeButton");
    s.frames(30);
    tap(st, s, "XuhaiExpeditionDialog/MapSelect/QinglanButton");
    s.frames(30);
    tap(st, s, "XuhaiExpeditionDialog/PrepScreen/LoadoutShip");
    s.frames(20);
}

}  // namespace veltmar::bench
