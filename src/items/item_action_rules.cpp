/*
 * Carries out actions on held items: selling, opening stone bundles, composing and exploring maps,
 * composing and unlocking formations, widening the safe and repairing equipment. Actions answer
 * with a Dict whose "ok" flag tells success and whose "reason" names a refusal. Lists and entries
 * fetched from the state share its storage, so an erase or set on them changes the state itself,
 * and a real copy needs duplicate(true). A map fight spans two calls: exploring stores a pending
 * record, which a later grant, resolve or refund takes away. Items in return storage run through
 * the same actions on a deep copy of the state, written back only on success.
 */
#include <algorithm>
#include <cmath>

#include "core/int_math.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"

namespace veltmar::items {

namespace {

Dict refuse(const char* reason) {
    return Dict{{"ok", false}, {"reason", reason}};
}

bool index_ok(const Dict& state, int index) {
    return index >= 0 && index < static_cast<int>(state.get_array("inventory_items").size());
}

// Does no range check, so index_ok must have passed first. The entry returned is the stored one:
// sell_inventory_slot lowers a stack's quantity by setting it on this Dict.
Dict entry_at(const Dict& state, int index) {
    return state.get_array("inventory_items").get_dict(index);
}

// Reads the catalogue, not the inventory, so the result is the full set a map needs, whether or
// not its pieces are held.
std::vector<std::string> map_piece_ids(const std::string& treasure_map_id) {
    std::vector<std::string> out;
    for (const Dict& d : all_items())
        if (d.get_string("category") == "treasure_map_fragment" &&
            d.get_string("treasure_map_id") == treasure_map_id)
            out.push_back(d.get_string("definition_id"));
    return out;
}

// An empty list counts as not held. Without that check a map or formation with no pieces in the
// catalogue would pass, and compose would hand out the complete item for nothing.
bool holds_all(Dict& state, const std::vector<std::string>& ids) {
    if (ids.empty()) return false;
    for (const auto& id : ids)
        if (inventory_quantity(state, id) < 1) return false;
    return true;
}

// Swaps one of each piece for the complete item, or changes nothing. The pieces go first, so the
// room they free can serve the new item. If the complete id is not in the catalogue or add_item
// fails, the inventory and the instance id counter are both put back. Callers must have checked
// holds_all, since the results of remove_item are not looked at.
Dict compose(Dict& state, const std::vector<std::string>& pieces, const std::string& complete_id) {
    // The copy has to be deep and taken before the first removal: a plain handle would follow the
    // removals and leave nothing to restore.
    Array saved = state.get_array("inventory_items").duplicate(true);
    Value saved_counter = state.get("next_item_instance_id");
    for (const auto& id : pieces) remove_item(state, id, 1);
    if (item_by_id(complete_id).empty() || !add_item(state, complete_id, 1)) {
        state.set("inventory_items", saved);
        state.set("next_item_instance_id", saved_counter);
        return Dict{{"ok", false}, {"reason", "compose_failed"}, {"definition_id", complete_id}};
    }
    return Dict{{"ok", true}};
}

// A reversed range collapses to its lower end: lo 50 with hi 20 draws from 50 to 50.
int64_t draw_range(SeededRandom& rng, int64_t lo, int64_t hi) {
    return rng.randi_range(lo, std::max(lo, hi));
}

// Rolls a map's funds and three extra currencies, adds them to the state and returns the amounts
// for display. The multiplier is applied after each draw, so it scales amounts but not chances.
// The order of draws is part of the outcome for a seeded generator: jackpot, funds, then for each
// currency its chance and, on a hit, its amount.
Dict grant_rewards(Dict& state, const Dict& map, int multiplier, SeededRandom& rng) {
    double jackpot_chance = map.get_float("jackpot_chance", 0.0);
    // A chance of zero takes no draw at all, so giving a map a jackpot chance also shifts the
    // later draws from the same generator.
    bool jackpot = jackpot_chance > 0.0 && rng.randf() < jackpot_chance;
    int64_t fallback_min = map.get_int("exchange_value", 0);
    // Missing bounds fall back in steps: the minimum to exchange_value, the maximum to the
    // minimum. A map with only exchange_value 300 therefore pays exactly 300, or 600 with a
    // multiplier of 2.
    int64_t lo =
        jackpot ? map.get_int("jackpot_min", fallback_min) : map.get_int("funds_min", fallback_min);
    int64_t hi = jackpot ? map.get_int("jackpot_max", lo) : map.get_int("funds_max", lo);
    int64_t funds = draw_range(rng, lo, hi) * multiplier;
    Dict result{
        {"ok", true}, {"funds", funds}, {"jackpot", jackpot}, {"reward_multiplier", multiplier}};
    int64_t amounts[3] = {0, 0, 0};
    const char* keys[3] = {"recruit_jade", "aptitude_jade", "formation_stone"};
    for (int i = 0; i < 3; ++i) {
        std::string k = keys[i];
        double chance = std::clamp(map.get_float(k + "_chance", 0.0), 0.0, 1.0);
        if (chance > 0.0 && rng.randf() < chance) {
            int64_t mn = map.get_int(k + "_min", 0);
            amounts[i] = draw_range(rng, mn, map.get_int(k + "_max", mn)) * multiplier;
        }
        // Amount and chance are stored even when the roll missed, so readers of the result find
        // the keys with an amount of 0.
        result.set(k, amounts[i]);
        result.set(k + "_chance", chance);
    }
    state.set("funds", saturating_add(state.get_int("funds"), funds));
    for (int i = 0; i < 3; ++i) state.set(keys[i], state.get_int(keys[i]) + amounts[i]);
    return result;
}

bool is_complete_map(const Dict& d) {
    return d.get_string("category") == "treasure_map_complete";
}

}  // namespace

// The comparison includes equality, so the test for a positive chance is needed: a draw of exactly
// 0.0 would otherwise meet the beast at chance 0.
bool beast_met(double chance, double draw) {
    return chance > 0.0 && draw <= chance;
}

// Gives instance ids one text form, so that an id held as an integer and the same id held as a
// float compare equal: 7 and 7.0 both become "7", while 7.5 becomes "7.500000". Id comparisons in
// this code go through it and not through the raw values.
std::string instance_id_text(const Value& id) {
    if (id.is_int()) return std::to_string(id.as_int());
    if (id.is_float()) {
        double f = id.as_float();
        if (f == std::floor(f)) return std::to_string(static_cast<int64_t>(f));
        return std::to_string(f);
    }
    return id.as_string();
}

// An index out of range yields an empty Dict here, not a refusal with a reason.
Dict inventory_entry_definition(Dict& state, int index) {
    ensure_state(state);
    if (!index_ok(state, index)) return Dict();
    return inventory_entry_definition_from_entry(entry_at(state, index));
}

int inventory_index_for_instance_id(const Dict& state, const std::string& id) {
    // An empty id must not match, or it could select the first entry whose own id has an empty
    // text.
    if (id.empty()) return -1;
    Array items = state.get_array("inventory_items");
    for (size_t i = 0; i < items.size(); ++i)
        if (instance_id_text(items.get_dict(static_cast<int64_t>(i)).get("instance_id")) == id)
            return static_cast<int>(i);
    return -1;
}

// A negative quantity means the whole stack, counted as at least one; zero is taken as it is and
// prices nothing. The unit price is the first key present among sell_price, value and price, so a
// sell_price of 0 is kept and does not fall through to value. The blessing is applied to the
// total, not to each unit.
int64_t inventory_sale_value(const Dict& state, const Dict& entry, int quantity) {
    Dict def = inventory_entry_definition_from_entry(entry);
    int64_t count = quantity < 0 ? std::max<int64_t>(1, entry.get_int("quantity", 1)) : quantity;
    int64_t unit = def.has("sell_price") ? def.get_int("sell_price")
                   : def.has("value")    ? def.get_int("value")
                                         : def.get_int("price", 0);
    return blessing_boosted_amount(state, unit * count);
}

Dict sell_inventory_slot(Dict& state, int index, int quantity) {
    ensure_state(state);
    if (!index_ok(state, index)) return refuse("invalid_slot");
    Dict entry = entry_at(state, index);
    if (entry.get_bool("tutorial_protected")) return refuse("tutorial_protected");
    Dict def = inventory_entry_definition_from_entry(entry);
    if (def.empty()) return refuse("definition_missing");
    int64_t held = std::max<int64_t>(1, entry.get_int("quantity", 1));
    // The request is forced into 1 to held: with 5 held, asking for 9 sells 5 and asking for 0 or
    // -1 sells 1. The whole-stack meaning of a negative quantity in inventory_sale_value is thus
    // not reachable from here.
    int64_t units = std::min<int64_t>(std::max(1, quantity), held);
    int64_t value = inventory_sale_value(state, entry, static_cast<int>(units));
    // Only a stackable entry with units left over stays in its slot. In the other cases the entry
    // is erased and the indexes after it move down by one, so callers must not reuse old indexes.
    if (def.get_bool("stackable") && held > units)
        entry.set("quantity", held - units);
    else
        state.get_array("inventory_items").erase_at(static_cast<size_t>(index));
    state.set("funds", saturating_add(state.get_int("funds"), value));
    return Dict{{"ok", true}, {"gained", value}, {"quantity", units}};
}

Dict sell_inventory_instance(Dict& state, const std::string& id, int quantity) {
    ensure_state(state);
    // The index is looked up after ensure_state and used at once. An instance id stays with its
    // item when slots shift, which an index held by the caller would not.
    int index = inventory_index_for_instance_id(state, id);
    if (index < 0) return refuse("item_missing");
    return sell_inventory_slot(state, index, quantity);
}

// Rolls how many stones a bundle gives without touching any state. A jackpot pays mean times the
// multiplier; other rolls are uniform between the minimum and maximum, then pulled down often
// enough to keep the long-run average at the mean. A null generator means the shared fallback one.
Dict roll_formation_stone_bundle(const Dict& bundle, SeededRandom* rng) {
    SeededRandom& r = rng ? *rng : fallback_random();
    int64_t mean =
        std::max<int64_t>(1, bundle.get_int("average_quantity", FORMATION_STONE_BUNDLE_SIZE));
    // Both bounds default to the mean, so a bundle without them gives a fixed amount before the
    // correction. The maximum is raised to the minimum if it lies below it.
    int64_t mn = std::max<int64_t>(1, bundle.get_int("stone_min", mean));
    int64_t mx = std::max(mn, bundle.get_int("stone_max", mean));
    double chance =
        std::clamp(bundle.get_float("jackpot_chance", FORMATION_STONE_JACKPOT_CHANCE), 0.0, 1.0);
    int64_t mult = std::max<int64_t>(
        2, bundle.get_int("jackpot_multiplier", FORMATION_STONE_JACKPOT_MULTIPLIER));
    bool jackpot = r.randf() < chance;
    int64_t quantity = mean * mult;
    if (!jackpot) {
        quantity = r.randi_range(mn, mx);
        // Jackpots raise the average, so some normal rolls are replaced by the minimum to pay for
        // them. With mean 100, range 80 to 120, chance 0.01 and multiplier 10, normal rolls must
        // average (100 - 10) / 0.99 = 90.9. Their own average is 100, so the correction is 9.09 /
        // 20 = 0.45. If jackpots cost more than the range can give back, the correction stops at 1
        // and the average stays above the mean.
        if (chance > 0.0) {
            double normal_mean = static_cast<double>(mn + mx) / 2.0;
            double desired = (static_cast<double>(mean) - chance * mean * mult) / (1.0 - chance);
            double correction = std::clamp(
                (normal_mean - desired) / std::max(1.0, normal_mean - static_cast<double>(mn)), 0.0,
                1.0);
            if (r.randf() < correction) quantity = mn;
        }
    }
    return Dict{{"ok", true},
                {"definition_id", bundle.get_string("definition_id")},
                {"quantity", quantity},
                {"jackpot", jackpot},
                {"average_quantity", mean}};
}

Dict open_formation_stone_bundle(Dict& state, int index, SeededRandom* rng) {
    ensure_state(state);
    if (!index_ok(state, index)) return refuse("invalid_slot");
    // The definition is read from the catalogue and not merged with the entry, so the odds and
    // amounts come from the catalogue alone.
    Dict def = item_by_id(entry_at(state, index).get_string("definition_id"));
    if (def.get_string("category") != "formation_stone") return refuse("invalid_item");
    Dict roll = roll_formation_stone_bundle(def, rng);
    state.get_array("inventory_items").erase_at(static_cast<size_t>(index));
    state.set("formation_stone",
              saturating_add(state.get_int("formation_stone"), roll.get_int("quantity")));
    return roll;
}

// Any one fragment of a set can stand for the whole set: its treasure_map_id leads to the list of
// pieces. The formation version works the same way through formation_id.
bool can_compose_treasure_map_set(Dict& state, const std::string& fragment_id) {
    Dict def = item_by_id(fragment_id);
    if (def.get_string("category") != "treasure_map_fragment") return false;
    return holds_all(state, map_piece_ids(def.get_string("treasure_map_id")));
}

Dict compose_treasure_map_set(Dict& state, const std::string& fragment_id) {
    ensure_state(state);
    Dict def = item_by_id(fragment_id);
    if (def.get_string("category") != "treasure_map_fragment")
        return refuse("not_treasure_map_fragment");
    std::string map_id = def.get_string("treasure_map_id");
    auto pieces = map_piece_ids(map_id);
    if (!holds_all(state, pieces)) return refuse("treasure_map_set_incomplete");
    // The complete item is found by a naming rule, not by a catalogue link: the map id "river"
    // needs an item "river_complete". Without it compose puts the pieces back and answers
    // "compose_failed".
    std::string complete = map_id + "_complete";
    Dict r = compose(state, pieces, complete);
    if (!r.get_bool("ok")) return r;
    return Dict{{"ok", true},
                {"definition_id", complete},
                {"treasure_map_id", map_id},
                {"name", item_by_id(complete).get_string("name", "藏宝图")}};
}

// Uses up a complete map and then either pays its rewards at once or starts a boss fight. In the
// boss case no reward is paid yet: the result carries the boss data and a pending_id, and the
// caller must later settle that id as won, lost or refunded.
Dict explore_treasure_map_slot(Dict& state, int index, SeededRandom* rng) {
    ensure_state(state);
    if (!index_ok(state, index)) return refuse("invalid_slot");
    Dict entry = entry_at(state, index);
    Dict map = item_by_id(entry.get_string("definition_id"));
    if (!is_complete_map(map)) return refuse("not_treasure_map_complete");
    SeededRandom& r = rng ? *rng : fallback_random();
    // The map goes before the roll, once the refusals are behind. The entry fetched above is still
    // usable and is copied into the pending record below.
    state.get_array("inventory_items").erase_at(static_cast<size_t>(index));
    // The chance is capped at 0.2 whatever the catalogue says; an entry of 0.5 still gives 0.2,
    // which is also the value reported back.
    double chance = std::clamp(map.get_float("boss_chance", 0.0), 0.0, 0.2);
    std::string id = map.get_string("definition_id");
    if (beast_met(chance, r.randf())) {
        int tier = static_cast<int>(std::clamp<int64_t>(map.get_int("tier", 1), 1, 8));
        // Copied deeply because the keys set below would otherwise be written into the catalogue's
        // own boss data.
        Dict boss = map.get_dict("boss").duplicate(true);
        boss.set("tier", tier);
        boss.set("tier_name", map.get_string("tier_name"));
        // Tiers count from 1 and realms from 0, so tier 3 gives realm_index 2. The clamp on tier
        // keeps the index within 0 to 7.
        boss.set("realm_index", tier - 1);
        boss.set("sublevel_index", 2);
        // The map is gone from the treasury; until the battle's result is granted it waits
        // here, so a quit or a crash in the battle cannot lose it.
        int64_t n = next_instance_id(state);
        std::string pending_id = "treasure_map_battle_" + std::to_string(n);
        if (!state.get("treasure_map_pending_battles").is_array())
            state.set("treasure_map_pending_battles", Array());
        state.get_array("treasure_map_pending_battles")
            .push_back(Dict{{"pending_id", pending_id},
                            {"definition_id", id},
                            {"entry", entry.duplicate(true)}});
        return Dict{{"ok", true},
                    {"boss_triggered", true},
                    {"boss_chance", chance},
                    {"definition_id", id},
                    {"treasure_map_id", map.get_string("treasure_map_id")},
                    {"map_name", map.get_string("name", "藏宝图")},
                    {"boss", boss},
                    {"pending_id", pending_id}};
    }
    Dict reward = grant_rewards(state, map, 1, r);
    reward.set("boss_triggered", false);
    reward.set("boss_chance", chance);
    reward.set("definition_id", id);
    reward.set("treasure_map_id", map.get_string("treasure_map_id"));
    return reward;
}

// Returns the stored list itself, so the erase and insert calls of the functions below reach the
// state. Code that loops over it while refunding must duplicate it first, as the load step does,
// because a successful refund removes a record.
Array pending_treasure_map_battles(const Dict& state) {
    return state.get_array("treasure_map_pending_battles");
}

Dict grant_treasure_map_boss_rewards(Dict& state, const std::string& complete_id, SeededRandom* rng,
                                     bool victory) {
    ensure_state(state);
    Dict map = item_by_id(complete_id);
    if (!is_complete_map(map)) return refuse("not_treasure_map_complete");
    SeededRandom& r = rng ? *rng : fallback_random();
    // A lost fight still pays the normal reward; victory doubles the funds and the three
    // currencies, jackpot included.
    Dict reward = grant_rewards(state, map, victory ? 2 : 1, r);
    reward.set("boss_reward", true);
    // The battle is resolved: its waiting map record goes (the oldest of that map).
    Array pending = pending_treasure_map_battles(state);
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending.get_dict(static_cast<int64_t>(i)).get_string("definition_id") == complete_id) {
            pending.erase_at(i);
            break;
        }
    return reward;
}

