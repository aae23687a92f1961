#include <gtest/gtest.h>

#include "core/record_io.h"
#include "items/fangshi_catalog.h"
#include "items/xuhai_item_catalog.h"

using namespace veltmar;
using namespace veltmar::items;

namespace {

Dict find_option(const Array& list, const std::string& id) {
    for (const Value& v : list)
        if (v.as_dict().get_string("id") == id) return v.as_dict();
    return Dict();
}

}  // namespace

// Every option row: ids, footprints, the 25% price of the second variant, descriptions.
TEST(XuhaiItems, EveryOptionRow) {
    for (const char* slot : {"ship", "screen", "banner", "cargo"}) {
        Array opts = equipment_options(slot);
        ASSERT_EQ(opts.size(), 16u) << slot;
        for (int i = 0; i < 16; ++i) {
            Dict o = opts.get_dict(i);
            EXPECT_EQ(o.get_int("tier"), i / 2);
            EXPECT_EQ(o.get_int("storage_w"), 3);
            EXPECT_FALSE(o.get_string("name").empty());
            EXPECT_FALSE(o.get_string("desc").empty());
            if (i % 2 == 1) {
                int64_t base = opts.get_dict(i - 1).get_int("price");
                EXPECT_EQ(o.get_int("price"), base + (base + 2) / 4) << o.get_string("id");
            }
        }
    }
    EXPECT_EQ(support_options("repair").size(), 8u);
    EXPECT_EQ(support_options("escape").size(), 8u);
    EXPECT_TRUE(support_options("ship").empty());
    EXPECT_EQ(utility_options().size(), 10u);
    EXPECT_EQ(active_support_options().size(), 32u);
    Array unlocks = unlock_options();
    ASSERT_EQ(unlocks.size(), 6u);
    const int64_t retail[] = {150000, 240000, 600000, 900000, 2400000, 4100000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(unlocks.get_dict(i).get_int("retail_price"), retail[i]);
        EXPECT_EQ(unlocks.get_dict(i).get_int("price"), retail[i] / 4);
    }
    for (const Value& v : support_options("escape")) {
        Dict o = v.as_dict();
        EXPECT_EQ(o.get_int("price"), o.get_int("retail_price") / 4);
        EXPECT_EQ(o.get_int("max_uses"), escape_max_uses(o));
    }
}

TEST(XuhaiItems, OptionExamples) {
    Dict ship = find_option(equipment_options("ship"), "xuhai_ship_gray_2");
    EXPECT_EQ(ship.get_int("price"), 1500);
    EXPECT_EQ(ship.get_int("time_bonus"), 14);
    Dict banner = find_option(equipment_options("banner"), "xuhai_banner_rainbow_2");
    EXPECT_EQ(banner.get_string("name"), "天门战幡");
    EXPECT_EQ(banner.get_int("price"), 4096000);
    EXPECT_EQ(banner.get_string("desc"), "全体法宝伤害 +400%");
    EXPECT_EQ(find_option(equipment_options("screen"), "xuhai_screen_gray_1").get_string("desc"),
              "阵盾增幅 +25% · 新装耐久120");
    Dict cargo = find_option(equipment_options("cargo"), "xuhai_cargo_green_2");
    EXPECT_EQ(cargo.get_int("w"), 6);
    EXPECT_EQ(cargo.get_int("h"), 5);
    EXPECT_EQ(utility_by_kind("time_core").get_int("time_add"), 6);
    EXPECT_EQ(unlock_for_route("qingming").get_int("price"), 37500);
    EXPECT_TRUE(unlock_for_route("nowhere").empty());
}

// The one-character quality labels; any other text comes back as it is.
TEST(XuhaiItems, QualityLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"gray", "灰"},   {"white", "白"}, {"green", "绿"},   {"blue", "蓝"},     {"purple", "紫"},
        {"orange", "橙"}, {"red", "红"},   {"rainbow", "彩"}, {"spawn", "spawn"}, {"", ""}};
    for (const auto& [quality, label] : cases) EXPECT_EQ(quality_label(quality), label) << quality;
}

TEST(XuhaiItems, EscapeUses) {
    Dict gray{{"id", "xuhai_escape_gray"}};
    Dict one = gray.duplicate();
    one.set("remaining_uses", 1);
    EXPECT_EQ(escape_remaining_uses(one), 3);
    Dict two = gray.duplicate();
    two.set("remaining_uses", 2);
    EXPECT_EQ(escape_remaining_uses(two), 2);
    Dict spent = gray.duplicate();
    spent.set("max_uses", 3);
    spent.set("remaining_uses", 0);
    EXPECT_EQ(escape_remaining_uses(spent), 0);
    EXPECT_EQ(escape_max_uses(Dict{{"quality", "nonsense"}}), 3);
}

