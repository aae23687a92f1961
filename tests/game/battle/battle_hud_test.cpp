// The battle feature in the running game: the HUD's 战力, the people rules' combat rates
// and the load clamps of the battle keys.

#include <gtest/gtest.h>

#include <filesystem>

#include "battle/battle_module.h"
#include "battle/battle_power_rules.h"
#include "battle/sect_battle_power_rules.h"
#include "core/number_formatter.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "sect/roster_rules.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"

namespace veltmar::shell {
namespace {

// Checks that the battle feature is wired into the running game and that its power figures agree
// wherever they are read: from the service, the people rules, the breakdown and the HUD label. The
// first test needs a founded sect. The second works on hand-made state and calls the load clean-up
// directly.
class BattleHudTest : public game_test::GameHostFixture {
  protected:
    BattleHudTest() : GameHostFixture("battle-hud") {}
};

TEST_F(BattleHudTest, HudShowsTheSectsBattlePower) {
    found_sect();
    // The service is fetched by type from the host's features and is null if it was not
    // registered, so the assert must precede its use.
    auto* battle = host().features.service<battle::BattleService>();
    ASSERT_NE(battle, nullptr) << "the battle feature is registered";
    int64_t total = battle->sect_total_battle_power();
    EXPECT_GT(total, 0);
    // The leader's rates come from the combat formulas, not the neutral stand-in.
    Dict rates = host().people_host.combat_rates(0, 0, 0, 0, 0, 0, Dict());
    // With every argument 0 and an empty Dict, what remains is the base chance of 5%.
    EXPECT_DOUBLE_EQ(rates.get_float("crit_chance"), 0.05);
    EXPECT_EQ(host().people_host.sect_battle_power(host().roster.leader),
              battle::BattlePowerSystem::total(
                  battle::sect_battle_power_input(host().roster.leader, &host().people_host)));
    // The breakdown is the power system's record of that same input.
    const Dict breakdown =
        battle::sect_battle_power_breakdown(host().roster.leader, &host().people_host);
    EXPECT_EQ(breakdown.get_int("version"), battle::BattlePowerSystem::VERSION);
    EXPECT_EQ(breakdown.get_int("total"),
              host().people_host.sect_battle_power(host().roster.leader));
    EXPECT_TRUE(breakdown == battle::BattlePowerSystem::evaluate(battle::sect_battle_power_input(
                                 host().roster.leader, &host().people_host)));
    EXPECT_GT(battle::battle_fields(host()).power_cache.size(), 0u) << "roster members are cached";
    game().main_screen().refresh_resource_hud(true);
    session->frames(120);  // the power figure rolls up to its value
    Label* label = game().main_screen().battle_power_label();
    ASSERT_NE(label, nullptr);
    // The label is compared with the total taken at the start, so nothing in between may change
    // the roster's power.
    EXPECT_EQ(label->get_text(), NumberFormatter::compact(total));
}

TEST_F(BattleHudTest, LoadCleansTheBattleKeys) {
    // The list mixes a repeated id, an empty string and a number; one copy of the real id is all
    // that may remain.
    Dict state{
        {"sect_battle_defeated_rivals", Array{"flying_sword_01", "", 5, "flying_sword_01"}},
        {"tournament",
         Dict{{"battle", Dict{{"battle_template", Dict{{"scene_path", "/tmp/x"},
                                                       {"loop", Dict{{"max_waves", 100000}}}}}}}}}};
    battle::normalize_loaded_battle_state(state);
    EXPECT_EQ(state.get_array("sect_battle_defeated_rivals"), (Array{"flying_sword_01"}));
    Dict tpl = state.get_dict("tournament").get_dict("battle").get_dict("battle_template");
    // A scene path from the save is not kept as it is: /tmp/x gives way to the game's own scene.
    EXPECT_EQ(tpl.get_string("scene_path"), "scenes/sect_battle_team_dialog");
    // 100000 waves are cut down to the limit of 90.
    EXPECT_EQ(tpl.get_dict("loop").get_int("max_waves"), 90);
    // Cleaning an empty state must not create the key, so absent stays distinct from an empty
    // list.
    Dict missing;
    battle::normalize_loaded_battle_state(missing);
    EXPECT_FALSE(missing.has("sect_battle_defeated_rivals"));
}

}  // namespace
}  // namespace veltmar::shell