// Settles one particular fight by moving its record to the front before the grant, which matches
// by map id only. With records A1, B, A2 and a call for A2, the list becomes A2, A1, B and the
// grant then removes A2. Changing the list inside the loop is fine only because the function
// returns right after.
Dict resolve_pending_treasure_map_battle(Dict& state, const std::string& pending_id, bool victory,
                                         SeededRandom* rng) {
    ensure_state(state);
    Array pending = pending_treasure_map_battles(state);
    for (size_t i = 0; i < pending.size(); ++i) {
        Dict rec = pending.get_dict(static_cast<int64_t>(i));
        if (rec.get_string("pending_id") != pending_id) continue;
        pending.erase_at(i);
        pending.insert(0, rec);  // the grant takes the first of its map: make it this one
        return grant_treasure_map_boss_rewards(state, rec.get_string("definition_id"), rng,
                                               victory);
    }
    return refuse("item_missing");
}

Dict refund_pending_treasure_map(Dict& state, const std::string& pending_id) {
    ensure_state(state);
    Array pending = pending_treasure_map_battles(state);
    for (size_t i = 0; i < pending.size(); ++i) {
        Dict rec = pending.get_dict(static_cast<int64_t>(i));
        if (rec.get_string("pending_id") != pending_id) continue;
        std::string id = rec.get_string("definition_id");
        // The map is added before its record is erased, so a failed add leaves the record in place
        // for another try. Any failure of add_item is reported as "inventory_full".
        if (!add_item(state, id, 1))
            return Dict{{"ok", false}, {"reason", "inventory_full"}, {"definition_id", id}};
        pending.erase_at(i);
        return Dict{{"ok", true}, {"definition_id", id}};
    }
    return refuse("item_missing");
}

