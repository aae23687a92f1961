/*
 * Checks how enemy teams are sized, named, scaled and built into fighters for sect battles,
 * expeditions and duels. The tables at the top hold the expected numbers for the catalogue rivals,
 * and the first test reads them by catalogue position, so their order must follow it. Later tests
 * take single rules: the progression and name tables with their refusal of bad edits, the stat
 * balance of prepared persons, then whole runs built through SectBattleRunFactory. Tests that need
 * a host make their own, so no host state passes between them. Dict and Array act as shared
 * handles, which is why edits are made on deep copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_catalog.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_run_factory_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_test_host.h"
#include "core/int_math.h"
#include "platform/packaged_data.h"

using namespace veltmar;
using namespace veltmar::battle;
using battle_test::TestBattleHost;
using F = SectBattleRunFactory;

namespace {

// Expected enemy side of one rival. The vectors are read by stage index, so each needs one entry
// for every stage counted in stages; a shorter one would be read past its end.
struct EnemyRow {
    const char* id;
    // The level is a row 1..16 of the progression tables, and rivals on the same level field the
    // same teams: taiyi_17 and guxuan_18 both stand at 12 and bring 25, 25 and 31 enemies.
    int64_t target_step, stages, level;
    // The last stage fields the whole team of the level and the stages before it fewer: level 11
    // has 24 members, so xingluo_16 brings 20, 20 and then 24.
    std::vector<int64_t> enemies, tiers, formation_levels;
    double difficulty;
    // Each scale is the difficulty raised by 0.035 for every stage after the first: 1.092 gives
    // 1.092 x 1.035 = 1.13022 and then 1.092 x 1.07 = 1.16844.
    std::vector<double> scales;
};

// Rows stand in catalogue order because they are paired with the rivals by position. Formation
// levels show the cap below the next level's base: jinyan_08 starts at 35 and five more would make
// 40, but level 7 begins at 40, so its second stage stops at 39.
const EnemyRow ENEMY_ROWS[] = {
    {"flying_sword_01", 2, 1, 1, {2}, {1}, {5}, 1.0, {1.0}},
    {"black_armor_02", 5, 1, 2, {3}, {1}, {10}, 1.0, {1.0}},
    {"danxia_03", 8, 1, 2, {3}, {1}, {10}, 1.0, {1.0}},
    {"qingmu_04", 9, 1, 3, {4}, {2}, {15}, 1.004, {1.004}},
    {"lieyang_05", 25, 1, 4, {5}, {2}, {20}, 1.014, {1.014}},
    {"lingquan_06", 38, 1, 4, {5}, {2}, {20}, 1.02, {1.02}},
    {"xuanlei_07", 39, 2, 5, {6, 7}, {2, 3}, {25, 30}, 1.024, {1.024, 1.05984}},
    {"jinyan_08", 55, 2, 6, {8, 10}, {3, 3}, {35, 39}, 1.032, {1.032, 1.06812}},
    {"yuehua_09", 68, 2, 6, {8, 10}, {3, 3}, {35, 39}, 1.04, {1.04, 1.0764}},
    {"canglan_10", 69, 2, 7, {9, 11}, {3, 4}, {40, 45}, 1.046, {1.046, 1.08261}},
    {"zixiao_11", 85, 2, 8, {12, 15}, {4, 4}, {50, 54}, 1.052, {1.052, 1.08882}},
    {"tianluo_12", 98, 2, 8, {12, 15}, {4, 4}, {50, 54}, 1.06, {1.06, 1.0971}},
    {"minghe_13", 99, 2, 9, {13, 16}, {4, 5}, {55, 60}, 1.068, {1.068, 1.10538}},
    {"chiyan_14", 115, 2, 10, {17, 21}, {5, 5}, {65, 69}, 1.076, {1.076, 1.11366}},
    {"wuliang_15", 128, 2, 10, {17, 21}, {5, 5}, {65, 69}, 1.084, {1.084, 1.12194}},
    {"xingluo_16",
     129,
     3,
     11,
     {20, 20, 24},
     {5, 5, 6},
     {70, 75, 79},
     1.092,
     {1.092, 1.13022, 1.16844}},
    {"taiyi_17", 145, 3, 12, {25, 25, 31}, {6, 6, 6}, {80, 85, 89}, 1.1, {1.1, 1.1385, 1.177}},
    {"guxuan_18",
     158,
     3,
     12,
     {25, 25, 31},
     {6, 6, 6},
     {80, 85, 89},
     1.108,
     {1.108, 1.14678, 1.18556}},
    {"haori_19",
     159,
     3,
     13,
     {28, 28, 34},
     {6, 6, 7},
     {90, 95, 99},
     1.116,
     {1.116, 1.15506, 1.19412}},
    {"yuheng_20",
     175,
     3,
     14,
     {31, 31, 38},
     {6, 6, 7},
     {100, 105, 109},
     1.124,
     {1.124, 1.16334, 1.20268}},
    {"xuanming_21",
     188,
     3,
     14,
     {31, 31, 38},
     {6, 6, 7},
     {100, 105, 109},
     1.132,
     {1.132, 1.17162, 1.21124}},
    {"taixu_22",
     189,
     3,
     15,
     {34, 34, 42},
     {7, 7, 8},
     {110, 115, 119},
     1.14,
     {1.14, 1.1799, 1.2198}},
    {"guixu_23",
     205,
     3,
     16,
     {40, 40, 49},
     {8, 8, 8},
     {120, 125, 130},
     1.152,
     {1.152, 1.19232, 1.23264}},
    {"daoyuan_24",
     218,
     3,
     16,
     {40, 40, 49},
     {8, 8, 8},
     {120, 125, 130},
     1.168,
     {1.168, 1.20888, 1.24976}},
    {"taichu_25",
     218,
     3,
     16,
     {40, 40, 49},
     {8, 8, 8},
     {120, 125, 130},
     1.204,
     {1.204, 1.24614, 1.28828}},
    {"guiyi_26",
     218,
     3,
     16,
     {40, 40, 49},
     {8, 8, 8},
     {120, 125, 130},
     1.236,
     {1.236, 1.27926, 1.32252}},
};

// Unlock step, requirement label and realm label of each catalogue rival.
struct StepRow {
    // Not the same as the target step: lieyang_05 unlocks at 19 while its enemies are set for step
    // 25.
    int64_t unlock;
    const char* requirement;
    // Equal to the requirement except in the last two rows, where the realm label names a trial
    // and the requirement stays that of the row before.
    const char* realm_label;
};
// Read with the same index as ENEMY_ROWS. The array has a fixed size, so a dropped row would still
// compile and leave null labels at the end.
const StepRow STEP_ROWS[26] = {
    {2, "炼气三层", "炼气三层"},   {5, "炼气六层", "炼气六层"},   {8, "炼气九层", "炼气九层"},
    {9, "筑基前期", "筑基前期"},   {19, "筑基中期", "筑基中期"},  {29, "筑基后期", "筑基后期"},
    {39, "结丹前期", "结丹前期"},  {49, "结丹中期", "结丹中期"},  {59, "结丹后期", "结丹后期"},
    {69, "元婴前期", "元婴前期"},  {79, "元婴中期", "元婴中期"},  {89, "元婴后期", "元婴后期"},
    {99, "化神前期", "化神前期"},  {109, "化神中期", "化神中期"}, {119, "化神后期", "化神后期"},
    {129, "炼虚前期", "炼虚前期"}, {139, "炼虚中期", "炼虚中期"}, {149, "炼虚后期", "炼虚后期"},
    {159, "合体前期", "合体前期"}, {169, "合体中期", "合体中期"}, {179, "合体后期", "合体后期"},
    {189, "大乘前期", "大乘前期"}, {199, "大乘中期", "大乘中期"}, {209, "大乘后期", "大乘后期"},
    {209, "大乘后期", "渡劫试炼"}, {209, "大乘后期", "飞升试炼"}};

}  // namespace

// The enemy side of every catalogue rival, stage by stage, and its progression steps.
TEST(EnemyTeams, CatalogueRivalsByStage) {
    TestBattleHost host;
    Array rivals = SectBattleCatalog::rivals();
    // Both tables are indexed by catalogue position below, so a length mismatch has to end the
    // test here instead of reading past a table.
    ASSERT_EQ(std::size(ENEMY_ROWS), rivals.size());
    for (size_t i = 0; i < rivals.size(); ++i) {
        const EnemyRow& row = ENEMY_ROWS[i];
        Dict rival = rivals[i].as_dict();
        SCOPED_TRACE(row.id);
        // A different id means the row describes another rival, and every comparison after it
        // would be meaningless, so the test stops.
        ASSERT_EQ(rival.get_string("id"), row.id);
        EXPECT_EQ(rival_target_step(rival), row.target_step);
        // The free function and the factory's own lookup have to agree on one step.
        EXPECT_EQ(F::rival_base_step(rival), row.target_step);
        EXPECT_EQ(rival_unlock_step(rival), STEP_ROWS[i].unlock);
        EXPECT_EQ(sect_battle_unlock_requirement_label(rival), STEP_ROWS[i].requirement);
        EXPECT_EQ(sect_battle_rival_realm_label(rival), STEP_ROWS[i].realm_label);
        EXPECT_EQ(SectBattleSystem::stage_count(rival), row.stages);
        EXPECT_EQ(F::enemy_progression_level(rival), row.level);
        // Difficulty and scales are fractions that binary floating point cannot hold exactly, so
        // they are compared within 1e-9.
        EXPECT_NEAR(F::enemy_difficulty(rival), row.difficulty, 1e-9);
        for (int64_t s = 0; s < row.stages; ++s) {
            size_t k = static_cast<size_t>(s);
            EXPECT_EQ(F::fixed_enemy_team_count(rival, s, row.stages), row.enemies[k]) << s;
            EXPECT_EQ(F::fixed_enemy_formation_tier(rival, s, row.stages), row.tiers[k]) << s;
            EXPECT_EQ(F::enemy_formation_level(rival, s), row.formation_levels[k]) << s;
            EXPECT_NEAR(F::enemy_stage_scale(rival, s), row.scales[k], 1e-9) << s;
        }
    }
}

// Pins the points where the small helpers change their answer, then the name lookup and the
// handling of rivals from outside the catalogue.
TEST(EnemyTeams, ProgressionHelpersAndNames) {
    using P = EnemyTeamProgression;
    // Realm 0 passes from level 1 to level 2 between 3 and 4, and realm 1 from level 3 to level 4
    // between 14 and 15.
    EXPECT_EQ(P::level_for_realm(0, 3), 1);
    EXPECT_EQ(P::level_for_realm(0, 4), 2);
    EXPECT_EQ(P::level_for_realm(1, 14), 3);
    EXPECT_EQ(P::level_for_realm(1, 15), 4);
    // Level 16 already belongs to realm 7 in the table test below, so realm 9 lies past the end
    // and is held at the last level.
    EXPECT_EQ(P::level_for_realm(9, 29), 16);
    // The pairs stand on both sides of a tier boundary: 3 members give tier 1 and 4 give tier 2,
    // 31 give tier 6 and 32 give tier 7.
    EXPECT_EQ(P::formation_tier_for_count(3), 1);
    EXPECT_EQ(P::formation_tier_for_count(4), 2);
    EXPECT_EQ(P::formation_tier_for_count(31), 6);
    EXPECT_EQ(P::formation_tier_for_count(32), 7);
    EXPECT_EQ(P::formation_tier_for_count(60), 8);
    TestBattleHost host;
    Dict first = SectBattleCatalog::rival_by_id("flying_sword_01");
    Dict bonuses = F::enemy_formation_bonuses(host, first, 0, 1);
    // The bonus grows evenly over formation levels 1 to 200. This rival has level 5 at stage 0, so
    // it stands (5 - 1) / (200 - 1) of the way from 0.2 to 0.6, about 0.20804.
    EXPECT_NEAR(bonuses.get_float("health_percent"), 0.2 + 0.4 * 4.0 / 199.0, 1e-12);
    EXPECT_NEAR(bonuses.get_float("battle_defense"), 0.08 + 0.17 * 4.0 / 199.0, 1e-12);
    EXPECT_NEAR(bonuses.get_float("formation_shield_percent"), 0.007, 1e-12);
    // A rival whose id is not in the catalogue gets an empty set of bonuses, not the smallest
    // ones.
    EXPECT_TRUE(F::enemy_formation_bonuses(host, Dict{{"id", "raid"}}, 0, 1).empty());
    // The same name stands in both lists at different places, slot 6 for men and slot 5 for women,
    // so the pair shows that the gender picks the list.
    EXPECT_EQ(F::fixed_enemy_name(0, 6, "男"), "楚问幽");
    EXPECT_EQ(F::fixed_enemy_name(0, 5, "女"), "楚问幽");
    Dict outside{{"id", "raid"}, {"member_count", 60}};
    // Outside the catalogue the rival's own member_count is used, but 60 is held to 49, the team
    // size of the last level.
    EXPECT_EQ(F::fixed_enemy_team_count(outside, 0, 1), 49);
    Dict row = SectBattleCatalog::rival_by_id("flying_sword_01").duplicate(true);
    // A catalogue rival takes its size from its level, so a member_count written into it changes
    // nothing and the team stays at 2.
    row.set("member_count", 60);
    EXPECT_EQ(F::fixed_enemy_team_count(row, 0, 1), 2);
    Dict raider{
        {"id", "raid"}, {"enemy_kind", "raider"}, {"prodigy_count", 1}, {"outstanding_count", 2}};
    std::vector<int64_t> tiers;
    // Slots are filled from the top: one prodigy at tier 3, then the two outstanding members at
    // tier 1, and the remaining two slots at 0.
    for (int64_t s = 0; s < 5; ++s) tiers.push_back(F::enemy_dharma_tier(raider, 3, s, 5, true));
    EXPECT_EQ(tiers, (std::vector<int64_t>{3, 1, 1, 0, 0}));
}

// Every row of the tables by progression level 1..16: the team size (levels outside clamp) and
// a catalogue rival's base formation level, which five a stage raises up to the next base less
// one (200 at the last level).
TEST(EnemyTeams, EveryProgressionLevelRow) {
    struct Row {
        int64_t level, members, formation_base;
    } rows[] = {
        {1, 2, 5},    {2, 3, 10},    {3, 4, 15},    {4, 6, 20},    {5, 7, 25},   {6, 10, 35},
        {7, 11, 40},  {8, 15, 50},   {9, 16, 55},   {10, 21, 65},  {11, 24, 70}, {12, 31, 80},
        {13, 34, 90}, {14, 38, 100}, {15, 42, 110}, {16, 49, 120},
    };
    // The table is compared with the constant so that adding a level without a row here fails at
    // once.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(ENEMY_PROGRESSION_LEVELS));
    Dict rival = SectBattleCatalog::rival_by_id("flying_sword_01").duplicate(true);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(EnemyTeamProgression::members(r.level), r.members) << r.level;
        // Realm 0 holds levels 1 and 2, each later realm two more: its first and last sublevel.
        const int64_t realm = r.level <= 2 ? 0 : (r.level - 1) / 2;
        // Integer division puts two levels in a realm: level 5 gives (5 - 1) / 2 = 2 and level 6
        // gives 5 / 2 = 2, with sublevel 0 for the odd level and 9 for the even one.
        rival.set("realm_index", realm);
        rival.set("sublevel_index", r.level % 2 == 1 ? 0 : 9);
        // The formation checks below depend on this level, so a wrong mapping ends the test before
        // they run.
        ASSERT_EQ(F::enemy_progression_level(rival), r.level);
        // For level 6 the next base is 40, so the ceiling is 39 and stage 1 gives min(39, 35 + 5)
        // = 39. At level 16 there is no next base, and stage 40 would come to 320 but stops at
        // 200.
        const int64_t ceiling = i + 1 < std::size(rows) ? rows[i + 1].formation_base - 1 : 200;
        EXPECT_EQ(F::enemy_formation_level(rival, 0), r.formation_base) << r.level;
        EXPECT_EQ(F::enemy_formation_level(rival, 1), std::min(ceiling, r.formation_base + 5))
            << r.level;
        EXPECT_EQ(F::enemy_formation_level(rival, 40), ceiling) << r.level;
    }
    // Level 0 reads as level 1 and level 17 as level 16.
    EXPECT_EQ(EnemyTeamProgression::members(0), 2);
    EXPECT_EQ(EnemyTeamProgression::members(17), 49);
}

// A bad edit of a progression table is refused whole, naming the table and the level.
TEST(EnemyTeams, MalformedProgressionTableIsRefused) {
    // The real packaged table is the starting point, so each case differs from valid data by one
    // edit.
    const Value packaged = platform::packaged_data_table(ENEMY_PROGRESSION_PATH);
    using Read = EnemyLevelTable (*)(const Value&);
    // One edit and the message it has to produce. Entries are indexed from 0 but messages count
    // levels from 1, so v.set(8, 15) spoils level 9, which then equals level 8 and breaks the
    // strict rise.
    struct Case {
        const char* what;
        Read read;
        const char* key;
        // Changes the list in place. The value 35.5 at level 6 lies between its neighbours 25 and
        // 40, so that case is refused for the fraction alone and not for the order.
        std::function<void(Array&)> spoil;
        const char* error;
    } cases[] = {
        {"a level short", read_enemy_member_counts, "member_counts", [](Array& v) { v.pop_back(); },
         "\"member_counts\" is not one value for each level 1..16"},
        {"a level more", read_enemy_member_counts, "member_counts",
         [](Array& v) { v.push_back(60); },
         "\"member_counts\" is not one value for each level 1..16"},
        {"a level as large as the one below", read_enemy_member_counts, "member_counts",
         [](Array& v) { v.set(8, 15); },
         "member_counts level 9 is not a whole number above the level below"},
        {"a size as text", read_enemy_member_counts, "member_counts",
         [](Array& v) { v.set(0, "2"); },
         "member_counts level 1 is not a whole number above the level below"},
        {"no formation levels", read_sect_formation_levels, "sect_formation_levels",
         [](Array& v) { v.clear(); },
         "\"sect_formation_levels\" is not one value for each level 1..16"},
        {"a falling formation level", read_sect_formation_levels, "sect_formation_levels",
         [](Array& v) { v.set(12, 75); },
         "sect_formation_levels level 13 is not a whole number above the level below"},
        {"a fractional formation level", read_sect_formation_levels, "sect_formation_levels",
         [](Array& v) { v.set(5, 35.5); },
         "sect_formation_levels level 6 is not a whole number above the level below"},
    };
    for (const Case& c : cases) {
        // The same reader takes the untouched table first, which ties the refusal below to the
        // edit.
        EXPECT_EQ(c.read(packaged).error, "") << c.key;
        // A shallow copy would share the inner list, and one case's damage would carry over into
        // the next.
        Dict spoilt = packaged.as_dict().duplicate(true);
        // The array is a handle into spoilt, so the edit made through it is seen by the reader
        // without being written back.
        Array values = spoilt.get_array(c.key);
        c.spoil(values);
        const EnemyLevelTable t = c.read(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // A refused table leaves no values at all, so the entries before the bad level cannot be
        // used by mistake.
        EXPECT_TRUE(t.values.empty()) << c.what;
    }
}

// Every fixed enemy name in its order: catalogue index 0 names slot i with name i, and each
// later catalogue index starts five names on.
TEST(EnemyTeams, EveryFixedEnemyNameRow) {
    const char* male[] = {"陆承锋", "石镇川", "韩照野", "沈凌风", "岳沉关", "洛观星", "楚问幽",
                          "顾玄礼", "闻长青", "谢临渊", "裴照川", "纪云舟", "江问岳", "秦砚秋",
                          "萧景澜", "周怀真", "宁远山", "苏明河", "林守一", "程北辰"};
    const char* female[] = {"苏晚棠", "叶扶青", "顾听澜", "白知遥", "宁照水", "楚问幽", "洛清寒",
                            "沈照月", "谢云岚", "裴青萝", "纪明霜", "江晚晴", "秦若水", "萧含烟",
                            "周灵素", "陆知微", "石映雪", "韩清歌", "林月白", "程疏影"};
    // The wrap below is written as % 20, so both lists have to match the constant for the expected
    // index to be right.
    ASSERT_EQ(std::size(male), static_cast<size_t>(FIXED_ENEMY_NAME_COUNT));
    ASSERT_EQ(std::size(female), static_cast<size_t>(FIXED_ENEMY_NAME_COUNT));
    for (int64_t i = 0; i < FIXED_ENEMY_NAME_COUNT; ++i) {
        EXPECT_EQ(F::fixed_enemy_name(0, i, "男"), male[i]) << i;
        // Catalogue index 3 starts 3 x 5 = 15 names on: slot 0 takes name 15, and slot 5 wraps
        // round to (5 + 15) % 20 = 0.
        EXPECT_EQ(F::fixed_enemy_name(3, i, "男"), male[(i + 15) % 20]) << i;
        EXPECT_EQ(F::fixed_enemy_name(0, i, "女"), female[i]) << i;
        EXPECT_EQ(F::fixed_enemy_name(3, i, "女"), female[(i + 15) % 20]) << i;
    }
}

// A bad edit of a name list is refused whole, naming the list and the place.
TEST(EnemyTeams, MalformedFixedEnemyNamesAreRefused) {
    const Value packaged = platform::packaged_data_table(FIXED_ENEMY_NAMES_PATH);
    using Read = EnemyNameTable (*)(const Value&);
    // The same scheme as for the progression tables, with places counted from 1 in the messages. A
    // repeated name is reported at its later place: copying the first name to index 11 blames name
    // 12, not name 1.
    struct Case {
        const char* what;
        Read read;
        const char* key;
        std::function<void(Array&)> spoil;
        const char* error;
    } cases[] = {
        {"a name short", read_fixed_male_enemy_names, "male_names", [](Array& v) { v.pop_back(); },
         "\"male_names\" is not 20 names"},
        {"an empty name", read_fixed_male_enemy_names, "male_names", [](Array& v) { v.set(4, ""); },
         "male_names name 5 is empty or stands a second time"},
        {"a name twice", read_fixed_male_enemy_names, "male_names",
         [](Array& v) { v.set(11, "陆承锋"); },
         "male_names name 12 is empty or stands a second time"},
        {"a name as a number", read_fixed_male_enemy_names, "male_names",
         [](Array& v) { v.set(0, 7); }, "male_names name 1 is empty or stands a second time"},
        {"no female names", read_fixed_female_enemy_names, "female_names",
         [](Array& v) { v.clear(); }, "\"female_names\" is not 20 names"},
        {"a female name twice", read_fixed_female_enemy_names, "female_names",
         [](Array& v) { v.set(19, "叶扶青"); },
         "female_names name 20 is empty or stands a second time"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(packaged).error, "") << c.key;
        // The deep copy keeps the packaged names whole for the following cases.
        Dict spoilt = packaged.as_dict().duplicate(true);
        Array names = spoilt.get_array(c.key);
        c.spoil(names);
        const EnemyNameTable t = c.read(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // One bad name empties the whole list, so no partly filled table is handed on.
        EXPECT_TRUE(t.names.empty()) << c.what;
    }
}

TEST(ActorBalance, HashesTiersAndPreparation) {
    using B = BattleActorBalance;
    EXPECT_EQ(B::stable_hash(""), 5381);
    // From 5381, each character multiplies the hash by 33 and adds its code: 177670 after a,
    // 5863208 after b and 193485963 after c. Results seeded by text depend on this number, so it
    // must not change.
    EXPECT_EQ(B::stable_hash("abc"), 193485963);
    // Realms above 7 get no further bonus, so 12 gives the same as 7.
    EXPECT_DOUBLE_EQ(B::formation_shield_bonus(12), B::formation_shield_bonus(7));
    EXPECT_NEAR(B::formation_shield_bonus(0), 0.007, 1e-12);
    for (int64_t s = 0; s < 4; ++s) EXPECT_EQ(B::roster_dharma(1, s, 4), 0);
    // At realm 3 the first of four slots gets tier 1 and the second none, while at realm 1 above
    // all four stay at 0.
    EXPECT_EQ(B::roster_dharma(3, 0, 4), 1);
    EXPECT_EQ(B::roster_dharma(3, 1, 4), 0);
    EXPECT_EQ(B::roster_dharma(7, 0, 2, true, "guiyi_26"), 3);
    EXPECT_EQ(B::roster_dharma(7, 1, 2, true, "guiyi_26"), 0);
    EXPECT_EQ(B::encounter_dharma(1, "whoever"), 0);
    EXPECT_EQ(B::encounter_dharma(7, "执雷真官|7"), 3);

    TestBattleHost host;
    // Builds a new person on each call with the same seed text, so two results can differ only
    // through the realm, the dharma override or the equipped flag.
    auto prepared = [&](int64_t realm, int dharma, bool equipped) {
        Dict p{{"jianghu_level_index", realm}, {"jianghu_sublevel_index", 12}, {"gender", "女"}};
        B::apply(host.people_host(), p, "sect", "taiyi_17|16|0", dharma, equipped);
        return p;
    };
    // Preparing twice from equal input has to give equal stats, refinement and number of items,
    // since nothing but the seed text may steer the choices.
    Dict a = prepared(5, 0, true), b = prepared(5, 0, true);
    EXPECT_EQ(a.get_int("attack"), b.get_int("attack"));
    EXPECT_EQ(a.get_dict("facility_refinement"), b.get_dict("facility_refinement"));
    EXPECT_EQ(a.get_array("equipment").size() + a.get_array("martial_arts").size(),
              b.get_array("equipment").size() + b.get_array("martial_arts").size());
    EXPECT_EQ(a.get_int("battle_balance_version"), 8);
    EXPECT_EQ(a.get_string("battle_balance_context"), "sect");
    // Without equipment the person also gets no facility refinement.
    Dict bare = prepared(5, 0, false);
    EXPECT_TRUE(bare.get_array("equipment").empty());
    EXPECT_TRUE(bare.get_dict("facility_refinement").empty());
    EXPECT_EQ(prepared(0, 0, false).get_int("dharma_level"), 0);  // an override of 0 is kept
    Dict prodigy = prepared(5, 3, false);
    EXPECT_GE(prodigy.get_int("attack"), 700);
    Dict peerless = prepared(2, 4, false);
    // Dharma level 4 lifts all six attributes to at least 900 even at realm 2, whereas level 3
    // above is checked only for an attack of 700 or more.
    for (const char* k : {"vitality", "attack", "defense", "speed", "initiative", "comprehension"})
        EXPECT_GE(peerless.get_int(k), 900) << k;
    // World bonus of a prepared person: realm 7, dharma 0 -> health x (1 + 0.21) x 1.03.
    Dict world{{"battle_balance_context", "sect"}, {"jianghu_level_index", 7}};
    Dict stats{{"health_value", 1000.0}};
    B::apply_combat_stats(world, stats);
    // 1000 x 1.21 x 1.03 is 1246.3, so the expected 1246.0 also shows that the health is brought
    // to a whole number while staying a float.
    EXPECT_DOUBLE_EQ(stats.get_float("health_value"), 1246.0);
    Dict tianji{{"battle_balance_context", "tianji"}};
    EXPECT_TRUE(B::combat_profile(tianji).empty());
}

TEST(Fighters, BuildAndRuns) {
    TestBattleHost host;
    Dict p12 = battle_test::make_person(12, 1, 5);
    Dict f = F::build_fighter(host, p12, "player", 0);
    // The id joins the side, the person's number and the place in the team, so the same person in
    // another slot gets another id.
    EXPECT_EQ(f.get_string("id"), "player_12_0");
    EXPECT_EQ(f.get_int("hp"), f.get_int("max_hp"));
    EXPECT_GE(f.get_int("attack"), 1);
    Dict peerless = battle_test::make_person(3, 7, 0);
    peerless.set("dharma_level", 4);
    Dict fp = F::build_fighter(host, peerless, "player", 1);
    // Dharma level 4 counts as two realms more in battle, 7 becoming 9, and brings a pressure
    // resistance of 2.
    EXPECT_EQ(fp.get_int("battle_realm_index"), 9);
    EXPECT_EQ(fp.get_int("realm_pressure_resistance"), 2);
    Dict plain = battle_test::make_person(3, 7, 0);
    Dict fplain = F::build_fighter(host, plain, "player", 1);
    // Speeds are stored as integers, so the doubled one may lie one away from twice the plain one.
    EXPECT_NEAR(static_cast<double>(fp.get_int("speed")), 2.0 * fplain.get_int("speed"), 1.0);
    Dict d1 = battle_test::make_person(4, 1, 0);
    d1.set("dharma_level", 1);
    EXPECT_NEAR(F::build_fighter(host, d1, "player", 0).get_float("crit_damage_percent"), 0.15,
                1e-9);
    // An affiliation of blanks only counts as none, so the person's own post is shown; with
    // neither present the fixed label below takes its place.
    Dict wanderer{{"xunyuan_encounter", true}, {"xunyuan_affiliation", "  "}, {"post", "散修"}};
    EXPECT_EQ(F::build_fighter(host, wanderer, "player", 0).get_string("post"), "散修");
    EXPECT_EQ(
        F::build_fighter(host, Dict{{"xunyuan_encounter", true}}, "player", 0).get_string("post"),
        "寻缘来客");

    // Formation bonuses reach player fighters only through a run.
    host.formation_info = Dict{
        {"formation_id", "formation_01"},
        {"formation_bonuses", Dict{{"health_percent", 0.2}, {"formation_shield_percent", 0.1}}}};
    Dict rival = SectBattleCatalog::rival_by_id("xuanlei_07");
    Dict run = F::create_run(host, rival, Array{p12});
    Dict pf = run.get_array("player_team")[0].as_dict();
    // f was built outside a run and carries no formation bonus, which makes it the base for the
    // 1.2.
    EXPECT_EQ(pf.get_int("max_hp"), round_to_int(f.get_int("max_hp") * 1.2));
    EXPECT_DOUBLE_EQ(run.get_float("player_formation_shield_percent"), 0.1);
    EXPECT_EQ(run.get_string("battle_subtitle"), "第 1/2 战  外门试探");
    // Team size and tier are those of the xuanlei_07 row for its first stage, 6 enemies at tier 2.
    EXPECT_EQ(run.get_array("enemy_team").size(), 6u);
    EXPECT_EQ(run.get_int("enemy_formation_tier"), 2);
    EXPECT_EQ(run.get_string("enemy_formation_name"), "离火阵");
    EXPECT_TRUE(run.has("player_shield_max"));
    EXPECT_TRUE(run.has("enemy_shield_max"));
    // Wounds the fighter between stages; preparing the next stage has to bring the player team
    // back at full health.
    pf.set("hp", 1);
    // The stage index counts from 0 while the subtitle counts from 1, so index 1 shows as 2/2.
    F::prepare_stage(host, run, 1);
    EXPECT_EQ(run.get_array("enemy_team").size(), 7u);
    Dict fresh = run.get_array("player_team")[0].as_dict();
    EXPECT_EQ(fresh.get_int("hp"), fresh.get_int("max_hp"));
    EXPECT_EQ(run.get_string("battle_subtitle"), "第 2/2 战  内门精英");
    // Enemy teams are the same for the same rival and stage.
    Array again = F::generate_enemy_team(host, rival, 1, Array(), 2);
    // The size is settled first because the loop indexes the run's team with the same i.
    ASSERT_EQ(again.size(), 7u);
    for (size_t i = 0; i < again.size(); ++i)
        for (const char* k : {"max_hp", "attack", "defense", "speed", "dharma_level", "name"})
            EXPECT_EQ(again[i].as_dict().get(k), run.get_array("enemy_team")[i].as_dict().get(k))
                << k;
    Dict e0 = run.get_array("enemy_team")[0].as_dict();
    // Generated enemies carry negative source numbers, which also appear in their ids.
    EXPECT_EQ(e0.get_int("source_registry_no"), -1000);
    EXPECT_EQ(e0.get_string("id"), "enemy_-1000_0");
    EXPECT_EQ(e0.get_string("post"), "玄雷宗");

    // Allies are read from deep inside the event, under pending_result and then battle, and join
    // the team behind the duellist with index 1.
    Dict ally = battle_test::make_person(40, 1, 0);
    Dict duel = F::create_xunyuan_duel_run(
        host, p12, battle_test::make_person(-5, 1, 0),
        Dict{{"pending_result", Dict{{"battle", Dict{{"allies", Array{ally}}}}}}});
    EXPECT_EQ(duel.get_array("player_team").size(), 2u);
    EXPECT_EQ(duel.get_array("player_team")[1].as_dict().get_int("index"), 1);
    EXPECT_EQ(duel.get_array("enemy_team").size(), 1u);
    EXPECT_FALSE(duel.has("player_shield_max"));
    EXPECT_FALSE(duel.has("enemy_shield_current"));
    // With a default of -1 the check tells a stored 0 from a missing key. A duel has neither
    // command points nor side shields.
    EXPECT_EQ(duel.get_int("command_points", -1), 0);
    EXPECT_EQ(duel.get_string("battle_title"), "寻缘斗法");
}

TEST(ExpeditionEnemies, RivalTeamAndCalibration) {
    // Only an id and a difficulty are given, so the modifiers of 1.0 and the use of a formation
    // are defaults.
    Dict bare{{"id", "g1"}, {"difficulty", 1.4}};
    Dict rival = F::xuhai_rival(bare);
    EXPECT_EQ(rival.get_string("id"), "xuhai_encounter_g1");
    for (const char* k : {"vitality", "attack", "defense", "speed"})
        EXPECT_DOUBLE_EQ(rival.get_dict("modifiers").get_float(k), 1.0);
    EXPECT_TRUE(rival.get_bool("uses_formation"));

    TestBattleHost host;
    Dict boss{{"id", "beast"},          {"name", "穷奇"},   {"enemy_kind", "boss"},
              {"member_count", 1},      {"realm_index", 2}, {"sublevel_index", 3},
              {"uses_equipment", false}};
    // The same boss built as an ordinary rival team gives the health before any boss multiplier.
    Dict as_rival_team =
        F::generate_enemy_team(host, F::xuhai_rival(boss), 0, Array(), 1)[0].as_dict();
    Dict large = F::xuhai_enemy_team(host, boss)[0].as_dict();
    // Without a boss_size the boss counts as large and gets 2.2 times the health; small gets 2.0.
    EXPECT_EQ(large.get_int("max_hp"), round_to_int(as_rival_team.get_int("max_hp") * 2.2));
    boss.set("boss_size", "small");
    EXPECT_EQ(F::xuhai_enemy_team(host, boss)[0].as_dict().get_int("max_hp"),
              round_to_int(as_rival_team.get_int("max_hp") * 2.0));
    boss.set("health_ratio", 0.01);
    Dict hurt = F::xuhai_enemy_team(host, boss)[0].as_dict();
    // A health ratio of 0.01 is raised to 0.05, and it lowers only the current health, not the
    // maximum.
    EXPECT_EQ(hurt.get_int("hp"), round_to_int(hurt.get_int("max_hp") * 0.05));

    // Without an expedition catalogue nothing is calibrated.
    Dict raw{{"id", "x"}, {"route_id", "qingming"}, {"level", 9}};
    // Calibration works on the Dict it is given, so it runs on a copy and the missing combat_power
    // shows that nothing was written.
    Dict copy = raw.duplicate(true);
    F::calibrate_xuhai_enemy(host, copy);
    EXPECT_FALSE(copy.has("combat_power"));
}
