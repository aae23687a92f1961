// Whether an expedition lesson can be finished now: a run left open is taken up again while
// its route is still offered, whatever the attempts say; otherwise an attempt, a seated
// formation, a safe box that holds its items and a route the sect has reached and can pay.

#include "tasks/expedition_readiness.h"

#include <gtest/gtest.h>

#include "battle/formation_rules.h"
#include "formations/formation_module.h"
#include "game/game_host_fixture.h"
#include "items/xuhai_item_catalog.h"
#include "shell/game_host.h"

namespace veltmar::tasks {
namespace {

class ExpeditionReadinessTest : public game_test::GameHostFixture {
  protected:
    ExpeditionReadinessTest() : GameHostFixture("expedition-readiness") { found_sect(); }
    Dict& state() { return host().roster.state; }
    std::string first_route() { return items::xuhai_routes().get_dict(0).get_string("id"); }
};

TEST_F(ExpeditionReadinessTest, ASavedRunOnAnOfferedRouteNeedsNoAttempt) {
    state().set("xuhai_attempts", 0);
    EXPECT_FALSE(expedition_can_start(game())) << "no attempt and no run left open";
    state().set("xuhai_saved_run",
                Dict{{"active", true}, {"route_id", first_route()}, {"time_remaining", 30}});
    EXPECT_TRUE(expedition_can_start(game()));
    state().get_dict("xuhai_saved_run").set("route_id", "route_no_longer_offered");
    EXPECT_FALSE(expedition_can_start(game()));
}

TEST_F(ExpeditionReadinessTest, ANewRunNeedsAnAttemptAndASeatedFormation) {
    state().set("xuhai_attempts", 1);
    state().set("formations", Dict{{"formation_01", Dict{{"unlocked", true}, {"level", 1}}}});
    EXPECT_FALSE(expedition_can_start(game())) << "nobody seated";
    battle::FormationHost& fh = formations::host_formations(host());
    ASSERT_TRUE(battle::set_formation_members(fh, "formation_01",
                                              Array{host().roster.leader.get_int("registry_no")}));
    ASSERT_FALSE(battle::formation_configured_members(fh, "formation_01").empty());
    EXPECT_TRUE(expedition_can_start(game()));
    state().set("xuhai_attempts", 0);
    EXPECT_FALSE(expedition_can_start(game()));
}

}  // namespace
}  // namespace veltmar::tasks
