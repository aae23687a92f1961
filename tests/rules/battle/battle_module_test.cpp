/*
 * Checks that a battle started through the host's battle service takes its team and bonuses from
 * the active formation. The test gives the host a leader, reads the formation defaults, then
 * provides its own FormationHost, which works on the host's roster state and passes battle
 * questions back to the battle service. The order matters: the formation is unlocked and seated
 * before the run starts, and a run must exist before the reset at the end can be shown to drop it.
 */
#include <gtest/gtest.h>

#include "battle/battle_catalog.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "battle/formation_rules.h"
#include "items/formation_catalog.h"
#include "sect/roster_rules.h"
#include "shell/host.h"

using namespace veltmar;

namespace {

// The formations feature as the battle module finds it: a service over the host's state.
class TestFormations : public battle::FormationHost {
  public:
    explicit TestFormations(Host& host) : host_(host) {}
    Dict& state() override { return host_.roster.state; }
    Dict find_person_by_registry(int64_t registry_no) override {
        return sect::find_person_by_registry(host_.roster, registry_no);
    }
    // The service is looked up on each call, so the adapter keeps nothing but the host reference;
    // the host must outlive it.
    int64_t sect_battle_power(const Dict& person) override {
        return host_.features.service<battle::BattleService>()->sect_battle_power(person);
    }
    Array sorted_sect_battle_candidates(std::string_view mode) override {
        return host_.features.service<battle::BattleService>()->sorted_sect_battle_candidates(
            std::string(mode));
    }
    void increment_task_metric(std::string_view, int64_t) override {}

  private:
    Host& host_;
};

}  // namespace

TEST(BattleModule, RunsInTheHostTakeTheActiveFormation) {
    Host host;
    auto* service = host.features.service<battle::BattleService>();
    ASSERT_NE(service, nullptr);
    battle::BattleHost& bh = service->battle_host();
    Dict leader{{"registry_no", 1},
                {"name", "掌门"},
                {"jianghu_level_index", 0},
                {"jianghu_sublevel_index", 6},
                {"martial_exp", 0}};
    for (const char* k : {"vitality", "attack", "defense", "speed", "initiative", "comprehension"})
        leader.set(k, 120);
    host.roster.leader = leader;
    // The registered formations feature answers: the first formation, locked.
    EXPECT_EQ(bh.current_formation_run_info().get_string("formation_id"), "formation_01");
    EXPECT_EQ(bh.current_formation_run_info().get("formation_power_bonus"), Value(0.0));

    TestFormations formations_host(host);
    host.features.provide<battle::FormationHost>(formations_host);
    battle::ensure_formations_state(formations_host);
    items::unlock_formation(host.roster.state, "formation_01");
    // The 1 is the leader's registry_no from above. This one seat is why the run further down has
    // a single player fighter.
    battle::set_formation_members(formations_host, "formation_01", Array{1});
    EXPECT_EQ(bh.highest_unlocked_formation_id(), "formation_01");
    ASSERT_EQ(bh.formation_configured_members("formation_01").size(), 1u);

    Dict first = battle::SectBattleCatalog::rival_by_id("flying_sword_01");
    EXPECT_TRUE(service->rival_unlocked(first));
    EXPECT_TRUE(service->has_available_challenge());
    EXPECT_TRUE(service->start_from_formation_config(first, "formation_01"));
    Dict run = bh.sect_battle_run();
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.get_string("formation_id"), "formation_01");
    EXPECT_GT(run.get_dict("formation_bonuses").get_float("health_percent"), 0.0);
    EXPECT_EQ(run.get_array("player_team").size(), 1u);
    EXPECT_EQ(run.get_array("enemy_team").size(), 2u);
    EXPECT_GT(service->sect_total_battle_power(), 0);

    // The derived caches go with the run in progress.
    for (const auto* m : host.modules)
        if (m->reset_caches) m->reset_caches(host);
    // The run is fetched again through bh, because the local handle above may still hold the
    // started battle. Modules that set no reset_caches hook are skipped by the loop's null test.
    EXPECT_TRUE(bh.sect_battle_run().empty());
    EXPECT_EQ(battle::battle_fields(host).power_cache.size(), 0u);
}
