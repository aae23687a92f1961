/*
 * Reads and changes the formations kept in the host's state, and turns a formation into power,
 * bonuses and display text. Member lists are stored as registry numbers and resolved to persons on
 * each read, so deaths take effect without a rewrite. Toggling, clearing and automatic filling all
 * end in set_formation_members, which also makes that formation the active one. For battle,
 * current_formation_run_info packs the active formation's bonuses under the key that
 * apply_formation_bonuses_to_fighter later reads from the run.
 */
#include "battle/formation_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/int_math.h"
#include "items/formation_catalog.h"
#include "people/person_rules.h"
#include "sect/sect_host.h"
#include "ui/resource_value_rules.h"

namespace veltmar::battle {

void FormationHost::increment_task_metric(std::string_view name, int64_t amount) {
    sect::add_state_task_metric(state(), name, amount);
}

void ensure_formations_state(FormationHost& host) {
    items::ensure_formation_state(host.state());
}

bool formation_unlocked(FormationHost& host, std::string_view id) {
    return items::is_unlocked(host.state(), id);
}

int64_t formation_level(FormationHost& host, std::string_view id) {
    Dict entry = items::formation_state(host.state(), id);
    // A missing level counts as 1, and a locked formation gets a level too. Callers for which the
    // lock matters must test formation_unlocked themselves.
    return std::clamp<int64_t>(entry.get_int("level", 1), 1, items::MAX_LEVEL);
}

Dict current_formation_definition(FormationHost& host) {
    return items::active_formation(host.state());
}

int64_t formation_member_limit(FormationHost& host, std::string_view id) {
    const items::FormationRow* row = items::row_for_id(id);
    // An unknown id takes the seats of the active formation, and 3 if that has no row either. The
    // result is never below 3.
    if (!row) row = items::row_for_id(items::active_formation_id(host.state()));
    int64_t seats = row ? row->member_count : 3;
    return std::max<int64_t>(3, seats);
}

Array formation_registry_numbers(FormationHost& host, std::string_view id) {
    const items::FormationRow* row = items::row_for_id(id);
    if (!row) return Array();
    Dict entry = items::formation_state(host.state(), id);
    return items::normalized_members(entry.get("members"), row->member_count);
}

Array formation_configured_members(FormationHost& host, std::string_view id) {
    Array out;
    for (const Value& v : formation_registry_numbers(host, id)) {
        Dict person = host.find_person_by_registry(v.as_int());
        // The stored number stays in the state; the person is only left out here. The list can
        // therefore be shorter than formation_registry_numbers.
        if (person.empty() || people::is_person_deceased(person)) continue;
        out.push_back(person);
    }
    return out;
}

int64_t formation_base_power(FormationHost& host, std::string_view id) {
    // The scope object lives until the return, so it spans the member lookups as well as the power
    // calls.
    RosterScope scope(host);
    int64_t sum = 0;
    for (const Value& v : formation_configured_members(host, id))
        sum += host.sect_battle_power(v.as_dict());
    return sum;
}

int64_t formation_total_power(FormationHost& host, std::string_view id) {
    // A locked formation counts as 0, not as the plain power of its members.
    if (!formation_unlocked(host, id)) return 0;
    Dict def = items::formation_by_id(id);
    double base = static_cast<double>(formation_base_power(host, id));
    return round_to_int(base * items::power_multiplier(def, formation_level(host, id)));
}

Dict formation_bonus_values(FormationHost& host, std::string_view id) {
    Dict out;
    if (!formation_unlocked(host, id)) return out;
    Dict def = items::formation_by_id(id);
    int64_t level = formation_level(host, id);
    // Adds instead of overwriting, so a formation whose main and sub stat are the same keeps both:
    // 0.10 and 0.04 give 0.14 under one key.
    auto add = [&](const std::string& key, double v) { out.set(key, out.get_float(key) + v); };
    add(def.get_string("main_stat"), items::main_bonus_value(def, level));
    add(def.get_string("sub_stat"), items::sub_bonus_value(def, level));
    return out;
}

Dict current_formation_run_info(FormationHost& host) {
    std::string id = items::active_formation_id(host.state());
    Dict def = items::formation_by_id(id);
    if (def.empty()) return Dict();
    int64_t level = formation_level(host, id);
    bool unlocked = formation_unlocked(host, id);
    Dict bonuses = formation_bonus_values(host, id);
    // The relic's shield is added even when the formation is locked and its own bonuses are empty,
    // so the shield key is present in the result in either case.
    bonuses.set("formation_shield_percent",
                bonuses.get_float("formation_shield_percent") + host.relic_shield_effect());
    return Dict{{"formation_id", id},
                {"formation_name", def.get_string("name")},
                {"formation_level", level},
                {"formation_member_count", def.get_int("member_count", 3)},
                {"formation_bonuses", bonuses},
                {"formation_power_bonus", unlocked ? items::power_bonus(def, level) : 0.0}};
}

namespace {

// Scales by a fraction and rounds: 250 with 0.12 becomes 280. The result is at least 1, and a
// missing stat starts from 1.
void scale_stat(Dict& fighter, const char* key, double v) {
    double old = fighter.get_float(key, 1.0);
    fighter.set(key, std::max<int64_t>(1, round_to_int(old * (1.0 + v))));
}

// Adds points instead of scaling: a crit chance of 0.20 with 0.05 becomes 0.25. There is a floor
// but no ceiling here.
void add_rate(Dict& fighter, const char* key, double v, double floor_value, double fallback) {
    fighter.set(key, std::max(floor_value, fighter.get_float(key, fallback) + v));
}

}  // namespace

// Changes the caller's fighter through the shared handle. Bonuses build on the current values, so
// each fighter should get them once: a second pass with 0.2 health would give 1.44 times the
// maximum instead of 1.2. Keys not handled below are ignored.
void apply_formation_bonuses_to_fighter(Dict fighter, const Dict& run) {
    const Value* b = run.find("formation_bonuses");
    if (!b || !b->is_dict()) return;
    Dict bonuses = b->as_dict();
    for (const auto& [key, value] : bonuses) {
        double v = value.as_float();
        if (key == "health_percent") {
            double old_max = std::max(1.0, fighter.get_float("max_hp", 1.0));
            double hp = fighter.get_float("hp", old_max);
            // The ratio is taken before max_hp changes, so a wounded fighter stays equally
            // wounded: 500 of 1000 with 0.2 becomes 600 of 1200. A missing hp counts as full, and
            // the clamp below lifts an hp of 0 to 1.
            double ratio = hp / old_max;
            int64_t new_max = std::max<int64_t>(1, round_to_int(old_max * (1.0 + v)));
            fighter.set("max_hp", new_max);
            fighter.set("hp", std::clamp<int64_t>(
                                  round_to_int(static_cast<double>(new_max) * ratio), 1, new_max));
        } else if (key == "battle_defense") {
            scale_stat(fighter, "defense", v);
        } else if (key == "artifact_damage") {
            scale_stat(fighter, "attack", v);
        } else if (key == "artifact_speed_percent") {
            add_rate(fighter, "artifact_speed_scale", v, 1.0, 1.0);
        } else if (key == "crit_chance" || key == "crit_damage_percent" || key == "dodge_chance" ||
                   key == "lifesteal_percent") {
            add_rate(fighter, key.c_str(), v, 0.0, 0.0);
        }
        // formation_shield_percent acts on the side, not on a fighter.
    }
}

std::string formation_power_text(FormationHost& host, std::string_view id) {
    return ui::formatted_resource_value(formation_total_power(host, id));
}

std::string formation_bonus_summary_text(FormationHost& host, std::string_view id) {
    Dict def = items::formation_by_id(id);
    if (def.empty()) return "";
    // Like the two label texts below, this shows the bonus of a locked formation as well, at its
    // stored level or at level 1.
    return items::bonus_summary(def, formation_level(host, id));
}

std::string formation_main_bonus_text(FormationHost& host, std::string_view id) {
    Dict def = items::formation_by_id(id);
    if (def.empty()) return "-";
    return def.get_string("main_label") + " +" +
           items::format_percent(items::main_bonus_value(def, formation_level(host, id)));
}

std::string formation_sub_bonus_text(FormationHost& host, std::string_view id) {
    Dict def = items::formation_by_id(id);
    if (def.empty()) return "-";
    return def.get_string("sub_label") + " +" +
           items::format_percent(items::sub_bonus_value(def, formation_level(host, id)));
}

bool set_formation_members(FormationHost& host, std::string_view id, const Array& numbers) {
    Dict& state = host.state();
    // Runs before the write further down, which reaches into the formation's entry in the state.
    items::ensure_formation_state(state);
    const items::FormationRow* row = items::row_for_id(id);
    if (!row) return false;
    Array living;
    {
        RosterScope scope(host);
        for (const Value& v : numbers) {
            if (!v.is_number()) continue;
            Dict person = host.find_person_by_registry(v.as_int());
            // The dead and unknown are dropped before the list is normalized to the seat count, so
            // they cannot take a place from a living member.
            if (person.empty() || people::is_person_deceased(person)) continue;
            living.push_back(v.as_int());
        }
    }
    Array stored = items::normalized_members(Value(living), row->member_count);
    state.get_dict("formations").get_dict(id).set("members", stored);
    // The formation becomes active even when the stored list is empty, so clearing a formation
    // also selects it. The task metric counts only a list with members.
    state.set("active_formation_id", std::string(id));
    if (!stored.empty()) host.increment_task_metric("formation_configurations", 1);
    return true;
}

bool toggle_formation_member(FormationHost& host, std::string_view id, int64_t registry_no) {
    // Checked first because formation_member_limit would answer an unknown id with another
    // formation's seats.
    if (!items::row_for_id(id)) return false;
    Array numbers = formation_registry_numbers(host, id);
    if (numbers.has(Value(registry_no))) {
        numbers.erase(Value(registry_no));
    } else {
        // The limit applies only to adding; removing a member works on a full formation too.
        if (static_cast<int64_t>(numbers.size()) >= formation_member_limit(host, id)) return false;
        numbers.push_back(registry_no);
    }
    return set_formation_members(host, id, numbers);
}

bool clear_formation_members(FormationHost& host, std::string_view id) {
    return set_formation_members(host, id, Array());
}

bool auto_configure_formation(FormationHost& host, std::string_view id) {
    const items::FormationRow* row = items::row_for_id(id);
    if (!row || !formation_unlocked(host, id)) return false;
    Array chosen;
    for (const Value& v : host.sorted_sect_battle_candidates("power")) {
        // Counts the chosen, not the candidates looked at, so one without a registry number is
        // skipped and the next takes the seat. With no candidates at all the formation is emptied
        // and the call still succeeds.
        if (static_cast<int64_t>(chosen.size()) >= row->member_count) break;
        int64_t no = v.as_dict().get_int("registry_no", -1);
        if (no >= 0) chosen.push_back(no);
    }
    return set_formation_members(host, id, chosen);
}

UpgradeResult upgrade_formation(FormationHost& host, std::string_view id) {
    if (!items::row_for_id(id) || !formation_unlocked(host, id)) return UpgradeResult::NOTHING;
    int64_t level = formation_level(host, id);
    if (level >= items::MAX_LEVEL) return UpgradeResult::NOTHING;
    // The price is that of the current level, not the one being reached. Holding exactly the cost
    // is enough, and when stones are short nothing has been changed yet.
    int64_t cost = items::upgrade_stone_cost(items::formation_by_id(id), level);
    Dict& state = host.state();
    int64_t stones = state.get_int("formation_stone");
    if (stones < cost) return UpgradeResult::STONES_SHORT;
    state.set("formation_stone", stones - cost);
    state.get_dict("formations").get_dict(id).set("level", level + 1);
    // Reported last, so refused upgrades do not count towards the task.
    host.increment_task_metric("formation_upgrades", 1);
    return UpgradeResult::UPGRADED;
}

}  // namespace veltmar::battle
