#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "battle/battle_actor_balance_rules.h"
#include "people/attribute_rules.h"
#include "people/fixed_talent_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"

using namespace veltmar;
namespace roster = veltmar::xunyuan_catalog::xunyuan_battle_roster;

namespace {

// The order of the six innate values, highest first, that every row of a style keeps
// (indices into vitality, attack, defense, speed, initiative, comprehension).
const std::map<std::string, std::vector<int>>& style_orders() {
    static const std::map<std::string, std::vector<int>> orders = {
        {"duelist", {1, 3, 0, 2, 4, 5}}, {"caster", {1, 3, 0, 2, 5, 4}},
        {"swift", {3, 1, 0, 2, 4, 5}},   {"guard", {2, 0, 1, 3, 5, 4}},
        {"durable", {0, 2, 1, 3, 5, 4}}, {"balanced", {0, 1, 2, 3, 5, 4}},
    };
    return orders;
}

}  // namespace

TEST(DesignedRoster, EveryRowKeepsItsForm) {
    const Dict& table = roster::profiles();
    ASSERT_EQ(table.size(), 83u);
    std::map<std::string, int> styles;
    std::map<int64_t, int> dharmas;
    for (const auto& [id, value] : table) {
        Dict row = value.as_dict();
        const int64_t realm = row.get_int("realm", -1);
        const int64_t sub = row.get_int("sub", -1);
        EXPECT_GE(realm, 0) << id;
        EXPECT_LE(realm, 7) << id;
        EXPECT_GE(sub, 1) << id;
        EXPECT_LE(sub, realm == 0 ? 8 : 29) << id;  // qi refining has nine ranks
        ++styles[row.get_string("style")];
        ++dharmas[row.get_int("dharma", -1)];
        Array innate = row.get_array("innate");
        ASSERT_EQ(innate.size(), 6u) << id;
        auto order = style_orders().find(row.get_string("style"));
        ASSERT_NE(order, style_orders().end()) << id;
        for (size_t i = 1; i < 6; ++i) {
            const int64_t higher = innate.get_int(order->second[i - 1]);
            const int64_t lower = innate.get_int(order->second[i]);
            // Ties occur (balanced rows share the first four, casters may tie defense
            // and comprehension); a reversal is a transcription fault.
            EXPECT_GE(higher, lower) << id << " place " << i;
        }
    }
    EXPECT_EQ(styles, (std::map<std::string, int>{{"duelist", 24},
                                                  {"swift", 17},
                                                  {"caster", 15},
                                                  {"guard", 14},
                                                  {"balanced", 7},
                                                  {"durable", 6}}));
    EXPECT_EQ(dharmas, (std::map<int64_t, int>{{0, 75}, {1, 4}, {2, 3}, {3, 1}}));
    EXPECT_EQ(table.keys().front(), "巡巷邪修");
    EXPECT_EQ(table.keys().back(), "执雷真官");
}

TEST(DesignedRoster, ProfileIsAnExactNameLookupAndAPrivateCopy) {
    Dict zhilei = roster::profile("执雷真官");
    EXPECT_EQ(zhilei.get_int("realm"), 7);
    EXPECT_EQ(zhilei.get_int("sub"), 29);
    EXPECT_EQ(zhilei.get_int("dharma"), 3);
    EXPECT_EQ(zhilei.get_string("style"), "balanced");
    EXPECT_EQ(zhilei.get_array("innate"), (Array{720, 720, 720, 720, 590, 619}));
    EXPECT_FALSE(zhilei.has("id"));

    for (const char* name : {"", "无名散修", " 执雷真官", "执雷真官 ", "执雷"})
        EXPECT_TRUE(roster::profile(name).empty()) << name;

    zhilei.get_array("innate").set(0, 1);
    zhilei.set("realm", 0);
    EXPECT_EQ(roster::profile("执雷真官").get_int("realm"), 7);
    EXPECT_EQ(roster::profile("执雷真官").get_array("innate").get_int(0), 720);
}