bool can_compose_formation_set(Dict& state, const std::string& piece_id) {
    Dict def = item_by_id(piece_id);
    if (def.get_string("category") != "formation_fragment") return false;
    return holds_all(state, piece_ids_for_formation(def.get_string("formation_id")));
}

Dict compose_formation_set(Dict& state, const std::string& piece_id) {
    ensure_state(state);
    Dict def = item_by_id(piece_id);
    if (def.get_string("category") != "formation_fragment") return refuse("not_formation_fragment");
    std::string formation = def.get_string("formation_id");
    auto pieces = piece_ids_for_formation(formation);
    if (!holds_all(state, pieces)) return refuse("formation_set_incomplete");
    std::string complete = formation + "_complete";
    Dict r = compose(state, pieces, complete);
    if (!r.get_bool("ok")) return r;
    return Dict{{"ok", true},
                {"definition_id", complete},
                {"formation_id", formation},
                {"formation_name", item_by_id(complete).get_string("name", "阵法")}};
}

bool can_unlock_formation_set(Dict& state, const std::string& complete_id) {
    Dict def = item_by_id(complete_id);
    if (def.get_string("category") != "formation_complete") return false;
    // A formation already unlocked answers false, which keeps unlock_formation_set from using up a
    // further copy.
    if (fangshi_hooks().formation_unlocked(state, def.get_string("formation_id"))) return false;
    return inventory_quantity(state, complete_id) >= 1;
}

