/*
 * Drives a tournament from schedule to reward through a saved record, whose active entry is empty
 * between events and otherwise carries a phase going from battle to result to reward. poll() reads
 * that record and picks the next step, which is also how an event cut off by a restart is taken up
 * again. Steps that wait for a save change memory first, set busy, and go on in the save's answer.
 * Dict values share their contents, so writing to a fetched one changes the game state;
 * duplicate(true) makes a separate copy.
 */
#include "challenge/tournament_flow_rules.h"

#include <cstdio>

#include "battle/battle_host.h"
#include "challenge/tournament_rules.h"
#include "core/int_math.h"
#include "core/random.h"
#include "people/person_rules.h"

namespace veltmar::challenge {

namespace {

using T = TournamentSystem;

std::string format_title(const char* pattern, const std::string& title) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, title.c_str());
    return buf;
}

std::string fighter_name(const Dict& run, const char* team) {
    Array list = run.get_array(team);
    std::string name = list.empty() ? std::string() : list[0].as_dict().get_string("name");
    return name.empty() ? std::string("弟子") : name;
}

}  // namespace

// The result is a handle into the state, so callers change the saved record through it; an empty
// one means no event is in play.
Dict TournamentFlow::active(Dict state) {
    return T::data(state).get_dict("active");
}

// Clamping keeps the index inside the four names: 0 wins gives 八强, 2 gives 亚军, and anything from 3
// up gives 冠军.
std::string TournamentFlow::placing(int64_t wins) {
    return TOURNAMENT_PLACINGS[std::clamp<int64_t>(wins, 0, 3)];
}

std::vector<int64_t> TournamentFlow::realms(TournamentFlowHost& host) {
    return T::available_realms(host.candidates(-1));
}

void TournamentFlow::reset_progress() {
    active_ui = false;
    busy = false;
    resume_choice_pending = false;
    timer = 0.0;
}

bool TournamentFlow::blocks_time(Dict state) const {
    if (!state.get("tournament").is_dict()) return false;
    if (active_ui) return true;
    if (!active(state).empty()) return true;
    return T::due(state);
}

void TournamentFlow::frame(TournamentFlowHost& host, double delta) {
    timer += std::max(0.0, delta);
    if (timer < TOURNAMENT_POLL_INTERVAL) return;
    // The timer restarts from zero, not from the remainder, so a single frame of one second brings
    // one poll, not four.
    timer = 0.0;
    poll(host);
}

void TournamentFlow::poll(TournamentFlowHost& host) {
    if (!host.has_leader() || !host.main_mode() || host.writes_wait()) return;
    if (!host.feature_available("formation")) return;
    Dict state = host.battle().state();
    Dict record = T::data(state);
    if (record.get_dict("event").empty() || record.get_dict("next_event").empty()) {
        // record shares its contents with state, so reading the serial again after T::schedule
        // shows whether something new was scheduled; a save is requested just in that case.
        int64_t serial = record.get_int("serial", 0);
        SeededRandom rng(host.schedule_seed(serial));
        T::schedule(state, realms(host), rng);
        // Nothing to put back if it fails: the save worker writes it, off the frame.
        if (record.get_int("serial", 0) != serial) host.request_background_save();
    }
    host.refresh_forecast();
    // The invitation has gone without an entry: the hold is dropped here, and if the event is
    // still due this same poll can go on to invite again.
    if (active_ui && record.get_dict("active").empty() && !host.has_invitation_view()) {
        active_ui = false;
        host.sync_time_pause_state();
    }
    if (busy || active_ui) return;
    if (host.dialog_depth() > 0 || host.reward_flight_active()) return;
    if (host.other_flows_block_time()) return;
    Dict current = record.get_dict("active");
    // An entry met here with active_ui down was left by a restart or a failed save, for example.
    // Its phase chooses the way back in, and raising active_ui first keeps the next poll from
    // repeating it.
    if (!current.empty()) {
        active_ui = true;
        host.sync_time_pause_state();
        std::string phase = current.get_string("phase");
        if (phase == "reward")
            show_reward(host);
        else if (phase == "result")
            show_result(host);
        else {
            resume_choice_pending = true;
            host.show_resume_choice();
        }
        return;
    }
    if (!T::due(state)) return;
    Dict event = record.get_dict("event");
    // A solo event that nobody of its realm can enter is closed at once, since its invitation
    // could not be accepted.
    if (event.get_string("type") == "solo" && host.candidates(event.get_int("realm", 0)).empty()) {
        host.show_tip(format_title(TOURNAMENT_SKIPPED_TIP, T::title(event)));
        finish_event(host);
        return;
    }
    active_ui = true;
    host.sync_time_pause_state();
    host.open_invitation();
}

