/*
 * Builds the shell's part of a new game's state and brings parts of an existing state into range:
 * counters, spirit product levels, xuhai attempts and the highest realm. Everything lives in one
 * `Dict` that callers pass in and the functions write back to, so nothing but the constant start
 * table is kept here. Reading or granting attempts first repairs the attempt keys, so both work on
 * a state that lacks them.
 */
#include "shell/game_state_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace veltmar::shell {

namespace {

constexpr std::array<const char*, 8> STATE_COUNTERS = {
    "funds",      "recruit_jade", "aptitude_jade",         "formation_stone",
    "reputation", "sect_power",   "market_free_refreshes", "market_bonus_refreshes"};

// The order matters: `ensure_spirit_products` pairs these by index with its older facility keys,
// so a reorder would carry levels over to the wrong product.
constexpr std::array<const char*, 3> SPIRIT_PRODUCTS = {"spirit_vein", "spirit_field",
                                                        "spirit_spring"};

// The shell's part of the new-game table; the feature modules add their own keys over it
// (the market and treasury, the battles, ...), so each key has one owner.
Dict build_start_state() {
    // Year and last grant year both start at 0, so the opening attempts count as year 0's and the
    // first further grant comes with year 1.
    return Dict{
        // Calendar and sect
        {"year", 0},
        {"month", 1},
        {"day", 1},
        {"sect_name", "无名宗门"},
        {"rank", "初立宗门"},
        {"sect_level_index", 0},
        {"sect_star", 1},
        {"next_registry_no", 2},
        {"recruits_this_month", 0},
        {"recruits_this_year", 0},
        {"disciples", 0},
        {"promotion_credentials", Array()},
        // Resource counters
        {"funds", 100000},
        {"recruit_jade", 80},
        {"aptitude_jade", 100},
        {"formation_stone", 0},
        {"sect_power", 0},
        {"reputation", 0},
        {"martial_exp", 0},
        {"member_martial_exp", 0},
        // Tasks and tutorial
        {"task_metrics", Dict()},
        {"tutorial_task_index", 0},
        {"tutorial_task", Dict()},
        {"cycle_task_serial", 0},
        {"cycle_task", Dict()},
        // Facilities
        {"spirit_products", default_spirit_product_levels()},
        // Daily rewards
        {"last_offline_reward_unix", 0},
        {"redeemed_codes", Array()},
        {"immortal_blessing_started_at", 0},
        {"immortal_blessing_expires_at", 0},
        {"immortal_blessing_periods", Array()},
        {"sign_in_cycle_day", 0},
        {"sign_in_last_claim_day", -1},
        {"ancestor_slots", Array()},
        // Expedition
        {"xuhai_equipment_loadout", Dict()},
        {"xuhai_support_1_loadout", Dict()},
        {"xuhai_support_2_loadout", Dict()},
        {"xuhai_return_cargo_items", Array()},
        {"xuhai_return_safe_items", Array()},
        {"xuhai_attempts", XUHAI_ATTEMPTS_PER_YEAR},
        {"xuhai_attempt_cap", XUHAI_ATTEMPT_CAP},
        {"xuhai_last_attempt_grant_year", 0},
        {"xuhai_highest_realm_reached", 0},
    };
}

}  // namespace

const Dict& start_state() {
    static const Dict table = build_start_state();
    return table;
}

// A deep copy, so that a running game's changes to nested dictionaries and arrays never reach the
// shared table.
Dict fresh_start_state() {
    return start_state().duplicate(true);
}

bool is_resource_counter(std::string_view key) {
    return std::find(STATE_COUNTERS.begin(), STATE_COUNTERS.end(), key) != STATE_COUNTERS.end();
}

// Reputation is the one counter that may go below zero.
bool is_non_negative_counter(std::string_view key) {
    return is_resource_counter(key) && key != "reputation";
}