Dict unlock_formation_set(Dict& state, const std::string& complete_id) {
    ensure_state(state);
    Dict def = item_by_id(complete_id);
    if (def.get_string("category") != "formation_complete") return refuse("not_formation_complete");
    // One reason covers both causes, already unlocked and not held. The check must come before the
    // removal below.
    if (!can_unlock_formation_set(state, complete_id)) return refuse("formation_locked_or_missing");
    remove_item(state, complete_id, 1);
    std::string formation = def.get_string("formation_id");
    Dict f = fangshi_hooks().unlock_formation(state, formation);
    // Success is read from the hook: an empty Dict from it means the unlock did not happen. The
    // name prefers the hook's data and falls back to the item's definition.
    return Dict{{"ok", !f.empty()},
                {"definition_id", complete_id},
                {"formation_id", formation},
                {"formation_name", f.get_string("name", def.get_string("name", "阵法"))}};
}

// Uses up one expansion item to raise the stored safe capacity, up to SAFE_CAPACITY_MAX. At the
// maximum it refuses before erasing, so the item is kept.
Dict use_xuhai_safe_expansion(Dict& state, int index) {
    ensure_state(state);
    if (!index_ok(state, index)) return refuse("invalid_slot");
    Dict entry = entry_at(state, index);
    Dict def = item_by_id(entry.get_string("definition_id"));
    if (def.get_string("utility_kind") != "safe_expand" &&
        def.get_string("category") != "xuhai_safe_expand")
        return refuse("invalid_item");
    double floor_effect = fangshi_hooks().relic_effect(state, "safe_capacity_floor");
    int64_t floor_cap = floor_effect > 0 ? static_cast<int64_t>(floor_effect) : SAFE_CAPACITY_MIN;
    // The relic's floor is folded in before the addition, so it ends up in the stored value: with
    // 6 stored, a floor of 8 and an item that adds 1, the new capacity is 9, given limits that
    // allow it. A relic effect of zero or less leaves SAFE_CAPACITY_MIN as the floor.
    int64_t old_cap =
        std::clamp<int64_t>(std::max(state.get_int("xuhai_safe_capacity", 4), floor_cap),
                            SAFE_CAPACITY_MIN, SAFE_CAPACITY_MAX);
    if (old_cap >= SAFE_CAPACITY_MAX)
        return Dict{
            {"ok", false}, {"reason", "safe_capacity_max"}, {"capacity", SAFE_CAPACITY_MAX}};
    std::string instance = instance_id_text(entry.get("instance_id"));
    state.get_array("inventory_items").erase_at(static_cast<size_t>(index));
    int64_t cap = std::min<int64_t>(
        SAFE_CAPACITY_MAX, old_cap + std::max<int64_t>(1, def.get_int("safe_capacity_add", 1)));
    state.set("xuhai_safe_capacity", cap);
    // A support slot refers to its item by instance id. If the item just used was equipped there,
    // the slot is cleared, since it would otherwise name an item that is gone. The test for an
    // empty id stops an empty slot from matching an item without an id.
    for (const char* k : {"xuhai_support_1_loadout", "xuhai_support_2_loadout"}) {
        std::string held = instance_id_text(state.get_dict(k).get("inventory_instance_id"));
        if (!held.empty() && held == instance) state.set(k, Dict());
    }
    return Dict{{"ok", true},
                {"definition_id", def.get_string("definition_id")},
                {"name", def.get_string("name", "安全箱扩展道具")},
                {"old_capacity", old_cap},
                {"capacity", cap}};
}

