/*
 * Brings a market and inventory state into a complete, current shape and answers which unique-tier
 * items are already owned. ensure_state fills in defaults, runs flagged one-time migrations, then
 * clamps and derives the remaining fields; it can be called again and again because finished
 * migrations are skipped. While a state is registered as a read view, ensure_state leaves it
 * alone, so it should be complete before it is pushed. Replaceable hooks supply the clock and the
 * formation functions, and the blessing helpers take their time from that clock.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/formation_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "people/immortal_blessing_rules.h"
#include "platform/clock.h"

namespace veltmar::items {

namespace {

// A stack of state identities kept for the life of the program. Holding it in a function gives it
// a defined first use, whatever the order in which other statics are set up.
std::vector<const void*>& read_views() {
    static std::vector<const void*> views;
    return views;
}

// Writes only when the key is absent; a stored value of the wrong type is left for the caller to
// deal with. The deep duplicate keeps the stored default separate from the value passed in.
void add_default(Dict& state, const char* key, const Value& v) {
    if (!state.has(key)) state.set(key, v.duplicate(true));
}

// Entries without a tier are matched by their level, and those with neither count as 0.
int64_t tier_of_entry(const Dict& e) {
    return e.has("tier") ? e.get_int("tier") : e.get_int("level", 0);
}

bool collection_has_tier(const Dict& state, const char* key, int64_t tier) {
    for (const Value& v : state.get_array(key))
        if (tier_of_entry(v.as_dict()) == tier) return true;
    return false;
}

}  // namespace

// The defaults are installed on the first call, and the returned reference lets callers replace
// single hooks. ensure_formation_state may be left empty, since ensure_state tests it before the
// call; now_unix is called without a test by the blessing helpers and must stay set.
FangshiHooks& fangshi_hooks() {
    static FangshiHooks hooks = [] {
        FangshiHooks h;
        h.ensure_formation_state = [](Dict& state) { items::ensure_formation_state(state); };
        h.formation_unlocked = [](const Dict& state, const std::string& id) {
            // is_unlocked is handed a non-const Dict, which the const parameter cannot provide,
            // hence the local variable.
            Dict s = state;
            return items::is_unlocked(s, id);
        };
        h.unlock_formation = [](Dict& state, const std::string& id) {
            return items::unlock_formation(state, id);
        };
        h.relic_effect = [](const Dict&, const std::string&) { return 0.0; };
        h.now_unix = [] { return platform::unix_time(); };
        return h;
    }();
    return hooks;
}

// The blessing's own rules, read on the market's clock.
bool blessing_active(const Dict& state) {
    return people::immortal_blessing::active(state, fangshi_hooks().now_unix());
}

int64_t blessing_boosted_amount(const Dict& state, int64_t amount) {
    return people::immortal_blessing::boosted_amount(state, amount, fangshi_hooks().now_unix());
}

int64_t blessing_purchase_price(const Dict& state, int64_t base) {
    return people::immortal_blessing::purchase_price(state, base, fangshi_hooks().now_unix());
}

int refresh_cap(const Dict& state, int base) {
    return people::immortal_blessing::refresh_cap(state, base, fangshi_hooks().now_unix());
}

// One generator shared by the callers that bring none of their own. The seed is fixed, so its
// sequence starts the same in each run of the program.
SeededRandom& fallback_random() {
    static SeededRandom rng(0x5eed0f5a11ULL);
    return rng;
}

void push_read_view(const Dict& state) {
    read_views().push_back(state.identity());
}

// Removes the latest entry whichever state it belongs to, so pushes and pops must be nested in
// pairs. A state pushed twice remains a view until both entries are gone.
void pop_read_view() {
    if (!read_views().empty()) read_views().pop_back();
}

bool in_read_view(const Dict& state) {
    const auto& v = read_views();
    return std::find(v.begin(), v.end(), state.identity()) != v.end();
}

// The order matters: defaults come first so that later steps find their keys, shape repair
// precedes the loops over slots and items, and clamping precedes the values derived from the
// clamped fields. Because of the writes, even functions that merely report a price or level take a
// mutable state.
void ensure_state(Dict& state) {
    if (in_read_view(state)) return;
    add_default(state, "market_level", 1);
    add_default(state, "market_free_refreshes", 0);
    add_default(state, "market_bonus_refreshes", 0);
    add_default(state, "market_refresh_timer", 0.0);
    add_default(state, "market_reputation", 0);
    add_default(state, "market_guest_level", 0);
    add_default(state, "market_slots", Array());
    add_default(state, "market_pity_near_top", 0);
    add_default(state, "market_pity_top", 0);
    add_default(state, "formation_stone", 0);
    add_default(state, "inventory_capacity", INVENTORY_INITIAL_CAPACITY);
    add_default(state, "inventory_upgrade_count", 0);
    add_default(state, "inventory_unlocked_pages", 1);
    add_default(state, "inventory_active_page", 0);
    add_default(state, "inventory_items", Array());
    add_default(state, "next_item_instance_id", 1);
    add_default(state, "ancestor_slots", Array());
    add_default(state, "refining_furnaces", Array());
    add_default(state, "refining_furnace_level", 1);
    add_default(state, "xuhai_safe_capacity", SAFE_CAPACITY_MIN);
    add_default(state, "xuhai_safe_upgrade_purchased", Array());
    add_default(state, "xuhai_equipment_loadout", Dict());
    add_default(state, "xuhai_support_1_loadout", Dict());
    add_default(state, "xuhai_support_2_loadout", Dict());
    add_default(state, "xuhai_return_cargo_items", Array());
    add_default(state, "xuhai_return_safe_items", Array());
    // Stored values of the wrong shape would break every later step; they start over empty.
    for (const char* k :
         {"market_slots", "inventory_items", "xuhai_return_cargo_items", "xuhai_return_safe_items"})
        if (!state.get(k).is_array()) state.set(k, Array());

    // Several of these keys have no default above, so an empty Dict stands in where one is absent.
    // The flags are set after the loop, which keeps the migration from running on every call.
    if (!state.get_bool("time_core_names_v2")) {
        for (const char* k : {"market_slots", "inventory_items", "xuhai_equipment_loadout",
                              "xuhai_support_1_loadout", "xuhai_support_2_loadout",
                              "xuhai_active_equipment", "xuhai_active_supports", "xuhai_saved_run",
                              "xuhai_return_cargo_items", "xuhai_return_safe_items"})
            migrate_time_cores(state.get(k, Dict()));
        state.set("time_core_tiers_v1", true);
        state.set("time_core_names_v2", true);
    }
    state.set("market_free_refreshes",
              std::max<int64_t>(0, state.get_int("market_free_refreshes")));
    state.set("market_bonus_refreshes",
              std::max<int64_t>(0, state.get_int("market_bonus_refreshes")));
    // market_slot_price prefers the price saved in a slot, so bundles already on the board would
    // keep their old price. This copies the current bundle price into them once.
    if (!state.get_bool("market_stone_prices_20261001")) {
        for (const Value& sv : state.get_array("market_slots")) {
            Dict slot = sv.as_dict();
            for (const Value& b : formation_stone_bundles())
                if (b.as_dict().get_string("id") == slot.get_string("definition_id"))
                    slot.set("price", b.as_dict().get_int("price"));
        }
        state.set("market_stone_prices_20261001", true);
    }
    if (!state.get_bool("market_single_herb_v2")) {
        for (const Value& sv : state.get_array("market_slots")) {
            Dict slot = sv.as_dict();
            if (slot.get_string("definition_id").rfind("facility_herb_", 0) != 0) continue;
            // A stock below 4 means that some was already taken, so the slot becomes sold out: 3
            // turns into purchased with stock 0, while an untouched 4 becomes a single item with
            // stock 1. The flag is essential, because on a second run that stock of 1 would itself
            // count as below 4 and mark the herb as sold.
            if (slot.has("stock") && slot.get_int("stock") < 4) slot.set("purchased", true);
            slot.set("stock", slot.get_bool("purchased") ? 0 : 1);
        }
        state.set("market_single_herb_v2", true);
    }
    state.set("market_refresh_timer",
              std::clamp(state.get_float("market_refresh_timer"), 0.0, 10.0));
    state.set("market_reputation", std::max<int64_t>(0, state.get_int("market_reputation")));
    // Must follow the lines that default and clamp the reputation, since the guest level is
    // computed from it.
    sync_guest_progress(state);
    state.set("xuhai_safe_capacity", std::clamp<int64_t>(state.get_int("xuhai_safe_capacity"),
                                                         SAFE_CAPACITY_MIN, SAFE_CAPACITY_MAX));
    // Pages and upgrades describe the same progress, and the larger one wins. With 2 upgrades but
    // 1 unlocked page, from_upgrades is 3, so given a limit of at least 3 the state ends with 3
    // pages, 2 upgrades and a capacity of three pages. A stored capacity is always overwritten.
    int64_t from_upgrades =
        std::clamp<int64_t>(state.get_int("inventory_upgrade_count") + 1, 1, INVENTORY_PAGE_COUNT);
    int64_t pages =
        std::clamp<int64_t>(std::max(state.get_int("inventory_unlocked_pages"), from_upgrades), 1,
                            INVENTORY_PAGE_COUNT);
    state.set("inventory_unlocked_pages", pages);
    state.set("inventory_upgrade_count", pages - 1);
    state.set("inventory_active_page", inventory_active_page(state));
    state.set("inventory_capacity", pages * INVENTORY_PAGE_CAPACITY);
    normalize_inventory_single_slots(state);
    purge_deleted_inventory_items(state);
    for (const char* k : {"inventory_items", "xuhai_equipment_loadout", "xuhai_active_equipment",
                          "xuhai_saved_run", "xuhai_return_cargo_items", "xuhai_return_safe_items"})
        if (state.has(k)) migrate_equipment_capacity(state.get(k));
    ensure_xuhai_instance_data(state);
    for (const char* k : {"inventory_items", "xuhai_return_safe_items", "xuhai_return_cargo_items",
                          "xuhai_saved_run"})
        if (state.has(k)) refresh_stored_loot_values(state.get(k));
    migrate_inventory_grid_positions(state);
    if (fangshi_hooks().ensure_formation_state) fangshi_hooks().ensure_formation_state(state);
}

// Converts a level from the former scale of 1 to 8 through market_legacy_level. The version check
// is needed because a converted level looks like any other and would be converted a second time.
void migrate_market_progression(Dict& state) {
    if (state.get_int("market_progression_version", 0) >= MARKET_PROGRESSION_VERSION) return;
    int legacy = static_cast<int>(std::clamp<int64_t>(state.get_int("market_level", 1), 1, 8));
    state.set("market_level", market_legacy_level(legacy));
    state.set("market_progression_version", MARKET_PROGRESSION_VERSION);
}

bool definition_is_current_market_item(const Dict& d) {
    return !d.empty() && is_market_group(d.get_string("market_group"));
}

// Tells whether a stored board can be kept. It needs the exact number of slots, and the shown and
// real definitions must both still belong to a market group. For an unidentified dusty slot the
// real one is skipped, as it has not been chosen yet.
bool market_slots_follow_current_rules(Dict& state) {
    Array slots = state.get_array("market_slots");
    if (static_cast<int>(slots.size()) != MARKET_SLOT_COUNT) return false;
    for (const Value& v : slots) {
        Dict slot = v.as_dict();
        if (!definition_is_current_market_item(item_by_id(slot.get_string("definition_id"))))
            return false;
        if (slot_unidentified_dusty(slot)) continue;
        std::string real = slot.has("real_definition_id") ? slot.get_string("real_definition_id")
                                                          : slot.get_string("definition_id");
        if (!definition_is_current_market_item(item_by_id(real))) return false;
    }
    return true;
}

// Keeps a valid board, so loading does not hand out a free refresh. Otherwise a new one is rolled,
// which also updates the pity and herb counters.
void initialize_market(Dict& state, SeededRandom& rng) {
    ensure_state(state);
    if (!market_slots_follow_current_rules(state)) generate_market_slots(state, rng);
}

void collect_facility_item(Dict& state, const Dict& d) {
    std::string cat = d.get_string("category");
    const char* field = cat == "refining_furnace" ? "smith" : "furnace";
    if (state.get("sect_facilities").is_dict()) {
        Dict f = state.get_dict("sect_facilities");
        f.set(field, std::max(f.get_int(field, 0), d.get_int("tier", 1)));
    }
    const char* list_key = nullptr;
    const char* level_key = nullptr;
    if (cat == "refining_furnace") {
        list_key = "refining_furnaces";
        level_key = "refining_furnace_level";
    } else if (cat == "alchemy_material") {
        list_key = "alchemy_furnaces";
        level_key = "alchemy_furnace_level";
    } else {
        return;
    }
    int64_t tier = std::clamp<int64_t>(d.get_int("tier", 1), 1, 8);
    if (!state.get(list_key).is_array()) state.set(list_key, Array());
    // The list keeps one entry per tier, so collecting the same tier again adds nothing. The level
    // below only rises: after tier 3, collecting tier 2 adds an entry for 2 and leaves the level
    // at 3.
    if (!collection_has_tier(state, list_key, tier))
        state.get_array(list_key).push_back(Dict{
            {"definition_id", d.get_string("definition_id")}, {"tier", tier}, {"level", tier}});
    state.set(level_key, std::max(state.get_int(level_key, 1), tier));
}

// alchemy_material is not in this list although its furnaces are also tracked by tier;
// market_definition_available covers that category by calling facility_has_same_unique_tier
// directly.
bool is_unique_tier_item(const Dict& d) {
    std::string cat = d.get_string("category");
    return cat == "refining_furnace" || cat == "luck_accessory";
}

bool facility_has_same_unique_tier(const Dict& state, const Dict& d) {
    std::string cat = d.get_string("category");
    int64_t tier = d.get_int("tier", 0);
    if (cat == "refining_furnace") return collection_has_tier(state, "refining_furnaces", tier);
    if (cat == "alchemy_material") return collection_has_tier(state, "alchemy_furnaces", tier);
    return false;
}

// Counts an item as owned when its tier is already installed in the facility or when an inventory
// item of the same category has that tier. The definition id plays no part, so two different
// accessories of tier 4 count as the same. Items that are not unique by tier give false.
bool inventory_has_same_unique_tier(const Dict& state, const Dict& d) {
    if (!is_unique_tier_item(d)) return false;
    if (facility_has_same_unique_tier(state, d)) return true;
    std::string cat = d.get_string("category");
    int64_t tier = d.get_int("tier", 0);
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        Dict def = item_by_id(e.get_string("definition_id"));
        if (def.get_string("category") == cat && def.get_int("tier", 0) == tier) return true;
    }
    return false;
}

bool dusty_definition_is_owned_unique(const Dict& state, const Dict& d) {
    return is_unique_tier_item(d) && inventory_has_same_unique_tier(state, d);
}

}  // namespace veltmar::items
