/*
 * Checks two upgrade systems that pay from the game state: spirit products, which cost materials
 * from the treasury, and the warehouse cards, which cost jade and need enough people. The product
 * tests read their amounts from the packaged data table, so that data must be available when they
 * run. They go from looking up levels, through the material list for a level, to an upgrade that
 * removes those materials. The warehouse tests cover card formulas first, then limits, and last
 * the bonus a person receives through a cache.
 */
#include <gtest/gtest.h>

#include <functional>

#include "facilities/spirit_product_rules.h"
#include "facilities/warehouse_rules.h"
#include "facility_test_support.h"
#include "platform/packaged_data.h"
#include "shell/game_state_rules.h"

using namespace veltmar;
using namespace veltmar::facilities;
using namespace veltmar::facilities::testing;

TEST(SpiritProducts, LevelsOfOlderSaves) {
    // An older save takes a missing product's level from its facility.
    Dict old = fresh_state();
    // The vein has its own entry and keeps level 2 whatever the facilities say. The field has none
    // and takes the 7 of its facility.
    old.set("spirit_products", Dict{{"spirit_vein", 2}});
    old.set("facilities", Dict{{"leader_02", 7}});
    EXPECT_EQ(spirit_product_level(old, "spirit_field"), 7);
    EXPECT_EQ(spirit_product_level(old, "spirit_vein"), 2);
    EXPECT_EQ(spirit_product_type_name("spirit_field"), "灵药园");
    // An unknown type falls back to a general name and not to an empty one.
    EXPECT_EQ(spirit_product_type_name("other"), "灵脉");
    EXPECT_EQ(spirit_product_overview_card_name("spirit_spring"), "SpiritSpringCard");
}

TEST(SpiritProducts, MaterialListsByLevel) {
    // Reduces each requirement to name and quantity. Materials with amount 0 do not appear in the
    // list, so the vein at level 0 yields one pair and not five.
    auto names = [](Dict& s, const char* type, int level) {
        std::vector<std::pair<std::string, int64_t>> out;
        for (const MaterialRequirement& r : spirit_product_material_requirements(s, type, level))
            out.emplace_back(r.name, r.quantity);
        return out;
    };
    using L = std::vector<std::pair<std::string, int64_t>>;
    Dict s = fresh_state();
    // The level passed in is the current one: level 0 asks what the step to level 1 costs.
    EXPECT_EQ(names(s, "spirit_vein", 0), (L{{"聚灵石", 1}}));
    EXPECT_EQ(names(s, "spirit_field", 0), (L{{"聚灵石", 2}}));
    EXPECT_EQ(names(s, "spirit_spring", 0), (L{{"聚灵石", 2}, {"蕴灵玉", 1}}));
    EXPECT_EQ(names(s, "spirit_spring", 15),
              (L{{"聚灵石", 2}, {"蕴灵玉", 2}, {"泉眼石", 2}, {"灵泉精华", 2}, {"太一真水", 1}}));
    for (int level = 33; level <= 49; ++level)
        EXPECT_EQ(spirit_product_material_amounts("spirit_vein", level)[4], 1) << level;
    // Level 50 is the top, so there is no next step to price.
    EXPECT_TRUE(spirit_product_material_requirements(s, "spirit_vein", 50).empty());
}