// The mere presence of xuhai_active_equipment counts, whatever it holds, so ending an expedition
// has to remove the key and not just empty it.
bool expedition_in_progress(const Dict& state) {
    return state.has("xuhai_active_equipment") ||
           state.get_dict("xuhai_saved_run").get_bool("active");
}

// Repairs a ship or screen where it lies and charges the funds. The meaning of identity depends on
// source: for "equipped" it is the key of the loadout slot, for the three lists it is an instance
// id. An unknown source finds nothing and is refused as missing equipment.
Dict repair_owned_equipment(Dict& state, const std::string& source, const std::string& identity) {
    if (expedition_in_progress(state)) return refuse("in_expedition");
    Dict record;
    auto find_in = [&](const Array& list) {
        for (const Value& v : list)
            if (instance_id_text(v.as_dict().get("instance_id")) == identity) return v.as_dict();
        return Dict();
    };
    if (source == "equipped")
        record = state.get_dict("xuhai_equipment_loadout").get_dict(identity);
    else if (source == "inventory")
        record = find_in(state.get_array("inventory_items"));
    else if (source == "safe")
        record = find_in(state.get_array("xuhai_return_safe_items"));
    else if (source == "cargo")
        record = find_in(state.get_array("xuhai_return_cargo_items"));
    Dict def = record.empty() ? Dict() : inventory_entry_definition_from_entry(record);
    std::string kind = def.get_string("xuhai_slot");
    if (record.empty() || (kind != "ship" && kind != "screen")) return refuse("missing_equipment");
    RepairQuote q = maintenance_quote(def);
    if (!q.needed) return refuse("full_durability");
    // Funds equal to the cost are enough. The refusals all come before the deduction, so a refused
    // repair costs nothing.
    if (state.get_int("funds") < q.cost) return refuse("funds_insufficient");
    Dict repaired = repaired_equipment(def, kind);
    state.set("funds", state.get_int("funds") - q.cost);
    // The record is the stored Dict, not a copy, so merging the repaired values into it is what
    // saves the repair.
    record.merge(repaired, true);
    return Dict{{"ok", true}, {"item", record}, {"cost", q.cost}, {"new_max", q.new_max}};
}