Dict TournamentFlow::solo_entrant(TournamentFlowHost& host, int64_t registry_no) {
    Dict event = T::data(host.battle().state()).get_dict("event");
    for (const Value& v : host.candidates(event.get_int("realm", 0))) {
        Dict p = v.as_dict();
        if (p.get_int("registry_no", -1) == registry_no && !people::is_person_deceased(p)) return p;
    }
    return Dict();
}

bool TournamentFlow::start(TournamentFlowHost& host, const Array& team) {
    Dict state = host.battle().state();
    Dict record = T::data(state);
    Dict event = record.get_dict("event");
    if (busy || team.empty() || !record.get_dict("active").empty() || event.empty() ||
        !T::due(state))
        return false;
    for (const Value& v : team)
        if (!v.is_dict() || people::is_person_deceased(v.as_dict())) return false;
    if (event.get_string("type") == "solo") {
        if (team.size() != 1) return false;
        int64_t realm =
            std::clamp<int64_t>(team[0].as_dict().get_int("jianghu_level_index", 0), 0, 7);
        if (realm != event.get_int("realm", 0)) return false;
    }
    // Raised before the save is asked for, because the host's default save answers inside that
    // call; set afterwards, busy would stay true.
    busy = true;
    Dict run = T::make_run(host.battle(), event, team);
    // The record gets a deep copy, so play on run stays out of the saved state until a checkpoint.
    // The generator state is taken after make_run, so a resumed battle draws on from that point.
    record.set("active", Dict{{"phase", "battle"},
                              {"run", run.duplicate(true)},
                              {"rng", static_cast<int64_t>(host.battle().rng().state())}});
    // The first round opens once the entry is saved; a failed save takes it back.
    TournamentFlowHost* h = &host;
    host.save_game_in_background([record]() mutable { record.set("active", Dict()); },
                                 [this, h, run](bool saved) {
                                     busy = false;
                                     if (!saved) {
                                         h->show_tip(TOURNAMENT_ENTRY_SAVE_FAILED_TIP);
                                         return;
                                     }
                                     h->close_invitation_views();
                                     active_ui = true;
                                     h->sync_time_pause_state();
                                     h->battle().set_sect_battle_run(run);
                                     h->battle().open_team_battle_dialog(run);
                                 });
    return true;
}

void TournamentFlow::save_active_round(TournamentFlowHost& host, const Dict& run) {
    Dict record = T::data(host.battle().state());
    Dict current = record.get_dict("active");
    // Once the phase has moved on to result, a late call must not write battle data into it.
    if (current.get_string("phase") != "battle") return;
    current.set("run", run.duplicate(true));
    current.set("rng", static_cast<int64_t>(host.battle().rng().state()));
}

void TournamentFlow::checkpoint(TournamentFlowHost& host, const Dict& run) {
    Dict current = active(host.battle().state());
    if (current.get_string("phase") != "battle") return;
    save_active_round(host, run);
    host.request_background_save();
}

void TournamentFlow::finish_round(TournamentFlowHost& host, bool success) {
    Dict run = host.battle().sect_battle_run();
    // The flag makes a second report of the same round do nothing, so one win is not counted
    // twice. It is erased when the next round is prepared.
    if (busy || run.empty() || run.get_bool("tournament_round_finished")) return;
    run.set("tournament_round_finished", true);
    run.set("battle_cancelled", true);
    if (success) run.set("win_count", run.get_int("win_count", 0) + 1);
    int64_t round = run.get_int("stage_index", 0);
    // stage_index counts from 0, so a win at 0 or 1 leads to another round. A win at 2 or a loss
    // ends the event: losing at stage 1 after one win leaves wins at 1, which is 四强.
    if (success && round < 2) {
        host.cleanup_battle_runtime();
        T::prepare_round(host.battle(), run, round + 1);
        run.erase("tournament_round_finished");
        host.battle().set_sect_battle_run(run);
        // The round end is a checkpoint of its own, written (off the frame) before the next
        // round opens; as before, a failed write shows the save's tip and the round goes on.
        save_active_round(host, run);
        busy = true;
        TournamentFlowHost* h = &host;
        host.save_game_in_background({}, [this, h, run](bool) {
            busy = false;
            h->battle().open_team_battle_dialog(run);
        });
        return;
    }
    int64_t wins = run.get_int("win_count", 0);
    Dict record = T::data(host.battle().state());
    // Replaces the battle entry as a whole. The reward amounts are worked out now and kept with
    // it, so a restart before the grant pays these same ones, and granted starts false so
    // show_reward will add them.
    record.set("active", Dict{{"phase", "result"},
                              {"run", run.duplicate(true)},
                              {"success", success},
                              {"wins", wins},
                              {"rewards", T::rewards(run.get_dict("tournament_event"), wins)},
                              {"granted", false}});
    // The result is shown once it is written (off the frame); a failed write still shows it.
    busy = true;
    TournamentFlowHost* h = &host;
    host.save_game_in_background({}, [this, h](bool) {
        busy = false;
        show_result(*h);
    });
}

