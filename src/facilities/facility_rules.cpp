/*
 * Works out facility levels, upgrade prices and monthly experience, and applies upgrades to the
 * sect's state. Levels 1 to 100 fall into eight stages; a level's stage and its progress within it
 * drive the price, the expected member count and the experience. Upgrading writes the level and
 * takes the funds together. The experience cache does not notice level changes, so it must be
 * cleared after each one.
 */
#include "facilities/facility_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/int_math.h"
#include "core/spirit_stone.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "sect/department_hall_catalog.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_host.h"

namespace veltmar::facilities {

namespace {

// Last level of each stage, inclusive: stage 0 is 1 to 12, stage 1 is 13 to 25, stage 7 is 88 to
// 100.
constexpr std::array<int, 8> LEVEL_ENDS = {12, 25, 37, 50, 62, 75, 87, 100};
// Expected members at the end of each stage; the previous entry is where the next stage starts.
constexpr std::array<int, 8> MEMBER_TARGETS = {8, 16, 28, 42, 58, 74, 88, 96};
// Price multiplier by stage, not interpolated: target level 12 uses 4.0 and target level 13 jumps
// to 5.0.
constexpr std::array<double, 8> COST_MONTHS = {4.0, 5.0, 6.0, 7.5, 9.0, 11.0, 13.5, 16.0};

double lerp(double a, double b, double p) {
    return a + (b - a) * p;
}

// Stage 3 starts at 38, one past the end of stage 2 at 37.
int stage_first_level(int stage) {
    return stage == 0 ? 1 : LEVEL_ENDS[stage - 1] + 1;
}

}  // namespace

Dict default_facility_levels() {
    Dict levels;
    for (const sect::HallRow& hall : sect::department_halls())
        for (const sect::FacilityRow& f : hall.facilities) levels.set(f.id, 0);
    return levels;
}

const std::vector<Dict>& facility_definitions() {
    static const std::vector<Dict> table = [] {
        std::vector<Dict> out;
        for (const sect::HallRow& hall : sect::department_halls()) {
            for (const sect::FacilityRow& f : hall.facilities) {
                // cost_base and cost_growth feed the upgrade price; base_gain and growth feed the
                // monthly experience.
                out.push_back(Dict{
                    {"id", f.id},
                    {"department", hall.name},
                    {"name", f.name},
                    {"raw_name", f.name},
                    {"desc", sect::facility_desc(hall.name, f.name)},
                    {"base_gain", f.base_gain},
                    {"growth", f.growth},
                    {"cost_base", f.cost_base},
                    {"cost_growth", f.cost_growth},
                });
            }
        }
        return out;
    }();
    return table;
}

// An unknown id gives an empty Dict, which upgrade_facility tests for.
Dict facility_by_id(std::string_view id) {
    for (const Dict& facility : facility_definitions())
        if (facility.get_string("id") == id) return facility;
    return Dict();
}

void ensure_facilities(Dict& state) {
    Dict levels = state.get_dict("facilities");
    Dict normal;
    // Known ids come first in definition order, with 0 for a missing one. Values are not clamped
    // here; facility_level does that on reading.
    for (const Dict& facility : facility_definitions()) {
        std::string id = facility.get_string("id");
        normal.set(id, levels.get_int(id, 0));
    }
    for (const auto& [key, value] : levels)
        if (!normal.has(key)) normal.set(key, value);  // unknown ids are kept
    state.set("facilities", normal);
}

int facility_level(const Dict& state, std::string_view id) {
    int64_t level = state.get_dict("facilities").get_int(id, 0);
    // Clamping in 64 bits before the cast keeps a huge stored value from wrapping.
    return static_cast<int>(std::clamp<int64_t>(level, 0, FACILITY_MAX_LEVEL));
}

// Finds the first stage whose end is not below the level: 13 passes 12, stops at 25 and gives 1.
// Levels under 1 count as 1.
int facility_realm_stage_index(int level) {
    level = std::clamp(level, 1, FACILITY_MAX_LEVEL);
    for (int k = 0; k < 8; ++k)
        if (LEVEL_ENDS[k] >= level) return k;
    return 7;
}

// Runs from 0 at a stage's first level to 1 at its last. Level 19 lies in 13 to 25, so it gives 6
// / 12 = 0.5.
double facility_realm_stage_progress(int level) {
    level = std::clamp(level, 1, FACILITY_MAX_LEVEL);
    int k = facility_realm_stage_index(level);
    int s = stage_first_level(k), e = LEVEL_ENDS[k];
    return static_cast<double>(level - s) / std::max(1, e - s);
}

// Maps a facility level to the cultivation step whose income sets its price, moving from the
// stage's first step to its last as progress goes from 0 to 1.
int facility_upgrade_reference_step(int target_level) {
    target_level = std::clamp(target_level, 1, FACILITY_MAX_LEVEL);
    int k = facility_realm_stage_index(target_level);
    double p = facility_realm_stage_progress(target_level);
    int first = people::realm_start_step(k);
    // A stage ends one step before the next begins; stage 7 has no following stage here, so its
    // end is given directly.
    int last = k == 7 ? 218 : people::realm_start_step(k + 1) - 1;
    return static_cast<int>(std::clamp<int64_t>(round_to_int(lerp(first, last, p)), first, last));
}

int facility_upgrade_expected_member_count(int target_level) {
    target_level = std::clamp(target_level, 1, FACILITY_MAX_LEVEL);
    int k = facility_realm_stage_index(target_level);
    double p = facility_realm_stage_progress(target_level);
    // Stage 0 has no previous target and starts from the minimum of 5. Target level 19 gives
    // halfway between 8 and 16, which is 12.
    int from = k == 0 ? FACILITY_UPGRADE_MIN_EXPECTED_MEMBERS : MEMBER_TARGETS[k - 1];
    return static_cast<int>(std::clamp<int64_t>(round_to_int(lerp(from, MEMBER_TARGETS[k], p)),
                                                FACILITY_UPGRADE_MIN_EXPECTED_MEMBERS,
                                                FACILITY_UPGRADE_MAX_EXPECTED_MEMBERS));
}

// A cost_base of 58 with a cost_growth of 1.65 gives exactly 1. A cost_base of 87 with the same
// growth gives 1.5, held to 1.3.
double facility_upgrade_cost_factor(const Dict& facility) {
    double factor =
        (facility.get_float("cost_base") / 58.0) * (facility.get_float("cost_growth") / 1.65);
    return std::clamp(factor, 0.8, 1.3);
}

int64_t facility_upgrade_cost(const Dict& facility, int current_level) {
    if (current_level >= FACILITY_MAX_LEVEL) return 0;
    // The price follows the level being bought: going from 12 to 13 already uses stage 1, with 8
    // expected members and 5.0 months.
    int target = std::clamp(current_level + 1, 1, FACILITY_MAX_LEVEL);
    int k = facility_realm_stage_index(target);
    double basis = people::base_spirit_income_for_level(facility_upgrade_reference_step(target));
    double raw = basis * facility_upgrade_expected_member_count(target) * COST_MONTHS[k] *
                 facility_upgrade_cost_factor(facility);
    return std::max<int64_t>(FACILITY_UPGRADE_MIN_COST, spirit_stone_value(raw));
}

int64_t facility_exp_gain(const Dict& facility, int level) {
    if (level <= 0) return 0;
    level = std::clamp(level, 1, FACILITY_MAX_LEVEL);
    int k = facility_realm_stage_index(level);
    double p = facility_realm_stage_progress(level);
    // Stage 0 climbs from 2 to 8, and later stages start at the previous target. Level 19 gives
    // halfway between 8 and 18, which is 13.
    double stage_gain =
        lerp(k == 0 ? 2 : FACILITY_REALM_EXP_TARGETS[k - 1], FACILITY_REALM_EXP_TARGETS[k], p);
    // The clamps keep this factor between 0.97 and 1.185. With base_gain 4 and growth 3 it is
    // 1.065, so a stage gain of 13 becomes 13.845 before rounding.
    double factor = 0.85 + std::clamp<int64_t>(facility.get_int("base_gain"), 2, 6) * 0.035 +
                    std::clamp<int64_t>(facility.get_int("growth"), 2, 5) * 0.025;
    return std::max<int64_t>(1, round_to_int(stage_gain * factor));
}

// Departments with the same root hall share one entry. The key holds no state, so after a level
// change or a switch to another state the old sum is returned until clear() is called.
int64_t FacilityExpCache::department_exp_bonus(const Dict& state, std::string_view department) {
    std::string hall = sect::facility_root_department(department);
    if (auto it = by_hall_.find(hall); it != by_hall_.end()) return it->second;
    int64_t sum = 0;
    for (const Dict& facility : facility_definitions()) {
        if (facility.get_string("department") != hall) continue;
        sum += facility_exp_gain(facility, facility_level(state, facility.get_string("id")));
    }
    by_hall_[hall] = sum;
    return sum;
}

bool facility_department_unlocked(const sect::SectRoster& roster, std::string_view hall) {
    if (hall == "掌门峰") return true;
    return sect::recruited_member_count(roster) >= sect::facility_department_required_members(hall);
}

bool has_facility_action_available(const sect::SectRoster& roster) {
    int64_t funds = roster.state.get_int("funds");
    for (const Dict& facility : facility_definitions()) {
        if (!facility_department_unlocked(roster, facility.get_string("department"))) continue;
        int level = facility_level(roster.state, facility.get_string("id"));
        // The level test comes first because the price at level 100 is 0, which any non-negative
        // funds would cover.
        if (level < FACILITY_MAX_LEVEL && facility_upgrade_cost(facility, level) <= funds)
            return true;
    }
    return false;
}

// An unknown id or a facility at level 100 leaves the outcome Ignored with cost 0; NeedsFunds and
// Throttled both carry the price.
FacilityUpgradeResult upgrade_facility(Dict& state, std::string_view id, int64_t now_msec,
                                       int64_t& last_upgrade_msec) {
    FacilityUpgradeResult result;
    ensure_facilities(state);
    Dict facility = facility_by_id(id);
    if (facility.empty()) return result;
    int level = facility_level(state, id);
    if (level >= FACILITY_MAX_LEVEL) return result;
    result.cost = facility_upgrade_cost(facility, level);
    // Funds are checked before the interval, so a shortage is reported even right after an
    // upgrade.
    if (state.get_int("funds") < result.cost) {
        result.outcome = FacilityUpgradeOutcome::NeedsFunds;
        return result;
    }
    // Only accepted upgrades record the time, so refused presses do not lengthen the wait. From
    // the starting -1000, a first press at time 0 passes.
    if (now_msec - last_upgrade_msec < FACILITY_UPGRADE_INTERVAL_MSEC) {
        result.outcome = FacilityUpgradeOutcome::Throttled;
        return result;
    }
    last_upgrade_msec = now_msec;
    result.new_level = level + 1;
    // This relies on get_dict handing back the record held in the state, which ensure_facilities
    // has put there.
    state.get_dict("facilities").set(id, result.new_level);
    state.set("funds", state.get_int("funds") - result.cost);
    sect::add_state_task_metric(state, "funds_spent", result.cost);
    sect::add_state_task_metric(state, "facility_upgrades", 1);
    std::string name = facility.get_string("name");
    char buf[160];
    // Here level is still the one before the upgrade, so 0 means the facility has just been
    // activated.
    if (level == 0)
        std::snprintf(buf, sizeof buf, "%s已激活", name.c_str());
    else
        std::snprintf(buf, sizeof buf, "%s已升级至%d级", name.c_str(), result.new_level);
    result.tip = buf;
    result.outcome = FacilityUpgradeOutcome::Upgraded;
    return result;
}

}  // namespace veltmar::facilities
