/*
 * Holds the designed battle roster to a second copy of its figures written out here, and to rules
 * of form that a single wrong number would break. The first two tests read the whole table. The
 * others follow single rows outward, from the lookup by name, through the identity written onto a
 * person, to the hooks by which talent choice and battle preparation consult the roster. A person
 * is tied to a row by the text under xunyuan_combat_profile, so that key has to be set before an
 * identity is applied. The hooks put in by the last test are not taken out again here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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
    // Built on the first call and shared by later ones. Callers compare the result of find() from
    // one call with end() from another, which is only valid because both calls return the same
    // map.
    static const std::map<std::string, std::vector<int>> orders = {
        {"duelist", {1, 3, 0, 2, 4, 5}}, {"caster", {1, 3, 0, 2, 5, 4}},
        {"swift", {3, 1, 0, 2, 4, 5}},   {"guard", {2, 0, 1, 3, 5, 4}},
        {"durable", {0, 2, 1, 3, 5, 4}}, {"balanced", {0, 1, 2, 3, 5, 4}},
    };
    return orders;
}

}  // namespace

// Checks the rules a row must obey whatever its exact figures are, so a slip made both in the
// table and in the written-out copy of the next test can still be caught here.
TEST(DesignedRoster, EveryRowKeepsItsForm) {
    const Dict& table = roster::profiles();
    ASSERT_EQ(table.size(), 83u);
    std::map<std::string, int> styles;
    std::map<int64_t, int> dharmas;
    for (const auto& [id, value] : table) {
        Dict row = value.as_dict();
        // The default of -1 lies below the lowest allowed value, so a row without the key fails
        // the bounds check. A default of 0 would pass as a real realm.
        const int64_t realm = row.get_int("realm", -1);
        const int64_t sub = row.get_int("sub", -1);
        EXPECT_GE(realm, 0) << id;
        EXPECT_LE(realm, 7) << id;
        EXPECT_GE(sub, 1) << id;
        // Ranks count from zero, so nine ranks end at 8 and the later realms end at 29. The lower
        // bound of 1 means that no designed row stands on the very first rank of a realm.
        EXPECT_LE(sub, realm == 0 ? 8 : 29) << id;  // qi refining has nine ranks
        // The tallies are compared as whole maps after the loop. A misspelt style or a missing
        // dharma, counted under -1, would appear there as an extra entry.
        ++styles[row.get_string("style")];
        ++dharmas[row.get_int("dharma", -1)];
        Array innate = row.get_array("innate");
        // ASSERT leaves the test at once, which matters because the loop below reads six places
        // without checking them.
        ASSERT_EQ(innate.size(), 6u) << id;
        auto order = style_orders().find(row.get_string("style"));
        // An unknown style gives end(), which must not be dereferenced in the loop, so this too
        // has to stop the test.
        ASSERT_NE(order, style_orders().end()) << id;
        // Walks neighbouring pairs in the style's order. For 巡巷邪修, a duelist with {161, 175, 157,
        // 170, 139, 128}, the order 1, 3, 0, 2, 4, 5 reads 175, 170, 161, 157, 139, 128, which
        // never rises.
        for (size_t i = 1; i < 6; ++i) {
            const int64_t higher = innate.get_int(order->second[i - 1]);
            const int64_t lower = innate.get_int(order->second[i]);
            // Ties occur (balanced rows share the first four, casters may tie defense
            // and comprehension); a reversal is a transcription fault.
            EXPECT_GE(higher, lower) << id << " place " << i;
        }
    }
    // The six counts add up to 83, the size of the table, and so do the four dharma counts below.
    // Adding or restyling a row means changing these numbers together with the size.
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

// Compares the table with the list by position as well as by name, so a moved row fails just as a
// changed figure does. A new row must be entered here at the same place as in the table.
TEST(DesignedRoster, EveryRowHoldsItsValues) {
    // The innate values stand in the order vitality, attack, defense, speed, initiative,
    // comprehension, the same indices that style_orders uses.
    struct Row {
        const char* id;
        int64_t realm, sub, dharma;
        const char* style;
        int64_t innate[6];
    };
    // Rows with a dharma level above 0 stand far above their neighbours, so a jump in the figures
    // is not a slip in itself. 巡巷邪修 and 柳无涯 are both duelists at realm 4, sub 4, yet their attack
    // is 175 at dharma 0 and 352 at dharma 1.
    const Row want[] = {
        {"巡巷邪修", 4, 4, 0, "duelist", {161, 175, 157, 170, 139, 128}},
        {"假丹贩子", 3, 8, 0, "caster", {121, 133, 119, 126, 101, 115}},
        {"客栈盗修", 2, 20, 0, "swift", {96, 102, 95, 110, 90, 86}},
        {"客舍劫修", 3, 8, 0, "duelist", {125, 135, 122, 130, 112, 102}},
        {"风盗", 2, 14, 0, "swift", {90, 96, 89, 103, 84, 81}},
        {"犯山劫修", 2, 6, 0, "duelist", {83, 90, 81, 86, 75, 68}},
        {"柳清弦", 0, 8, 0, "caster", {38, 42, 37, 40, 32, 37}},
        {"桃夭宁", 1, 1, 0, "caster", {40, 44, 39, 42, 34, 39}},
        {"谢临风", 0, 8, 0, "duelist", {40, 43, 39, 42, 36, 33}},
        {"柳无涯", 4, 4, 1, "duelist", {326, 352, 320, 340, 290, 270}},
        {"褚汲", 0, 1, 0, "swift", {19, 20, 19, 22, 18, 17}},
        {"焦杏", 0, 2, 0, "caster", {22, 24, 21, 23, 18, 21}},
        {"闻小满", 0, 3, 0, "swift", {24, 25, 24, 27, 22, 21}},
        {"阿壤", 0, 4, 0, "guard", {29, 27, 30, 26, 23, 25}},
        {"金团", 0, 5, 0, "swift", {29, 31, 29, 34, 28, 26}},
        {"啄焰灵鸦", 0, 6, 0, "caster", {33, 36, 32, 34, 28, 32}},
        {"拦路劫修", 0, 8, 0, "duelist", {40, 43, 39, 42, 36, 33}},
        {"偷药贼", 0, 8, 0, "swift", {38, 41, 38, 44, 36, 34}},
        {"叶回青", 1, 1, 0, "guard", {44, 42, 46, 40, 36, 38}},
        {"温瘴", 1, 4, 0, "caster", {44, 48, 43, 46, 37, 43}},
        {"顾回舟", 1, 7, 0, "balanced", {48, 48, 48, 48, 40, 42}},
        {"照无双", 1, 10, 0, "swift", {50, 53, 49, 57, 47, 44}},
        {"石越", 1, 12, 0, "duelist", {54, 58, 53, 56, 49, 44}},
        {"柳藏青", 1, 14, 0, "caster", {55, 60, 54, 58, 46, 53}},
        {"韩铮", 1, 16, 0, "duelist", {59, 64, 58, 61, 53, 48}},
        {"楚明符", 1, 19, 0, "caster", {61, 67, 60, 64, 51, 59}},
        {"祝暖", 1, 21, 0, "guard", {68, 64, 70, 61, 55, 59}},
        {"陆折纸", 1, 24, 0, "swift", {66, 71, 66, 76, 62, 60}},
        {"岩生", 1, 26, 0, "durable", {79, 73, 78, 65, 61, 63}},
        {"青娘", 1, 29, 0, "swift", {73, 78, 72, 84, 68, 65}},
        {"魏烬", 2, 1, 0, "caster", {77, 84, 75, 80, 64, 74}},
        {"武三步", 2, 3, 0, "balanced", {80, 80, 80, 80, 66, 69}},
        {"噬纹灵鼠", 2, 4, 0, "swift", {78, 83, 77, 89, 73, 70}},
        {"齐墨", 2, 6, 0, "swift", {80, 85, 79, 92, 75, 72}},
        {"杜禾", 2, 7, 0, "caster", {83, 90, 81, 86, 69, 79}},
        {"彭砺", 2, 9, 0, "guard", {90, 85, 93, 81, 73, 78}},
        {"葛盘根", 2, 11, 0, "guard", {92, 87, 96, 84, 75, 80}},
        {"蔓娘", 2, 13, 0, "caster", {89, 98, 88, 93, 75, 86}},
        {"贺岩", 2, 15, 0, "duelist", {94, 101, 92, 97, 84, 77}},
        {"贺冲", 2, 17, 0, "duelist", {96, 104, 94, 100, 86, 79}},
        {"殷潜", 2, 19, 0, "swift", {95, 101, 94, 109, 89, 85}},
        {"纪无昼", 2, 21, 0, "swift", {97, 103, 96, 111, 91, 87}},
        {"霍霆安", 2, 24, 0, "balanced", {105, 105, 105, 105, 86, 90}},
        {"贺青锋", 2, 27, 0, "duelist", {109, 118, 107, 114, 98, 90}},
        {"雪团", 2, 10, 0, "swift", {84, 89, 83, 96, 79, 75}},
        {"上官秋宁", 2, 29, 0, "duelist", {112, 121, 110, 116, 101, 92}},
        {"杜横沙", 3, 1, 0, "duelist", {117, 126, 114, 121, 105, 96}},
        {"崔岳", 3, 4, 0, "guard", {124, 117, 129, 112, 100, 107}},
        {"闻寒舟", 3, 8, 0, "swift", {119, 126, 117, 136, 111, 106}},
        {"墨川", 3, 12, 0, "duelist", {128, 138, 125, 133, 115, 105}},
        {"江倒流", 3, 15, 0, "guard", {136, 128, 142, 124, 114, 122}},
        {"简红雨", 3, 18, 0, "duelist", {135, 146, 133, 141, 122, 111}},
        {"钟离策", 3, 23, 0, "duelist", {142, 153, 139, 148, 128, 116}},
        {"沧璃", 3, 28, 0, "caster", {146, 159, 143, 152, 122, 140}},
        {"渠口守阵修士", 4, 1, 0, "guard", {161, 152, 167, 145, 130, 139}},
        {"裴守鞘", 4, 4, 0, "guard", {164, 154, 170, 148, 132, 142}},
        {"程故山", 4, 7, 0, "balanced", {161, 161, 161, 161, 132, 138}},
        {"赤翎", 4, 10, 0, "caster", {161, 176, 158, 168, 135, 154}},
        {"严破锁", 4, 14, 0, "duelist", {169, 183, 166, 176, 152, 139}},
        {"沧角", 4, 18, 0, "durable", {192, 176, 188, 157, 148, 154}},
        {"封岳", 4, 23, 0, "durable", {200, 183, 196, 163, 154, 160}},
        {"谢断尘", 4, 28, 0, "balanced", {189, 189, 189, 189, 155, 162}},
        {"林澈", 5, 2, 0, "duelist", {204, 221, 199, 213, 185, 175}},
        {"沈照碑", 5, 8, 0, "guard", {212, 199, 220, 191, 171, 183}},
        {"袁苍", 5, 12, 0, "durable", {229, 210, 225, 187, 177, 183}},
        {"玄翎", 5, 18, 0, "swift", {207, 220, 205, 237, 194, 185}},
        {"青魇", 5, 23, 0, "duelist", {222, 240, 217, 231, 200, 182}},
        {"木祖", 5, 28, 2, "durable", {556, 510, 545, 454, 429, 444}},
        {"商红绫", 6, 1, 0, "duelist", {239, 258, 234, 248, 215, 196}},
        {"水牢看守", 6, 6, 0, "guard", {252, 238, 262, 228, 204, 218}},
        {"裴万岳", 6, 12, 0, "durable", {273, 250, 268, 223, 211, 218}},
        {"厉千章", 6, 18, 1, "guard", {333, 314, 346, 301, 269, 288}},
        {"玄雷宗修士", 6, 23, 0, "caster", {254, 277, 249, 264, 213, 244}},
        {"假丹案主谋", 6, 27, 0, "caster", {258, 282, 253, 269, 216, 248}},
        {"破阵者", 6, 29, 0, "swift", {255, 271, 253, 293, 239, 229}},
        {"闻烬", 6, 29, 1, "duelist", {420, 455, 410, 430, 372, 340}},
        {"邪修头目", 7, 1, 0, "duelist", {269, 290, 263, 279, 242, 220}},
        {"霍守烛", 7, 5, 0, "guard", {283, 267, 294, 256, 228, 245}},
        {"薛红药", 7, 9, 1, "duelist", {390, 421, 382, 406, 351, 320}},
        {"慕长歌", 7, 14, 2, "duelist", {510, 551, 500, 530, 459, 418}},
        {"司衡星官", 7, 19, 2, "guard", {556, 524, 578, 503, 449, 482}},
        {"晏执衡", 7, 24, 0, "balanced", {294, 294, 294, 294, 241, 252}},
        {"执雷真官", 7, 29, 3, "balanced", {720, 720, 720, 720, 590, 619}},
    };
    const Dict& table = roster::profiles();
    // Equal sizes are asserted first because ids is indexed below by the position in want.
    ASSERT_EQ(table.size(), std::size(want));
    const std::vector<std::string> ids = table.keys();
    for (size_t i = 0; i < std::size(want); ++i) {
        const Row& w = want[i];
        EXPECT_EQ(ids[i], w.id) << i;
        // Fetches the row by name and not by position, so two swapped rows fail only the name
        // check above and their figures are still compared with the right entry.
        Dict row = roster::profile(w.id);
        EXPECT_EQ(row.get_int("realm", -1), w.realm) << w.id;
        EXPECT_EQ(row.get_int("sub", -1), w.sub) << w.id;
        EXPECT_EQ(row.get_int("dharma", -1), w.dharma) << w.id;
        EXPECT_EQ(row.get_string("style"), w.style) << w.id;
        Array innate = row.get_array("innate");
        ASSERT_EQ(innate.size(), 6u) << w.id;
        for (int64_t k = 0; k < 6; ++k) EXPECT_EQ(innate.get_int(k), w.innate[k]) << w.id << k;
    }
}

TEST(DesignedRoster, ProfileIsAnExactNameLookupAndAPrivateCopy) {
    Dict zhilei = roster::profile("执雷真官");
    EXPECT_EQ(zhilei.get_int("realm"), 7);
    EXPECT_EQ(zhilei.get_int("sub"), 29);
    EXPECT_EQ(zhilei.get_int("dharma"), 3);
    EXPECT_EQ(zhilei.get_string("style"), "balanced");
    EXPECT_EQ(zhilei.get_array("innate"), (Array{720, 720, 720, 720, 590, 619}));
    // The name is the key of the table and is not repeated inside the row.
    EXPECT_FALSE(zhilei.has("id"));

    // A miss gives an empty Dict, which callers can test for. Names are not trimmed, and the
    // beginning of a name does not match either: 执雷 finds nothing although 执雷真官 exists.
    for (const char* name : {"", "无名散修", " 执雷真官", "执雷真官 ", "执雷"})
        EXPECT_TRUE(roster::profile(name).empty()) << name;

    // get_array hands out a handle to the stored list, so this write lands inside the returned
    // row. The lookup therefore has to copy deeply: with a shallow copy the realm would still read
    // 7 below, but the first innate value would have become 1 for everyone.
    zhilei.get_array("innate").set(0, 1);
    zhilei.set("realm", 0);
    EXPECT_EQ(roster::profile("执雷真官").get_int("realm"), 7);
    EXPECT_EQ(roster::profile("执雷真官").get_array("innate").get_int(0), 720);
}

TEST(DesignedRoster, ApplyIdentityWritesTheListedKeysInOrder) {
    // Without a profile key the person is left exactly as it was, and the empty result tells the
    // caller that no row applied.
    Dict stranger{{"name", "路人"}, {"attack", 5}};
    EXPECT_TRUE(roster::apply_identity(stranger).empty());
    EXPECT_EQ(stranger, (Dict{{"name", "路人"}, {"attack", 5}}));
    // A profile name that is not in the table counts as no profile at all. The size check shows
    // that no key, not even the version, was added.
    Dict unknown{{"xunyuan_combat_profile", "无此人"}, {"attack", 5}};
    EXPECT_TRUE(roster::apply_identity(unknown).empty());
    EXPECT_EQ(unknown.size(), 2u);

    // Three of the keys to be written are already present with other values, attack, dharma_level
    // and jianghu_level_index, so the test covers both overwriting and adding.
    Dict person{{"xunyuan_combat_profile", "执雷真官"},
                {"realm", "炼虚初期"},
                {"attack", 900},
                {"dharma_level", 0},
                {"jianghu_level_index", 5}};
    Dict row = roster::apply_identity(person);
    EXPECT_EQ(row, roster::profile("执雷真官"));
    EXPECT_EQ(person.get_string("realm"), "炼虚初期");  // the text stays as it was
    // The level index comes from the row's realm number and replaces the 5 given above. It is not
    // read from the realm text.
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
    // Skips the five keys the person started with. Eleven keys are written in all, and the three
    // that already existed keep their old places, which leaves these eight at the end.
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 5, keys.end()),
              (std::vector<std::string>{"jianghu_sublevel_index", "dharma_level_index",
                                        "xunyuan_combat_profile_version", "vitality", "defense",
                                        "speed", "initiative", "comprehension"}));
    // The row returned by apply_identity is a private copy as well, so changing it must not reach
    // the table.
    row.set("dharma", 0);
    EXPECT_EQ(roster::profile("执雷真官").get_int("dharma"), 3);
}

TEST(DesignedRoster, InstalledHooksReachTalentsAndBattlePreparation) {
    // The calls below depend on this one coming first, since it is what connects the people and
    // battle rules to the roster.
    roster::install_identity_hooks();
    // Keywords alone would make a thunder officer a caster; the roster says balanced.
    EXPECT_EQ(people::talent_archetype("执雷真官", "天门雷官"), "balanced");
    EXPECT_EQ(people::talent_archetype("阿壤", "药田虫妖"), "guard");
    // The role is the same as in the first call, but 雷修 has no row, so the keywords decide. This
    // shows that the hook steps aside for names it does not know.
    EXPECT_EQ(people::talent_archetype("雷修", "天门雷官"), "caster");

    // Levels 2 and 3 are deliberately wrong for this name. Only the row can turn them into the 7
    // and 29 expected below.
    Dict opponent{{"name", "执雷真官"},
                  {"xunyuan_combat_profile", "执雷真官"},
                  {"jianghu_level_index", 2},
                  {"jianghu_sublevel_index", 3}};
    battle::BattleActorBalance::apply(nullptr, opponent, "xunyuan", "执雷真官|encounter");
    // The seed passed in, which ends in encounter, is replaced by one made from the roster name,
    // so it no longer depends on the text the caller supplied.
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
    // Apart from the levels, the opponent differs only in the context word. With "sect" the
    // caller's own seed is kept and the level index reads 0 where the row would have written 7.
    battle::BattleActorBalance::apply(nullptr, rival, "sect", "enemy_sect|0|0");
    EXPECT_EQ(rival.get_string("battle_balance_seed"), "enemy_sect|0|0");
    EXPECT_EQ(rival.get_int("jianghu_level_index"), 0);
}
