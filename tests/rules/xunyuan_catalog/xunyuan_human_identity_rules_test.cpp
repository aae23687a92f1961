/*
 * Pins two rules for human characters: which stories use a person's role, decided by story id or
 * by a number, and which portrait file a gender and seed lead to. The expected paths are fixed, so
 * a change to the hash or to the file numbering shows up here as characters changing faces.
 */
#include <gtest/gtest.h>

#include <set>

#include "xunyuan_catalog/xunyuan_human_identity_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

TEST(XunyuanHumanIdentity, PersonRoleStories) {
    const Dict herb{{"id", "parallel_herb_boy_overpays"}};
    const Dict other{{"id", "parallel_night_lantern"}};
    // This story counts at 20 and at 120, so its id is enough. The other one depends on the
    // number: 90 to 119 pass, 120 is already outside.
    EXPECT_TRUE(parallel_story_uses_person_role(herb, 20));
    EXPECT_FALSE(parallel_story_uses_person_role(other, 20));
    EXPECT_TRUE(parallel_story_uses_person_role(other, 90));
    EXPECT_TRUE(parallel_story_uses_person_role(other, 95));
    EXPECT_TRUE(parallel_story_uses_person_role(other, 119));
    EXPECT_FALSE(parallel_story_uses_person_role(other, 120));
    EXPECT_TRUE(parallel_story_uses_person_role(herb, 120));
    // The story id alone counts too, and only with the twin prefix stripped once.
    EXPECT_TRUE(parallel_story_uses_person_role(Dict{{"id", "frost_river_scout"}}, 0));
    EXPECT_FALSE(
        parallel_story_uses_person_role(Dict{{"id", "parallel_parallel_frost_river_scout"}}, 0));
    EXPECT_FALSE(parallel_story_uses_person_role(Dict(), -1));
}

TEST(XunyuanHumanIdentity, PortraitByStableHash) {
    const std::string root = "美术素材/UI控件/角色模板/角色立绘/";
    EXPECT_EQ(xunyuan_human_portrait_path("男", "abc"), root + "男/09.png");
    EXPECT_EQ(xunyuan_human_portrait_path("女", "abc"), root + "女/03.png");
    EXPECT_EQ(xunyuan_human_portrait_path("男", "red_founder_final_lesson"), root + "男/01.png");
    EXPECT_EQ(xunyuan_human_portrait_path("女", "red_founder_final_lesson"), root + "女/12.png");
    // An empty or unknown gender falls back to the 男 folder, even the word female.
    EXPECT_EQ(xunyuan_human_portrait_path("", "abc"), root + "男/09.png");
    EXPECT_EQ(xunyuan_human_portrait_path("female", "abc"), root + "男/09.png");
}

TEST(XunyuanHumanIdentity, PortraitNumbersStayInTheirFolders) {
    std::set<std::string> male, female;
    // With 2000 seeds, 22 files get about 90 hits each on an even spread, so a missing file means
    // an unreachable number.
    for (int i = 0; i < 2000; ++i) {
        const std::string seed = "seed_" + std::to_string(i);
        male.insert(xunyuan_human_portrait_path("男", seed));
        female.insert(xunyuan_human_portrait_path("女", seed));
    }
    EXPECT_EQ(male.size(), 18u);
    EXPECT_EQ(female.size(), 22u);
    EXPECT_EQ(male.count("美术素材/UI控件/角色模板/角色立绘/男/18.png"), 1u);
    // The 女 numbers reach 23 but skip 07, which fits 23 - 1 = 22 files.
    EXPECT_EQ(female.count("美术素材/UI控件/角色模板/角色立绘/女/07.png"), 0u);
    EXPECT_EQ(female.count("美术素材/UI控件/角色模板/角色立绘/女/23.png"), 1u);
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