// Reads the stored entry rather than the battle host's run, so it works the same when poll() calls
// it after a restart.
void TournamentFlow::show_result(TournamentFlowHost& host) {
    Dict state = host.battle().state();
    Dict current = active(state);
    Dict run = current.get_dict("run");
    TournamentResultView view;
    view.success = current.get_bool("success");
    view.player_name = state.get_string("sect_name");
    if (view.player_name.empty()) view.player_name = "本宗";
    view.enemy_name = run.get_dict("rival_sect").get_string("name");
    if (view.enemy_name.empty()) view.enemy_name = "敌宗";
    if (run.get_dict("tournament_event").get_string("type") == "solo") {
        view.player_name += "的" + fighter_name(run, "player_team");
        view.enemy_name += "的" + fighter_name(run, "enemy_team");
    }
    host.show_result(view);
}

void TournamentFlow::result_dismissed(TournamentFlowHost& host) {
    host.cleanup_battle_runtime();
    host.battle().set_sect_battle_run(Dict());
    host.return_to_main_screen();
    Dict current = active(host.battle().state());
    if (current.empty()) {
        host.refresh_resource_hud();
        return;
    }
    // Saved with the grant that follows; the HUD refreshes as the reward shows.
    current.set("phase", "reward");
    show_reward(host);
}

bool TournamentFlow::show_reward(TournamentFlowHost& host) {
    Dict state = host.battle().state();
    Dict current = active(state);
    if (current.empty()) return false;
    Dict rewards = current.get_dict("rewards");
    Dict event = current.get_dict("run").get_dict("tournament_event");
    const std::string description = T::title(event) + " · " + placing(current.get_int("wins", 0));
    TournamentFlowHost* h = &host;
    auto shown = [h, description, rewards] {
        h->refresh_resource_hud();
        h->show_reward(description, rewards);
    };
    // Already granted, as after a restart with the reward popup open: it is shown again and the
    // counters are not touched.
    if (current.get_bool("granted")) {
        shown();
        return true;
    }
    // Old values are noted before adding, for the rollback. The sum saturates, so a counter near
    // the integer limit stops there instead of wrapping to a negative.
    Dict before;
    for (const char* key : T::KEYS) {
        before.set(key, state.get_int(key, 0));
        state.set(key, saturating_add(state.get_int(key, 0), rewards.get_int(key, 0)));
    }
    current.set("granted", true);
    // Shown once the grant is saved; a failed save takes it back and the next poll offers
    // it again.
    busy = true;
    host.save_game_in_background(
        [state, current, before]() mutable {
            for (const char* key : T::KEYS) state.set(key, before.get_int(key, 0));
            current.set("granted", false);
        },
        [this, h, shown](bool saved) {
            busy = false;
            if (saved) {
                shown();
                return;
            }
            // Lowered so that poll(), which stops while it is up, can reach the reward phase
            // again.
            active_ui = false;
            h->sync_time_pause_state();
            h->show_tip(TOURNAMENT_GRANT_SAVE_FAILED_TIP);
        });
    return true;
}

void TournamentFlow::finish_event(TournamentFlowHost& host) {
    Dict state = host.battle().state();
    // Copied before T::complete changes the record. If the save fails the copy goes back whole;
    // after a reward it still says granted, so the popup can return without paying a second time.
    Dict copy = T::data(state).duplicate(true);
    T::complete(state);
    SeededRandom rng(host.schedule_seed(T::data(state).get_int("serial", 0)));
    T::schedule(state, realms(host), rng);
    active_ui = false;
    busy = true;
    TournamentFlowHost* h = &host;
    host.save_game_in_background([state, copy]() mutable { state.set("tournament", copy); },
                                 [this, h](bool saved) {
                                     busy = false;
                                     h->sync_time_pause_state();
                                     h->refresh_forecast();
                                     if (!saved) h->show_tip(TOURNAMENT_CLOSE_SAVE_FAILED_TIP);
                                 });
}

void TournamentFlow::resume(TournamentFlowHost& host, bool continue_battle) {
    Dict current = active(host.battle().state());
    if (busy || !resume_choice_pending || current.get_string("phase") != "battle") return;
    busy = true;
    resume_choice_pending = false;
    // A copy, so the resumed play leaves the stored entry alone. It is handed to the battle host
    // before the branch below, since finish_round takes its run from there.
    Dict run = current.get_dict("run").duplicate(true);
    run.set("tournament_resuming", true);
    host.battle().set_sect_battle_run(run);
    host.battle().rng().set_state(static_cast<uint64_t>(current.get_int("rng", 0)));
    // Must be lowered before the branch: finish_round returns at once while busy is true, and
    // leaving would then do nothing. Wins already made count, so leaving in the third round after
    // two wins ends as 亚军.
    busy = false;
    if (continue_battle)
        host.battle().open_team_battle_dialog(run);
    else
        finish_round(host, false);
}

}  // namespace veltmar::challenge
