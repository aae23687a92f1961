/*
 * Rolls, builds and settles equipment from encounters. A grant compares the person's best item of
 * a kind with the realm cap, picks the new level either by a weighted roll for a choice tier or by
 * plain steps, and writes a change row without placing the item. resolve_item_change_decision
 * later takes that row and either commits the new item and breaks down the old one, or breaks down
 * the new one. Levels are counted in tens: level = (major - 1) * 10 + minor, with minor 1 to 10,
 * so 3-4 is level 24.
 */
#include "xunyuan/xunyuan_equipment_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/random.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/resource_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan/xunyuan_text_rules.h"

namespace veltmar::xunyuan {

namespace {

// Rows are major gain, minor gain and weight, one table per choice tier. Each table must add up to
// 100, because the roll runs over 0 to 100 and the catch-up code fills up to 100. The major rows
// total 1, 10 and 30, and the third table has no row without a gain.
const std::vector<EquipmentGainRow> ROLL_TABLES[3] = {
    {{0, 0, 69.0},
     {0, 1, 15.0},
     {0, 2, 7.5},
     {0, 3, 4.5},
     {0, 4, 2.1},
     {0, 5, 0.9},
     {1, 0, 0.8},
     {2, 0, 0.18},
     {3, 0, 0.02}},
    {{0, 0, 30.0},
     {0, 1, 30.0},
     {0, 2, 15.0},
     {0, 3, 9.0},
     {0, 4, 4.2},
     {0, 5, 1.8},
     {1, 0, 8.0},
     {2, 0, 1.8},
     {3, 0, 0.2}},
    {{0, 1, 35.0},
     {0, 2, 17.5},
     {0, 3, 10.5},
     {0, 4, 4.9},
     {0, 5, 2.1},
     {1, 0, 24.0},
     {2, 0, 5.4},
     {3, 0, 0.6}},
};

struct SlotRow {
    std::string_view kind;
    std::string_view slot;
};
constexpr SlotRow SLOT_NAMES[] = {
    {"artifact", "法器"},     {"martial_art", "功法"}, {"armor", "道基"}, {"crown", "命魂"},
    {"heart_mirror", "道种"}, {"talisman", "异火"},    {"boots", "仙骨"}, {"accessory", "灵源"}};

bool unchanged_row(const EquipmentGainRow& r) {
    return r.major == 0 && r.minor == 0;
}

// The kind's list on the person, made a list when missing or of another type.
Array ensure_list(Dict person, std::string_view kind) {
    std::string key = people::personal_item_list_key(kind);
    if (!person.get(key).is_array()) person.set(key, Array());
    return person.get_array(key);
}

int effect_family(const Dict& effect, std::string_view kind) {
    return static_cast<int>(
        std::clamp<int64_t>(effect.get_int("family", 0), 0, people::equipment_family_max(kind)));
}

// initial_minor takes precedence over minor_stage; with neither, the item starts at minor 1.
int effect_initial_minor(const Dict& effect) {
    int64_t minor = effect.has("initial_minor") ? effect.get_int("initial_minor", 1)
                                                : effect.get_int("minor_stage", 1);
    return static_cast<int>(std::clamp<int64_t>(minor, 1, 10));
}

// The substat key of the effect, else one drawn for the kind.
std::string substat_key_of(XunyuanHost& host, const Dict& effect, std::string_view kind) {
    // The generator is used only when the effect names no key.
    std::string key = effect.get_string("substat_key");
    return key.empty() ? people::roll_equipment_substat_key(&host.rng(), kind) : key;
}

// The new item, both it and the held copy normalised.
Dict build_item(XunyuanHost& host, std::string_view kind, int major, int minor, int family,
                const Dict& effect, const std::string& key, int tier, Dict held) {
    bool special = effect.get_bool("boost", false);
    // The key is resolved against kind and family first, because the value below is rolled for the
    // resolved key.
    std::string resolved = people::resolved_equipment_substat_key(kind, family, key);
    // The default of -1 stands for "not given" and leads to a roll; a stored 0 is kept as a real
    // value.
    double value = effect.get_float("substat_value", -1.0);
    if (value < 0.0)
        value =
            people::roll_equipment_substat_value(&host.rng(), resolved, tier, special, major, minor,
                                                 people::equipment_slot_def(kind).main_stat);
    Dict item =
        people::make_personal_item(kind, major, minor, family, special, resolved, tier, value);
    people::ensure_personal_item_upgrade(item, held);
    return item;
}

}  // namespace

std::string equipment_slot_name(std::string_view kind) {
    for (const SlotRow& row : SLOT_NAMES)
        if (row.kind == kind) return std::string(row.slot);
    return "装备";
}

const std::vector<EquipmentGainRow>& equipment_xunyuan_base_roll_table(int choice_tier) {
    return ROLL_TABLES[std::clamp(choice_tier, 1, 3) - 1];
}

// Raises the chance of a gain for an item whose major lags behind the cap, with gaps above 3
// counted as 3. With a bonus of 0.5, tier 1 goes from 1 major, 30 minor and 69 unchanged to 1.5,
// 45 and 53.5.
std::vector<EquipmentGainRow> equipment_xunyuan_roll_table(int choice_tier, int major_gap) {
    const std::vector<EquipmentGainRow>& base = equipment_xunyuan_base_roll_table(choice_tier);
    double bonus = EQUIPMENT_XUNYUAN_CATCHUP_BONUSES[std::clamp(major_gap, 0, 3)];
    if (bonus == 0.0) return base;
    double major = 0.0, minor = 0.0;
    for (const EquipmentGainRow& r : base) {
        if (r.major > 0)
            major += r.weight;
        else if (r.minor > 0)
            minor += r.weight;
    }
    double new_major = major * (1.0 + bonus);
    // Major gains get their full raise and minor ones only the room left below 100. In tier 3 a
    // bonus of 0.5 makes major 45, so minor is held to 55 instead of 105, and nothing is left
    // unchanged.
    double new_minor = std::min(minor * (1.0 + bonus), 100.0 - new_major);
    double unchanged = std::max(0.0, 100.0 - new_major - new_minor);
    std::vector<EquipmentGainRow> out;
    if (unchanged > 0.0) out.push_back({0, 0, unchanged});
    for (const EquipmentGainRow& r : base) {
        if (unchanged_row(r)) continue;
        // One scale for the whole group keeps the proportions among its rows.
        double scale = r.major > 0 ? new_major / major : new_minor / minor;
        out.push_back({r.major, r.minor, r.weight * scale});
    }
    return out;
}

std::pair<int, int> roll_equipment_xunyuan_gain(XunyuanHost& host, int choice_tier, int major_gap) {
    std::vector<EquipmentGainRow> table = equipment_xunyuan_roll_table(choice_tier, major_gap);
    double roll = host.rng().randf() * 100.0;
    double running = 0.0;
    // Picks the first row whose running total exceeds the roll. In the base table of tier 1 a roll
    // of 80 passes 69 and stops at 84, which is one minor step.
    for (const EquipmentGainRow& r : table) {
        running += r.weight;
        if (running > roll) return {r.major, r.minor};
    }
    // Reached only if rounding leaves the total of the weights at or below the roll; the last row
    // then counts.
    return {table.back().major, table.back().minor};
}

// A major gain keeps the minor and cancels any minor gain: 3-7 with one major becomes 4-7. Minor
// gains carry over: 3-8 plus 5 is level 33, so 4-3. At the cap a major gain adds nothing, and 5-4
// under cap 5 stays 5-4.
std::pair<int, int> equipment_level_after_gains(int base_major, int base_minor, int cap_major,
                                                int major_gain, int minor_gain) {
    int cap = std::clamp(cap_major, 1, 8);
    int major_add = std::max(0, major_gain);
    int major = std::clamp(base_major + major_add, 1, cap);
    int extra = major_add > 0 ? 0 : std::max(0, minor_gain);
    int level = std::clamp((major - 1) * 10 + std::clamp(base_minor, 1, 10) + extra, 1, cap * 10);
    return {(level - 1) / 10 + 1, (level - 1) % 10 + 1};
}

// One major below the realm that unlocks the slot, but at least 1: an unlock realm of 4 gives 3.
int initial_equipment_encounter_major(std::string_view kind) {
    return std::max(1, people::equipment_slot_def(kind).unlock_realm - 1);
}

// A tier_jump counts its steps from the end of the current major: level 23 with one step goes to
// 31, where the normal mode gives 24. Within the cap major it falls back to normal steps. The
// result can equal the old level, which the caller reads as capped; an old level of 0 or less
// gives 1.
int next_item_level(int old_level, int cap_major, std::string_view mode, int steps) {
    int cap = std::clamp(cap_major, 1, 8);
    int cap_level = cap * 10;
    steps = std::max(1, steps);
    if (old_level <= 0) return 1;
    int target = old_level + steps;
    if (mode == "tier_jump") {
        int old_major = (old_level + 9) / 10;
        if (old_major < cap) target = old_major * 10 + steps;
    }
    return std::min(target, cap_level);
}

// 0 means that the effect names no tier, which sends grant_personal_item down its plain path. Any
// tier that is given is held to 1..3, so a stored 0 counts as 1.
int equipment_xunyuan_choice_tier(const Value& effect) {
    const Dict* d = effect.if_dict();
    if (!d) return 0;
    const Value* tier = d->find("choice_tier");
    if (!tier) tier = d->find("xunyuan_tier");
    if (!tier) return 0;
    return static_cast<int>(std::clamp<int64_t>(tier->as_int(), 1, 3));
}

bool personal_item_at_current_realm_cap(const Dict& person, std::string_view kind) {
    Array list = person.get_array(people::personal_item_list_key(kind));
    Dict best = people::best_personal_item(list, kind);
    // A negative index means that no item of the kind is held, and without one there is nothing at
    // the cap.
    if (best.get_int("index", -1) < 0) return false;
    Dict item = best.get_dict("entry");
    return people::personal_item_major(item) == people::item_major_cap(person) &&
           people::personal_item_minor(item) >= 10;
}

int64_t equipment_xunyuan_exp_amount(const Dict& person, int64_t given) {
    int retention = EQUIPMENT_XUNYUAN_EXP_RETENTION[std::clamp<int64_t>(
        person.get_int("jianghu_level_index", 0), 0, 7)];
    if (given <= 0) return 0;
    if (retention >= 100) return given;
    int64_t reduced = rounded_xunyuan_exp_reward(static_cast<double>(given) * retention / 100.0);
    // At least half of the given amount is kept, rounded up to a full hundred but never above the
    // amount itself: 500 keeps at least 300, and 60 keeps all 60. The inner minimum also keeps the
    // clamp's lower bound from passing its upper one.
    int64_t minimum = std::min<int64_t>(given, (given + 199) / 200 * 100);
    return std::clamp(reduced, minimum, given);
}

void grant_personal_item(XunyuanHost& host, Dict state, Dict person, std::string_view kind,
                         int64_t rarity, const Dict& effect, Dict result) {
    int tier = equipment_xunyuan_choice_tier(Value(effect));
    if (tier > 0) {
        grant_xunyuan_tier_personal_item(host, state, person, kind, rarity, effect, result, tier);
        return;
    }
    Array list = ensure_list(person, kind);
    Dict best = people::best_personal_item(list, kind);
    bool held = best.get_int("index", -1) >= 0;
    Dict held_item = best.get_dict("entry");
    // Here a held item passes its family on to the new one; the tiered grant takes the family from
    // the effect instead.
    int family = held ? static_cast<int>(best.get_int("family", 0)) : effect_family(effect, kind);
    int cap = people::item_major_cap(person);
    int old_level = held ? static_cast<int>(best.get_int("level", 0)) : 0;
    int target;
    if (held) {
        // minor_steps wins over level_steps, and one step is the default.
        int64_t steps = effect.has("minor_steps")   ? effect.get_int("minor_steps", 1)
                        : effect.has("level_steps") ? effect.get_int("level_steps", 1)
                                                    : 1;
        target = next_item_level(old_level, cap, effect.get_string("mode", "normal"),
                                 static_cast<int>(steps));
    } else {
        // A first item starts at the slot's initial major and the effect's minor, cut at the cap:
        // 3-4 is level 24, but cap 2 holds it to 20.
        target = std::min(cap * 10, (initial_equipment_encounter_major(kind) - 1) * 10 +
                                        effect_initial_minor(effect));
    }
    bool capped = held && target <= old_level;
    // Splits the level again: 24 gives major 3 and minor 4, while 20 gives 2 and 10, not 3 and 0.
    int major = std::max(1, (target + 9) / 10);
    int minor = (target - 1) % 10 + 1;
    // Key and substat tier are settled before the capped flag is looked at, so a capped grant can
    // also draw from the generator.
    std::string key = substat_key_of(host, effect, kind);
    int sub_tier = effect.get_int("substat_tier", 0) > 0
                       ? static_cast<int>(effect.get_int("substat_tier", 0))
                       : people::roll_equipment_substat_tier_near_major(&host.rng(), major, 2);
    Dict item;
    if (!capped)
        item = build_item(host, kind, major, minor, family, effect, key, sub_tier, held_item);
    // A capped grant still gets its row, with an empty "after" and no pending decision;
    // commit_item_change ignores such a row. The index and list key record where the held item
    // sits, for the later replacement.
    result_list(result, "item_changes")
        .push_back(Dict{{"kind", std::string(kind)},
                        {"before", held ? held_item : Dict()},
                        {"after", item},
                        {"capped", capped},
                        {"cap_major", cap},
                        {"index", best.get_int("index", -1)},
                        {"list_key", people::personal_item_list_key(kind)},
                        {"rarity", rarity},
                        {"pending_decision", !capped && !item.empty()},
                        {"compensation_exp", 0}});
    if (capped)
        result_list(result, "capped_messages")
            .push_back(equipment_slot_name(kind) + "已达当前上限");
}

// Unlike the plain grant, this one has no capped outcome: an item already at its highest level
// still leads to a newly built one and a decision.
void grant_xunyuan_tier_personal_item(XunyuanHost& host, Dict /*state*/, Dict person,
                                      std::string_view kind, int64_t rarity, const Dict& effect,
                                      Dict result, int choice_tier) {
    Array list = ensure_list(person, kind);
    Dict best = people::best_personal_item(list, kind);
    bool held = best.get_int("index", -1) >= 0;
    Dict held_item = best.get_dict("entry");
    int family = effect_family(effect, kind);
    int cap = people::item_major_cap(person);
    int base_major, base_minor;
    if (held) {
        base_major = people::personal_item_major(held_item);
        base_minor = people::personal_item_minor(held_item);
    } else {
        base_major = std::min(cap, initial_equipment_encounter_major(kind));
        base_minor = effect_initial_minor(effect);
    }
    // Only a held item can lag behind: major 3 under cap 5 has gap 2. A first item rolls without
    // the catch-up bonus.
    int gap = held ? std::max(0, cap - base_major) : 0;
    auto [major_gain, minor_gain] = roll_equipment_xunyuan_gain(host, choice_tier, gap);
    // The major rows carry a minor gain of 0, so a first item that rolls one stays at its starting
    // level; minor gains still count.
    if (!held) major_gain = 0;  // a first item never starts above its first tier
    auto [major, minor] =
        equipment_level_after_gains(base_major, base_minor, cap, major_gain, minor_gain);
    std::string key = substat_key_of(host, effect, kind);
    // A positive stored tier is used as given; otherwise the choice tier goes into the roll, where
    // the plain grant passes 2.
    int sub_tier =
        effect.get_int("substat_tier", 0) > 0
            ? static_cast<int>(effect.get_int("substat_tier", 0))
            : people::roll_equipment_substat_tier_near_major(&host.rng(), major, choice_tier);
    Dict item = build_item(host, kind, major, minor, family, effect, key, sub_tier, held_item);
    result_list(result, "item_changes")
        .push_back(Dict{{"kind", std::string(kind)},
                        {"before", held ? held_item : Dict()},
                        {"after", item},
                        {"capped", false},
                        {"cap_major", cap},
                        {"index", best.get_int("index", -1)},
                        {"list_key", people::personal_item_list_key(kind)},
                        {"rarity", rarity},
                        {"xunyuan_tier", choice_tier},
                        {"pending_decision", true},
                        {"compensation_exp", 0}});
}

void commit_item_change(Dict person, const Dict& change) {
    Dict item = change.get_dict("after");
    if (item.empty()) return;
    // A missing list_key means "equipment", while an empty one is worked out from the kind.
    std::string key = change.get_string("list_key", "equipment");
    if (key.empty()) {
        std::string kind = change.get_string("kind", "artifact");
        key = people::personal_item_list_key(kind.empty() ? "artifact" : kind);
    }
    if (!person.get(key).is_array()) person.set(key, Array());
    Array list = person.get_array(key);
    // The index is the position noted when the item was granted, so the list must keep its order
    // until the decision. An index of -1 or one past the end appends the item.
    int64_t index = change.get_int("index", -1);
    if (index >= 0 && index < static_cast<int64_t>(list.size()))
        list[static_cast<size_t>(index)] = item.duplicate(true);
    else
        list.push_back(item.duplicate(true));
}

void apply_item_decompose_rewards(XunyuanHost& host, Dict state, Dict person, int64_t rarity,
                                  const Dict& item, bool large, Dict result,
                                  int64_t compensation_exp) {
    std::string scale = large ? "large_exp" : "small_exp";
    // Higher items give more experience: about 0.68 times the base amount at level 1 and about
    // 2.87 times at level 80. The stones do not depend on the level.
    double level_multiplier =
        0.65 + static_cast<double>(std::max(1, people::personal_item_level(item))) / 36.0;
    int64_t funds = funds_amount(host, person, rarity, large ? "small_reward" : "tiny_reward");
    if (funds > 0) funds *= std::max<int64_t>(1, host.funds_reward_multiplier());
    int64_t exp = rounded_xunyuan_exp_reward(
        static_cast<double>(martial_exp_amount(host, person, rarity, Value(scale))) *
        level_multiplier);
    // Retention is applied before the setting's multiplier, as in apply_effects, so the
    // retention's floor is measured on the unmultiplied amount.
    exp = equipment_xunyuan_exp_amount(person, exp) *
          std::max<int64_t>(1, host.exp_reward_multiplier());
    int64_t compensation = std::max<int64_t>(0, compensation_exp);
    people::adjust_resource(state, "funds", funds, result, "item_decompose");

    // The compensation was already reduced and multiplied in apply_effects, so it is added as it
    // stands. Both parts are paid at once in one row, and the fields below keep them apart.
    Dict row = add_exp_with_row(host, person, exp + compensation);
    row.set("source", "item_decompose");
    row.set("decomposition_exp", exp);
    row.set("compensation_exp", compensation);
    result_list(result, "exp_changes").push_back(row);
}

Dict resolve_item_change_decision(XunyuanHost& host, Dict state, Dict person, const Dict& change,
                                  bool replace_item) {
    // Taken before anything changes, since finalize_result gets it for comparison with the person
    // afterwards.
    Dict before = actor_snapshot(host, person);
    // Both items are duplicated because ensure_personal_item_upgrade works on them, and the change
    // row handed in should keep its own.
    Dict old_item = change.get_dict("before").duplicate(true);
    Dict new_item = change.get_dict("after").duplicate(true);
    people::ensure_personal_item_upgrade(new_item, old_item);
    // Nothing was held before, so there is no old item to break down and the texts speak of a
    // gain.
    bool first = replace_item && old_item.empty();
    std::string text = first ? "获得" : (replace_item ? "替换" : "分解");
    std::string result_text = first          ? "已获得新装备。"
                              : replace_item ? "新物已替换，旧物分解为灵石和修行经验。"
                                             : "新物已分解，化为更多灵石和修行经验。";
    int64_t rarity = change.get_int("rarity", 1);
    Dict choice{{"text", text}, {"result_text", result_text}};
    Dict result = empty_result(Dict{{"rarity", rarity}}, choice);
    result.set("before_snapshot", before);
    int64_t compensation = std::max<int64_t>(0, change.get_int("compensation_exp", 0));
    if (replace_item && !new_item.empty()) {
        // The adjusted item goes into a shallow copy of the row, which leaves the caller's "after"
        // in place.
        Dict committed = change.duplicate(false);
        committed.set("after", new_item);
        commit_item_change(person, committed);
        // The replaced item pays the small rates, while declining the new one below pays the large
        // rates. The compensation goes with whichever item is broken down.
        if (!old_item.empty())
            apply_item_decompose_rewards(host, state, person, rarity, old_item, false, result,
                                         compensation);
    } else if (!new_item.empty()) {
        apply_item_decompose_rewards(host, state, person, rarity, new_item, true, result,
                                     compensation);
    }
    return finalize_result(host, person, Dict{{"rarity", rarity}, {"name", "寻缘物品"}}, choice,
                           result, before);
}

}  // namespace veltmar::xunyuan
