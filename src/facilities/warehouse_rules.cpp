/*
 * Turns the card table and the levels stored in the game state into comprehension bonuses, upgrade
 * costs and roster requirements. Functions that take the state first fill in missing levels, so a
 * new or partial save reads like a complete one. A bonus query sorts the person into a class, adds
 * up the cards that apply to it and keeps the sum for that class. An upgrade checks its conditions
 * before it writes to the state.
 */
#include "facilities/warehouse_rules.h"

#include <algorithm>

#include "items/fangshi_rules.h"
#include "people/income_rules.h"
#include "people/person_rules.h"
#include "shell/game_state_rules.h"

namespace veltmar::facilities {

const std::vector<WarehouseCardDefinition>& warehouse_definitions() {
    // Columns follow the struct's field order: after target_kind come base_bonus, start_level,
    // cost_base, unlock_base and action. The static table is built once, so pointers into it stay
    // valid between calls.
    static const std::vector<WarehouseCardDefinition> cards = {
        {"gate_camp", "山门灵坛", "青石山门阵", "所有人生效", "all", 5, 1, 0, 0, "升级"},
        {"disciple_carriage", "门人云舟", "轻云飞舟", "所有非领导门内司职生效", "non_leadership", 5,
         0, 20, 30, "配备"},
        {"steward_carriage", "执事法驾", "执事灵舟", "所有领导门内司职生效", "leadership", 10, 0,
         30, 60, "配备"},
        {"attendant_quarters", "亲随洞府", "清修洞府", "对掌门生效", "leader", 10, 0, 40, 100,
         "安排"},
        {"leader_courtyard", "掌门洞天", "听雨洞天", "对掌门生效", "leader", 10, 0, 50, 200,
         "安排"},
        {"sect_treasury", "宗门宝库", "宗门宝库", "对掌门生效", "leader", 10, 0, 60, 300, "安排"},
    };
    return cards;
}

const WarehouseCardDefinition* warehouse_by_id(std::string_view id) {
    for (const auto& c : warehouse_definitions())
        if (c.id == id) return &c;
    return nullptr;
}

// Adds missing cards without touching stored levels, so repeated calls change nothing more.
// gate_camp starts at 1, the others at 0.
void ensure_warehouse(Dict& state) {
    if (!state.get("warehouse").is_dict())
        state.set("warehouse", shell::default_warehouse_levels());
    Dict w = state.get_dict("warehouse");
    for (const auto& c : warehouse_definitions())
        if (!w.has(c.id)) w.set(c.id, c.start_level);
}

int warehouse_level(Dict& state, std::string_view id) {
    ensure_warehouse(state);
    return static_cast<int>(
        std::clamp<int64_t>(state.get_dict("warehouse").get_int(id), 0, WAREHOUSE_MAX_LEVEL));
}

int64_t warehouse_upgrade_cost(const WarehouseCardDefinition& card, int level) {
    const double base = card.id == "gate_camp" ? 5.0 * level : card.cost_base + 5.0 * level;
    return items::spirit_stone_value(base * SPIRIT_ECONOMY_PRICE_MULTIPLIER);
}

// For disciple_carriage going to level 1, (30 + 0) * 8 = 240 is passed on; for level 3 it is (30 +
// 10) * 8 = 320.
int64_t warehouse_unlock_required(const WarehouseCardDefinition& card, int target_level) {
    return items::spirit_stone_value((card.unlock_base + 5.0 * std::max(target_level - 1, 0)) *
                                     SPIRIT_ECONOMY_PRICE_MULTIPLIER);
}

int64_t warehouse_item_bonus(const WarehouseCardDefinition& card, int level) {
    if (level <= 0 || card.base_bonus <= 0) return 0;
    int64_t bonus = card.base_bonus;
    for (int l = 1; l < level; ++l) {
        // Tested before doubling, so the product cannot overflow. A base of 5 gives 5, 10, 20 at
        // levels 1 to 3 and reaches the cap at level 59.
        if (bonus > WAREHOUSE_BONUS_CAP / 2) return WAREHOUSE_BONUS_CAP;
        bonus *= 2;
    }
    return std::min(bonus, WAREHOUSE_BONUS_CAP);
}

int64_t total_warehouse_bonus(Dict& state) {
    int64_t total = 0;
    for (const auto& c : warehouse_definitions())
        total += warehouse_item_bonus(c, warehouse_level(state, c.id));
    return total;
}

std::string warehouse_effect_text(const WarehouseCardDefinition& card, int level) {
    return "当前总加成：悟性 +" +
           std::to_string(level <= 0 ? 0 : warehouse_item_bonus(card, level));
}

std::string warehouse_person_class(const Dict& person, people::PeopleHost* host) {
    // The leader test comes first, so a leader who also holds a leadership post counts as "leader"
    // and gets the leader cards.
    if (people::is_leader_person(person, host)) return "leader";
    if (people::is_leadership_position(person.get_string("member_post"), host)) return "leadership";
    return "non_leadership";
}

bool warehouse_bonus_applies(const WarehouseCardDefinition& card, const Dict& person,
                             people::PeopleHost* host) {
    if (card.target_kind == "all") return true;
    const std::string cls = warehouse_person_class(person, host);
    if (card.target_kind == "non_leadership") return cls == "non_leadership";
    if (card.target_kind == "leadership") return cls == "leadership";
    if (card.target_kind == "leader") return cls == "leader";
    return false;
}

int64_t WarehouseBonusCache::comprehension_bonus(Dict& state, const Dict& person,
                                                 people::PeopleHost* host) {
    ensure_warehouse(state);
    const std::string cls = warehouse_person_class(person, host);
    auto it = by_class_.find(cls);
    // The key is the class alone: the first person's sum serves the whole class, since a card's
    // reach depends on nothing else about the person. Levels are not in the key, so a kept sum
    // outlives a level change until clear().
    if (it != by_class_.end()) return it->second;
    int64_t sum = 0;
    for (const auto& c : warehouse_definitions())
        if (warehouse_bonus_applies(c, person, host))
            sum += warehouse_item_bonus(c, warehouse_level(state, c.id));
    by_class_[cls] = sum;
    return sum;
}

bool upgrade_warehouse_item(Dict& state, std::string_view id, int64_t roster_size) {
    ensure_warehouse(state);
    const WarehouseCardDefinition* card = warehouse_by_id(id);
    if (!card) return false;
    const int level = warehouse_level(state, id);
    if (level >= WAREHOUSE_MAX_LEVEL) return false;
    // The cost comes from the current level, the roster requirement from the next one.
    const int64_t cost = warehouse_upgrade_cost(*card, level);
    const int64_t required = warehouse_unlock_required(*card, level + 1);
    const int64_t jade = state.get_int("aptitude_jade");
    if (roster_size < required || jade < cost) return false;
    state.set("aptitude_jade", jade - cost);
    state.get_dict("warehouse").set(id, level + 1);
    return true;
}

}  // namespace veltmar::facilities
