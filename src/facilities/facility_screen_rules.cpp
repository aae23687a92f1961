/*
 * Works out what the facility screens show and runs their actions, with no drawing of its own. The
 * text and view helpers read plain numbers or state records and change nothing. The three
 * fingerprints hash chosen parts of the state, so a screen can compare the result with the one it
 * drew from. run_facility_transaction is the part that writes: it copies the state, runs an
 * action, saves, and restores the copy when the save fails. perform_facility_action puts the timed
 * updates in front of it.
 */
#include "facilities/facility_screen_rules.h"

#include <algorithm>
#include <cstdio>

#include "core/record_io.h"
#include "core/stable_hash.h"
#include "facilities/facility_module.h"
#include "facilities/facility_rules.h"
#include "facilities/sect_facility_catalog.h"
#include "facilities/sect_facility_rules.h"
#include "sect/roster_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "ui/resource_value_rules.h"

namespace veltmar::facilities {

const char* const GRADES[8] = {"一品", "二品", "三品", "四品", "五品", "六品", "七品", "八品"};

namespace {

std::string format(const char* f, int64_t a, int64_t b = 0, int64_t c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, static_cast<long long>(a), static_cast<long long>(b),
                  static_cast<long long>(c));
    return buf;
}

// Two decimals with the trailing zeros and point stripped, then the unit.
std::string scaled(int64_t value, int64_t unit, const char* word) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value) / static_cast<double>(unit));
    std::string s = buf;
    // 16000 over 10000 prints as 1.60 and becomes 1.6; 100000 prints as 10.00 and loses both
    // zeros, then the point. Two passes cover the decimals, so the zero of 10 stays.
    for (int i = 0; i < 2 && !s.empty() && s.back() == '0'; ++i) s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + word;
}

// The values are hashed as one JSON array, so their order is part of the result and must match
// between two fingerprints that are compared.
int64_t hash_values(std::initializer_list<Value> values) {
    Array all;
    for (const Value& v : values) all.push_back(v);
    return stable_hash(to_json(Value(all)));
}

Value facility_record_without_clock(const Dict& state) {
    // A deep copy, so that erasing the clock leaves the live record alone. With the clock left in,
    // its every move would count as a change to redraw for.
    Dict f = state.get_dict("sect_facilities").duplicate(true);
    f.erase("clock");
    return Value(f);
}

}  // namespace