// Every row of the upgrade amounts, levels low..high, for the vein, the field and the spring.
TEST(SpiritProducts, EveryAmountRow) {
    using A = std::array<int, 5>;
    // A row ends wherever any one of the three products changes. Levels 7 and 8 differ just in the
    // vein's third amount, 1 against 2, yet need separate rows.
    struct Row {
        int low, high;
        A vein, field, spring;
    } rows[] = {
        {0, 1, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}},
        {2, 2, {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {2, 1, 0, 0, 0}},
        {3, 4, {2, 2, 0, 0, 0}, {2, 2, 1, 0, 0}, {2, 2, 2, 0, 0}},
        {5, 6, {2, 2, 1, 0, 0}, {2, 2, 2, 0, 0}, {2, 2, 2, 1, 0}},
        {7, 7, {2, 2, 1, 0, 0}, {2, 2, 2, 1, 0}, {2, 2, 2, 1, 0}},
        {8, 9, {2, 2, 2, 0, 0}, {2, 2, 2, 1, 0}, {2, 2, 2, 1, 0}},
        {10, 11, {2, 2, 2, 0, 0}, {2, 2, 2, 1, 0}, {2, 2, 2, 2, 0}},
        {12, 13, {2, 2, 2, 1, 0}, {2, 2, 2, 1, 0}, {2, 2, 2, 2, 0}},
        {14, 14, {2, 2, 2, 1, 0}, {2, 2, 2, 2, 0}, {2, 2, 2, 2, 0}},
        {15, 20, {2, 2, 2, 1, 0}, {2, 2, 2, 2, 0}, {2, 2, 2, 2, 1}},
        {21, 22, {2, 2, 2, 1, 0}, {2, 2, 2, 2, 1}, {2, 2, 2, 2, 1}},
        {23, 29, {2, 2, 2, 2, 0}, {2, 2, 2, 2, 1}, {2, 2, 2, 2, 1}},
        {30, 32, {2, 2, 2, 2, 0}, {2, 2, 2, 2, 1}, {2, 2, 2, 2, 2}},
        {33, 40, {2, 2, 2, 2, 1}, {2, 2, 2, 2, 1}, {2, 2, 2, 2, 2}},
        {41, 49, {2, 2, 2, 2, 1}, {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}},
    };
    for (const Row& r : rows)
        for (int level = r.low; level <= r.high; ++level) {
            EXPECT_EQ(spirit_product_material_amounts("spirit_vein", level), r.vein) << level;
            EXPECT_EQ(spirit_product_material_amounts("spirit_field", level), r.field) << level;
            EXPECT_EQ(spirit_product_material_amounts("spirit_spring", level), r.spring) << level;
        }
}

// A bad edit of the amounts is refused whole, naming the row, rather than pricing some
// levels from the wrong row or from nothing.
TEST(SpiritProducts, MalformedAmountTableIsRefused) {
    // The table is read as shipped and must pass first, so the errors below come from the spoiling
    // and not from the data itself.
    const Value packaged = platform::packaged_data_table(SPIRIT_PRODUCT_AMOUNT_PATH);
    const SpiritAmountTable good = read_spirit_product_amounts(packaged);
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.rows.size(), 15u);

    // Counts rows from 0, while the error texts count from 1: changing row 3 here is reported as
    // row 4. That row must start at 5 because the one before it ends at 4.
    const auto row = [](Dict& t, int i) { return t.get_array("material_amounts").get_dict(i); };
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no rows", [](Dict& t) { t.erase("material_amounts"); }, "no \"material_amounts\" rows"},
        {"a gap", [&](Dict& t) { row(t, 3).set("low", 6); },
         "row 4 does not start at level 5 and run upward"},
        {"backwards", [&](Dict& t) { row(t, 0).set("high", -1); },
         "row 1 does not start at level 0 and run upward"},
        {"level as text", [&](Dict& t) { row(t, 2).set("high", "4"); },
         "row 3 lacks whole \"low\" and \"high\" levels"},
        {"four slots", [&](Dict& t) { row(t, 9).get_array("spirit_field").pop_back(); },
         "row 10 \"spirit_field\" is not five amounts"},
        {"no spring", [&](Dict& t) { row(t, 14).erase("spirit_spring"); },
         "row 15 \"spirit_spring\" is not five amounts"},
        {"a negative amount", [&](Dict& t) { row(t, 5).get_array("spirit_vein").set(2, -2); },
         "row 6 \"spirit_vein\" holds an amount that is not 0 or more"},
    };
    for (const Case& c : cases) {
        // The copy has to be deep. With a shallow one the nested rows would be shared, and each
        // case would start from the damage of the one before.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const SpiritAmountTable t = read_spirit_product_amounts(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // A table with an error carries no rows, so the intact ones cannot be used by mistake.
        EXPECT_TRUE(t.rows.empty()) << c.what;
    }
}

