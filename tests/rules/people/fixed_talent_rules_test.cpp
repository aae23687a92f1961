/*
 * Checks that a character's four talents follow from name, role, realm and chosen style without
 * any random roll. An archetype is worked out first, from a valid explicit style or else from
 * words in the texts, and it then selects the build whose stats fill the four slots, while the
 * realm sets each slot's tier. The apply functions write the outcome into person records and into
 * battles nested inside templates.
 */
#include <gtest/gtest.h>

#include "people/fixed_talent_rules.h"

using namespace veltmar;
using namespace veltmar::people;

namespace {
// Names come out in slot order, so comparing the lists also checks the order of the slots.
std::vector<std::string> names_of(const Array& traits) {
    std::vector<std::string> out;
    for (const Value& t : traits) out.push_back(t.as_dict().get_string("name"));
    return out;
}
}  // namespace

TEST(FixedTalents, Archetypes) {
    EXPECT_EQ(talent_archetype("王掌柜", ""), "merchant");
    EXPECT_EQ(talent_archetype("守阵人", "丹师"), "healer");  // healer is tested before guard
    EXPECT_EQ(talent_archetype("无名", "散修"), "balanced");
    // A known style outranks the name; an unknown one is ignored and the name decides again.
    EXPECT_EQ(talent_archetype("剑客", "", "guard"), "guard");
    EXPECT_EQ(talent_archetype("剑客", "", "bogus"), "duelist");
    EXPECT_EQ(rival_talent_style(Dict{{"name", "丹霞宗"}}), "healer");
    EXPECT_EQ(rival_talent_style(Dict{{"name", "野狐"}, {"enemy_kind", ""}}), "swift");
    // Defense and speed tie at 1.3, and the tie goes to guard.
    EXPECT_EQ(rival_talent_style(
                  Dict{{"name", "某宗"}, {"modifiers", Dict{{"defense", 1.3}, {"speed", 1.3}}}}),
              "guard");
    EXPECT_EQ(rival_talent_style(Dict{{"name", "某宗"}, {"modifiers", Dict{{"attack", 1.0}}}}),
              "duelist");
}

TEST(FixedTalents, SlotQualitiesFollowTheRealm) {
    Array traits = fixed_character_traits("老龟", "", 3);  // durable
    ASSERT_EQ(traits.size(), 4u);
    int tiers[4];
    // Slots differ in quality at one realm: realm 3 gives tiers 2, 3, 2 and 1.
    for (int i = 0; i < 4; ++i) tiers[i] = static_cast<int>(traits.get_dict(i).get_int("tier"));
    EXPECT_EQ(tiers[0], 2);
    EXPECT_EQ(tiers[1], 3);
    EXPECT_EQ(tiers[2], 2);
    EXPECT_EQ(tiers[3], 1);
    EXPECT_EQ(names_of(traits),
              (std::vector<std::string>{"镇岳雄心", "气海雄浑", "玉骨护身", "福寿绵长"}));
    EXPECT_FALSE(traits.get_dict(0).has("color"));
    EXPECT_EQ(traits.get_dict(3).get_string("desc"), "寿命 +500");

    Array top = fixed_character_traits("老龟", "", 7);
    EXPECT_EQ(top.get_dict(0).get_int("tier"), 5);
    EXPECT_EQ(top.get_dict(3).get_string("name"), "延寿仙姿");
    EXPECT_EQ(top.get_dict(3).get_string("desc"), "寿命 +20000");

    // The founder's first talent is tier 5 even at realm 0, while the other three slots still
    // follow the realm.
    Array founder = fixed_character_traits("开山祖师", "", 0);
    EXPECT_EQ(founder.get_dict(0).get_string("name"), "薪火传道");
    EXPECT_EQ(founder.get_dict(0).get_int("tier"), 5);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(founder.get_dict(i).get_int("tier"), 0);
    // The fourth slot depends on the build: a caster gets cultivation speed where the durable
    // build gets lifespan.
    Array caster = fixed_character_traits("符师", "", 2);
    EXPECT_EQ(caster.get_dict(3).get_string("desc"), "修行速度 +5%");
}

TEST(FixedTalents, ApplyAndTemplates) {
    Dict person{{"enemy_name", "巡山妖"},
                {"jianghu_level_index", 1},
                {"battle_balance_context", "xunyuan"},
                {"xunyuan_growth_origin", Dict{{"realm", 6}}}};
    // In this battle context the growth origin's realm 6 is used, not level index 1: the first
    // slot reaches tier 4, while realm 3 gave it only tier 2. The name is read from enemy_name.
    apply_fixed_talents(person);
    EXPECT_EQ(person.get_int("fixed_talent_version"), 1);
    EXPECT_EQ(person.get_string("talent_archetype"), "durable");
    EXPECT_EQ(person.get_array("traits").get_dict(0).get_int("tier"), 4);

    Dict kept_style{{"name", "剑客"}, {"talent_archetype", "mentor"}};
    // An archetype already on the record outranks both the style passed in and the name.
    apply_fixed_talents(kept_style, "guard");
    EXPECT_EQ(kept_style.get_string("talent_archetype"), "mentor");

    Dict battle{{"enemy_name", "剑修"}, {"enemy_realm_index", 2}};
    Array templates{Dict{
        {"encounter", Dict{{"name", "药师"}}},
        {"nodes", Array{Dict{{"choices", Array{Dict{{"effects", Dict{{"battle", battle}}}}}}}}}}};
    // The Dict is a shared handle, so the traits written deep inside nodes, choices and effects
    // are visible through the local battle as well.
    apply_fixed_talent_templates(templates);
    EXPECT_EQ(templates.get_dict(0).get_dict("encounter").get_string("talent_archetype"), "healer");
    EXPECT_EQ(battle.get_array("enemy_traits").size(), 4u);
}

TEST(FixedTalents, EveryBuildFindsItsTalentsAtEveryRealm) {
    for (const FixedTalentBuild& build : fixed_talent_builds()) {
        for (int realm = 0; realm <= 7; ++realm) {
            // This name has no telling word, so the style argument alone selects the build.
            Array traits = fixed_character_traits("无名", "", realm, build.archetype);
            ASSERT_EQ(traits.size(), 4u);
            Dict pair = traits.get_dict(0).get_dict("bonuses");
            EXPECT_TRUE(pair.has(build.pair_first) && pair.has(build.pair_second))
                << build.archetype << " " << realm;
            for (int slot = 1; slot <= 3; ++slot) {
                Dict bonuses = traits.get_dict(slot).get_dict("bonuses");
                EXPECT_EQ(bonuses.size(), 1u);
                // slot_stats leaves out the paired first slot, hence the shift by one.
                EXPECT_TRUE(bonuses.has(build.slot_stats[slot - 1])) << build.archetype << slot;
                EXPECT_NE(traits.get_dict(slot).get_string("name"), "天赋");
            }
        }
    }
}
