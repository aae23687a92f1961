#pragma once

// The rival sect groups of a run: spawned on the route at the start, then one turn each time
// the player spends a time point on a move or a first search. In a turn a group rests, waits
// or steps by its strategy (scavenger, ambusher, hunter, opportunist), may take a container,
// and groups sharing a node may clash; the loser leaves a wreck unless it escapes. Everything
// works on the run record (`enemy_groups`, `enemy_looted_sources`, `defeated_encounters`,
// `enemy_event_log`, `enemy_turn`) and draws from the host's generator.

#include <cstdint>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/value.h"
#include "xuhai/xuhai_voyage_host.h"

namespace veltmar::xuhai::rivals {

inline constexpr size_t EVENT_LOG_LIMIT = 12;
inline constexpr const char* TUTORIAL_EXPLORE = "tutorial_xuhai_explore";
inline constexpr const char* TUTORIAL_EXTRACT = "tutorial_xuhai_extract";

// ---- route helpers shared with the voyage rules
// (node lookups and the quality a node shows: xuhai_route_catalog.h)
int quality_rank(const Dict& node);
bool is_extract(const Dict& node);
// Nodes reachable within `max_distance` links, breadth first, neighbours in list order, the
// start left out.
std::vector<std::string> reachable_ids(const Dict& route, const std::string& from,
                                       int64_t max_distance);

// ---- spawning and protection

// The first qingming run while the tutorial teaches the expedition, before any extraction.
bool first_extraction_protected(VoyageHost& host, const std::string& route_id,
                                int64_t exploration_index);
// The spread of groups over the sorted candidates: index i of n over c candidates.
size_t spawn_candidate_index(size_t i, size_t n, size_t c);
Array spawn_enemy_groups(VoyageHost& host, const Dict& route, const std::string& start_id,
                         int64_t exploration_index, bool protect);

// ---- the turn
void advance_enemy_turns(VoyageHost& host, Dict& run, bool player_moved);
// The living groups on a node, in list order (live handles into `enemy_groups`).
std::vector<Dict> enemy_groups_at_node(const Dict& run, const std::string& node_id);
int64_t total_stolen(const Dict& run);

// ---- defeats and wrecks
void mark_enemy_group_defeated(Dict& run, const std::string& node_id, const Dict& enemy,
                               const std::string& defeated_by);
void record_enemy_wreck(Dict& run, const std::string& node_id, const Dict& record,
                        const std::string& defeated_by);
Array defeated_enemies_for_node(const Dict& run, const std::string& node_id);

// ---- battle
// The enemy as it fights: a group offers its supports (repair, assault, stealth) first.
Dict activate_enemy_support_for_battle(VoyageHost& host, Dict& run, const Dict& enemy);

// ---- markers
// Pixel edges {x0, y0, x1, y1} of marker icon `index` on a 4 x 4 sheet of the given size.
std::vector<int> marker_cell(int64_t index, int sheet_w, int sheet_h);

}  // namespace veltmar::xuhai::rivals