TEST(SpiritProducts, AnUpgradeTakesEverythingOrNothing) {
    Dict s = fresh_state();
    s.set("spirit_products", shell::default_spirit_product_levels());
    // The first spring upgrade needs two of this material and one of the second kind, so this is
    // half of what it takes.
    ASSERT_TRUE(items::add_item(s, "spirit_product_material_common_01", 2));
    SpiritProductUpgrade up = submit_spirit_product_upgrade(s, "spirit_spring");
    EXPECT_FALSE(up.ok);
    EXPECT_EQ(up.tip, "灵泉升级失败：材料不足");
    EXPECT_EQ(items::inventory_quantity(s, "spirit_product_material_common_01"), 2);

    // A list checked against a treasury that has since changed: the removals that would
    // have succeeded are not made either.
    ASSERT_TRUE(items::add_item(s, "spirit_product_material_common_02", 1));
    // The list remembers what was held when it was built. It therefore still passes the check
    // after the second material is gone, and consuming has to look at the state again.
    auto list = spirit_product_material_requirements(s, "spirit_spring", 0);
    ASSERT_TRUE(has_material_requirements(list));
    items::remove_item(s, "spirit_product_material_common_02", 1);
    EXPECT_FALSE(consume_material_requirements(s, list));
    EXPECT_EQ(items::inventory_quantity(s, "spirit_product_material_common_01"), 2);

    ASSERT_TRUE(items::add_item(s, "spirit_product_material_common_02", 1));
    up = submit_spirit_product_upgrade(s, "spirit_spring");
    EXPECT_TRUE(up.ok);
    EXPECT_EQ(up.tip, "灵泉升级成功");
    EXPECT_EQ(spirit_product_level(s, "spirit_spring"), 1);
    EXPECT_EQ(items::inventory_quantity(s, "spirit_product_material_common_01"), 0);
    // The earlier refused attempt is not counted; the metric rises on success alone.
    EXPECT_EQ(s.get_dict("task_metrics").get_int("spirit_product_upgrades"), 1);
    s.get_dict("spirit_products").set("spirit_vein", 50);
    EXPECT_EQ(submit_spirit_product_upgrade(s, "spirit_vein").tip,
              "灵石矿脉升级失败：已达最高等级");
}

TEST(Warehouse, CardRows) {
    // The level is the current one, and the cost grows by 40 with each level: the steward's
    // carriage is 240 + 3 * 40 = 360. The bonus is 0 at level 0 and then doubles, so the same card
    // gives 10 * 4 = 40 at level 3.
    struct Row {
        const char* id;
        int level;
        int64_t cost, people, bonus;
    } rows[] = {
        {"gate_camp", 0, 0, 0, 0},
        {"gate_camp", 1, 40, 40, 5},
        {"gate_camp", 3, 120, 120, 20},
        {"disciple_carriage", 0, 160, 240, 0},
        {"disciple_carriage", 2, 240, 320, 10},
        {"steward_carriage", 3, 360, 600, 40},
        {"attendant_quarters", 1, 360, 840, 10},
        {"leader_courtyard", 3, 520, 1700, 40},
        {"sect_treasury", 0, 480, 2400, 0},
        {"sect_treasury", 3, 600, 2500, 40},
    };
    for (const Row& r : rows) {
        const WarehouseCardDefinition* c = warehouse_by_id(r.id);
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_EQ(warehouse_upgrade_cost(*c, r.level), r.cost) << r.id << r.level;
        // People are required for the level being reached, hence level + 1, while cost and bonus
        // use the current level.
        EXPECT_EQ(warehouse_unlock_required(*c, r.level + 1), r.people) << r.id << r.level;
        EXPECT_EQ(warehouse_item_bonus(*c, r.level), r.bonus) << r.id << r.level;
    }
    EXPECT_EQ(warehouse_by_id("nothing"), nullptr);
    EXPECT_EQ(warehouse_effect_text(*warehouse_by_id("gate_camp"), 0), "当前总加成：悟性 +0");
}

