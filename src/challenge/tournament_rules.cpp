/*
 * Keeps the tournament calendar inside the game state and builds the battle run for an event. A
 * Dict passed by value here still shares its contents with the caller, so helpers edit the record
 * or run in place, and code that needs a private version calls duplicate(true). schedule fills the
 * current and following events, and complete promotes the second once the first is over. make_run
 * builds the whole bracket up front and prepares the first round; later rounds need their own
 * prepare_round call.
 */
#include "challenge/tournament_rules.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_catalog.h"
#include "battle/battle_host.h"
#include "battle/battle_run_factory_rules.h"
#include "battle/battle_template_rules.h"
#include "battle/formation_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "challenge/tournament_training_rules.h"
#include "core/random.h"

namespace veltmar::challenge {

namespace {

using battle::SectBattleRunFactory;
using battle::SectBattleSystem;

int64_t clamp_realm(int64_t r) {
    return std::clamp<int64_t>(r, 0, 7);
}

bool is_team(const Dict& event) {
    return event.get_string("type") == "team";
}

int64_t event_tier(const Dict& event) {
    return std::clamp<int64_t>(event.get_int("tier", 0), 0, 4);
}

int64_t clamp_round(int64_t r) {
    return std::clamp<int64_t>(r, 0, 2);
}

}  // namespace

// ---- record and calendar ----------------------------------------------------------------------

Dict TournamentSystem::data(Dict state) {
    if (!state.get("tournament").is_dict()) {
        state.set("tournament", Dict{{"version", 1},
                                     {"serial", 0},
                                     {"personal_streak", 0},
                                     {"last_type", ""},
                                     {"last_realm", -1},
                                     {"event", Dict()},
                                     {"active", Dict()}});
    }
    // The record is a shared handle: the sets below reach the state with no write back, and so do
    // edits that callers make to the returned Dict.
    Dict record = state.get_dict("tournament");
    if (!record.get("next_event").is_dict()) record.set("next_event", Dict());
    if (!record.get("event").is_dict()) record.set("event", Dict());
    if (!record.get("active").is_dict()) record.set("active", Dict());
    int64_t state_year = state.get_int("year", 0);
    // Pulls a future event back to at most twelve years ahead, unless its run is active. At state
    // year 100, events in 150 and 160 become 112 and 122, the second keeping its gap of ten.
    // old_year is read first because the gap is measured between the old dates.
    if (record.get_int("version", 1) < 3) {
        Dict event = record.get_dict("event");
        Dict next = record.get_dict("next_event");
        int64_t old_year = event.get_int("year", state_year);
        if (!event.empty() && record.get_dict("active").empty() &&
            date_number(event) > date_number(state)) {
            event.set("year", std::min(event.get_int("year", state_year), state_year + 12));
            event.set("tier", tier(event.get_int("year", state_year)));
        }
        if (!next.empty() && !event.empty()) {
            int64_t gap = std::clamp<int64_t>(next.get_int("year", state_year) - old_year, 6, 12);
            next.set("year", event.get_int("year", state_year) + gap);
            next.set("tier", tier(next.get_int("year", state_year)));
        }
        record.set("version", 3);
    }
    // Runs in the same call after the step above. It gives team events a new tier whatever their
    // date, but skips the current one while its run is active.
    if (record.get_int("version", 1) < 4) {
        Dict event = record.get_dict("event");
        Dict next = record.get_dict("next_event");
        if (!event.empty() && is_team(event) && record.get_dict("active").empty())
            event.set("tier", tier(event.get_int("year", state_year)));
        if (!next.empty() && is_team(next))
            next.set("tier", tier(next.get_int("year", state_year)));
        record.set("version", VERSION);
    }
    return record;
}

// Upper bounds are inclusive: year 100 is tier 0 and year 101 is tier 1.
int64_t TournamentSystem::tier(int64_t year) {
    if (year <= 100) return 0;
    if (year <= 500) return 1;
    if (year <= 1000) return 2;
    if (year <= 2000) return 3;
    return 4;
}

std::string TournamentSystem::title(const Dict& event) {
    if (is_team(event)) return TEAM_TITLE;
    return SOLO_TITLES[clamp_realm(event.get_int("realm", 0))];
}

// Makes two dates comparable as integers. Year 2, month 3, day 5 gives 720 + 60 + 4 = 784.
int64_t TournamentSystem::date_number(const Dict& date) {
    return date.get_int("year", 0) * 360 + (date.get_int("month", 1) - 1) * 30 +
           date.get_int("day", 1) - 1;
}

bool TournamentSystem::due(Dict state) {
    Dict event = data(state).get_dict("event");
    return !event.empty() && date_number(state) >= date_number(event);
}

std::vector<int64_t> TournamentSystem::available_realms(const Array& people) {
    std::vector<int64_t> out;
    for (const Value& v : people) {
        if (!v.is_dict()) continue;
        int64_t r = clamp_realm(v.as_dict().get_int("jianghu_level_index", 0));
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// With no realms it creates nothing and returns the current event, which may be empty. With both
// events present it draws nothing from rng, so repeated calls change nothing.
Dict TournamentSystem::schedule(Dict state, const std::vector<int64_t>& realms, SeededRandom& rng) {
    Dict record = data(state);
    if (realms.empty()) return record.get_dict("event");
    if (record.get_dict("event").empty())
        record.set("event", generate_event(state, record, realms, rng));
    if (record.get_dict("next_event").empty()) {
        Dict event = record.get_dict("event");
        // The following event depends on the history after the current one, which is not over yet.
        // That history is advanced on a deep copy; doing it on the record would count the current
        // event twice once complete records it.
        Dict copy = record.duplicate(true);
        record_event(copy, event);
        record.set("next_event", generate_event(event, copy, realms, rng));
        // generate_event raised the serial on the copy. Without carrying it back, the next event
        // made would reuse an id.
        record.set("serial", copy.get_int("serial", 0));
    }
    return record.get_dict("event");
}

Dict TournamentSystem::generate_event(const Dict& date, Dict record,
                                      const std::vector<int64_t>& realms, SeededRandom& rng) {
    static constexpr int PREFERRED[4][3] = {{6, 7, 8}, {8, 9, 10}, {9, 10, 11}, {10, 11, 12}};
    int64_t highest = realms.empty() ? 0 : *std::max_element(realms.begin(), realms.end());
    highest = clamp_realm(highest);
    // Two neighbouring realms share a row: highest realm 3 gives row 1, which prefers gaps of 8, 9
    // and 10 years.
    const int* preferred = PREFERRED[highest / 2];
    std::vector<int64_t> gaps;
    for (int year = 6; year <= 12; ++year) {
        bool liked = year == preferred[0] || year == preferred[1] || year == preferred[2];
        // Preferred years enter three times and the other four once, so the list has 13 entries
        // and a preferred year has a chance of 3 in 13.
        for (int k = 0; k < (liked ? 3 : 1); ++k) gaps.push_back(year);
    }
    // The history overrides this 30 percent roll: a team event is followed by solo, and three
    // solos in a row by team. A forced type still uses up the draw.
    std::string type = rng.randf() < 0.3 ? "team" : "solo";
    if (record.get_string("last_type") == "team")
        type = "solo";
    else if (record.get_int("personal_streak", 0) >= 3)
        type = "team";
    int64_t realm = highest;
    if (type == "solo" && !realms.empty()) {
        std::vector<double> weights;
        int64_t lower = 0;
        // Realms more than one below the highest split a weight of 20. Realms 2, 3, 4 and 5 weigh
        // 10, 10, 30 and 50; if the last solo event was for realm 5, its 50 drops to 25.
        for (int64_t r : realms)
            if (r < highest - 1) ++lower;
        int64_t last_realm = record.get_int("last_realm", -1);
        for (int64_t r : realms) {
            double w = r == highest       ? 50.0
                       : r == highest - 1 ? 30.0
                                          : std::max(1.0, 20.0 / static_cast<double>(lower));
            if (r == last_realm) w *= 0.5;
            weights.push_back(w);
        }
        double total = 0.0;
        for (double w : weights) total += w;
        double remainder = rng.randf() * total;
        realm = highest;
        for (size_t i = 0; i < realms.size(); ++i) {
            remainder -= weights[i];
            if (remainder <= 0.0) {
                realm = realms[i];
                break;
            }
        }
    }
    int64_t id = record.get_int("serial", 0) + 1;
    record.set("serial", id);
    int64_t gap =
        gaps[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(gaps.size()) - 1))];
    int64_t year = date.get_int("year", 0) + gap;
    Dict event{{"id", id},
               {"type", type},
               {"realm", realm},
               {"year", year},
               {"month", date.get_int("month", 1)},
               {"day", date.get_int("day", 1)},
               {"tier", tier(year)}};
    event.set("seed", static_cast<int64_t>(rng.next_u32()));
    event.set("status", "preview");
    return event;
}

// Feeds the type and realm rules in generate_event. A team event ends the solo streak but leaves
// last_realm alone, so the halved weight still applies to the last solo realm.
void TournamentSystem::record_event(Dict record, const Dict& event) {
    std::string type = event.get_string("type");
    record.set("last_type", type);
    if (type == "solo") {
        record.set("personal_streak", record.get_int("personal_streak", 0) + 1);
        record.set("last_realm", event.get_int("realm", 0));
    } else {
        record.set("personal_streak", 0);
    }
}

// Call once per finished event, since a second call would record and drop the promoted one too.
// next_event stays empty until schedule fills it.
void TournamentSystem::complete(Dict state) {
    Dict record = data(state);
    Dict event = record.get_dict("event");
    if (event.empty()) return;
    record_event(record, event);
    record.set("event", record.get_dict("next_event"));
    record.set("next_event", Dict());
    record.set("active", Dict());
}

// ---- the run
// --------------------------------------------------------------------------------------

Dict TournamentSystem::rewards(const Dict& event, int64_t wins) {
    const int64_t* row = is_team(event) ? TEAM_REWARDS[event_tier(event)]
                                        : SOLO_REWARDS[clamp_realm(event.get_int("realm", 0))];
    int64_t percent = REWARD_PERCENT[std::clamp<int64_t>(wins, 0, 3)];
    Dict out;
    // Multiplies before dividing, since percent / 100 alone would be 0 for anything under 100. One
    // win at team tier 0 gives 48 * 45 / 100 = 21 recruit_jade, the fraction dropped.
    for (int i = 0; i < 4; ++i) out.set(KEYS[i], row[i] * percent / 100);
    return out;
}

std::pair<int64_t, int64_t> TournamentSystem::enemy_spec(const Dict& event, int64_t round_index,
                                                         int64_t slot) {
    int64_t round = clamp_round(round_index);
    if (!is_team(event)) {
        int64_t realm = clamp_realm(event.get_int("realm", 0));
        static constexpr int LOW[3] = {4, 7, 8}, HIGH[3] = {12, 24, 29};
        return {realm, realm == 0 ? LOW[round] : HIGH[round]};
    }
    int64_t t = event_tier(event);
    int64_t count = COUNTS[t][round];
    double share = t == 4 ? 0.15 : 0.2;
    // Size of the group whose realm or sublevel differs from the rest, at least one member. Tier 1
    // has 12 members in round 0, and 2.4 rounds to 2.
    int64_t leaders = std::max<int64_t>(
        1, static_cast<int64_t>(std::llround(static_cast<double>(count) * share)));
    // Everyone at tier 0 is realm 1. Counts of 5 and 7 give one leader, so just slot 1 of the
    // ten-member final gets sublevel 17.
    if (t == 0) {
        static constexpr int SUB[3] = {23, 26, 29};
        if (slot == 0 || slot >= leaders) return {1, SUB[round]};
        return {1, 17};
    }
    // Here the group is the weaker tail: 40 members in round 0 give 6, so slots 0 to 33 are realm
    // 7 and slots 34 to 39 realm 6.
    if (t == 4) {
        static constexpr int SUB[3] = {9, 19, 29};
        if (slot >= count - leaders) return {6, 29};
        return {7, SUB[round]};
    }
    // Tiers 1 to 3 remain, with leaders one realm above the rest. Tier 1 in round 0 gives (3, 2)
    // to slots 0 and 1, and (2, 22) to slots 2 to 11.
    static constexpr int BASE[4] = {0, 2, 4, 6};
    if (slot < leaders) {
        static constexpr int SUB[3] = {2, 5, 9};
        return {BASE[t] + 1, SUB[round]};
    }
    static constexpr int SUB[3] = {22, 25, 29};
    return {BASE[t], SUB[round]};
}

// Takes the realm's own shield share out of the bonus, not below zero. make_run uses the result
// for fighters and prepare_round for the run, so both must come through here to agree.
Dict TournamentSystem::formation_bonuses(battle::BattleHost& host, const Dict& rival,
                                         int64_t round_index) {
    Dict bonuses = SectBattleRunFactory::enemy_formation_bonuses(host, rival, round_index, 3);
    double shield =
        bonuses.get_float("formation_shield_percent", 0.0) -
        battle::BattleActorBalance::formation_shield_bonus(rival.get_int("realm_index", 0));
    bonuses.set("formation_shield_percent", std::max(0.0, shield));
    return bonuses;
}

// Returns a round index, not a head count: entries 0 to 3 belong to round 0, 4 and 5 to round 1,
// and 6 to the final. ROUND_OPPONENTS must name an entry of the matching round.
int64_t TournamentSystem::opponent_round(int64_t opponent_index) {
    return opponent_index < 4 ? 0 : (opponent_index < 6 ? 1 : 2);
}

Dict TournamentSystem::make_run(battle::BattleHost& host, const Dict& event_in,
                                const Array& people) {
    Dict event = event_in.duplicate(true);
    bool team = is_team(event);
    int64_t t = event_tier(event);
    Dict overrides{{"tournament", true},
                   {"tournament_event", event},
                   {"max_stages", 3},
                   {"stage_index", 0},
                   {"win_count", 0},
                   {"player_people", people.duplicate(false)},
                   {"hide_command_buttons", true},
                   {"command_points", 0},
                   {"rewards", battle::empty_rewards()}};
    if (team) {
        overrides.set("player_uses_formation", true);
        overrides.set("enemy_uses_formation", true);
    } else {
        overrides.set("player_uses_formation", false);
        overrides.set("enemy_uses_formation", false);
        overrides.set("hide_formations", true);
        overrides.set("hide_zoom_controls", true);
    }
    Dict run = battle::SectBattleTemplate::make_run(overrides);
    if (team) SectBattleRunFactory::apply_formation_context(host, run);
    Array player_team = SectBattleRunFactory::build_team(host, people, "player", run);
    run.set("player_team", player_team);
    // This copy stays as built. prepare_round takes the player team from it, so changes to
    // fighters in one battle do not carry into the next.
    run.set("frozen_player_team", player_team.duplicate(true));

    // One generator runs through all seven entries, with a rival pick per entry and a name draw
    // per member. Adding, dropping or reordering a draw changes the opponents after it, and so
    // would skipping the entries that are not fought.
    SeededRandom rng(static_cast<uint64_t>(event.get_int("seed", 0)) & 0xffffffffULL);
    Array rivals = battle::SectBattleCatalog::rivals();
    int64_t event_id = event.get_int("id", 0);
    int64_t seed = event.get_int("seed", 0);
    bool solo = !team;
    Array opponents;
    for (int64_t index = 0; index < OPPONENT_COUNT; ++index) {
        int64_t round = opponent_round(index);
        Dict rival;
        if (!rivals.empty()) {
            int64_t pick = rng.randi_range(0, static_cast<int64_t>(rivals.size()) - 1);
            rival = rivals[static_cast<size_t>(pick)].as_dict().duplicate(true);
        }
        char id[64];
        std::snprintf(id, sizeof id, "tournament_%lld_%lld", static_cast<long long>(event_id),
                      static_cast<long long>(index));
        rival.set("id", std::string(id));
        rival.set("realm_index",
                  solo ? clamp_realm(event.get_int("realm", 0)) : int64_t{TEAM_REALMS[t]});
        int64_t members = solo ? 1 : COUNTS[t][round];
        rival.set("member_count", members);
        rival.set("uses_formation", team);
        rival.set("formation_id", "formation_01");
        rival.set("formation_level", solo ? 1 : LEVELS[t][round]);
        Dict bonus_record;
        if (team) bonus_record.set("formation_bonuses", formation_bonuses(host, rival, round));
        Array fighters, trained;
        for (int64_t slot = 0; slot < members; ++slot) {
            auto [realm, sub] = enemy_spec(event, round, slot);
            char identity[96];
            // Seed, entry and slot form the text that training is derived from, such as 77|4|0.
            // Training gets no access to rng, so it cannot shift the draws here.
            std::snprintf(identity, sizeof identity, "%lld|%lld|%lld", static_cast<long long>(seed),
                          static_cast<long long>(index), static_cast<long long>(slot));
            Dict person = SectBattleRunFactory::make_light_enemy_person(host, rival, round, 3, slot,
                                                                        realm, sub);
            TournamentTraining::apply(host, person, round, identity, solo);
            int64_t draw = rng.randi_range(0, 99);
            person.set("name", SectBattleRunFactory::fixed_enemy_name(
                                   draw, slot, person.get_string("gender", "男")));
            Dict fighter = SectBattleRunFactory::build_fighter(host, person, "enemy", slot);
            if (team) battle::apply_formation_bonuses_to_fighter(fighter, bonus_record);
            fighters.push_back(fighter);
            trained.push_back(person);
        }
        opponents.push_back(Dict{{"rival", rival}, {"fighters", fighters}, {"people", trained}});
    }
    run.set("tournament_opponents", opponents);
    prepare_round(host, run, 0);
    return run;
}

void TournamentSystem::prepare_round(battle::BattleHost& host, Dict run, int64_t round_index) {
    int64_t round = clamp_round(round_index);
    Dict event = run.get_dict("tournament_event");
    Array opponents = run.get_array("tournament_opponents");
    Dict entry;
    if (static_cast<size_t>(ROUND_OPPONENTS[round]) < opponents.size())
        entry = opponents[static_cast<size_t>(ROUND_OPPONENTS[round])].as_dict();
    run.set("stage_index", round);
    run.set("stage_name", ROUND_NAMES[round]);
    run.set("battle_title", title(event));
    char subtitle[96];
    std::snprintf(subtitle, sizeof subtitle, "%s  第%lld/3战", ROUND_NAMES[round],
                  static_cast<long long>(round + 1));
    run.set("battle_subtitle", std::string(subtitle));
    run.set("show_battle_subtitle", true);
    Dict rival = entry.get_dict("rival").duplicate(true);
    run.set("rival_sect", rival);
    run.set("player_team", run.get_array("frozen_player_team").duplicate(true));
    // Copied again so that the stored opponents stay as built and the round can be prepared a
    // second time with the same teams.
    run.set("enemy_team", entry.get_array("fighters").duplicate(true));
    run.set("turn_order", Array());
    run.set("turn_cursor", 0);
    run.set("battle_cancelled", false);
    for (const char* key : {"battle_result", "tournament_resuming", "tournament_wave"})
        run.erase(key);
    if (is_team(event)) {
        SectBattleRunFactory::apply_enemy_challenge_profile(host, run, rival, round, 3);
        // Written after the challenge profile, so the tournament's reduced shield is what stays on
        // the run. An entry with no people keeps what the profile left.
        if (!entry.get_array("people").empty()) {
            Dict bonuses = formation_bonuses(host, rival, round);
            run.set("enemy_formation_bonuses", bonuses);
            run.set("enemy_formation_shield_percent",
                    bonuses.get_float("formation_shield_percent", 0.0));
        }
        run.set("player_formation_shield_percent",
                run.get_dict("formation_bonuses").get_float("formation_shield_percent", 0.0));
    }
    // Comes last, once both teams and any shield percentages for this round are on the run.
    SectBattleSystem::initialize_side_shields(run);
}

}  // namespace veltmar::challenge