TEST(DesignedRoster, ApplyIdentityWritesTheListedKeysInOrder) {
    Dict stranger{{"name", "路人"}, {"attack", 5}};
    EXPECT_TRUE(roster::apply_identity(stranger).empty());
    EXPECT_EQ(stranger, (Dict{{"name", "路人"}, {"attack", 5}}));
    Dict unknown{{"xunyuan_combat_profile", "无此人"}, {"attack", 5}};
    EXPECT_TRUE(roster::apply_identity(unknown).empty());
    EXPECT_EQ(unknown.size(), 2u);

    Dict person{{"xunyuan_combat_profile", "执雷真官"},
                {"realm", "炼虚初期"},
                {"attack", 900},
                {"dharma_level", 0},
                {"jianghu_level_index", 5}};
    Dict row = roster::apply_identity(person);
    EXPECT_EQ(row, roster::profile("执雷真官"));
    EXPECT_EQ(person.get_string("realm"), "炼虚初期");  // the text stays as it was
    EXPECT_EQ(person.get_int("jianghu_level_index"), 7);
    EXPECT_EQ(person.get_int("jianghu_sublevel_index"), 29);
    EXPECT_EQ(person.get_int("dharma_level"), 3);
    EXPECT_EQ(person.get_int("dharma_level_index"), 3);
    EXPECT_EQ(person.get_int("xunyuan_combat_profile_version"), 2);
    const int64_t expected[6] = {720, 720, 720, 720, 590, 619};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(person.get_int(people::SIX_ATTRIBUTE_KEYS[i]), expected[i]);
    // New keys follow the ones the person already had, in the written order.
    std::vector<std::string> keys = person.keys();
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 5, keys.end()),
              (std::vector<std::string>{"jianghu_sublevel_index", "dharma_level_index",
                                        "xunyuan_combat_profile_version", "vitality", "defense",
                                        "speed", "initiative", "comprehension"}));
    row.set("dharma", 0);
    EXPECT_EQ(roster::profile("执雷真官").get_int("dharma"), 3);
}

TEST(DesignedRoster, InstalledHooksReachTalentsAndBattlePreparation) {
    roster::install_identity_hooks();
    // Keywords alone would make a thunder officer a caster; the roster says balanced.
    EXPECT_EQ(people::talent_archetype("执雷真官", "天门雷官"), "balanced");
    EXPECT_EQ(people::talent_archetype("阿壤", "药田虫妖"), "guard");
    EXPECT_EQ(people::talent_archetype("雷修", "天门雷官"), "caster");

    Dict opponent{{"name", "执雷真官"},
                  {"xunyuan_combat_profile", "执雷真官"},
                  {"jianghu_level_index", 2},
                  {"jianghu_sublevel_index", 3}};
    battle::BattleActorBalance::apply(nullptr, opponent, "xunyuan", "执雷真官|encounter");
    EXPECT_EQ(opponent.get_string("battle_balance_seed"), "fate-roster|执雷真官");
    EXPECT_EQ(opponent.get_int("dharma_level"), 3);
    EXPECT_EQ(opponent.get_int("jianghu_level_index"), 7);
    EXPECT_EQ(opponent.get_int("jianghu_sublevel_index"), 29);
    const int64_t expected[6] = {720, 720, 720, 720, 590, 619};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(opponent.get_int(people::SIX_ATTRIBUTE_KEYS[i]), expected[i])
            << people::SIX_ATTRIBUTE_KEYS[i];

    // Other contexts never look the roster up.
    Dict rival{{"name", "执雷真官"}, {"xunyuan_combat_profile", "执雷真官"}};
    battle::BattleActorBalance::apply(nullptr, rival, "sect", "enemy_sect|0|0");
    EXPECT_EQ(rival.get_string("battle_balance_seed"), "enemy_sect|0|0");
    EXPECT_EQ(rival.get_int("jianghu_level_index"), 0);
}
