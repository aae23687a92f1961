#pragma once

// Starting a run from the preparation page: the four gates, the run record filled in its
// order (relics, gear, the return lists, loot and pity, supports, shield, charges, safe box,
// time, containers, bosses, the active gear, the start node, rivals), the commit that spends
// the attempt, the calendar and the counter. The map is the caller's to draw.

#include <cstdint>
#include <functional>
#include <string>

#include "core/random.h"
#include "core/value.h"
#include "xuhai/xuhai_run_host.h"

namespace veltmar::xuhai {

inline constexpr int BASE_TIME_POINTS = 13;

enum class StartOutcome {
    Refused,       // a gate said no (its notice shown); nothing changed
    CommitFailed,  // the new run's save failed: rolled back, the page stays
    Started,       // the run is open and saved: draw the map
};

// The run filled and committed; `done` gets the outcome with a host to go on with, at once
// for a refusal, else once the commit's save answers (a later frame in the game).
using StartDone = std::function<void(RunHost& host, StartOutcome outcome)>;
void start_map(RunHost& host, Dict& run, const std::string& formation_id, const Dict& route,
               StartDone done);

// A start node drawn among the route's start points, in node order; "" when it has none.
std::string random_spawn_id(const Dict& route, SeededRandom& rng);
// The route's small and then large boss node, the empty ones left out.
Array boss_nodes_for_route(const Dict& route);
// max(1, base time or 13) + the ship's time bonus + the relics' voyage time (not below 0).
int64_t start_time_points(const Dict& route, const Dict& equipment, const Dict& relic_effects);

// ---- the containers of the nodes, drawn at the start
int container_count_for_roll(double roll);
// Node id to the containers drawn for it (one to three of its pool, without repeats).
Dict roll_node_loot_actions(const Dict& route, SeededRandom& rng);
// The extraction point's own container name.
std::string extract_loot_source(const Dict& node);

// ---- the rival groups the run starts with (the voyage's; none until they sail)
Array spawn_enemy_groups(RunHost& host, const Dict& route, const std::string& start_node,
                         int64_t exploration_index);

}  // namespace veltmar::xuhai
