#pragma once

// Loot boxes and their timed search, over the run record (the run keys the expedition dialog
// carries: `route`, `relic_effects`, `quality_pity`, `loot_boxes`, `loot_items`,
// `active_loot_box_key`, `loot_grid_size`, `defeated_encounters` and the search keys).
// A container's box is rolled once, when it is first searched, and kept for the run.

#include <cstdint>
#include <string>
#include <utility>

#include "core/random.h"
#include "core/value.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai_gear {

constexpr const char* DEFAULT_BOSS_SOURCE = "兽王秘藏";
constexpr const char* RAIDER_SOURCE = "修士遗物";
constexpr const char* DEFAULT_BOX_SOURCE = "物资箱";

Dict boss_loot_context(bool large);
Dict vault_loot_context(bool sealed = true, bool rare = false);
bool is_vault_container(const Dict& node, const std::string& source);
// "small", "large" or empty.
std::string loot_node_boss_size(const Dict& run, const Dict& node);
std::string loot_box_key(const Dict& node, const std::string& source);
// The first enemy beaten at the node that left this source, in the order they were beaten.
Dict defeated_enemy_for_source(const Dict& run, const std::string& node_id,
                               const std::string& source,
                               const std::string& boss_source = DEFAULT_BOSS_SOURCE);
// {title, grid_size, roll_context}
Dict loot_box_plan(const Dict& run, const Dict& node, const std::string& source);
Dict ensure_loot_box(Dict& run, const Dict& node, const std::string& box_key,
                     const std::string& source, SeededRandom& rng);

// The roll of one box. `box_serial` makes the rolled instance ids unique in the run (the
// number of boxes the run holds, saved with it). A full override of 1 forces a full box, 0
// forbids one, a negative value leaves it to chance.
Array roll_loot_box_items(const Dict& node, const std::string& route_quality, int full_override,
                          std::pair<int, int> grid, Dict& context, SeededRandom& rng,
                          int64_t box_serial = 1);
bool append_rolled_loot(Array& items, Cells& occupied, const Dict& tpl, std::pair<int, int> grid,
                        int64_t box_serial = 1);
bool append_enemy_equipment_loot(Array& items, Cells& occupied, const Dict& item,
                                 std::pair<int, int> grid, int64_t box_serial = 1);
Dict avoid_consecutive_loot_duplicate(const Dict& tpl, const Array& items, bool one_cell,
                                      double high_value_bonus, SeededRandom& rng);
Dict fitting_loot_for_quality(const Dict& tpl, const std::string& route_quality,
                              const Cells& occupied, std::pair<int, int> grid,
                              double high_value_bonus, SeededRandom& rng);
Dict one_cell_for_rolled_quality(const Dict& tpl, const std::string& route_quality,
                                 SeededRandom& rng);
// The open grid written back into its box.
void sync_active_loot_box(Dict& run);

// ---- the timed search
double search_duration(const std::string& quality);
// Shortened by the run's relic search speed and by the blessing of `state` at `now` (-1:
// the wall clock).
double loot_search_seconds(const Dict& run, const Dict& item, const Dict& state, int64_t now = -1);
// "ordinary", "rare", "supreme" or empty.
std::string reward_kind(const std::string& quality);
// 20 log10(percent / 100 x m) dB; -80 at 0 %.
double clip_volume_db(const std::string& kind, double volume_percent);
std::string clip_file(const std::string& kind);

struct SearchStart {
    bool started = false;
    std::string item_id;
    std::string box_key;
    int64_t serial = 0;
    double seconds = 0.0;
};
// Starts the search of the first hidden item; none: the queue goes idle and the box is
// written back.
SearchStart start_next_loot_search(Dict& run, const Dict& state, int64_t now = -1);
struct SearchFinish {
    bool done = false;   // the search was still current
    bool found = false;  // its item was still in the box
    std::string item_id;
    std::string quality;
};
// Reveals the item (pity reset once, marked searched); the queue stays blocked until the
// caller has rebuilt the card and calls `release_loot_search`.
SearchFinish finish_loot_search_item(Dict& run, const std::string& box_key,
                                     const std::string& item_id, int64_t serial, SeededRandom& rng);
void release_loot_search(Dict& run);
void cancel_loot_search(Dict& run);
void reset_pity_for_reveal(Dict& run, Dict& item, SeededRandom& rng);

}  // namespace veltmar::xuhai_gear
