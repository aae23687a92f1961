#pragma once

// The tournament as the player meets it: polled four times a second, it schedules the
// events, holds the calendar while one is due or in play, invites, starts the run with the
// chosen entrants, checkpoints it, plays three rounds, shows the result and grants the
// reward once (rolled back when its save fails), and resumes an event cut off by a
// restart. The decisions live here; the popups are the host's.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::battle {
class BattleHost;
}

namespace veltmar::challenge {

inline constexpr const char* TOURNAMENT_PLACINGS[4] = {"八强", "四强", "亚军", "冠军"};
inline constexpr double TOURNAMENT_POLL_INTERVAL = 0.25;
inline constexpr const char* TOURNAMENT_SKIPPED_TIP = "本届%s无人符合境界要求，已略过。";
inline constexpr const char* TOURNAMENT_ENTRANT_GONE_TIP = "该角色已不符合本届参赛条件。";
// Told by the entry, the grant and the close whose saves failed (the save's own tip shows
// once a run of failures): what was done is put back.
inline constexpr const char* TOURNAMENT_ENTRY_SAVE_FAILED_TIP = "保存失败，未能参赛，请重试";
inline constexpr const char* TOURNAMENT_GRANT_SAVE_FAILED_TIP =
    "保存失败，赛事奖励仍可领取，请重试";
inline constexpr const char* TOURNAMENT_CLOSE_SAVE_FAILED_TIP = "保存失败，本次操作已回退，请重试";

// What the result popup shows.
struct TournamentResultView {
    bool success = false;
    std::string player_name;
    std::string enemy_name;
};

class TournamentFlowHost {
  public:
    virtual ~TournamentFlowHost() = default;
    virtual battle::BattleHost& battle() = 0;
    virtual bool has_leader() = 0;
    // The seed of the calendar's draws for the record's serial: a stream of its own, so
    // scheduling never moves the host's generator under other features.
    virtual uint64_t schedule_seed(int64_t serial) {
        return static_cast<uint64_t>(serial) * 0x9E3779B97F4A7C15ULL + 1;
    }
    // The screen mode is the main screen or the sect home.
    virtual bool main_mode() { return true; }
    virtual bool feature_available(const std::string& /*feature*/) { return true; }
    // Living battle candidates, of one realm when `realm` >= 0, in no promised order.
    virtual Array candidates(int64_t realm = -1) = 0;
    // The synchronous save; reports its own failure.
    virtual bool save_game() = 0;
    // The save of a change already made in memory: `answered(saved)` once it is written or
    // not, `put_back` run before it when not. The game's host writes it on the save worker
    // and answers in a later frame; this one saves here.
    virtual void save_game_in_background(std::function<void()> put_back,
                                         std::function<void(bool saved)> answered) {
        const bool saved = save_game();
        if (!saved && put_back) put_back();
        if (answered) answered(saved);
    }
    // A save on the background writer (its failure shows the save tip).
    virtual void request_background_save() { save_game(); }
    virtual int dialog_depth() { return 0; }
    virtual bool reward_flight_active() { return false; }
    // A change waiting for its save: the poll schedules, closes and opens nothing meanwhile.
    virtual bool writes_wait() { return false; }
    virtual bool other_flows_block_time() { return false; }
    virtual void sync_time_pause_state() {}
    virtual void show_tip(const std::string& /*text*/) {}
    virtual void refresh_forecast() {}
    virtual void refresh_resource_hud() {}
    // Views.
    virtual bool has_invitation_view() { return false; }
    virtual void open_invitation() {}
    virtual void close_invitation_views() {}
    virtual void show_resume_choice() {}
    virtual void show_result(const TournamentResultView& /*view*/) {}
    virtual void show_reward(const std::string& /*description*/, const Dict& /*rewards*/) {}
    // The battle dialogs go (without a result dialog) and the main screen returns.
    virtual void cleanup_battle_runtime() {}
    virtual void show_main_screen() {}
    // After the result: the main screen back (the HUD is refreshed by the caller).
    virtual void return_to_main_screen() { show_main_screen(); }
};

class TournamentFlow {
  public:
    // In-memory fields, never saved.
    bool active_ui = false;
    bool busy = false;
    bool resume_choice_pending = false;
    double timer = 0.0;

    void reset_progress();
    bool blocks_time(Dict state) const;
    // Adds the frame time and polls every quarter second.
    void frame(TournamentFlowHost& host, double delta);
    void poll(TournamentFlowHost& host);

    // The entrants: a formation's living members for a team event, one person of the
    // event's realm for a solo event. False when refused (nothing changed); else the entry
    // is saved off the frame and the first round opens once it is written (busy meanwhile).
    bool start(TournamentFlowHost& host, const Array& team);
    // After a wave without an artifact in flight: the run copy is kept in memory at once,
    // the save goes to the background writer.
    void checkpoint(TournamentFlowHost& host, const Dict& run);
    void finish_round(TournamentFlowHost& host, bool success);
    // The result popup closed: the reward phase begins.
    void result_dismissed(TournamentFlowHost& host);
    // Grants once, saved off the frame: the reward shows once written; a failed save
    // restores the counters and leaves it to the next poll. False when nothing is in play.
    bool show_reward(TournamentFlowHost& host);
    // The reward popup closed, or the event was skipped.
    void finish_event(TournamentFlowHost& host);
    // The resume choice: continue the saved battle, or leave it as lost.
    void resume(TournamentFlowHost& host, bool continue_battle);
    // Reads the checked entrant for a solo event; empty when it no longer qualifies.
    static Dict solo_entrant(TournamentFlowHost& host, int64_t registry_no);

    static std::string placing(int64_t wins);
    static Dict active(Dict state);
    static std::vector<int64_t> realms(TournamentFlowHost& host);

  private:
    void save_active_round(TournamentFlowHost& host, const Dict& run);
    void show_result(TournamentFlowHost& host);
};

}  // namespace veltmar::challenge