std::string duration_text(int64_t seconds) {
    seconds = std::max<int64_t>(0, seconds);
    return format("%lld时%02lld分%02lld秒", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string compact_count(int64_t value) {
    // 120000000 gives 1.2亿. 123450000 is no multiple of 1000000, so it falls to the next test and
    // gives 12345万; 12345 matches neither and stays in digits.
    if (value >= 100000000 && value % 1000000 == 0) return scaled(value, 100000000, "亿");
    if (value >= 10000 && value % 100 == 0) return scaled(value, 10000, "万");
    return std::to_string(value);
}

std::string concise_duration(int64_t seconds) {
    // The largest unit that divides evenly wins: 90000 gives 25小时, 5400 gives 90分钟, and 0 gives
    // 0天.
    if (seconds % 86400 == 0) return format("%lld天", seconds / 86400);
    if (seconds % 3600 == 0) return format("%lld小时", seconds / 3600);
    if (seconds % 60 == 0) return format("%lld分钟", seconds / 60);
    return format("%lld秒", seconds);
}

std::string clock_text(int64_t seconds) {
    seconds = std::max<int64_t>(0, seconds);
    if (seconds >= 3600)
        return format("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return format("%02lld:%02lld", seconds / 60, seconds % 60);
}

int64_t facility_fingerprint(const Dict& state) {
    return hash_values(
        {facility_record_without_clock(state), state.get("funds"), state.get("inventory_items")});
}

int64_t refinement_fingerprint(const Dict& state, const Dict& person) {
    return hash_values({facility_record_without_clock(state), state.get("funds"),
                        state.get("inventory_items"), Value(person)});
}

// Takes just the furnace and the queue from the facility record, so changes to other facilities do
// not alter it.
int64_t alchemy_fingerprint(const Dict& state) {
    const Dict f = state.get_dict("sect_facilities");
    return hash_values({f.get("furnace"), f.get("alchemy_queue"), state.get("inventory_items"),
                        state.get("funds")});
}

std::string generic_page_title(std::string_view page) {
    if (page == "caves" || page == "residents" || page == "auto") return "洞天世界";
    if (page == "refine") return "淬灵阁";
    return "丹鼎阁";
}

// ---- transactions -------------------------------------------------------------------------

TransactionResult run_facility_transaction(Host& host, const std::function<std::string()>& action,
                                           const TransactionOptions& options) {
    Dict& state = host.roster.state;
    const Dict state_copy = state.duplicate(true);
    std::vector<std::pair<Dict, Dict>> people;
    if (options.people)
        for (const Dict& p : active_people(sect::get_roster(host.roster)))
            people.emplace_back(p, p.duplicate(true));
    TransactionResult result;
    result.reason = action ? action() : std::string();
    // A reason the filter turns down ends here with neither flag set: nothing is saved, and
    // nothing the action did is undone.
    if (options.saves && !options.saves(result.reason)) return result;
    if (shell::save_game(host)) {
        result.saved = true;
        return result;
    }
    // Put everything back in place: the state keys, then every person record.
    for (const std::string& key : state.keys())
        if (!state_copy.has(key)) state.erase(key);
    for (const auto& entry : state_copy) state.set(entry.first, entry.second);
    for (auto& [live, copy] : people) {
        // Clearing first drops keys the action added to the person, which the merge alone would
        // leave behind.
        live.clear();
        live.merge(copy, true);
    }
    result.rolled_back = true;
    result.reason = SAVE_ROLLBACK_TEXT;
    return result;
}

TransactionResult perform_facility_action(Host& host, const std::function<std::string()>& action) {
    // These two run before the copies are taken, so a failed save undoes the action but not them.
    facility_checkpoint(host);
    facility_tick(host);
    return run_facility_transaction(host, action);
}

std::string perform_status(const TransactionResult& result) {
    if (result.rolled_back) return SAVE_ROLLBACK_TEXT;
    return result.reason.empty() ? std::string(ACTION_DONE_TEXT) : result.reason;
}

// The empty reason is success. The other two must match the action's wording exactly, or a paid
// attempt would go unsaved.
bool refinement_paid(const std::string& reason) {
    return reason.empty() || reason == "淬灵失败" || reason == "淬灵失败，装备淬灵等级降低一级";
}

// ---- construction ---------------------------------------------------------------------------

ConstructionCardView construction_card_view(const Dict& state, const Dict& facility) {
    ConstructionCardView v;
    v.level = facility_level(state, facility.get_string("id"));
    v.maxed = v.level >= FACILITY_MAX_LEVEL;
    // The cost is 0 at the top level, so affordable holds there for any funds of 0 or more; maxed
    // is what tells the two cases apart.
    v.cost = v.maxed ? 0 : facility_upgrade_cost(facility, v.level);
    v.affordable = state.get_int("funds") >= v.cost;
    v.action_label = v.maxed ? "满级" : v.level == 0 ? "激活" : "升级";
    v.action_texture = v.level == 0 ? "facility_activate" : "facility_upgrade";
    v.level_value = format("lv.%lld", v.level);
    v.gain_value = format("+%lld/年", 12 * facility_exp_gain(facility, v.level));
    v.cost_text = ui::formatted_resource_value(v.cost);
    return v;
}

int facility_icon_number(int hall_index, int position) {
    static constexpr int SHUFFLED[10] = {3, 8, 1, 6, 10, 4, 9, 2, 7, 5};
    // Hall 0 counts from 1 and hall 1 from 6. Later halls walk the shuffled list five places
    // apart: hall 3, position 1 reads index 6, which is 9. The second modulo lifts a negative
    // remainder back into 0..9.
    int n = position + 1;
    if (hall_index == 1)
        n = position + 6;
    else if (hall_index >= 2)
        n = SHUFFLED[(((hall_index - 2) * 5 + position) % 10 + 10) % 10];
    return std::clamp(n, 1, 10);
}

// ---- alchemy -----------------------------------------------------------------------------------

QueueCardView queue_card_view(const Dict& entry, int64_t now) {
    QueueCardView v;
    if (entry.empty() || !entry.has("kind")) {
        v.status = "空闲";
        return v;
    }
    v.empty = false;
    // Kinds count from 0 and tiers from 1; both are clamped because they index the name tables.
    const int kind = std::clamp(static_cast<int>(entry.get_int("kind")), 0, PILL_KIND_COUNT - 1);
    const int tier = std::clamp(static_cast<int>(entry.get_int("tier", 1)), 1, PILL_TIER_COUNT);
    v.name = PILLS[kind];
    v.tooltip = std::string(GRADES[tier - 1]) + " · " + pill(kind, tier).name;
    const std::string status = entry.get_string("status");
    v.end = entry.get_int("end");
    if (status == "ready") {
        v.ready = true;
        v.status = "领取";
    } else if (status == "brewing") {
        v.brewing = true;
        v.status = "炼制中";
        v.countdown = clock_text(v.end - now);
    } else {
        v.status = "等待中";
    }
    return v;
}

int alchemy_initial_grade(int asked, int64_t furnace) {
    // The upper bound is kept at 1 or more, since std::clamp needs it no lower than the first.
    // Asked 5 with furnace 3 gives 3; furnace 0 gives 1.
    return std::clamp<int>(asked, 1, static_cast<int>(std::max<int64_t>(1, furnace)));
}

int legacy_positions(int64_t furnace) {
    if (furnace <= 0) return 0;
    return furnace <= 3 ? 1 : furnace <= 6 ? 2 : 3;
}

// ---- refinement --------------------------------------------------------------------------------

std::string refinement_validation_reason(const Dict& state, const Dict& person,
                                         std::string_view kind) {
    if (person.empty()) return "请选择角色";
    if (equipment(person, kind).empty()) return "请选择已有装备";
    const int star = stars(person, kind);
    const int64_t smith =
        std::max<int64_t>(1, state.get_dict("sect_facilities").get_int("smith", 1));
    const int64_t realm = person.get_int("facility_highest_realm", 1);
    // The lower of smith and realm sets the cap: smith 3 and realm 2 stop at 10 stars.
    if (star >= 5 * std::min(smith, realm)) return "已达锻台或角色境界的淬灵上限";
    const int index = refine_kind_index(kind);
    if (index >= 0 && realm < SLOT_REALMS[index]) return "装备部位尚未解锁";
    // Sand and gold are checked for the star being attempted, one above the current.
    if (material_count(state, "sand", sand_tier(star + 1)) < 1) return "灵砂不足";
    if (state.get_int("funds") < refine_gold(star + 1)) return "灵石不足";
    return {};
}

// ---- pills
// ---------------------------------------------------------------------------------------

std::string pill_consumer_tip(const std::string& person_name, int64_t count,
                              const std::string& item_name, bool maximum,
                              const std::string& reason) {
    if (!reason.empty()) return reason;
    const std::string name = person_name.empty() ? std::string("角色") : person_name;
    if (maximum) return name + "服用" + std::to_string(count) + "瓶" + item_name;
    return name + "服用了" + item_name;
}

}  // namespace veltmar::facilities
