/*
 * Plays 1000 seeded random voyages through the voyage rules and checks the same invariants after
 * each step. A step does one thing: settle a pending encounter, handle exhausted time, search the
 * current node, or move to a neighbour and perhaps open a new encounter. The run Dict carries all
 * state between steps, and the host's generator drives both the rules and the test's own choices,
 * so a change in the number or order of draws changes the voyages that follow from that point.
 */
#include <gtest/gtest.h>

#include <map>

#include "rules/xuhai/xuhai_voyage_fixture.h"
#include "xuhai/xuhai_enemy_catalog.h"
#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_start_rules.h"
#include "xuhai/xuhai_voyage_rules.h"

namespace veltmar::xuhai::voyage {
namespace {

using testing::FakeVoyageHost;
using testing::make_node;

// A ladder of rows, each linked to its neighbours and the row below; the top row's middle
// is the start, the bottom row holds an extraction point, two lairs and a vault sit inside.
Dict ladder_route(int tier) {
    const auto& q = enemies::quality_order();
    // Tier 0 gives 4 rows and 16 nodes, tier 5 gives 9 rows and 36, so row 2 is never the bottom
    // row and the fixed boss and vault cells exist in all six tiers.
    int rows = 4 + tier, cols = 4;
    auto id = [](int r, int c) { return "n" + std::to_string(r) + "_" + std::to_string(c); };
    Array nodes;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            std::vector<std::string> links;
            if (c > 0) links.push_back(id(r, c - 1));
            if (c + 1 < cols) links.push_back(id(r, c + 1));
            if (r > 0) links.push_back(id(r - 1, c));
            if (r + 1 < rows) links.push_back(id(r + 1, c));
            // The modulus walks through six qualities, so quality_order must hold at least that
            // many entries. Spawn and extract then replace the quality on their two cells.
            std::string type = q[static_cast<size_t>((tier + r + c) % 6)];
            if (r == 0 && c == 1) type = "spawn";
            if (r == rows - 1 && c == 2) type = "extract";
            Dict n = make_node(id(r, c), type, links, c * 200.0, 2000 - r * 200.0);
            if (r == 2 && c == 3) {
                n.set("encounter", "boss");
                n.set("boss_size", "large");
            }
            if (r == 1 && c == 0) {
                // A locked node gives up its quality as type, so the quality moves to "q".
                n.set("t", "locked");
                n.set("q", "purple");
                n.set("loot_actions", Array{Value("封印"), Value("秘库")});
            }
            nodes.push_back(n);
        }
    return Dict{{"id", "route" + std::to_string(tier)},
                {"name", "测试秘境"},
                {"quality", q[static_cast<size_t>(tier)]},
                {"nodes", nodes}};
}

TEST(XuhaiVoyageProperty, SeededVoyagesKeepTheirInvariants) {
    FakeVoyageHost host;
    int encounters = 0, wins = 0, revives = 0;
    for (int voyage = 0; voyage < 1000; ++voyage) {
        int tier = voyage % 6;
        Dict route = ladder_route(tier);
        size_t node_count = route.get_array("nodes").size();
        // Reseeding per voyage makes each one repeatable by its number, whatever the voyages
        // before it drew.
        host.random.seed(static_cast<uint64_t>(voyage) * 7919u + 1);
        SeededRandom& rng = host.random;
        Dict run = testing::make_run(route, "n0_1", 12 + tier);
        run.set("enemy_groups", rivals::spawn_enemy_groups(host, route, "n0_1", 3, false));
        run.set("node_loot_actions", xuhai::roll_node_loot_actions(route, rng));
        run.set("shield_max_value", 500);
        run.set("shield_current_value", 500);
        std::map<std::string, Dict> dead;
        bool over = false;
        // The cap ends voyages that neither fail nor run out of revives; reaching it is not an
        // error.
        for (int step = 0; step < 80 && !over; ++step) {
            if (!run.get_dict("pending_enemy").empty()) {
                ++encounters;
                int choice = static_cast<int>(rng.randi_range(0, 2));
                if (choice == 0) {
                    bypass_encounter(run);
                } else if (choice == 1) {
                    // A failed escape leaves the enemy pending, and the choice then becomes a
                    // fight in the same step, so an encounter is settled before the invariants are
                    // checked.
                    resolve_escape(host, run, PASSIVE_ESCAPE_CHANCE, false, Dict());
                    if (!run.get_dict("pending_enemy").empty()) choice = 2;
                }
                if (choice == 2) {
                    bool won = rng.randf() < 0.7;
                    int64_t max = run.get_int("shield_max_value");
                    Dict battle{{"player_shield_max", max},
                                {"player_shield_current", rng.randi_range(0, max)},
                                {"xuhai_node_id", run.get_string("pending_encounter_node")},
                                {"xuhai_enemy", run.get_dict("pending_enemy")}};
                    if (won) {
                        ++wins;
                        apply_battle_victory(host, nullptr, run, battle);
                        // A victory can ask for a follow-up encounter. This loop has no step for
                        // one, so it drops the request.
                        run.set("followup_encounter_pending", false);
                    } else if (!run.get_bool("revive_used")) {
                        ++revives;
                        revive_run(run, "battle");
                    } else {
                        over = true;
                    }
                }
            } else if (time_exhausted(run)) {
                // Battle and time share a single revive, so a voyage revived for one ends at the
                // next loss of either kind.
                if (run.get_bool("revive_used")) {
                    over = true;
                } else {
                    ++revives;
                    revive_run(run, "time");
                }
            } else {
                Dict here = route_node(route, run.get_string("current"));
                Array actions = available_treasure_actions(run, here);
                if (!actions.empty() && rng.randf() < 0.4) {
                    std::string source = actions.get_string(
                        rng.randi_range(0, static_cast<int64_t>(actions.size()) - 1));
                    // The callback writes to this local, which works because the fake host's save
                    // answers before try_search returns.
                    SearchResult r;
                    try_search(host, run, here, source,
                               [&r](VoyageHost&, const SearchResult& got) { r = got; });
                    over = r.step == SearchStep::ExhaustedFailure;
                } else {
                    Array n = here.get_array("n");
                    std::string to =
                        n.get_string(rng.randi_range(0, static_cast<int64_t>(n.size()) - 1));
                    // The target comes from the current node's own links, so a refusal here would
                    // mean that the run and its route disagree.
                    ASSERT_EQ(move_refusal(run, to), "");
                    Arrival a = complete_node_arrival(host, run, to);
                    over = a.time_failure;
                    std::string mode = over ? "" : arrival_encounter(host, run, a);
                    if (!mode.empty()) open_encounter(host, run, mode);
                }
            }
            // Invariants after every step.
            ASSERT_GE(run.get_int("time_remaining"), 0);
            int64_t smax = run.get_int("shield_max_value");
            int64_t scur = run.get_int("shield_current_value");
            ASSERT_GE(scur, 0);
            ASSERT_LE(scur, smax);
            // Rivals may empty a third of the nodes, rounded down: 16 nodes allow 5 and 36 allow
            // 12.
            ASSERT_LE(rivals::total_stolen(run),
                      std::max<int64_t>(1, static_cast<int64_t>(node_count) / 3));
            ASSERT_LE(run.get_array("enemy_event_log").size(), rivals::EVENT_LOG_LIMIT);
            for (const Value& v : run.get_array("enemy_groups")) {
                Dict g = v.as_dict();
                ASSERT_FALSE(route_node(route, g.get_string("node_id")).empty());
                std::string gid = g.get_string("group_id");
                // This branch comes first so that a group is compared only from the step after its
                // death was recorded.
                if (dead.count(gid)) {
                    // The dead never act again.
                    ASSERT_EQ(g.get_string("node_id"), dead[gid].get_string("node_id"));
                    ASSERT_FALSE(g.get_bool("alive", true));
                    ASSERT_EQ(g.get_int("sailing_time"), dead[gid].get_int("sailing_time"));
                } else if (!g.get_bool("alive", true)) {
                    // The copy must be deep. A stored handle would change along with the group,
                    // and the comparison could never fail.
                    dead[gid] = g.duplicate(true);
                }
            }
        }
    }
    // These floors show that the random play really reached fights, wins and revives; without them
    // the invariants could hold over voyages where nothing happened.
    EXPECT_GT(encounters, 500);
    EXPECT_GT(wins, 100);
    EXPECT_GT(revives, 50);
}

}  // namespace
}  // namespace veltmar::xuhai::voyage
