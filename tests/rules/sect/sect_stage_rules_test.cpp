/*
 * Checks the rules that carry a sect from stage to stage: the tables keyed by stage, the
 * conditions for an upgrade and the member capacity. Rules given just the sect's state are tried
 * on a plain record, while upgrades and capacity go through FakeSectHost, which also holds the
 * leader and members. Stages run from 0 to 54, five stars to a level, so stage 7 is level index 1
 * with star 3.
 */
#include <gtest/gtest.h>

#include "fake_sect_host.h"
#include "sect/sect_stage_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

namespace {

// People carry their step directly in the fake host.
void sect_at(FakeSectHost& host, int stage, int power) {
    set_sect_stage(host.state(), stage);
    host.state().set("sect_power", power);
    host.sect.leader = Dict{{"registry_no", 1}, {"step", 0}};
}

// Numbers start at 10 for an empty member list, clear of the leader's 1. The dead flag lets a test
// see that such a member is left out of the count.
void add_member(FakeSectHost& host, int step, bool dead = false) {
    host.add_member(10 + static_cast<int>(host.sect.members.size()),
                    Dict{{"step", step}, {"deceased", dead}});
}

}  // namespace

TEST(SectStage, StageRoundTripAndTables) {
    Dict state;
    // 99 lies past the last stage and is held to 54, which is 10 * 5 + 4: the fifth star.
    set_sect_stage(state, 99);
    EXPECT_EQ(sect_stage(state), 54);
    EXPECT_EQ(state.get_string("rank"), "万象仙宗");
    EXPECT_EQ(state.get_int("sect_star"), 5);
    set_sect_stage(state, 7);
    EXPECT_EQ(state.get_int("sect_level_index"), 1);
    EXPECT_EQ(state.get_int("sect_star"), 3);
    EXPECT_EQ(sect_power_required_for_stage(5), 70);
    EXPECT_EQ(sect_power_required_for_stage(54), 3090);
    EXPECT_EQ(sect_stage_total_capacity(0), 5);
    EXPECT_EQ(sect_stage_total_capacity(54), 279);
    state.set("sect_power", 85);
    EXPECT_EQ(sect_power_progress_text(state), "85/160");
}

TEST(SectStage, MemberRequirementsAtBoundaries) {
    struct {
        int stage;
        int step;
        int count;
        const char* label;
    } cases[] = {
        {1, 2, 1, "炼气三层"},    {2, 5, 1, "炼气六层"},    {3, 8, 1, "炼气九层"},
        {4, 8, 1, "炼气九层"},    {5, 9, 1, "筑基前期"},    {7, 19, 1, "筑基中期"},
        {9, 29, 1, "筑基后期"},   {35, 189, 1, "大乘前期"}, {39, 209, 1, "大乘后期"},
        {40, 209, 1, "大乘后期"}, {44, 209, 5, "大乘后期"}, {54, 209, 16, "大乘后期"},
    };
    // Steps count from 0, so step 2 is 炼气三层, the third layer. Stages 39 and 40 ask for the same
    // step 209; after that the head count grows instead, to 5 at stage 44 and 16 at 54.
    for (const auto& c : cases) {
        Dict r = sect_stage_member_requirement(c.stage);
        EXPECT_EQ(r.get_int("small_level"), c.step) << c.stage;
        EXPECT_EQ(r.get_int("count"), c.count) << c.stage;
        EXPECT_EQ(r.get_string("label"), c.label) << c.stage;
    }
    EXPECT_TRUE(sect_stage_member_requirement(0).empty());
    EXPECT_TRUE(sect_stage_member_requirement(55).empty());
}

TEST(SectStage, RewardsRoundToTen) {
    Dict star = sect_upgrade_reward_amounts(1);
    EXPECT_EQ(star, (Dict{{"recruit_jade", 5}, {"aptitude_jade", 50}, {"formation_stone", 30}}));
    Dict level = sect_upgrade_reward_amounts(5);
    EXPECT_EQ(level,
              (Dict{{"recruit_jade", 10}, {"aptitude_jade", 200}, {"formation_stone", 100}}));
    EXPECT_EQ(round_sect_reward_to_ten(-40), 0);
}

TEST(SectStage, BlockReasonsInOrder) {
    FakeSectHost host;
    // One short of the 70 that stage 5 requires. Power is reported first, although the host lacks
    // the member and the seal as well.
    sect_at(host, 4, 69);
    EXPECT_EQ(sect_upgrade_block_reason(host), "宗门声望不足，请继续招纳门人、成立分脉或挑战宗争");
    host.state().set("sect_power", 70);
    // Step 9 is high enough for stage 5, but a dead member does not count: the message still says
    // 0.
    add_member(host, 9, /*dead=*/true);
    EXPECT_EQ(sect_upgrade_block_reason(host), "宗门需至少1名成员达到筑基前期（当前0名）");
    add_member(host, 9);
    EXPECT_EQ(sect_upgrade_block_reason(host), "需持有晋阶信物：开宗玉牒");
    EXPECT_TRUE(grant_sect_promotion_credential(host.state(), "qi_refining_full"));
    EXPECT_FALSE(grant_sect_promotion_credential(host.state(), "qi_refining_full"));
    EXPECT_TRUE(can_upgrade_sect(host));

    Dict rewards = apply_sect_upgrade(host);
    EXPECT_EQ(rewards.get_int("formation_stone"), 100);
    EXPECT_EQ(sect_stage(host.state()), 5);
    EXPECT_EQ(host.state().get_int("aptitude_jade"), 200);
    EXPECT_EQ(host.state().get_string("rank"), "灵脉初稳");
    EXPECT_EQ(host.state().get_dict("task_metrics").get_int("sect_upgrades"), 1);

    FakeSectHost top;
    sect_at(top, 54, 99999);
    EXPECT_FALSE(can_upgrade_sect(top));
    EXPECT_EQ(sect_upgrade_block_reason(top), "宗门已至最高品");
    EXPECT_TRUE(apply_sect_upgrade(top).empty());
}

TEST(SectStage, MemberCapacity) {
    FakeSectHost host;
    sect_at(host, 0, 0);
    EXPECT_EQ(sect_member_capacity(host.sect), 4);
    for (int i = 0; i < 3; ++i) add_member(host, 0);  // opens the 外务堂 seat
    // The total of 5 left 4 places beside the leader; the opened seat takes one more. The text
    // counts the leader with the 3 members.
    EXPECT_EQ(sect_member_capacity(host.sect), 3);
    EXPECT_EQ(sect_member_count_text(host.sect), "4/5");
    EXPECT_EQ(sect_promotion_credential_name("unknown_seal"), "unknown_seal");
}

TEST(SectStage, NextPromotionSealOnlyBeforeAFifthStar) {
    struct Case {
        int stage;
        bool seal;
    } cases[] = {{0, false}, {3, false}, {4, true},   {5, false},
                 {9, true},  {49, true}, {53, false}, {54, false}};
    // A seal is asked for at stages 4, 9 and 49, which hold a fifth star (4 % 5 + 1 = 5) and lead
    // into a new level. Stage 54 holds one too, but nothing follows it.
    for (const Case& c : cases) {
        Dict state;
        set_sect_stage(state, c.stage);
        const std::string next = next_sect_promotion_credential(state);
        EXPECT_EQ(!next.empty(), c.seal) << c.stage;
        EXPECT_EQ(next, required_sect_promotion_credential_for_stage(c.stage + 1)) << c.stage;
    }
    // Stage 54 is the last: a stage 55 would be level 11, which has no seal.
    EXPECT_EQ(required_sect_promotion_credential_for_stage(55), "");
}