TEST(XuhaiItems, Substats) {
    // Quality index 0: grade 1 below 0.9, grade 2 from 0.9; index 7: 7 below 0.25, else 8.
    // The roll takes the grade from the first draw, so many seeds cover both branches.
    std::set<int64_t> low, high;
    for (uint64_t seed = 1; seed < 400; ++seed) {
        SeededRandom a(seed), b(seed);
        double r = SeededRandom(seed).randf();
        int64_t g0 = roll_equipment_substat(0, a).get_int("substat_tier");
        int64_t g7 = roll_equipment_substat(7, b).get_int("substat_tier");
        EXPECT_EQ(g0, r < 0.9 ? 1 : 2);
        EXPECT_EQ(g7, r < 0.25 ? 7 : 8);
        low.insert(g0);
        high.insert(g7);
    }
    EXPECT_EQ(low.size(), 2u);
    EXPECT_EQ(high.size(), 2u);

    Dict banner{
        {"substat_key", "health_value"}, {"substat_quality", "blue"}, {"substat_value", 99.0}};
    normalize_equipment_substat(banner);
    EXPECT_EQ(banner.get_string("substat_key"), "health_percent");
    EXPECT_EQ(banner.get_int("substat_tier"), 4);
    EXPECT_DOUBLE_EQ(banner.get_float("substat_value"), 0.12);
    EXPECT_EQ(banner.get_int("xuhai_substat_version"), 2);
    Dict odd{{"substat_key", "mystery"}};
    normalize_equipment_substat(odd);
    EXPECT_FALSE(odd.has("substat_tier"));
}

TEST(XuhaiItems, Durability) {
    Dict core = find_option(equipment_options("screen"), "xuhai_screen_gray_1");
    core.set("definition_id", core.get_string("id"));
    core.set("durability_max", 120);
    core.set("durability_current", 60);
    core.set("substat_key", "health_percent");
    core.set("substat_tier", 3);
    core.set("substat_quality", "green");
    core.set("xuhai_substat_version", 2);
    core.set("sell_price", 80);
    Dict applied = apply_screen_durability(core);
    EXPECT_DOUBLE_EQ(applied.get_float("durability_ratio"), 0.5);
    EXPECT_DOUBLE_EQ(applied.get_float("shield_rate"), 0.125);
    EXPECT_EQ(combat_substat_summary(applied), "全体生命 +4.0%");
    EXPECT_EQ(applied.get_int("price"), 200);
    EXPECT_EQ(applied.get_int("sell_price"), 40);

    Dict ship = find_option(equipment_options("ship"), "xuhai_ship_gray_1");
    ship.set("durability_current", 0);
    EXPECT_EQ(apply_ship_durability(ship).get_int("time_bonus"), 0);

    Dict old{{"definition_id", "xuhai_screen_gray_1"},
             {"durability_original_max", 100},
             {"durability_max", 100},
             {"durability_current", 50}};
    Array list{old};
    migrate_equipment_capacity(list);
    EXPECT_EQ(old.get_int("durability_original_max"), 120);
    EXPECT_EQ(old.get_int("durability_max"), 120);
    EXPECT_EQ(old.get_int("durability_current"), 60);
    EXPECT_EQ(old.get_int("base_market_price"), 400);
}

TEST(XuhaiItems, LootPool) {
    EXPECT_EQ(loot_pool("green").size(), 14u);
    EXPECT_EQ(loot_pool("rainbow").size(), 84u);
    EXPECT_EQ(loot_pool("no_quality").size(), 14u);
    Array green = loot_pool("green");
    const int64_t prices[] = {200, 320, 500, 640, 840, 1000, 400, 500, 780, 1200};
    for (int n = 0; n < 10; ++n) EXPECT_EQ(green.get_dict(n).get_int("sell_price"), prices[n]);
    EXPECT_EQ(green.get_dict(8).get_string("desc"),
              "风化螭梁是在秘境遗迹中寻得的旧物，形制罕见，年代久远。");
    for (const Value& v : loot_pool("rainbow")) {
        Dict t = v.as_dict();
        EXPECT_EQ(t.get_int("xuhai_value_version"), 37);
        EXPECT_GT(fixed_loot_price(t), 0);
        std::string desc = t.get_string("desc");
        EXPECT_EQ(desc.substr(desc.size() - 3), "。");
    }
    EXPECT_TRUE(extra_loot_by_id("loot_green_1").empty());
    Dict red4 = extra_loot_by_id("loot_small_red_4");
    EXPECT_EQ(red4.get_string("name"), "曜心炎轮");
    EXPECT_EQ(red4.get_int("price"), 120000);
    EXPECT_EQ(fixed_loot_price(Dict{{"id", "loot_top_red_6"}}), 1000000 * 20 / 10);
    EXPECT_EQ(fixed_loot_price(Dict{{"id", "loot_red_11"}}), 0);
}