TEST(Warehouse, TheDoublingBonusNeitherWrapsNorOverflows) {
    const WarehouseCardDefinition& small = *warehouse_by_id("gate_camp");
    const WarehouseCardDefinition& big = *warehouse_by_id("sect_treasury");
    EXPECT_EQ(warehouse_item_bonus(small, 1), 5);
    EXPECT_EQ(warehouse_item_bonus(big, 1), 10);
    // Level 29 means 28 doublings: 10 << 28 is 2684354560, more than a signed 32-bit integer
    // holds.
    EXPECT_EQ(warehouse_item_bonus(big, 29), int64_t{10} << 28) << "past 32 bits, still exact";
    EXPECT_EQ(warehouse_item_bonus(big, 30), int64_t{10} << 29);
    // At level 99 the 98 doublings would not fit in 64 bits, so the cap has to stop them before
    // the value overflows.
    EXPECT_EQ(warehouse_item_bonus(big, 99), WAREHOUSE_BONUS_CAP);
    EXPECT_EQ(warehouse_item_bonus(small, 99), WAREHOUSE_BONUS_CAP);
    Dict s = fresh_state();
    ensure_warehouse(s);
    // With six cards at the cap at once, the cap must also be low enough for their sum to stay
    // positive.
    for (const auto& c : warehouse_definitions()) s.get_dict("warehouse").set(c.id, 99);
    EXPECT_GT(total_warehouse_bonus(s), 0) << "six capped cards still add up";
    s.get_dict("warehouse").set("gate_camp", 250);
    // A stored level above 99 is limited when read, whatever the save contains.
    EXPECT_EQ(warehouse_level(s, "gate_camp"), 99);
}

TEST(Warehouse, ClassesAndUpgrades) {
    Dict s = fresh_state();
    // Exactly the price of one gate_camp upgrade from level 1.
    s.set("aptitude_jade", 40);
    ensure_warehouse(s);
    Dict leader{{"registry_no", 1}, {"member_post", "掌门"}};
    Dict guard{{"registry_no", 2}, {"member_post", "宗门亲传"}};
    Dict old_guard{{"registry_no", 3}, {"member_post", "掌门护法"}};
    Dict member{{"registry_no", 4}, {"member_post", ""}};
    EXPECT_EQ(warehouse_person_class(leader, nullptr), "leader");
    EXPECT_EQ(warehouse_person_class(guard, nullptr), "leadership");
    EXPECT_EQ(warehouse_person_class(old_guard, nullptr), "leadership");
    EXPECT_EQ(warehouse_person_class(member, nullptr), "non_leadership");
    s.get_dict("warehouse").set("attendant_quarters", 1);
    s.get_dict("warehouse").set("steward_carriage", 2);
    s.get_dict("warehouse").set("disciple_carriage", 1);
    WarehouseBonusCache cache;
    // The gate camp at level 1 gives 5 to everyone here. The second card depends on the class:
    // quarters at level 1 add 10 for the leader, the steward's carriage at level 2 adds 20 for
    // leadership, and the disciple carriage at level 1 adds 5 for the rest.
    EXPECT_EQ(cache.comprehension_bonus(s, leader, nullptr), 5 + 10);
    EXPECT_EQ(cache.comprehension_bonus(s, guard, nullptr), 5 + 20);
    EXPECT_EQ(cache.comprehension_bonus(s, member, nullptr), 5 + 5);

    // Refusals take no jade, or the upgrade two lines further down could not be paid.
    EXPECT_FALSE(upgrade_warehouse_item(s, "gate_camp", 39)) << "too few people";
    EXPECT_FALSE(upgrade_warehouse_item(s, "nothing", 400));
    ASSERT_TRUE(upgrade_warehouse_item(s, "gate_camp", 40));
    EXPECT_EQ(s.get_int("aptitude_jade"), 0);
    EXPECT_EQ(warehouse_level(s, "gate_camp"), 2);
    // The gate camp now gives 10, but the cache still answers with the old 5 + 5. Whoever upgrades
    // a card has to clear it before the new sum of 10 + 5 shows.
    EXPECT_EQ(cache.comprehension_bonus(s, member, nullptr), 10) << "cached until cleared";
    cache.clear();
    EXPECT_EQ(cache.comprehension_bonus(s, member, nullptr), 15);
    EXPECT_FALSE(upgrade_warehouse_item(s, "gate_camp", 80)) << "no jade left";
}