namespace {

// A ship's or screen's durability after the old capacity is migrated: the full capacity
// from its definition, the worn maximum and the current value clamped under it.
struct XuhaiDurability {
    int64_t full = 1;
    int64_t maximum = 1;
    int64_t current = 1;
};

XuhaiDurability migrated_xuhai_durability(Dict& entry, const Dict& def) {
    int64_t expected = def.has("durability_original_max")
                           ? def.get_int("durability_original_max")
                           : entry.get_int("durability_original_max", 1);
    // Must run before the reads below, because it works on the entry whose durability they take.
    maintenance_migrate_capacity(entry, expected);
    int64_t full = std::max<int64_t>(
        1, def.has("durability_original_max") ? def.get_int("durability_original_max")
           : def.has("durability_new_max")    ? def.get_int("durability_new_max")
                                              : entry.get_int("durability_original_max", 1));
    // Clamped from the outside in: maximum under full, then current under maximum. With full 100,
    // a stored maximum of 120 and a current of 110 both become 100; a maximum of 60 with a current
    // of 80 gives 60 and 60. A missing maximum counts as full, a missing current as the maximum.
    int64_t maximum = std::clamp<int64_t>(entry.get_int("durability_max", full), 0, full);
    int64_t current = std::clamp<int64_t>(entry.get_int("durability_current", maximum), 0, maximum);
    return {full, maximum, current};
}

void store_xuhai_durability(Dict& entry, const XuhaiDurability& d, const char* version_key) {
    entry.set("durability_original_max", d.full);
    entry.set("durability_max", d.maximum);
    entry.set("durability_current", d.current);
    entry.set(version_key, 1);
}

}  // namespace

// A ship at zero durability stays at zero; the one-time restoration applies to screens only.
void normalize_xuhai_ship_instance(Dict& entry, const Dict& def) {
    store_xuhai_durability(entry, migrated_xuhai_durability(entry, def),
                           "xuhai_ship_instance_version");
}

void normalize_xuhai_screen_instance(Dict& entry, const Dict& def) {
    XuhaiDurability d = migrated_xuhai_durability(entry, def);
    // A screen stored at zero before the version mark is made whole, once.
    if (entry.get_int("xuhai_screen_instance_version", 0) < 1 && entry.has("durability_current") &&
        d.current <= 0) {
        d.maximum = d.full;
        d.current = d.full;
    }
    store_xuhai_durability(entry, d, "xuhai_screen_instance_version");
}

