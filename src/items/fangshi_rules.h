#pragma once

// The market and treasury rules: stateless operations on the game state record. Every
// operation normalises the state first (`ensure_state`), except inside a `read_view` of
// that very record. Refusals come back as `ok` false with a snake_case `reason`, and a
// refused operation leaves the state as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/value.h"
#include "items/fangshi_catalog.h"

namespace veltmar::items {

constexpr int INVENTORY_PAGE_COLUMNS = 10;
constexpr int INVENTORY_PAGE_ROWS = 12;
constexpr int INVENTORY_PAGE_CAPACITY = 120;
constexpr int INVENTORY_PAGE_COUNT = 9;
constexpr int INVENTORY_UPGRADE_ADD_CAPACITY = 120;
constexpr int INVENTORY_UPGRADE_MAX_COUNT = 8;
constexpr int SAFE_CAPACITY_MIN = 4;
constexpr int SAFE_CAPACITY_MAX = 12;
constexpr double HERB_SLOT_CHANCE = 0.12;
constexpr int HERB_FORCE_MISSES = 3;
constexpr int ORDINARY_ROLL_ATTEMPTS = 16;
constexpr int DUSTY_ROLL_ATTEMPTS = 18;
constexpr int REFRESH_GRANT = 10;

// What the market rules need of neighbouring features. The defaults stand in until a
// feature registers its own (formations, the relic collection, the clock).
struct FangshiHooks {
    std::function<void(Dict& state)> ensure_formation_state;
    std::function<bool(const Dict& state, const std::string& formation_id)> formation_unlocked;
    // Unlocks the formation; the formation record (id, name, tier) or empty when unknown.
    std::function<Dict(Dict& state, const std::string& formation_id)> unlock_formation;
    // The relic collection's summed effect of a key, read from the state's collection.
    std::function<double(const Dict& state, const std::string& effect)> relic_effect;
    std::function<int64_t()> now_unix;
};
FangshiHooks& fangshi_hooks();

// The immortal blessing as the market sees it.
bool blessing_active(const Dict& state);
int64_t blessing_boosted_amount(const Dict& state, int64_t amount);
int64_t blessing_purchase_price(const Dict& state, int64_t base);
int refresh_cap(const Dict& state, int base = MONTHLY_REFRESH_CAP);

// The generator of callers that pass none: a stream the host seeds from its own seed
// (a fixed seed until then), never the clock.
SeededRandom& fallback_random();

// ---- state (normalisation, read views, migrations) ----
void ensure_state(Dict& state);
template <class F>
auto read_view(Dict& state, F&& reader) -> decltype(reader());
void push_read_view(const Dict& state);
void pop_read_view();
bool in_read_view(const Dict& state);
void migrate_market_progression(Dict& state);
void initialize_market(Dict& state, SeededRandom& rng);
bool market_slots_follow_current_rules(Dict& state);
bool definition_is_current_market_item(const Dict& definition);
void collect_facility_item(Dict& state, const Dict& definition);
bool is_unique_tier_item(const Dict& definition);
bool facility_has_same_unique_tier(const Dict& state, const Dict& definition);
bool inventory_has_same_unique_tier(const Dict& state, const Dict& definition);
bool dusty_definition_is_owned_unique(const Dict& state, const Dict& definition);

// ---- grid inventory ----
struct Occupancy {
    std::unordered_map<int64_t, bool> cells;
    bool planning = false;  // a plan on a grid that may be empty; still counts as given
    bool empty() const { return cells.empty() && !planning; }
    bool has(int page, int x, int y) const;
    void mark(int page, int x, int y);
};
struct Placement {
    bool ok = false;
    int page = -1;
    int gx = -1;
    int gy = -1;
};
Dict inventory_entry_definition_from_entry(const Dict& entry);
std::pair<int, int> inventory_entry_footprint(const Dict& entry, const Dict& definition = Dict());
Occupancy inventory_occupancy(const Dict& state);
// The page the treasury shows, within the unlocked pages.
int inventory_active_page(const Dict& state);
Placement inventory_find_space(const Dict& state, std::pair<int, int> size, int preferred_page = -1,
                               const Occupancy& override_map = Occupancy());
void mark_inventory_placement(Occupancy& map, int page, int x, int y, std::pair<int, int> size);
bool can_add_item(Dict& state, const std::string& definition_id, int quantity = 1);
bool add_item(Dict& state, const std::string& definition_id, int quantity = 1,
              SeededRandom* rng = nullptr);
bool add_xuhai_loot(Dict& state, const Dict& loot, int preferred_page = -1);
bool remove_item(Dict& state, const std::string& definition_id, int quantity = 1);
int64_t inventory_quantity(Dict& state, const std::string& definition_id);
int64_t inventory_used_slots(Dict& state);
int64_t inventory_free_slots(Dict& state);
std::pair<int, int> storage_item_sort_key(const Dict& entry);
bool storage_item_sort_before(const Dict& a, const Dict& b);
Dict inventory_upgrade_preview(Dict& state);
Dict upgrade_inventory_capacity(Dict& state);
void normalize_inventory_single_slots(Dict& state);
void purge_deleted_inventory_items(Dict& state);
void migrate_inventory_grid_positions(Dict& state);
int64_t next_instance_id(Dict& state);  // takes the next number and raises the counter

// ---- market slots, prices, guest level ----
int64_t spirit_stone_value(double amount);
int guest_level_for_reputation(int64_t reputation);
int guest_level(Dict& state);
int64_t guest_reputation_required_for_next_level(int level);
double guest_discount_rate_for_level(int level);
int64_t discounted_price(int64_t base_price, int guest_level);
int64_t reputation_gain_for_purchase(int64_t price);
int64_t market_slot_price(Dict& state, int slot_index);
void sync_guest_progress(Dict& state);
Dict market_slot_definition(Dict& state, int slot_index);
Dict market_preview_definition(const Dict& definition);
std::string market_slot_purchase_reason(Dict& state, int slot_index);
Dict purchase_market_slot(Dict& state, int slot_index, SeededRandom* rng = nullptr);
Dict refresh_market(Dict& state, SeededRandom& rng);
int64_t add_monthly_refresh(Dict& state);
Dict upgrade_market(Dict& state);
bool slot_unidentified_dusty(const Dict& slot);

// ---- market roll ----
Array generate_market_slots(Dict& state, SeededRandom& rng);
Dict roll_market_definition(int level, SeededRandom& rng, const Dict& state);
Dict roll_definition_for_exact_tier(int tier, int level, SeededRandom& rng, const Dict& state);
Dict roll_any_available_market_definition(int level, SeededRandom& rng, const Dict& state);
Dict roll_definition_from_group(const std::string& group, int tier, int level, SeededRandom& rng,
                                const Dict& state);
std::string roll_group(SeededRandom& rng);
int roll_tier(int top_tier, int highest_tier, SeededRandom& rng, const Dict& state);
bool market_definition_available(const Dict& state, const Dict& definition);
Dict make_market_slot(int slot_id, const Dict& definition, int level, SeededRandom& rng,
                      const Dict& state);
double dusty_chance(const Dict& state);
double accessory_high_tier_weight_bonus(const Dict& state);
Dict roll_dusty_purchase_definition(const Dict& state, const Dict& slot, SeededRandom& rng);
int weighted_index(const std::vector<double>& weights, SeededRandom& rng);
// The choice for a given uniform draw in [0, 1]: a weight of 0 is never chosen.
int weighted_index_for_draw(const std::vector<double>& weights, double draw);
// Whether exploring meets the beast for a draw: a chance of 0 never does.
bool beast_met(double chance, double draw);
void update_pity(Dict& state, const Array& slots, int level);

// ---- item actions ----
Dict inventory_entry_definition(Dict& state, int index);
int inventory_index_for_instance_id(const Dict& state, const std::string& instance_id);
std::string instance_id_text(const Value& id);
int64_t inventory_sale_value(const Dict& state, const Dict& entry, int quantity = -1);
Dict sell_inventory_slot(Dict& state, int index, int quantity = 1);
Dict sell_inventory_instance(Dict& state, const std::string& instance_id, int quantity = 1);
Dict roll_formation_stone_bundle(const Dict& bundle, SeededRandom* rng = nullptr);
Dict open_formation_stone_bundle(Dict& state, int index, SeededRandom* rng = nullptr);
bool can_compose_treasure_map_set(Dict& state, const std::string& fragment_id);
Dict compose_treasure_map_set(Dict& state, const std::string& fragment_id);
Dict explore_treasure_map_slot(Dict& state, int index, SeededRandom* rng = nullptr);
Dict grant_treasure_map_boss_rewards(Dict& state, const std::string& complete_id,
                                     SeededRandom* rng = nullptr, bool victory = true);
bool can_compose_formation_set(Dict& state, const std::string& piece_id);
Dict compose_formation_set(Dict& state, const std::string& piece_id);
bool can_unlock_formation_set(Dict& state, const std::string& complete_id);
Dict unlock_formation_set(Dict& state, const std::string& complete_id);
Dict use_xuhai_safe_expansion(Dict& state, int index);
bool expedition_in_progress(const Dict& state);
Dict repair_owned_equipment(Dict& state, const std::string& source, const std::string& identity);
void normalize_xuhai_screen_instance(Dict& entry, const Dict& definition);
void normalize_xuhai_ship_instance(Dict& entry, const Dict& definition);
void ensure_xuhai_instance_data(Dict& state);

// A map explored into its guardian stays in the save as `treasure_map_pending_battles`
// until the battle's result is granted; on load an unresolved one is kept for the battle
// to resume, or handed back with `refund_pending_treasure_map`.
Array pending_treasure_map_battles(const Dict& state);
Dict resolve_pending_treasure_map_battle(Dict& state, const std::string& pending_id, bool victory,
                                         SeededRandom* rng = nullptr);
Dict refund_pending_treasure_map(Dict& state, const std::string& pending_id);

// ---- expedition return storage ----
std::string return_storage_key(const std::string& zone);
Dict return_storage_item(const Dict& state, const std::string& zone,
                         const std::string& instance_id);
Dict act_on_return_storage_item(Dict& state, const std::string& zone,
                                const std::string& instance_id, const std::string& action,
                                SeededRandom* rng = nullptr);

template <class F>
auto read_view(Dict& state, F&& reader) -> decltype(reader()) {
    ensure_state(state);
    push_read_view(state);
    struct Pop {
        ~Pop() { pop_read_view(); }
    } pop;
    return reader();
}

}  // namespace veltmar::items
