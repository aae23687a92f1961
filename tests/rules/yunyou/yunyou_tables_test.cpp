// The wandering squads' and the relic collection's tables, walked row by row against what
// the game is given, and against the catalogues they borrow from.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "facilities/sect_facility_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "yunyou/relic_collection_catalog.h"
#include "yunyou/yunyou_catalog.h"
#include "yunyou/yunyou_rules.h"

namespace veltmar::yunyou {
namespace {

// Index and squad number differ by one: the rows are numbered from 1, while realm(),
// duration_seconds() and price() take the zero-based index. Index 2 is squad 3: tier 1, 4 hours or
// 14400 seconds, price 30000. Passing r.squad to the rules instead would compare each row with its
// neighbour.
TEST(YunyouTables, EverySquadRowAsGiven) {
    // squad, tier, hours, price, version 3, version 2, legacy
    const int64_t expected[30][7] = {
        {1, 0, 2, 0, 0, 0, 0},
        {2, 0, 2, 10000, 3000, 300000, 1500000},
        {3, 1, 4, 30000, 8000, 600000, 4000000},
        {4, 1, 4, 50000, 15000, 1000000, 5000000},
        {5, 2, 6, 80000, 30000, 1500000, 9000000},
        {6, 2, 6, 120000, 50000, 2000000, 11000000},
        {7, 2, 6, 160000, 80000, 2500000, 22000000},
        {8, 3, 8, 200000, 120000, 3000000, 26000000},
        {9, 3, 8, 300000, 200000, 4000000, 30000000},
        {10, 3, 8, 500000, 350000, 5000000, 34000000},
        {11, 3, 8, 750000, 500000, 6000000, 50000000},
        {12, 4, 12, 1000000, 700000, 7000000, 60000000},
        {13, 4, 12, 2000000, 1000000, 9000000, 70000000},
        {14, 4, 12, 3000000, 1500000, 11000000, 80000000},
        {15, 4, 12, 4000000, 2000000, 13000000, 90000000},
        {16, 5, 16, 6000000, 3000000, 15000000, 110000000},
        {17, 5, 16, 10000000, 22000000, 22000000, 130000000},
        {18, 5, 16, 15000000, 26000000, 26000000, 150000000},
        {19, 5, 16, 20000000, 30000000, 30000000, 170000000},
        {20, 5, 16, 30000000, 34000000, 34000000, 190000000},
        {21, 6, 20, 40000000, 50000000, 50000000, 210000000},
        {22, 6, 20, 55000000, 60000000, 60000000, 230000000},
        {23, 6, 20, 70000000, 70000000, 70000000, 240000000},
        {24, 6, 20, 90000000, 80000000, 80000000, 280000000},
        {25, 6, 20, 120000000, 110000000, 110000000, 320000000},
        {26, 7, 24, 160000000, 150000000, 150000000, 360000000},
        {27, 7, 24, 200000000, 190000000, 190000000, 400000000},
        {28, 7, 24, 260000000, 240000000, 240000000, 440000000},
        {29, 7, 24, 340000000, 320000000, 320000000, 480000000},
        {30, 7, 24, 420000000, 400000000, 400000000, 520000000},
    };
    const YunyouTables& t = tables();
    // This has to be an ASSERT: the loop below indexes thirty rows, and a shorter table would be
    // read past its end if the test went on.
    ASSERT_EQ(t.squads.size(), 30u);
    for (size_t i = 0; i < 30; ++i) {
        const SquadRow& r = t.squads[i];
        // Adds the squad number to any failure inside the loop, since the expectations alone don't
        // say which row they belong to.
        SCOPED_TRACE(r.squad);
        EXPECT_EQ(r.squad, expected[i][0]);
        EXPECT_EQ(r.tier, expected[i][1]);
        EXPECT_EQ(r.hours, expected[i][2]);
        EXPECT_EQ(r.price, expected[i][3]);
        EXPECT_EQ(r.version3_price, expected[i][4]);
        EXPECT_EQ(r.version2_price, expected[i][5]);
        EXPECT_EQ(r.legacy_price, expected[i][6]);
        // The row agrees with the rules that derive the same numbers.
        EXPECT_EQ(realm(static_cast<int64_t>(i)), r.tier);
        // The table holds hours and the rule answers in seconds, so a tier 7 squad with 24 hours
        // must come out as 86400.
        EXPECT_EQ(duration_seconds(static_cast<int64_t>(i)), r.hours * 3600);
        // The realm name is borrowed from the facility catalogue by tier, so renaming or
        // reordering REALMS there has to be followed by the squad table.
        EXPECT_EQ(r.realm, facilities::REALMS[r.tier]);
        // The literal price was checked above, so this line ties price() to the same number. A
        // price changed only in the table or only in the rule fails here.
        EXPECT_EQ(price(static_cast<int64_t>(i)), r.price);
    }
    // Each cap is the last squad number of its tier: tier 0 ends at squad 2, tier 1 at 4, tier 2
    // at 7, and tier 7 at 30. Moving a squad to another tier therefore means changing both the
    // rows and this list. Copying into a vector compares length, order and values in one step,
    // whatever container the table uses.
    EXPECT_EQ(std::vector<int64_t>(t.caps.begin(), t.caps.end()),
              (std::vector<int64_t>{2, 4, 7, 11, 15, 20, 25, 30}));
    // Indexed by tier, and it must repeat what the rows say: entry 3 is 8, the hours of squads 8
    // to 11.
    EXPECT_EQ(std::vector<int64_t>(t.hours.begin(), t.hours.end()),
              (std::vector<int64_t>{2, 4, 6, 8, 12, 16, 20, 24}));
    // The steps between entries never shrink: 25, 25, 30, 35, 40, 45 and 50.
    EXPECT_EQ(std::vector<int64_t>(t.innate_target.begin(), t.innate_target.end()),
              (std::vector<int64_t>{50, 75, 100, 130, 165, 205, 250, 300}));
    // Vector equality makes the order part of the check, so swapping two names fails even though
    // the set stays the same.
    EXPECT_EQ(t.stats, (std::vector<std::string>{"comprehension", "initiative", "speed", "defense",
                                                 "vitality", "attack"}));
}

TEST(YunyouTables, EveryRewardTierAsGiven) {
    // The initialisers below are positional, so the field order here must match the columns. A new
    // column has to be added at the same place in all eight rows.
    struct Row {
        int64_t full_gold, income, budget, jade, aptitude, stone;
        double red, rainbow;
        int route, sand_high, herb_high;
    } expected[8] = {
        {14400, 40, 2880, 2, 5, 5, 0.000001, 0.0, 0, 1, 1},
        {43200, 100, 7200, 3, 7, 8, 0.000003, 0.0, 0, 1, 2},
        {115200, 240, 17280, 4, 9, 11, 0.000006, 0.0000003, 1, 2, 3},
        {288000, 520, 37440, 5, 11, 14, 0.000012, 0.0000008, 1, 2, 4},
        {720000, 1010, 72720, 6, 13, 18, 0.00002, 0.0000015, 2, 3, 5},
        {1440000, 1750, 126000, 7, 15, 22, 0.000032, 0.0000033, 3, 4, 6},
        {2880000, 2900, 208800, 8, 17, 26, 0.000053, 0.0000066, 4, 5, 7},
        {5760000, 4400, 316800, 10, 20, 30, 0.00008, 0.000013, 5, 6, 8},
    };
    const YunyouTables& t = tables();
    // Guards the indexing below; the loop counter serves as tier number, as index into REALMS and
    // as row of expected.
    ASSERT_EQ(t.reward_tiers.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const RewardTier& r = t.reward_tiers[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.tier, i);
        EXPECT_EQ(r.realm, facilities::REALMS[i]);
        EXPECT_EQ(r.full_gold, expected[i].full_gold);
        EXPECT_EQ(r.income, expected[i].income);
        EXPECT_EQ(r.item_budget, expected[i].budget);
        // The budget is always 72 times the income, as in tier 2, where 72 * 240 = 17280. With the
        // literal checked as well, an income can't be changed without its budget.
        EXPECT_EQ(r.item_budget, 72 * r.income);
        EXPECT_EQ(r.recruit_jade, expected[i].jade);
        EXPECT_EQ(r.aptitude_jade, expected[i].aptitude);
        EXPECT_EQ(r.formation_stone, expected[i].stone);
        // The comparison allows a few units in the last place, relative to the value, so it still
        // tells 0.0000003 from 0.0000008. A fixed tolerance such as 1e-6 would accept nearly any
        // wrong chance here.
        EXPECT_DOUBLE_EQ(r.red, expected[i].red);
        EXPECT_DOUBLE_EQ(r.rainbow, expected[i].rainbow);
        // The route is an index into quality_routes. Tiers 0 and 1 share route 0, tiers 2 and 3
        // share route 1, and from tier 4 on each tier has its own, up to route 5 for tier 7.
        EXPECT_EQ(r.route, expected[i].route);
        EXPECT_EQ(r.sand_low, 1);
        EXPECT_EQ(r.sand_high, expected[i].sand_high);
        // Ties the upper sand bound to the facilities' own rule, asked at 5, 10 and so on up to
        // 40. Tier 4 asks for 25 and must get 3, so a change to sand_tier() that moves one of
        // these points shows up here.
        EXPECT_EQ(r.sand_high, facilities::sand_tier(5 * (i + 1)));
        EXPECT_EQ(r.herb_low, 1);
        EXPECT_EQ(r.herb_high, expected[i].herb_high);
        // The upper herb bound is simply the tier plus one, from 1 in tier 0 to 8 in tier 7.
        EXPECT_EQ(r.herb_high, i + 1);
    }
}

// Several of these tables are parallel lists joined only by position, so names and weights are
// pinned in order. Inserting a kind without its weight at the same index would shift the weights
// of all kinds after it.
TEST(YunyouTables, RollWeightsAndQualityRoutes) {
    const YunyouTables& t = tables();
    EXPECT_EQ(t.extra_kinds,
              (std::vector<std::string>{"recruit_jade", "aptitude_jade", "formation_stone",
                                        "material", "loot", "pill"}));
    // Exact comparison works because whole numbers and halves have an exact binary form. Position
    // pairs them with the kinds above: material has 38.5 and pill 3.5.
    EXPECT_EQ(t.extra_weights, (std::vector<double>{9.0, 10.5, 10.5, 38.5, 28.0, 3.5}));
    double sum = 0;
    for (double w : t.extra_weights) sum += w;
    // The extra weights are percentages: 9 + 10.5 + 10.5 + 38.5 + 28 + 3.5 = 100. Raising one
    // means lowering another.
    EXPECT_DOUBLE_EQ(sum, 100.0);
    // Entry n is the highest tier that uses route n, which agrees with the reward tiers: route 0
    // reaches tier 1, route 1 tier 3, and route 5 tier 7.
    EXPECT_EQ(std::vector<int>(t.route_realms.begin(), t.route_realms.end()),
              (std::vector<int>{1, 3, 4, 5, 6, 7}));
    // These four weights add up to 90, so code that uses them must not take 100 as their total.
    ASSERT_EQ(t.material_groups.size(), 4u);
    const std::pair<const char*, double> groups[] = {
        {"sand", 30}, {"herb", 35}, {"spirit_product_material", 15}, {"inventory_material", 10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.material_groups[i].group, groups[i].first);
        EXPECT_EQ(t.material_groups[i].weight, groups[i].second);
    }
    // Eight weights for eight kinds, adding up to 100: 50, six times 7.5, and 5.
    EXPECT_EQ(t.pill_kind_weights, (std::vector<double>{50, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 5}));
    EXPECT_EQ(t.pill_qualities, (std::vector<std::string>{"gray", "white", "green", "blue",
                                                          "purple", "orange", "red", "rainbow"}));
    // Starts at green, leaving out the gray and white that pills can have. Its six names match the
    // six weights each route carries below.
    EXPECT_EQ(t.quality_order,
              (std::vector<std::string>{"green", "blue", "purple", "orange", "red", "rainbow"}));
    // One row per route, each adding up to 100. Going down the rows, weight moves from the first
    // columns to the last: the first falls from 90 to 6, while the sixth stays at 0 until route 3
    // gives it 0.2.
    const double weights[6][6] = {{90, 9, 1, 0, 0, 0},        {65, 28, 6, 1, 0, 0},
                                  {38, 38, 20, 3.5, 0.5, 0},  {22, 36, 32, 8, 1.8, 0.2},
                                  {12, 25, 44, 16, 2.5, 0.5}, {6, 18, 48, 23, 4, 1}};
    ASSERT_EQ(t.quality_routes.size(), 6u);
    for (int r = 0; r < 6; ++r) {
        const QualityRoute& q = t.quality_routes[r];
        EXPECT_EQ(q.route, r);
        // Starting at -1 makes a route with no positive weight expect a highest grade of 0.
        int last = -1;
        for (int i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(q.weights[i], weights[r][i]) << r << "/" << i;
            // Reads the table's own weight, so the highest grade is tested against the data it
            // ships with. Route 0 has 90, 9, 1 and then zeros: last ends at 2 and the grade must
            // be 3. Route 3 has a weight in every column, which gives 6.
            if (q.weights[i] > 0) last = i;
        }
        // The highest grade is one past the last weight that can fire.
        EXPECT_EQ(q.highest_grade, last + 1) << r;
    }
    EXPECT_EQ(t.reward_rules, 9);
    ASSERT_EQ(t.resource_names.size(), 4u);
    EXPECT_EQ(t.resource_names[1].second, "玄晶");
}

// Rows are matched by position, ten red relics and then ten rainbow ones, so the order of
// relic_rows() is fixed along with its contents.
TEST(RelicTables, EveryRelicAndLabelAsGiven) {
    // Here key and values describe a relic's first effect only; further effects are checked
    // separately after the loop.
    struct Expected {
        const char* id;
        const char* name;
        const char* quality;
        int w, h;
        const char* key;
        double values[5];
    } expected[] = {
        {"loot_top_red_1", "劫灵天珠", "red", 1, 1, "hp", {0.03, 0.06, 0.09, 0.12, 0.15}},
        {"loot_top_red_2", "真龙逆鳞", "red", 1, 2, "defense", {0.03, 0.06, 0.09, 0.12, 0.15}},
        {"loot_top_red_3", "仙兵道胎", "red", 2, 2, "attack", {0.02, 0.04, 0.06, 0.08, 0.1}},
        {"loot_top_red_4", "九劫雷池", "red", 2, 3, "crit", {0.01, 0.02, 0.04, 0.07, 0.1}},
        {"loot_top_red_5", "古仙命盘", "red", 3, 3, "passive_exp", {0.05, 0.1, 0.15, 0.2, 0.3}},
        {"loot_top_red_6",
         "九劫龙角",
         "red",
         1,
         3,
         "artifact_speed_add",
         {0.05, 0.1, 0.2, 0.35, 0.5}},
        {"loot_top_red_7", "玄河灵脊", "red", 1, 4, "lifesteal", {0.005, 0.01, 0.015, 0.02, 0.03}},
        {"loot_top_red_8", "渡劫古龛", "red", 2, 4, "shield", {0.05, 0.1, 0.15, 0.2, 0.25}},
        {"loot_top_red_9", "上古兵冢", "red", 3, 4, "crit_damage_add", {0.05, 0.1, 0.15, 0.2, 0.3}},
        {"loot_top_red_10", "劫火登仙台", "red", 4, 4, "voyage_time", {3, 6, 10, 15, 20}},
        {"loot_top_rainbow_1", "诸天源核", "rainbow", 1, 1, "hp", {0.04, 0.08, 0.12, 0.16, 0.2}},
        {"loot_top_rainbow_2",
         "鸿蒙道简",
         "rainbow",
         1,
         2,
         "passive_exp",
         {0.1, 0.2, 0.3, 0.4, 0.5}},
        {"loot_top_rainbow_3",
         "混沌道胎",
         "rainbow",
         2,
         2,
         "lifespan_years",
         {200, 300, 500, 1000, 2000}},
        {"loot_top_rainbow_4",
         "天门仙印",
         "rainbow",
         2,
         3,
         "shield",
         {0.08, 0.16, 0.24, 0.32, 0.4}},
        {"loot_top_rainbow_5", "太初界碑", "rainbow", 3, 3, "loot_count_bonus", {1, 2, 3, 4, 5}},
        {"loot_top_rainbow_6",
         "太初玉圭",
         "rainbow",
         1,
         3,
         "spirit_products",
         {0.05, 0.1, 0.15, 0.2, 0.3}},
        {"loot_top_rainbow_7",
         "星河天轴",
         "rainbow",
         1,
         4,
         "search_speed",
         {0.05, 0.1, 0.2, 0.35, 0.5}},
        {"loot_top_rainbow_8",
         "鸿蒙天轮",
         "rainbow",
         2,
         4,
         "safe_capacity_floor",
         {6, 7, 8, 10, 12}},
        {"loot_top_rainbow_9",
         "天庭仙阙",
         "rainbow",
         3,
         4,
         "role_income_dividend",
         {0.05, 0.1, 0.15, 0.2, 0.3}},
        {"loot_top_rainbow_10", "诸天神殿", "rainbow", 4, 4, "hp", {0.05, 0.1, 0.15, 0.2, 0.25}},
    };
    const auto& rows = yunyou::relic_rows();
    ASSERT_EQ(rows.size(), 20u);
    // Keyed by id because the loot pool may list its relics in another order or hold other entries
    // besides. If an id came twice, the later entry would replace the earlier one.
    std::map<std::string, Dict> top;
    for (const Value& v : items::top_loot_pool()) top[v.as_dict().get_string("id")] = v.as_dict();
    for (size_t i = 0; i < rows.size(); ++i) {
        const yunyou::RelicRow& r = rows[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.id, expected[i].id);
        EXPECT_EQ(r.name, expected[i].name);
        EXPECT_EQ(r.quality, expected[i].quality);
        EXPECT_EQ(r.w, expected[i].w);
        EXPECT_EQ(r.h, expected[i].h);
        // The next lines read effects[0], which must not be touched on an empty list, so the test
        // stops here instead.
        ASSERT_FALSE(r.effects.empty());
        EXPECT_EQ(r.effects[0].key, expected[i].key);
        for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(r.effects[0].values[k], expected[i].values[k]);
        for (const yunyou::RelicEffect& e : r.effects) EXPECT_EQ(e.values.size(), 5u);
        // The expedition's top loot names and sizes the same relic.
        ASSERT_TRUE(top.count(r.id));
        // Indexing the map would quietly insert an empty entry for an unknown id, which is why the
        // presence of the id is asserted first.
        EXPECT_EQ(top[r.id].get_string("name"), r.name);
        EXPECT_EQ(top[r.id].get_string("quality"), r.quality);
        // Width and height are compared separately, since a relic of 1 by 2 and one of 2 by 1
        // cover the same number of cells.
        EXPECT_EQ(top[r.id].get_int("w"), r.w);
        EXPECT_EQ(top[r.id].get_int("h"), r.h);
    }
    // The two relics with more than one key keep their order.
    ASSERT_EQ(rows[10].effects.size(), 3u);
    // Index 10 is the first rainbow relic, loot_top_rainbow_1. Its leading hp effect was covered
    // in the loop, so the checks here start at index 1.
    EXPECT_EQ(rows[10].effects[1].key, "attack");
    EXPECT_DOUBLE_EQ(rows[10].effects[1].values[4], 0.15);
    EXPECT_EQ(rows[10].effects[2].key, "defense");
    EXPECT_DOUBLE_EQ(rows[10].effects[2].values[0], 0.04);
    // Index 19 is the last row, loot_top_rainbow_10, with hp first and attack second.
    ASSERT_EQ(rows[19].effects.size(), 2u);
    EXPECT_EQ(rows[19].effects[1].key, "attack");
    EXPECT_DOUBLE_EQ(rows[19].effects[1].values[2], 0.12);

    const std::pair<const char*, const char*> labels[] = {{"hp", "气血"},
                                                          {"attack", "法宝伤害"},
                                                          {"defense", "防御"},
                                                          {"crit", "暴击率"},
                                                          {"passive_exp", "修行经验"},
                                                          {"artifact_speed_add", "法宝速度"},
                                                          {"lifesteal", "汲取率"},
                                                          {"shield", "阵盾增幅"},
                                                          {"crit_damage_add", "暴击伤害"},
                                                          {"voyage_time", "初始航时"},
                                                          {"lifespan_years", "寿命"},
                                                          {"loot_count_bonus", "非满箱搜刮数量"},
                                                          {"spirit_products", "宗门灵产"},
                                                          {"search_speed", "搜刮速度"},
                                                          {"safe_capacity_floor", "保命本匣"},
                                                          {"role_income_dividend", "角色灵产"}};
    ASSERT_EQ(yunyou::effect_labels().size(), 16u);
    // A set, because keys repeat: hp leads three relics but needs only one label. The loop below
    // uses it to show that each label belongs to an effect some relic really has.
    std::set<std::string> used;
    for (const auto& r : rows)
        for (const auto& e : r.effects) used.insert(e.key);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(yunyou::effect_labels()[i].key, labels[i].first);
        EXPECT_EQ(yunyou::effect_labels()[i].label, labels[i].second);
        EXPECT_TRUE(used.count(labels[i].first)) << labels[i].first;
    }
    // Running sums, each step costing one more than the last: entry 3 is 1 + 2 + 3 = 6 and entry 5
    // is 15.
    EXPECT_EQ(yunyou::rank_totals(), (std::vector<int64_t>{0, 1, 3, 6, 10, 15}));
    // Every relic's summed economy key stays within its cap.
    for (const char* key : {"passive_exp", "spirit_products", "role_income_dividend"}) {
        // Adds up the fifth value, the largest in each row, as if every relic stood at its top.
        // For passive_exp that is 0.3 + 0.5 = 0.8, exactly the cap, so any rise in either relic
        // needs a higher cap too. The 1e-9 keeps rounding in the sum from failing such an exact
        // fit.
        double sum = 0;
        for (const auto& r : rows)
            for (const auto& e : r.effects)
                if (e.key == key) sum += e.values[4];
        EXPECT_LE(sum, yunyou::economy_cap(key) + 1e-9) << key;
    }
    // Pins the cap itself, because the comparison above would also pass if the cap were raised by
    // mistake.
    EXPECT_DOUBLE_EQ(yunyou::economy_cap("passive_exp"), 0.8);
}

}  // namespace
}  // namespace veltmar::yunyou
