// The yunyou module in the host: the records a new game starts with, their repair after a
// load (the refund once, the collection migrated), the relic effects the people and the
// market read through the host, and the dividend.

#include <gtest/gtest.h>

#include <cmath>

#include "../shell/shell_test_support.h"
#include "battle/battle_module.h"
#include "daily/relic_effects_rules.h"
#include "items/fangshi_rules.h"
#include "people/combat_stats_rules.h"
#include "people/equipment_rules.h"
#include "sect/stipend_rules.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "yunyou/relic_collection_rules.h"
#include "yunyou/yunyou_action_rules.h"
#include "yunyou/yunyou_module.h"
#include "yunyou/yunyou_rules.h"

namespace veltmar::yunyou {
namespace {

class YunyouModuleTest : public ::testing::Test {
  protected:
    YunyouModuleTest() {
        host.roster.state = shell::fresh_start_state();
        host.rng.seed(5);
        shell::roll_host_leader(host);
        host.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
        host.save_path = dir.file("autosave.dat");
    }
    shell::testing::TempDir dir;
    Host host;
};

TEST_F(YunyouModuleTest, ANewGameStartsWithBothRecords) {
    shell::found_sect(host, "云游宗", 1700000000);
    const Dict& s = host.roster.state;
    EXPECT_EQ(s.get_dict("yunyou").get_int("version"), 4);
    EXPECT_EQ(s.get_dict("yunyou").get_array("squads"), (Array{new_squad()}));
    Dict c = s.get_dict("relic_collection");
    EXPECT_EQ(c.get_int("version"), 3);
    EXPECT_EQ(c.get_int("next_run_sequence"), 1);
    EXPECT_EQ(c.get_array("economy_periods").size(), 1u);
    EXPECT_TRUE(c.get_dict("entries").empty());
}

TEST_F(YunyouModuleTest, ALoadRepairsTheRecordsOnce) {
    shell::found_sect(host, "云游宗", 1);
    Array squads;
    for (int i = 0; i < 5; ++i) squads.push_back(new_squad());
    host.roster.state.set("yunyou", Dict{{"version", 2}, {"squads", squads}});
    host.roster.state.set("relic_collection",
                          Dict{{"entries", Dict{{"loot_top_red_1", Dict{{"natural_copies", 2}}}}}});
    const int64_t funds = host.roster.state.get_int("funds");
    ASSERT_TRUE(shell::save_game(host));

    auto reload = [&] {
        Host other;
        other.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
        other.save_path = host.save_path;
        EXPECT_TRUE(shell::load_game(other));
        Dict state = other.roster.state;
        EXPECT_TRUE(shell::save_game(other));
        return state;
    };
    Dict first = reload();
    EXPECT_EQ(first.get_int("funds"), funds + 3'230'000);
    EXPECT_EQ(first.get_dict("yunyou").get_int("version"), 4);
    Dict c = first.get_dict("relic_collection");
    EXPECT_EQ(c.get_int("version"), 3);
    EXPECT_EQ(yunyou::copies(c, "loot_top_red_1"), 3) << "two ranks of a legacy record kept";
    EXPECT_EQ(yunyou::rank(c, "loot_top_red_1"), 2);
    Dict second = reload();
    EXPECT_EQ(second.get_int("funds"), funds + 3'230'000) << "refunded once";
}

TEST_F(YunyouModuleTest, RelicEffectsReachPeopleMarketAndDividend) {
    shell::found_sect(host, "云游宗", 1);
    Dict entries{{"loot_top_rainbow_1", Dict{{"natural_copies", 1}}},
                 {"loot_top_rainbow_8", Dict{{"natural_copies", 3}}}};
    host.roster.state.get_dict("relic_collection").set("entries", entries);
    people::PeopleHost& people = host.people_host;
    EXPECT_NEAR(people.relic_collection_effects().get_float("hp"), 0.04, 1e-12);
    EXPECT_TRUE(people.is_relic_collection_member(host.roster.leader));
    EXPECT_FALSE(people.is_relic_collection_member(host.roster.leader.duplicate(true)))
        << "a detached copy gets no bonus";
    Dict copy = host.roster.leader.duplicate(true);
    people.set_relic_preview_people(Array{copy});
    EXPECT_TRUE(people.is_relic_collection_member(copy));
    people.set_relic_preview_people(Array());
    EXPECT_DOUBLE_EQ(items::fangshi_hooks().relic_effect(host.roster.state, "safe_capacity_floor"),
                     7.0);

    // A collect that changes the map in place is seen at once.
    entries.get_dict("loot_top_rainbow_1").set("natural_copies", 3);
    EXPECT_NEAR(people.relic_collection_effects().get_float("hp"), 0.08, 1e-12);

    // 藏珍分红: the roster's income times the dividend share, five percent more blessed.
    EXPECT_EQ(host.sect_host.relic_monthly_dividend(), 0);
    entries.set("loot_top_rainbow_9", Dict{{"natural_copies", 15}});
    const int64_t income = sect::total_monthly_martial_points(host.sect_host, false);
    ASSERT_GT(income, 0);
    EXPECT_EQ(daily::relic_monthly_dividend(host, false),
              static_cast<int64_t>(std::floor(static_cast<double>(income) * 0.3)));
}

// The collection's 阵盾增幅 raises the formation shield every battle run takes, also while the
// active formation is still locked.
TEST_F(YunyouModuleTest, TheRelicShieldReachesTheFormationRunInfo) {
    shell::found_sect(host, "云游宗", 1);
    battle::BattleHost& bh = host.features.service<battle::BattleService>()->battle_host();
    EXPECT_DOUBLE_EQ(bh.current_formation_run_info()
                         .get_dict("formation_bonuses")
                         .get_float("formation_shield_percent", -1.0),
                     0.0);
    host.roster.state.get_dict("relic_collection")
        .set("entries", Dict{{"loot_top_red_8", Dict{{"natural_copies", 1}}}});
    const Dict info = bh.current_formation_run_info();
    EXPECT_DOUBLE_EQ(info.get_dict("formation_bonuses").get_float("formation_shield_percent"),
                     0.05);
    EXPECT_DOUBLE_EQ(info.get_float("formation_power_bonus", -1.0), 0.0);
}

// The comparison of an offered item counts both trial copies of a member as members, so the
// collection's attack, hp and defense raise what the item adds; a detached copy and an empty
// collection do not, and the trial copies are forgotten afterwards.
TEST_F(YunyouModuleTest, AMembersItemComparisonCountsTheCollection) {
    shell::found_sect(host, "云游宗", 1);
    people::seed_item_name_generator(3);
    people::PeopleHost& people = host.people_host;
    const Dict leader = host.roster.leader;
    struct Case {
        const char* name;
        const char* relic;
        const char* kind;
    };
    const Case cases[] = {{"attack", "loot_top_red_3", "artifact"},
                          {"hp", "loot_top_red_1", "martial_art"},
                          {"defense", "loot_top_red_2", "armor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dict item = people::make_personal_item(c.kind, 3, 2, 0);
        Dict& state = host.roster.state;
        state.get_dict("relic_collection").set("entries", Dict());
        const int64_t plain = people::equipment_marginal_battle_power(leader, item, &people);
        ASSERT_GT(plain, 0);
        state.get_dict("relic_collection")
            .set("entries", Dict{{c.relic, Dict{{"natural_copies", 15}}}});
        ASSERT_GT(people.relic_collection_effects().get_float(c.name), 0.0);
        const int64_t member = people::equipment_marginal_battle_power(leader, item, &people);
        EXPECT_GT(member, plain) << "the collection raises what the item adds";
        EXPECT_TRUE(host.features.fields<daily::RelicEffectCache>().preview_people.empty());
        const int64_t detached =
            people::equipment_marginal_battle_power(leader.duplicate(true), item, &people);
        EXPECT_EQ(detached, plain) << "a copy outside the roster gets no relic bonus";
        EXPECT_TRUE(host.features.fields<daily::RelicEffectCache>().preview_people.empty());
    }
}

// The offline reward asks the offered source: the collection's time-weighted factors and its
// pruned periods, as the collection's own rules give them.
TEST_F(YunyouModuleTest, TheOfflineRewardReadsTheCollectionsPeriods) {
    auto* source = host.features.service<daily::RelicEffectsSource>();
    ASSERT_NE(source, nullptr);
    const Array periods{Dict{{"start", 0}, {"spirit_products", 0.1}, {"passive_exp", 0.0}},
                        Dict{{"start", 40}, {"spirit_products", 0.2}, {"passive_exp", 0.0}}};
    const Dict state{{"relic_collection", Dict{{"version", 3}, {"economy_periods", periods}}}};
    const Dict m = source->offline_multipliers(state, 0, 100);
    EXPECT_NEAR(m.get_float("spirit_products"), 1.16, 1e-12);
    EXPECT_EQ(m, yunyou::offline_multipliers(state, 0, 100));
    Dict pruned = state.get_dict("relic_collection").duplicate(true);
    Dict expected = pruned.duplicate(true);
    source->prune_economy_periods(pruned, 60);
    yunyou::prune_economy_periods(expected, 60);
    EXPECT_EQ(pruned, expected);
    EXPECT_LT(pruned.get_array("economy_periods").size(), 2u);
}

// The shell's dividend with the figures of its example: income 1001 at 0.3.
TEST(RelicDividend, ThreeHundredFifteenBlessedThreeHundredPlain) {
    Host host;
    struct Source : daily::RelicEffectsSource {
        Dict relic_effects(const Dict&) override { return Dict{{"role_income_dividend", 0.3}}; }
        bool blessing_active() override { return true; }
        int64_t total_monthly_martial_points(bool) override { return 1001; }
    } source;
    host.features.provide<daily::RelicEffectsSource>(source);
    host.roster.state.set("relic_collection", Dict{{"version", 3}, {"entries", Dict()}});
    EXPECT_EQ(daily::relic_monthly_dividend(host, true), 315);
    EXPECT_EQ(daily::relic_monthly_dividend(host, false), 300);
    host.features.withdraw<daily::RelicEffectsSource>();
}

// A departure rolls from a stream of its own: the game's generator (whose next draws decide
// the next encounter) is where it was, and the same departure rolls the same rewards
// whatever state that generator is in.
TEST(YunyouModuleDeparture, LeavesTheGamesGeneratorAlone) {
    shell::testing::TempDir dir;
    auto depart = [&](uint64_t generator_state) {
        Host host;
        host.roster.state = shell::fresh_start_state();
        host.seed_generator(5);
        shell::roll_host_leader(host);
        host.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
        host.save_path = dir.file("autosave.dat");
        shell::found_sect(host, "云游宗", 1700000000);
        HostYunyou yunyou(host);
        EXPECT_TRUE(assign(yunyou, 0, 0, host.roster.leader.get_int("registry_no")));
        host.rng.set_state(generator_state);
        Dict r = dispatch(yunyou, 0, 1700000100);
        EXPECT_TRUE(r.get_bool("ok")) << r.get_string("reason");
        EXPECT_EQ(host.rng.state(), generator_state);
        return host.roster.state.get_dict("yunyou").get_array("squads").get_dict(0).get_array(
            "rewards");
    };
    Array first = depart(12345);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(depart(987654321), first);
}

}  // namespace
}  // namespace veltmar::yunyou
