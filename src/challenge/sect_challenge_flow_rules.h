#pragma once

// The sect challenge run from stage to stage: a won stage that is not the last starts the
// next at once; a lost stage or the last won one finishes the run with its rewards,
// cultivation and result, and dismissing the result tears the battle dialogs down. The
// run lives only in memory (`sect_battle_run`); nothing here writes the save itself.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::battle {
class BattleHost;
}

namespace veltmar::challenge {

// What the result popup of a finished run shows.
struct ChallengeResult {
    bool success = false;
    std::string sect_name;   // "本宗" when the state has none
    std::string rival_name;  // "敌宗" when the run has none
    Dict rewards;            // what was granted, shown as reward rows on a win or a loss
};

// The flow's view of the host beyond the battle rules.
class ChallengeFlowHost {
  public:
    virtual ~ChallengeFlowHost() = default;
    virtual battle::BattleHost& battle() = 0;
    virtual void apply_monthly_cultivation(Dict person, int64_t amount) = 0;
    virtual void increment_task_metric(std::string_view /*name*/, int64_t /*amount*/) {}
    // Closes a dialog slot when it is open, ending its one pause level.
    virtual void close_dialog(std::string_view /*slot*/) {}
    // Frees stray battle dialogs no slot holds any more; changes no pause level.
    virtual void remove_battle_dialog_nodes(bool /*include_result*/) {}
    virtual void clear_battle_view_state() {}
    // Runs `fn` on the next frame (the old battle's loop stops first).
    virtual void next_frame(std::function<void()> fn) { fn(); }
    virtual void refresh_resource_hud() {}
    virtual void sync_time_pause_state() {}
    virtual void show_main_screen() {}
    // Shows the result; `dismissed` runs as soon as the popup closes.
    virtual void open_result(const ChallengeResult& /*result*/, std::function<void()> dismissed) {
        if (dismissed) dismissed();
    }
};

struct SectChallengeFlow {
    static constexpr int WIN_RECRUIT_JADE = 5;
    static constexpr int WIN_CULTIVATION = 120;
    static constexpr int LOSS_CULTIVATION = 30;

    // A run of a sect challenge against a catalogue rival: not a tournament round, an
    // encounter duel, the treasure-map beast or an expedition fight. Only these are the
    // flow's to carry from stage to stage.
    static bool takes_run(const Dict& run);
    static void finish_stage(ChallengeFlowHost& host, bool success);
    static void start_next_stage(ChallengeFlowHost& host);
    static void add_card_to_run(ChallengeFlowHost& host, const Dict& card);
    static void finish_run(ChallengeFlowHost& host, bool success);
    static void open_result_dialog(ChallengeFlowHost& host, bool success);
    // Closes the battle dialogs (and the result when asked) and resets the battle view.
    static void cleanup_battle_runtime(ChallengeFlowHost& host, bool include_result = false);
    // The result's dismissal: the run ends, the dialogs that close release their own pause
    // levels (a dialog still open beneath keeps its own), the main screen returns.
    static void dismiss_result(ChallengeFlowHost& host);
};

}  // namespace veltmar::challenge
