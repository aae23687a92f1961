#include <gtest/gtest.h>

#include "facilities/facility_rules.h"

using namespace veltmar;
using namespace veltmar::facilities;

namespace {

Dict with_level(const char* id, int level) {
    Dict state{{"funds", 0}};
    ensure_facilities(state);
    state.get_dict("facilities").set(id, level);
    return state;
}

}  // namespace

TEST(FacilityRules, EveryDefinitionRow) {
    const auto& all = facility_definitions();
    // A new sect holds every definition at level 0, in the same order.
    const Dict levels = default_facility_levels();
    ASSERT_EQ(levels.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(levels.keys()[i], all[i].get_string("id")) << i;
        EXPECT_EQ(levels.get_int(all[i].get_string("id"), -1), 0);
    }
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all[0].get_string("id"), "leader_01");
    EXPECT_EQ(all[0].get_string("desc"), "宗主大殿统御中枢。");
    EXPECT_EQ(all[4].get_int("base_gain"), 6);
    EXPECT_EQ(all[4].get_int("cost_base"), 106);
    EXPECT_NEAR(all[4].get_float("cost_growth"), 1.67, 1e-9);
    EXPECT_EQ(all[29].get_string("desc"), "内库熬制汤药。");
    EXPECT_EQ(all[39].get_string("id"), "elder_05");
    for (const Dict& f : all) {
        EXPECT_FALSE(f.get_string("name").empty());
        EXPECT_EQ(f.get_string("desc").rfind(f.get_string("name"), 0), 0u);
    }
}

TEST(FacilityRules, UpgradeCosts) {
    struct {
        const char* id;
        int level;
        int64_t cost;
    } cases[] = {
        {"discipline_01", 0, 320},   {"discipline_02", 0, 320},      {"discipline_03", 0, 340},
        {"discipline_04", 0, 380},   {"discipline_05", 0, 410},      {"leader_01", 0, 490},
        {"elder_01", 0, 490},        {"leader_02", 0, 520},          {"elder_05", 0, 520},
        {"discipline_01", 12, 1900}, {"discipline_01", 99, 6300000}, {"leader_01", 99, 9900000},
        {"leader_02", 99, 10000000}, {"discipline_01", 40, 80000},   {"discipline_01", 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(facility_upgrade_cost(facility_by_id(c.id), c.level), c.cost)
            << c.id << " " << c.level;
    EXPECT_EQ(facility_upgrade_reference_step(41), 76);
    EXPECT_EQ(facility_upgrade_expected_member_count(41), 32);
}

TEST(FacilityRules, MonthlyExperience) {
    EXPECT_TRUE(facility_by_id("leader_06").empty()) << "an id not in the list";
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 0), 0);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 1), 2);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 12), 8);
    EXPECT_EQ(facility_exp_gain(facility_by_id("leader_01"), 12), 9);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 13), 8);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 41), 47);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 100), 369);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_05"), 100), 382);
    EXPECT_EQ(facility_exp_gain(facility_by_id("leader_01"), 100), 428);
    EXPECT_EQ(facility_exp_gain(facility_by_id("leader_05"), 100), 441);

    Dict state{{"funds", 0}};
    ensure_facilities(state);
    for (int i = 1; i <= 5; ++i) {
        state.get_dict("facilities").set("library_0" + std::to_string(i), 100);
        state.get_dict("facilities").set("elder_0" + std::to_string(i), 100);
    }
    FacilityExpCache cache;
    EXPECT_EQ(cache.department_exp_bonus(state, "经卷室"), 1858);  // deep below 藏经阁
    EXPECT_EQ(cache.department_exp_bonus(state, "长老殿"), 2153);
    EXPECT_EQ(cache.department_exp_bonus(state, "外务堂"), 0);
}

TEST(FacilityRules, UpgradeThrottleAndFunds) {
    Dict state = with_level("discipline_01", 0);
    state.set("funds", 700);
    int64_t last = -1000;
    FacilityUpgradeResult first = upgrade_facility(state, "discipline_01", 0, last);
    EXPECT_EQ(first.outcome, FacilityUpgradeOutcome::Upgraded);
    EXPECT_EQ(first.tip, "明律殿已激活");
    EXPECT_EQ(upgrade_facility(state, "discipline_01", 150, last).outcome,
              FacilityUpgradeOutcome::Throttled);
    FacilityUpgradeResult third = upgrade_facility(state, "discipline_01", 250, last);
    EXPECT_EQ(third.outcome, FacilityUpgradeOutcome::Upgraded);
    EXPECT_EQ(third.tip, "明律殿已升级至2级");
    EXPECT_EQ(first.cost, 320);
    EXPECT_EQ(state.get_int("funds"), 700 - first.cost - third.cost);
    EXPECT_EQ(state.get_dict("task_metrics").get_int("facility_upgrades"), 2);
    // Short of funds opens the supply even inside the throttle window.
    state.set("funds", 0);
    EXPECT_EQ(upgrade_facility(state, "discipline_01", 260, last).outcome,
              FacilityUpgradeOutcome::NeedsFunds);
    EXPECT_EQ(upgrade_facility(state, "no_such", 999, last).outcome,
              FacilityUpgradeOutcome::Ignored);
}

TEST(FacilityRules, ActionAvailableOnlyForUnlockedHalls) {
    sect::SectRoster roster;
    roster.state = Dict{{"funds", 489}};
    roster.leader = Dict{{"registry_no", 1}};
    EXPECT_FALSE(has_facility_action_available(roster));  // 掌门峰 needs 490
    roster.state.set("funds", 490);
    EXPECT_TRUE(has_facility_action_available(roster));
    EXPECT_FALSE(facility_department_unlocked(roster, "外务堂"));
    for (int i = 0; i < 3; ++i) roster.members.push_back(Dict{{"registry_no", 10 + i}});
    EXPECT_TRUE(facility_department_unlocked(roster, "外务堂"));
}