// Brings stored expedition items up to the fields their kind needs, writing straight into the
// inventory entries. Entries whose catalogue definition lacks the xuhai_item flag are left alone.
void ensure_xuhai_instance_data(Dict& state) {
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        Dict def = item_by_id(e.get_string("definition_id"));
        if (!def.get_bool("xuhai_item")) continue;
        std::string kind = def.get_string("xuhai_slot");
        if (kind == "escape") {
            int limit = escape_max_uses(def);
            // The quality belongs to the definition, so it is set on a copy for the helper to read
            // and does not end up in the stored entry.
            Dict probe = e.duplicate(true);
            probe.set("xuhai_quality", def.get_string("xuhai_quality"));
            e.set("remaining_uses", escape_remaining_uses(probe));
            e.set("max_uses", limit);
        }
        if (kind == "unlock") e.merge(inventory_entry_definition_from_entry(e), true);
        if (kind == "screen") {
            normalize_xuhai_screen_instance(e, def);
            e.set("shield_rate", def.get_float("shield_rate", 0.0));
        }
        if (kind == "ship") normalize_xuhai_ship_instance(e, def);
        if (kind == "repair") {
            Dict probe = e.duplicate(true);
            probe.set("xuhai_quality", def.get_string("xuhai_quality"));
            // An entry's own restore_value wins; the definition only fills a gap.
            if (!probe.has("restore_value"))
                probe.set("restore_value", def.get_int("restore_value"));
            e.merge(repair_reserve_normalize(probe), true);
            // The merge brings back the quality that was lent to the copy, so it is taken out of
            // the entry again.
            e.erase("xuhai_quality");
        }
        // An item is rolled only while its substat_key is empty, so repeated calls do not reroll
        // it. The tier is passed counting from zero: tier 3 goes in as 2. The normalising call
        // after this also covers a substat rolled just now.
        if ((kind == "screen" || kind == "banner") && def.get_bool("random_substat") &&
            e.get_string("substat_key").empty())
            e.merge(roll_equipment_substat(static_cast<int>(def.get_int("tier", 1)) - 1,
                                           fallback_random()),
                    true);
        if (kind == "screen" || kind == "banner") normalize_equipment_substat(e);
    }
}

// ---- expedition return storage ----

std::string return_storage_key(const std::string& zone) {
    if (zone == "safe") return "xuhai_return_safe_items";
    if (zone == "cargo") return "xuhai_return_cargo_items";
    return "";
}

Dict return_storage_item(const Dict& state, const std::string& zone, const std::string& id) {
    std::string key = return_storage_key(zone);
    if (id.empty() || key.empty()) return Dict();
    for (const Value& v : state.get_array(key))
        if (instance_id_text(v.as_dict().get("instance_id")) == id) return v.as_dict();
    return Dict();
}

namespace {

// Moves one unit of a return-storage item into the working inventory and notes its zone and former
// layout in origins. From a stack of 3, a stack of 2 stays behind and a copy with quantity 1
// moves, both under the same instance id; a single item moves whole.
void project_return_item(Dict& work, const std::string& zone, const std::string& id, Dict& origins,
                         bool first) {
    Array list = work.get_array(return_storage_key(zone));
    for (size_t i = 0; i < list.size(); ++i) {
        Dict item = list.get_dict(static_cast<int64_t>(i));
        if (instance_id_text(item.get("instance_id")) != id) continue;
        // Copied before the quantity is lowered and before the inventory can change its position
        // fields, so the item can be put back as it lay.
        origins.set(id, Dict{{"zone", zone}, {"item", item.duplicate(true)}});
        Dict projected;
        if (item.get_int("quantity", 1) > 1) {
            item.set("quantity", item.get_int("quantity", 1) - 1);
            projected = item.duplicate(true);
            projected.set("quantity", 1);
        } else {
            list.erase_at(i);
            projected = item;
        }
        Array inv = work.get_array("inventory_items");
        if (first)
            inv.insert(0, projected);
        else
            inv.push_back(projected);
        return;
    }
}

}  // namespace