// A refused value leaves the state untouched: funds of -1 give false, while a reputation of -1 is
// stored.
bool set_resource_counter(Dict& state, std::string_view key, const Value& value) {
    if (!value.is_int()) return false;
    if (is_non_negative_counter(key) && value.as_int() < 0) return false;
    state.set(key, value);
    return true;
}

Dict default_spirit_product_levels() {
    Dict levels;
    for (const char* product : SPIRIT_PRODUCTS) levels.set(product, 0);
    return levels;
}

Dict default_warehouse_levels() {
    return Dict{{"gate_camp", 1},          {"disciple_carriage", 0}, {"steward_carriage", 0},
                {"attendant_quarters", 0}, {"leader_courtyard", 0},  {"sect_treasury", 0}};
}

void ensure_spirit_products(Dict& state) {
    Dict products = state.get_dict("spirit_products");
    Dict facilities = state.get_dict("facilities");
    static constexpr std::array<const char*, 3> LEGACY = {"leader_01", "leader_02", "leader_03"};
    for (size_t i = 0; i < SPIRIT_PRODUCTS.size(); ++i) {
        const char* product = SPIRIT_PRODUCTS[i];
        // A stored level wins even when it is 0; the older facility key is read only where the
        // product has no entry.
        int64_t level =
            products.has(product) ? products.get_int(product) : facilities.get_int(LEGACY[i], 0);
        products.set(product, std::clamp<int64_t>(level, 0, SPIRIT_PRODUCT_MAX_LEVEL));
    }
    state.set("spirit_products", products);
}

// Running it again changes nothing. A missing grant year becomes the current year, so no past
// years are paid out, and a later one is pulled back: 9 in year 5 becomes 5.
void ensure_xuhai_attempt_state(Dict& state) {
    int64_t year = state.get_int("year", 0);
    state.set("xuhai_attempt_cap", XUHAI_ATTEMPT_CAP);
    state.set("xuhai_attempts",
              std::clamp<int64_t>(state.get_int("xuhai_attempts", XUHAI_ATTEMPTS_PER_YEAR), 0,
                                  XUHAI_ATTEMPT_CAP));
    state.set("xuhai_last_attempt_grant_year",
              std::min(state.get_int("xuhai_last_attempt_grant_year", year), year));
}

int grant_xuhai_attempts_through_year(Dict& state, int64_t target_year) {
    ensure_xuhai_attempt_state(state);
    int64_t last = state.get_int("xuhai_last_attempt_grant_year");
    if (target_year <= last) return 0;
    int64_t before = state.get_int("xuhai_attempts");
    // Each year since the last grant counts: from 3 to 5 adds two years' attempts, cut at the cap.
    int64_t after = std::min<int64_t>(XUHAI_ATTEMPT_CAP,
                                      before + XUHAI_ATTEMPTS_PER_YEAR * (target_year - last));
    state.set("xuhai_attempts", after);
    // The mark moves on even when the cap swallowed the gain, so those attempts are not made up
    // later.
    state.set("xuhai_last_attempt_grant_year", target_year);
    // What was really added, 0 at a full cap. It can't be negative, as the repair above already
    // held `before` within the cap.
    return static_cast<int>(after - before);
}

int xuhai_attempts_remaining(Dict& state) {
    ensure_xuhai_attempt_state(state);
    return static_cast<int>(state.get_int("xuhai_attempts"));
}

// The record never drops when the strongest living person is weaker: stored 5 and living 3 give 5.
// Both are held to 0..7 before comparing, and the result is written back.
int xuhai_highest_realm_reached(Dict& state, int strongest_living_realm) {
    int64_t stored = std::clamp<int64_t>(state.get_int("xuhai_highest_realm_reached"), 0, 7);
    int64_t highest = std::max<int64_t>(stored, std::clamp(strongest_living_realm, 0, 7));
    state.set("xuhai_highest_realm_reached", highest);
    return static_cast<int>(highest);
}

}  // namespace veltmar::shell