TEST(XuhaiItems, TimeCoreMigration) {
    Dict stored{{"definition_id", "xuhai_time_core_blue"},
                {"name", "旧名"},
                {"xuhai_item", true},
                {"time_add", 1}};
    Dict run{{"supports", Array{stored}}};
    migrate_time_cores(run);
    EXPECT_EQ(stored.get_string("name"), "续航灵露");
    EXPECT_EQ(stored.get_int("time_add"), 9);
    EXPECT_EQ(stored.get_int("tier"), 4);
}

// Sand lies 2 x 1 or 1 x 2: the stored footprint decides, w and h only when the stored one
// is no sand shape, and flat when neither is.
TEST(XuhaiItems, SandFootprint) {
    struct Case {
        Dict record;
        int64_t w, h;
    };
    const Case cases[] = {
        {Dict{{"storage_w", 1}, {"storage_h", 2}, {"w", 2}, {"h", 1}}, 1, 2},
        {Dict{{"storage_w", 2}, {"storage_h", 1}, {"w", 1}, {"h", 2}}, 2, 1},
        {Dict{{"storage_w", 2}, {"storage_h", 2}, {"w", 1}, {"h", 2}}, 1, 2},
        {Dict{{"storage_w", 2}, {"storage_h", 2}, {"w", 2}, {"h", 2}}, 2, 1},
        {Dict{{"storage_w", 3}, {"storage_h", 1}, {"w", 2}, {"h", 1}}, 2, 1},
        {Dict{{"w", 1}, {"h", 2}}, 1, 2},
        {Dict{{"h", 2}}, 2, 1},
        {Dict{{"w", 1}}, 2, 1},
        {Dict(), 2, 1},
    };
    for (const Case& c : cases) {
        Dict r = c.record.duplicate(true);
        r.set("facility_material", "sand");
        normalize_sand_footprint(r);
        EXPECT_EQ(r.get_int("w"), c.w) << to_json(Value(c.record));
        EXPECT_EQ(r.get_int("h"), c.h) << to_json(Value(c.record));
        EXPECT_EQ(r.get_int("storage_w"), c.w);
        EXPECT_EQ(r.get_int("storage_h"), c.h);
    }
    // The stored refresh lays sand out the same way, wherever it lies.
    Dict sand{
        {"facility_material", "sand"}, {"storage_w", 2}, {"storage_h", 2}, {"w", 1}, {"h", 2}};
    Value saved(Dict{{"xuhai_saved_run", Dict{{"cargo_items", Array{Value(sand)}}}}});
    refresh_stored_loot_values(saved);
    EXPECT_EQ(sand.get_int("storage_w"), 1);
    EXPECT_EQ(sand.get_int("storage_h"), 2);
}

// A stale loot record is stamped again with its own route quality (none when it had none);
// a current one is left as it is, its route stamp with it.
TEST(XuhaiItems, StoredLootRepricing) {
    const int64_t price = fixed_loot_price(Dict{{"id", "loot_green_1"}});
    ASSERT_GT(price, 0);
    Dict stale_routed{{"id", "loot_green_1"}, {"value", 1}, {"xuhai_route_quality", "blue"}};
    Dict stale_bare{{"id", "loot_green_1"}, {"value", 1}, {"sell_price", 1}};
    Dict old_version{{"id", "loot_green_1"},
                     {"value", price},
                     {"sell_price", price},
                     {"xuhai_value_version", 36},
                     {"xuhai_route_quality", "purple"}};
    Dict current = calibrate_loot_value(Dict{{"id", "loot_green_1"}}, "red");
    current.set("note", "kept");
    Value root(Array{Value(stale_routed), Value(Dict{{"box", Array{Value(stale_bare)}}}),
                     Value(old_version), Value(current)});
    refresh_stored_loot_values(root);
    struct Want {
        const Dict& record;
        const char* route_quality;
    };
    for (const Want& w : {Want{stale_routed, "blue"}, Want{stale_bare, ""},
                          Want{old_version, "purple"}, Want{current, "red"}}) {
        EXPECT_TRUE(w.record.has("xuhai_route_quality")) << to_json(Value(w.record));
        EXPECT_EQ(w.record.get_string("xuhai_route_quality"), w.route_quality);
        EXPECT_EQ(w.record.get_int("value"), price);
        EXPECT_EQ(w.record.get_int("sell_price"), price);
        EXPECT_EQ(w.record.get_int("base_value"), price);
        EXPECT_EQ(w.record.get_int("xuhai_value_version"), 37);
        EXPECT_TRUE(w.record.get_bool("xuhai_value_calibrated_v31"));
    }
    EXPECT_EQ(current.get_string("note"), "kept");
}