// Runs an inventory action on an item that still lies in return storage. The item, and for
// compositions the set's other pieces, are lent to the inventory of a copied state, the usual
// action runs there, and what was not used goes back to its zone. A failed action returns early
// and the copy is dropped, so the state stays as it was.
Dict act_on_return_storage_item(Dict& state, const std::string& zone, const std::string& id,
                                const std::string& action, SeededRandom* rng) {
    Dict item = return_storage_item(state, zone, id);
    if (item.empty()) return refuse("item_missing");
    Dict def = inventory_entry_definition_from_entry(item);
    if (def.empty()) return refuse("definition_missing");
    if (action == "sell" && item.get_bool("tutorial_protected"))
        return refuse("tutorial_protected");
    // The front group works on a slot number and is called with slot 0, so the item must be first,
    // and ensure_state, which those actions call, must keep it there. The end group finds items by
    // definition id and needs no position.
    static const char* AT_END[] = {"compose_map", "compose_formation", "unlock_formation"};
    static const char* AT_FRONT[] = {"sell", "open_bundle", "expand_safe", "explore_map"};
    bool at_end = std::find(std::begin(AT_END), std::end(AT_END), action) != std::end(AT_END);
    bool known =
        at_end || std::find(std::begin(AT_FRONT), std::end(AT_FRONT), action) != std::end(AT_FRONT);
    if (!known) return refuse("invalid_action");
    Dict work = state.duplicate(true);
    ensure_state(work);
    // Remembers where the player's own items lay, before the lent ones join them, so that a shift
    // caused by the temporary guests can be undone afterwards.
    Dict layouts;
    for (const Value& v : work.get_array("inventory_items")) {
        Dict e = v.as_dict();
        layouts.set(instance_id_text(e.get("instance_id")), e.duplicate(true));
    }
    Dict origins;
    project_return_item(work, zone, id, origins, !at_end);
    std::string def_id = def.get_string("definition_id", item.get_string("definition_id"));
    std::vector<std::string> pieces;
    if (action == "compose_map") pieces = map_piece_ids(def.get_string("treasure_map_id"));
    if (action == "compose_formation")
        pieces = piece_ids_for_formation(def.get_string("formation_id"));
    // Borrows only pieces the inventory lacks, looking in the safe before the cargo. With one
    // piece of three in the inventory and the chosen one lent already, just the third is fetched.
    // A piece found nowhere needs no handling here: the compose call then refuses the set as
    // incomplete.
    for (const auto& piece : pieces) {
        if (inventory_quantity(work, piece) > 0) continue;
        for (const char* z : {"safe", "cargo"}) {
            std::string found;
            for (const Value& v : work.get_array(return_storage_key(z)))
                if (v.as_dict().get_string("definition_id") == piece) {
                    found = instance_id_text(v.as_dict().get("instance_id"));
                    break;
                }
            if (!found.empty()) {
                project_return_item(work, z, found, origins, false);
                break;
            }
        }
    }
    Dict result;
    if (action == "sell")
        result = sell_inventory_slot(work, 0, 1);
    else if (action == "open_bundle")
        result = open_formation_stone_bundle(work, 0, rng);
    else if (action == "expand_safe")
        result = use_xuhai_safe_expansion(work, 0);
    else if (action == "explore_map")
        result = explore_treasure_map_slot(work, 0, rng);
    else if (action == "compose_map")
        result = compose_treasure_map_set(work, def_id);
    else if (action == "compose_formation")
        result = compose_formation_set(work, def_id);
    else
        result = unlock_formation_set(work, def_id);
    if (!result.get_bool("ok")) return result;
    Array inv = work.get_array("inventory_items");
    // Runs from the back because lent items are erased on the way, which would shift the indexes
    // still to come in a forward loop.
    for (size_t i = inv.size(); i-- > 0;) {
        Dict e = inv.get_dict(static_cast<int64_t>(i));
        std::string eid = instance_id_text(e.get("instance_id"));
        bool projected = origins.has(eid);
        Dict layout = projected ? origins.get_dict(eid).get_dict("item") : layouts.get_dict(eid);
        // An entry known to neither record was made by the action itself, such as a composed map,
        // and keeps the place it was given.
        if (!projected && !layouts.has(eid)) continue;
        for (const char* k : {"gx", "gy", "inventory_page", "storage_w", "storage_h"}) {
            if (layout.has(k))
                e.set(k, layout.get(k));
            else
                e.erase(k);
        }
        if (projected) {
            std::string z = origins.get_dict(eid).get_string("zone");
            Array list = work.get_array(return_storage_key(z));
            bool merged = false;
            // If part of the stack stayed in the zone, the unused unit rejoins it: 2 left and 1
            // returned make 3 again. Otherwise the entry is put back at the end of the zone's
            // list.
            for (const Value& v : list) {
                Dict held = v.as_dict();
                if (instance_id_text(held.get("instance_id")) == eid) {
                    held.set("quantity", held.get_int("quantity", 1) + e.get_int("quantity", 1));
                    merged = true;
                    break;
                }
            }
            if (!merged) list.push_back(e);
            inv.erase_at(i);
        }
    }
    ensure_state(work);
    // Writes back only values that are new or differ, so untouched ones stay as they are in the
    // state. A changed list is replaced by the copy's list, so callers should fetch lists from the
    // state again after a success. Keys are added or replaced here but not removed.
    for (const auto& [k, v] : work)
        if (!state.has(k) || !(state.get(k) == v)) state.set(k, v);
    return result;
}

}  // namespace veltmar::items
