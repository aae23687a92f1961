/*
 * Holds the expedition item catalogue against tables written out here by hand, then checks the
 * rules that work on stored copies of those items. The table tests look up each row by id or
 * position and compare its names, prices and figures, so a changed number in the catalogue has to
 * be changed here too. The later tests cover remaining uses, substats, wear, loot prices and the
 * migrations of old saves. Those migrations write into the record they are given, and because a
 * Dict is a shared handle the tests read the outcome from their own variable, even when the record
 * was passed inside a list or a larger state.
 */
#include <gtest/gtest.h>

#include "core/record_io.h"
#include "items/fangshi_catalog.h"
#include "items/xuhai_item_catalog.h"

using namespace veltmar;
using namespace veltmar::items;

namespace {

// Gives an empty Dict when the id is missing. The table loops assert on that before reading
// figures, so a missing row is reported by its id and not as a string of wrong values.
Dict find_option(const Array& list, const std::string& id) {
    for (const Value& v : list)
        if (v.as_dict().get_string("id") == id) return v.as_dict();
    return Dict();
}

}  // namespace

// Every option row: ids, footprints, the 25% price of the second variant, descriptions.
TEST(XuhaiItems, EveryOptionRow) {
    // Sixteen options are eight tiers with two variants each, in the order tier 0 first, tier 0
    // second, tier 1 first and so on. That is why i / 2 is the tier and an odd i is the second
    // variant.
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
                // The second variant costs a quarter more than the one before it. The + 2 rounds
                // that quarter to the nearest whole number in integer division: 1200 gives 1202 /
                // 4 = 300, so 1500.
                EXPECT_EQ(o.get_int("price"), base + (base + 2) / 4) << o.get_string("id");
            }
        }
    }
    EXPECT_EQ(support_options("repair").size(), 8u);
    EXPECT_EQ(support_options("escape").size(), 8u);
    // A gear slot is no support kind, and an unknown kind gives an empty list.
    EXPECT_TRUE(support_options("ship").empty());
    EXPECT_EQ(utility_options().size(), 10u);
    // The active list joins the other groups: 8 repair, 8 escape, 10 utility and 6 unlock
    // talismans make 32.
    EXPECT_EQ(active_support_options().size(), 32u);
    Array unlocks = unlock_options();
    ASSERT_EQ(unlocks.size(), 6u);
    // The price inside the expedition is a quarter of the retail price, so 150000 becomes 37500.
    // The escape talismans follow the same ratio.
    const int64_t retail[] = {150000, 240000, 600000, 900000, 2400000, 4100000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(unlocks.get_dict(i).get_int("retail_price"), retail[i]);
        EXPECT_EQ(unlocks.get_dict(i).get_int("price"), retail[i] / 4);
    }
    for (const Value& v : support_options("escape")) {
        Dict o = v.as_dict();
        EXPECT_EQ(o.get_int("price"), o.get_int("retail_price") / 4);
        // The stored use count must agree with the function that works it out from the record.
        EXPECT_EQ(o.get_int("max_uses"), escape_max_uses(o));
    }
}

// The option tables row by row: every gear of the four slots, every support talisman, the
// utilities, the time cores and the unlock talismans, with the figures a player pays and gets.
TEST(XuhaiItems, EveryOptionMatchesItsTable) {
    // The position in this list is the tier that the gear and time core rows are checked against,
    // from gray at 0 to rainbow at 7.
    static const char* QUALITIES[8] = {"gray",   "white",  "green", "blue",
                                       "purple", "orange", "red",   "rainbow"};
    // One row shape serves the four slots. What value means depends on the slot, w and h are
    // filled for cargo alone, and a 0 marks a figure the slot does not have.
    struct Gear {
        const char* id;
        const char* name;
        int64_t price;
        double value;  // time bonus, shield rate or damage multiplier
        int64_t durability;
        int64_t w, h;
    };
    // The order matters: the loop works out tier and variant from a row's position, so each slot
    // must keep its sixteen rows together, sorted by quality and then by variant.
    static const Gear GEAR[] = {
        {"xuhai_ship_gray_1", "旧木飞舟", 1200, 10, 120, 0, 0},
        {"xuhai_ship_gray_2", "补缆飞舟", 1500, 14, 120, 0, 0},
        {"xuhai_ship_white_1", "素帆飞舟", 5000, 16, 200, 0, 0},
        {"xuhai_ship_white_2", "白羽飞舟", 6250, 18, 200, 0, 0},
        {"xuhai_ship_green_1", "青翎飞舟", 21000, 22, 280, 0, 0},
        {"xuhai_ship_green_2", "翠岚飞舟", 26250, 24, 280, 0, 0},
        {"xuhai_ship_blue_1", "流云飞舟", 90000, 28, 360, 0, 0},
        {"xuhai_ship_blue_2", "沧澜飞舟", 112500, 32, 360, 0, 0},
        {"xuhai_ship_purple_1", "紫电飞舟", 400000, 36, 440, 0, 0},
        {"xuhai_ship_purple_2", "玄霄飞舟", 500000, 42, 440, 0, 0},
        {"xuhai_ship_orange_1", "赤霞飞舟", 1800000, 46, 560, 0, 0},
        {"xuhai_ship_orange_2", "曜金飞舟", 2250000, 52, 560, 0, 0},
        {"xuhai_ship_red_1", "九劫飞舟", 8200000, 60, 680, 0, 0},
        {"xuhai_ship_red_2", "玄河飞舟", 10250000, 68, 680, 0, 0},
        {"xuhai_ship_rainbow_1", "万象飞舟", 37000000, 78, 800, 0, 0},
        {"xuhai_ship_rainbow_2", "天门飞舟", 46250000, 88, 800, 0, 0},
        {"xuhai_screen_gray_1", "残纹阵枢", 400, 0.25, 120, 0, 0},
        {"xuhai_screen_gray_2", "粗制阵枢", 500, 0.35, 120, 0, 0},
        {"xuhai_screen_white_1", "素光阵枢", 1400, 0.45, 200, 0, 0},
        {"xuhai_screen_white_2", "凝霜阵枢", 1750, 0.6, 200, 0, 0},
        {"xuhai_screen_green_1", "青岚阵枢", 5000, 0.75, 280, 0, 0},
        {"xuhai_screen_green_2", "翠潮阵枢", 6250, 0.95, 280, 0, 0},
        {"xuhai_screen_blue_1", "寒星阵枢", 20000, 1.15, 360, 0, 0},
        {"xuhai_screen_blue_2", "碧潮阵枢", 25000, 1.4, 360, 0, 0},
        {"xuhai_screen_purple_1", "紫霄阵枢", 90000, 1.7, 440, 0, 0},
        {"xuhai_screen_purple_2", "月华阵枢", 112500, 2.05, 440, 0, 0},
        {"xuhai_screen_orange_1", "赤阳阵枢", 400000, 2.45, 560, 0, 0},
        {"xuhai_screen_orange_2", "金乌阵枢", 500000, 2.9, 560, 0, 0},
        {"xuhai_screen_red_1", "玄河阵枢", 1800000, 3.4, 680, 0, 0},
        {"xuhai_screen_red_2", "劫雷阵枢", 2250000, 4.0, 680, 0, 0},
        {"xuhai_screen_rainbow_1", "万象阵枢", 8000000, 4.5, 800, 0, 0},
        {"xuhai_screen_rainbow_2", "天门阵枢", 10000000, 5.0, 800, 0, 0},
        {"xuhai_banner_gray_1", "破旧战幡", 200, 1.1, 0, 0, 0},
        {"xuhai_banner_gray_2", "补纹战幡", 250, 1.18, 0, 0, 0},
        {"xuhai_banner_white_1", "素练战幡", 800, 1.25, 0, 0, 0},
        {"xuhai_banner_white_2", "白羽战幡", 1000, 1.35, 0, 0, 0},
        {"xuhai_banner_green_1", "引风战幡", 3200, 1.45, 0, 0, 0},
        {"xuhai_banner_green_2", "青羽战幡", 4000, 1.6, 0, 0, 0},
        {"xuhai_banner_blue_1", "凌云战幡", 12800, 1.75, 0, 0, 0},
        {"xuhai_banner_blue_2", "寒潮战幡", 16000, 1.95, 0, 0, 0},
        {"xuhai_banner_purple_1", "紫雷战幡", 51200, 2.15, 0, 0, 0},
        {"xuhai_banner_purple_2", "玄月战幡", 64000, 2.4, 0, 0, 0},
        {"xuhai_banner_orange_1", "离火战幡", 204800, 2.7, 0, 0, 0},
        {"xuhai_banner_orange_2", "金乌战幡", 256000, 3.05, 0, 0, 0},
        {"xuhai_banner_red_1", "玄河灵脊", 819200, 3.4, 0, 0, 0},
        {"xuhai_banner_red_2", "九劫战幡", 1024000, 3.9, 0, 0, 0},
        {"xuhai_banner_rainbow_1", "万象战幡", 3276800, 4.5, 0, 0, 0},
        {"xuhai_banner_rainbow_2", "天门战幡", 4096000, 5.0, 0, 0, 0},
        {"xuhai_cargo_gray_1", "旧木货舱", 160, 0, 0, 5, 3},
        {"xuhai_cargo_gray_2", "加固旧舱", 200, 0, 0, 6, 3},
        {"xuhai_cargo_white_1", "素板货舱", 640, 0, 0, 5, 4},
        {"xuhai_cargo_white_2", "白羽货舱", 800, 0, 0, 6, 4},
        {"xuhai_cargo_green_1", "青木货舱", 2560, 0, 0, 7, 4},
        {"xuhai_cargo_green_2", "翠纹货舱", 3200, 0, 0, 6, 5},
        {"xuhai_cargo_blue_1", "云纹货舱", 10240, 0, 0, 7, 5},
        {"xuhai_cargo_blue_2", "飞梭货舱", 12800, 0, 0, 8, 5},
        {"xuhai_cargo_purple_1", "紫檀货舱", 40960, 0, 0, 7, 6},
        {"xuhai_cargo_purple_2", "悬匣货舱", 51200, 0, 0, 8, 6},
        {"xuhai_cargo_orange_1", "赤铜货舱", 163840, 0, 0, 9, 6},
        {"xuhai_cargo_orange_2", "焰纹货舱", 204800, 0, 0, 8, 7},
        {"xuhai_cargo_red_1", "龙纹货舱", 655360, 0, 0, 9, 7},
        {"xuhai_cargo_red_2", "劫藏货舱", 819200, 0, 0, 10, 7},
        {"xuhai_cargo_rainbow_1", "万象货舱", 2621440, 0, 0, 9, 8},
        {"xuhai_cargo_rainbow_2", "乾坤货舱", 3276800, 0, 0, 10, 8},
    };
    // Iterates by reference on purpose: the position is found by subtracting addresses, and a
    // copied row would not lie inside GEAR.
    for (const Gear& g : GEAR) {
        const std::string id = g.id;
        // Cuts the slot name out of the id. In "xuhai_ship_gray_1" the prefix takes 6 characters
        // and the next underscore is at 10, so the 4 characters from 6 are "ship".
        const std::string slot = id.substr(6, id.find('_', 6) - 6);
        Dict o = find_option(equipment_options(slot), id);
        ASSERT_FALSE(o.empty()) << id;
        // The position within the slot's sixteen rows. xuhai_screen_gray_2 is row 17, and 17 % 16
        // = 1 gives tier 0 and variant 1.
        const int index = static_cast<int>(&g - GEAR) % 16;
        EXPECT_EQ(o.get_string("name"), g.name) << id;
        EXPECT_EQ(o.get_int("price"), g.price) << id;
        EXPECT_EQ(o.get_string("quality"), QUALITIES[index / 2]) << id;
        EXPECT_EQ(o.get_int("tier"), index / 2) << id;
        EXPECT_EQ(o.get_int("variant"), index % 2) << id;
        // The room the gear itself takes in storage is 3 x 3 for the four slots. A cargo hold's w
        // and h are something else, namely the space it offers.
        EXPECT_EQ(o.get_int("storage_w"), 3) << id;
        EXPECT_EQ(o.get_int("storage_h"), 3) << id;
        if (slot == "ship") {
            EXPECT_EQ(o.get_int("time_bonus"), static_cast<int64_t>(g.value)) << id;
            // An option carries its figure twice. The base copy keeps the full value, while the
            // other can be lowered by wear, so on a fresh option the two must agree. The screen
            // does the same with its shield rate.
            EXPECT_EQ(o.get_int("base_time_bonus"), static_cast<int64_t>(g.value)) << id;
            EXPECT_EQ(o.get_string("desc"),
                      "航行时间点 +" + std::to_string(static_cast<int64_t>(g.value)))
                << id;
        } else if (slot == "screen") {
            EXPECT_DOUBLE_EQ(o.get_float("shield_rate"), g.value) << id;
            EXPECT_DOUBLE_EQ(o.get_float("base_shield_rate"), g.value) << id;
            EXPECT_TRUE(o.get_bool("random_substat")) << id;
        } else if (slot == "banner") {
            // The banner's multiplier is stored under two keys, which have to stay equal.
            EXPECT_DOUBLE_EQ(o.get_float("artifact_damage_multiplier"), g.value) << id;
            EXPECT_DOUBLE_EQ(o.get_float("attack_multiplier"), g.value) << id;
            EXPECT_TRUE(o.get_bool("random_substat")) << id;
        } else {
            EXPECT_EQ(o.get_int("w"), g.w) << id;
            EXPECT_EQ(o.get_int("h"), g.h) << id;
            // The text is built from the same numbers as w and h, so a changed capacity must show
            // up in the description as well.
            EXPECT_EQ(o.get_string("desc"),
                      "货舱容量 " + std::to_string(g.w) + " × " + std::to_string(g.h))
                << id;
        }
        // Durability is checked for ships and screens; the banner and cargo rows carry 0 in that
        // column as a filler.
        if (slot == "ship" || slot == "screen") {
            EXPECT_EQ(o.get_int("durability_original_max"), g.durability) << id;
            EXPECT_EQ(o.get_int("durability_new_max"), g.durability) << id;
        }
    }

    struct Repair {
        const char* id;
        const char* name;
        int64_t restore, price;
    };
    // Prices rise by a factor of 4 per quality, from 50 through 200 and 800 up to 819200, while
    // the restored amount follows no fixed factor.
    static const Repair REPAIR[] = {
        {"xuhai_repair_gray", "粗制补阵符", 50000, 50},
        {"xuhai_repair_white", "素光补阵符", 300000, 200},
        {"xuhai_repair_green", "青露补阵符", 2000000, 800},
        {"xuhai_repair_blue", "碧潮补阵符", 10000000, 3200},
        {"xuhai_repair_purple", "紫霄补阵符", 30000000, 12800},
        {"xuhai_repair_orange", "赤阳补阵符", 150000000, 51200},
        {"xuhai_repair_red", "九劫补阵符", 400000000, 204800},
        {"xuhai_repair_rainbow", "万象补阵符", 1200000000, 819200},
    };
    for (const Repair& r : REPAIR) {
        Dict o = find_option(support_options("repair"), r.id);
        ASSERT_FALSE(o.empty()) << r.id;
        EXPECT_EQ(o.get_string("name"), r.name) << r.id;
        EXPECT_EQ(o.get_int("restore_value"), r.restore) << r.id;
        EXPECT_EQ(o.get_int("price"), r.price) << r.id;
        EXPECT_EQ(o.get_int("storage_w"), 2) << r.id;
        EXPECT_EQ(o.get_int("storage_h"), 2) << r.id;
    }

    struct Escape {
        const char* id;
        const char* name;
        int64_t range, retail, price, uses;
    };
    // price is retail / 4 and is written out so that both figures are pinned on their own: 3000
    // gives 750.
    static const Escape ESCAPE[] = {
        {"xuhai_escape_gray", "破烟遁空符", 1, 3000, 750, 3},
        {"xuhai_escape_white", "素雾遁空符", 1, 8000, 2000, 5},
        {"xuhai_escape_green", "青岚遁空符", 2, 15000, 3750, 8},
        {"xuhai_escape_blue", "碧海遁空符", 2, 50000, 12500, 12},
        {"xuhai_escape_purple", "紫虚遁空符", 3, 160000, 40000, 16},
        {"xuhai_escape_orange", "赤霞遁空符", 3, 500000, 125000, 20},
        {"xuhai_escape_red", "九劫遁空符", 4, 1600000, 400000, 25},
        {"xuhai_escape_rainbow", "万象遁空符", 5, 5200000, 1300000, 30},
    };
    for (const Escape& e : ESCAPE) {
        Dict o = find_option(support_options("escape"), e.id);
        ASSERT_FALSE(o.empty()) << e.id;
        EXPECT_EQ(o.get_string("name"), e.name) << e.id;
        EXPECT_EQ(o.get_int("escape_move_range"), e.range) << e.id;
        EXPECT_EQ(o.get_int("retail_price"), e.retail) << e.id;
        EXPECT_EQ(o.get_int("price"), e.price) << e.id;
        EXPECT_EQ(o.get_int("max_uses"), e.uses) << e.id;
        // A new talisman starts with its full count, so both use fields hold the same number.
        EXPECT_EQ(o.get_int("remaining_uses"), e.uses) << e.id;
        // The chance of 1.0 is what the description states as 100%. The range and the use count in
        // that text also come from the row, so the text cannot drift from the figures.
        EXPECT_DOUBLE_EQ(o.get_float("escape_chance"), 1.0) << e.id;
        EXPECT_EQ(o.get_string("desc"), "脱战成功率100% · 成功后在" + std::to_string(e.range) +
                                            "格内随机移动 · 可用" + std::to_string(e.uses) +
                                            "次，每次消耗1次，用尽后消失")
            << e.id;
    }

    // The utilities in their order: the compass, the lamp, then the eight time cores.
    Array utilities = utility_options();
    // Stops the test if the list is short, since the lookups below go by fixed position.
    ASSERT_EQ(utilities.size(), 10u);
    Dict compass = utilities.get_dict(0);
    EXPECT_EQ(compass.get_string("id"), "xuhai_scout_compass_blue");
    EXPECT_EQ(compass.get_string("name"), "探路灵盘");
    EXPECT_EQ(compass.get_int("tier"), 3);
    EXPECT_EQ(compass.get_int("price"), 12800);
    // This count is repeated in the description, as are the lamp's 5 moves and its multiplier,
    // where 0.35 reads as 35%.
    EXPECT_EQ(compass.get_int("scout_count"), 1);
    EXPECT_EQ(compass.get_string("desc"), "主动探明当前地点附近1个相邻地点的详细情报");
    Dict lamp = utilities.get_dict(1);
    EXPECT_EQ(lamp.get_string("id"), "xuhai_stealth_lamp_purple");
    EXPECT_EQ(lamp.get_string("name"), "敛息灵灯");
    EXPECT_EQ(lamp.get_int("tier"), 4);
    EXPECT_EQ(lamp.get_int("price"), 51200);
    EXPECT_EQ(lamp.get_int("stealth_duration"), 5);
    EXPECT_DOUBLE_EQ(lamp.get_float("encounter_multiplier"), 0.35);
    EXPECT_EQ(lamp.get_string("desc"), "接下来5次移动内，普通遇敌概率降低至35%");
    // Prices and added time for the time cores, indexed by quality like QUALITIES. Green, at
    // position 2, costs 50000 and adds 6.
    const int64_t core_price[8] = {7500, 20000, 50000, 125000, 250000, 500000, 1000000, 2000000};
    const int64_t core_add[8] = {2, 4, 6, 9, 13, 18, 24, 32};
    for (int q = 0; q < 8; ++q) {
        // The cores start at position 2, after the compass and the lamp.
        Dict o = utilities.get_dict(2 + q);
        const std::string id = std::string("xuhai_time_core_") + QUALITIES[q];
        EXPECT_EQ(o.get_string("id"), id);
        // The eight cores share one name and one description, so quality, price and time_add are
        // what sets them apart.
        EXPECT_EQ(o.get_string("name"), "续航灵露") << id;
        EXPECT_EQ(o.get_string("utility_kind"), "time_core") << id;
        EXPECT_EQ(o.get_int("tier"), q) << id;
        EXPECT_EQ(o.get_int("price"), core_price[q]) << id;
        EXPECT_EQ(o.get_int("time_add"), core_add[q]) << id;
        EXPECT_EQ(o.get_string("desc"),
                  "为飞舟补充灵力，增加本次秘境的剩余航时及上限，使用后消耗。")
            << id;
    }

    // route is the id's ending and also the stored route id; route_name is the caption that goes
    // into the description.
    struct Unlock {
        const char* route;
        const char* route_name;
        const char* name;
        const char* quality;
        int64_t market_level, retail, price;
    };
    // Rows follow the order of the catalogue, because the loop pairs them by position and takes
    // tier and icon from it.
    static const Unlock UNLOCK[] = {
        {"qingming", "青岚浮山", "青岚禁符", "white", 2, 150000, 37500},
        {"suiyun", "九尾云岭", "狐隐禁符", "green", 4, 240000, 60000},
        {"xuanguan", "太玄遗府", "太玄禁符", "blue", 7, 600000, 150000},
        {"yunxing", "陨星天渊", "陨星禁符", "purple", 10, 900000, 225000},
        {"jiehuo", "劫火神山", "镇劫禁符", "orange", 13, 2400000, 600000},
        {"guixu", "归墟天门", "归墟禁符", "red", 16, 4100000, 1025000},
    };
    Array unlocks = unlock_options();
    ASSERT_EQ(unlocks.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const Unlock& u = UNLOCK[i];
        Dict o = unlocks.get_dict(i);
        EXPECT_EQ(o.get_string("id"), std::string("xuhai_unlock_") + u.route);
        EXPECT_EQ(o.get_string("unlock_route_id"), u.route);
        EXPECT_EQ(o.get_string("unlock_route_name"), u.route_name) << u.route;
        EXPECT_EQ(o.get_string("name"), u.name) << u.route;
        EXPECT_EQ(o.get_string("quality"), u.quality) << u.route;
        // The first talisman is white and not gray, so tiers run from 1 to 6 here while the icon
        // index runs from 0 to 5.
        EXPECT_EQ(o.get_int("tier"), i + 1) << u.route;
        EXPECT_EQ(o.get_int("unlock_icon_index"), i) << u.route;
        EXPECT_EQ(o.get_string("xuhai_slot"), "unlock") << u.route;
        EXPECT_EQ(o.get_string("utility_kind"), "unlock") << u.route;
        EXPECT_EQ(o.get_int("market_unlock_level"), u.market_level) << u.route;
        EXPECT_EQ(o.get_int("retail_price"), u.retail) << u.route;
        EXPECT_EQ(o.get_int("price"), u.price) << u.route;
        EXPECT_EQ(o.get_int("max_uses"), 5) << u.route;
        EXPECT_EQ(o.get_int("remaining_uses"), 5) << u.route;
        EXPECT_EQ(o.get_int("storage_w"), 2) << u.route;
        // The expected text is put together around the route name. It also states the 5 uses
        // checked above, so the two have to change together.
        EXPECT_EQ(o.get_string("desc"), std::string("装入消耗品栏或携入货舱、保命本匣，开启") +
                                            u.route_name +
                                            "的封印宝库。每开一库消耗1次，共可使用5次，用尽后消"
                                            "失；已开启宝库再次查看不消耗。")
            << u.route;
    }
}

// Picks out single values that the table test does not cover, above all the wording of banner and
// screen descriptions and the lookups by kind and by route.
TEST(XuhaiItems, OptionExamples) {
    Dict ship = find_option(equipment_options("ship"), "xuhai_ship_gray_2");
    EXPECT_EQ(ship.get_int("price"), 1500);
    EXPECT_EQ(ship.get_int("time_bonus"), 14);
    Dict banner = find_option(equipment_options("banner"), "xuhai_banner_rainbow_2");
    EXPECT_EQ(banner.get_string("name"), "天门战幡");
    EXPECT_EQ(banner.get_int("price"), 4096000);
    // The banner's figure is a full multiplier, so 5.0 reads as +400%. The screen's figure below
    // is already a bonus, so 0.25 reads as +25%.
    EXPECT_EQ(banner.get_string("desc"), "全体法宝伤害 +400%");
    EXPECT_EQ(find_option(equipment_options("screen"), "xuhai_screen_gray_1").get_string("desc"),
              "阵盾增幅 +25% · 新装耐久120");
    Dict cargo = find_option(equipment_options("cargo"), "xuhai_cargo_green_2");
    EXPECT_EQ(cargo.get_int("w"), 6);
    EXPECT_EQ(cargo.get_int("h"), 5);
    // Eight cores share this kind, and the lookup by kind returns the one that adds 6, the green
    // core.
    EXPECT_EQ(utility_by_kind("time_core").get_int("time_add"), 6);
    EXPECT_EQ(unlock_for_route("qingming").get_int("price"), 37500);
    // An unknown route gives an empty record, so callers can test for that.
    EXPECT_TRUE(unlock_for_route("nowhere").empty());
}

// The one-character quality labels; any other text comes back as it is.
TEST(XuhaiItems, QualityLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"gray", "灰"},   {"white", "白"}, {"green", "绿"},   {"blue", "蓝"},     {"purple", "紫"},
        {"orange", "橙"}, {"red", "红"},   {"rainbow", "彩"}, {"spawn", "spawn"}, {"", ""}};
    for (const auto& [quality, label] : cases) EXPECT_EQ(quality_label(quality), label) << quality;
}

// Covers how the uses left are read from records of different ages. A gray talisman has 3 uses
// when full.
TEST(XuhaiItems, EscapeUses) {
    Dict gray{{"id", "xuhai_escape_gray"}};
    Dict one = gray.duplicate();
    // A record with 1 use left and no max_uses reads as full, giving 3. With 2 left the number is
    // taken as it stands.
    one.set("remaining_uses", 1);
    EXPECT_EQ(escape_remaining_uses(one), 3);
    Dict two = gray.duplicate();
    two.set("remaining_uses", 2);
    EXPECT_EQ(escape_remaining_uses(two), 2);
    Dict spent = gray.duplicate();
    // With max_uses present the stored count is trusted down to 0, so a spent talisman does not
    // fill up again.
    spent.set("max_uses", 3);
    spent.set("remaining_uses", 0);
    EXPECT_EQ(escape_remaining_uses(spent), 0);
    // An unknown quality gets 3 uses, the same as gray.
    EXPECT_EQ(escape_max_uses(Dict{{"quality", "nonsense"}}), 3);
}

// The substat table in its order: each key's caption and its value at every grade.
TEST(XuhaiItems, EverySubstatMatchesItsTable) {
    // values holds one figure per grade, with grade 1 at index 0.
    struct Row {
        const char* key;
        const char* caption;
        double values[8];
    };
    static const Row ROWS[] = {
        {"health_percent", "全体生命", {0.03, 0.05, 0.08, 0.12, 0.17, 0.23, 0.3, 0.4}},
        {"crit_chance", "全体暴击率", {0.005, 0.01, 0.015, 0.025, 0.035, 0.05, 0.07, 0.09}},
        {"artifact_speed_percent", "全体法宝速度", {0.01, 0.02, 0.03, 0.05, 0.07, 0.1, 0.14, 0.18}},
        {"dodge_chance", "全体闪避率", {0.005, 0.01, 0.015, 0.02, 0.03, 0.04, 0.055, 0.07}},
        {"artifact_damage_percent",
         "全体法宝伤害",
         {0.02, 0.04, 0.06, 0.09, 0.13, 0.18, 0.24, 0.32}},
        {"battle_defense_percent", "全体防御", {0.02, 0.04, 0.06, 0.09, 0.13, 0.18, 0.24, 0.32}},
        {"lifesteal_percent", "全体汲取率", {0.003, 0.005, 0.01, 0.015, 0.02, 0.03, 0.04, 0.05}},
        {"crit_damage_percent", "全体暴击伤害", {0.02, 0.04, 0.06, 0.09, 0.13, 0.18, 0.24, 0.32}},
    };
    const std::vector<std::string>& keys = combat_substat_keys();
    // Has to hold before the loop, which reads keys by the row's position. The order is checked
    // too, since a seeded roll that picks a key by position would change with it.
    ASSERT_EQ(keys.size(), std::size(ROWS));
    for (size_t i = 0; i < std::size(ROWS); ++i) {
        const Row& r = ROWS[i];
        EXPECT_EQ(keys[i], r.key);
        EXPECT_EQ(combat_stat_label(r.key), r.caption) << r.key;
        // Grades count from 1 and the array from 0: health_percent at grade 4 is values[3], or
        // 0.12.
        for (int grade = 1; grade <= 8; ++grade)
            EXPECT_DOUBLE_EQ(combat_substat_value(r.key, grade), r.values[grade - 1])
                << r.key << " grade " << grade;
    }
}

// The loot tables row by row: the ten shapes of each quality with their names and fixed
// prices, and the 24 small finds with their atlas cells.
TEST(XuhaiItems, EveryLootMatchesItsTable) {
    // The price factor is kept in tenths so that the arithmetic stays in whole numbers: 16 stands
    // for 1.6 times the base.
    struct Shape {
        int64_t w, h, tenths;
    };
    // The position is the number at the end of the loot id, less one. The last four shapes are not
    // sorted by size, so a new shape cannot be slotted in without shifting the ids.
    static const Shape SHAPES[10] = {{1, 1, 10}, {1, 2, 16}, {2, 2, 25}, {2, 3, 32}, {3, 3, 42},
                                     {3, 4, 50}, {1, 3, 20}, {1, 4, 25}, {2, 4, 39}, {4, 4, 60}};
    struct Quality {
        const char* quality;
        const char* names[10];
    };
    // Loot starts at green, so there are six qualities here and not eight. The names stand in the
    // order of SHAPES.
    static const Quality NORMAL[] = {
        {"green",
         {"青萤石核", "雾藤灵茎", "雨蚀龟甲", "风纹石磬", "苍岩兽颅", "云鲸肋骨", "碧竹云节",
          "苍梧脊木", "风化螭梁", "青岚守山像"}},
        {"blue",
         {"寒汐月珠", "澄海珊瑚枝", "望潮铜镜", "潮音古琴", "寒潭龙首", "星潮祭盘", "星纹玉笏",
          "流云鲲羽", "玄冰鼋甲", "沧海镇潮碑"}},
        {"purple",
         {"紫电雷眼", "古修玉冠", "太玄龙印", "紫霄铜灯", "鎏金夔鼓", "古阵星图", "玄雷戒尺",
          "紫微星旌", "七曜星轮", "太玄镇岳碑"}},
        {"orange",
         {"陨火晶瞳", "地炎髓珀", "曜日铜镜", "赤帝玉玺", "焚霞古钟", "陨星天盘", "赤曜晶柱",
          "金乌尾翎", "金乌翼骨", "地火祝融像"}},
        {"red",
         {"劫雷龙睛", "赤虬逆鳞", "真龙灵珀", "沧溟兽心", "斩仙剑冢", "太古龙骨", "龙髓天柱",
          "烛龙尾骨", "九劫雷鼓", "劫火古阵台"}},
        {"rainbow",
         {"星渊道种", "诸法仙芽", "飞升玉册", "凌霄凤卵", "天庭神印", "星海虹桥", "天律玉圭",
          "星河仙卷", "万象天轮", "凌霄天门"}},
    };
    // The price of a 1 x 1 piece for each quality, in the order of NORMAL.
    const int64_t base[6] = {200, 1000, 5000, 20000, 80000, 300000};
    // The rainbow pool also holds the lower qualities, so one pool is enough to look up the whole
    // table.
    Array pool = loot_pool("rainbow");
    auto find_loot = [&](const std::string& id) { return find_option(pool, id); };
    for (int q = 0; q < 6; ++q)
        for (int n = 0; n < 10; ++n) {
            // Ids count from 1, hence n + 1: green with n = 8 is loot_green_9.
            const std::string id =
                std::string("loot_") + NORMAL[q].quality + "_" + std::to_string(n + 1);
            Dict o = find_loot(id);
            ASSERT_FALSE(o.empty()) << id;
            // The red fourth shape's stand-in place name reads as ours, 沧溟.
            EXPECT_EQ(o.get_string("name"), NORMAL[q].names[n]) << id;
            EXPECT_EQ(o.get_string("quality"), NORMAL[q].quality) << id;
            EXPECT_EQ(o.get_int("w"), SHAPES[n].w) << id;
            EXPECT_EQ(o.get_int("h"), SHAPES[n].h) << id;
            // Multiplies before dividing. 200 x 16 / 10 is 320, while 16 / 10 taken first would
            // drop to 1 and give 200.
            EXPECT_EQ(o.get_int("value"), base[q] * SHAPES[n].tenths / 10) << id;
            EXPECT_EQ(fixed_loot_price(o), base[q] * SHAPES[n].tenths / 10) << id;
            // Only the weathered beam has no sentence of its own kind.
            const bool generic =
                o.get_string("desc").find("是在秘境遗迹中寻得的旧物") != std::string::npos;
            // Compares both ways: the beam must have the general sentence, and the other pieces
            // must not fall back to it.
            EXPECT_EQ(generic, id == "loot_green_9") << id << " " << o.get_string("desc");
        }
    struct Extra {
        const char* id;
        const char* name;
        const char* quality;
        int64_t price, cell;
    };
    // The four rounds cost 0.9, 1.1, 1.3 and 1.5 times the quality's base price, so green at 200
    // gives 180, 220, 260 and 300. Cells run through the six qualities round by round: the third
    // green one is 2 x 6 + 0 = 12.
    static const Extra EXTRA[] = {
        {"loot_small_green_1", "含露莲蓬", "green", 180, 0},
        {"loot_small_blue_1", "潮音朱螺", "blue", 900, 1},
        {"loot_small_purple_1", "霜棱晶簇", "purple", 4500, 2},
        {"loot_small_orange_1", "苍玉古坠", "orange", 18000, 3},
        {"loot_small_red_1", "玄鳞金卵", "red", 72000, 4},
        {"loot_small_rainbow_1", "无尘月珠", "rainbow", 270000, 5},
        {"loot_small_green_2", "云纹古钱", "green", 220, 6},
        {"loot_small_blue_2", "青瓷藏露罐", "blue", 1100, 7},
        {"loot_small_purple_2", "金络灵龟甲", "purple", 5500, 8},
        {"loot_small_orange_2", "宿云古香炉", "orange", 22000, 9},
        {"loot_small_red_2", "沧龙遗鳞", "red", 88000, 10},
        {"loot_small_rainbow_2", "丹霞天晶", "rainbow", 330000, 11},
        {"loot_small_green_3", "抱石灵芽", "green", 260, 12},
        {"loot_small_blue_3", "六出寒纹盘", "blue", 1300, 13},
        {"loot_small_purple_3", "琥珀云纹瓶", "purple", 6500, 14},
        {"loot_small_orange_3", "回风灵翎", "orange", 26000, 15},
        {"loot_small_red_3", "素华劫莲", "red", 104000, 16},
        {"loot_small_rainbow_3", "周天星仪", "rainbow", 390000, 17},
        {"loot_small_green_4", "金甲虫化石", "green", 300, 18},
        {"loot_small_blue_4", "朱箍兽牙", "blue", 1500, 19},
        {"loot_small_purple_4", "裂纹震石", "purple", 7500, 20},
        {"loot_small_orange_4", "白泽古印", "orange", 30000, 21},
        {"loot_small_red_4", "曜心炎轮", "red", 120000, 22},
        {"loot_small_rainbow_4", "太虚灯莲", "rainbow", 450000, 23},
    };
    for (const Extra& e : EXTRA) {
        Dict o = extra_loot_by_id(e.id);
        ASSERT_FALSE(o.empty()) << e.id;
        EXPECT_EQ(o.get_string("name"), e.name) << e.id;
        EXPECT_EQ(o.get_string("quality"), e.quality) << e.id;
        EXPECT_EQ(o.get_int("price"), e.price) << e.id;
        EXPECT_EQ(o.get_int("atlas_cell"), e.cell) << e.id;
        EXPECT_EQ(o.get_int("w"), 1) << e.id;
        EXPECT_EQ(o.get_int("h"), 1) << e.id;
        EXPECT_FALSE(find_loot(e.id).empty()) << e.id << " is in the rainbow pool";
    }
    // The lookup covers the small finds alone; the id of an ordinary piece gives an empty record.
    EXPECT_TRUE(extra_loot_by_id("loot_green_1").empty());
}

TEST(XuhaiItems, Substats) {
    // Quality index 0: grade 1 below 0.9, grade 2 from 0.9; index 7: 7 below 0.25, else 8.
    // The roll takes the grade from the first draw, so many seeds cover both branches.
    std::set<int64_t> low, high;
    for (uint64_t seed = 1; seed < 400; ++seed) {
        // Two generators with the same seed, so that both rolls take the same first draw as r.
        // With one shared generator the second roll would see a later draw, and the comparison
        // with r would fail.
        SeededRandom a(seed), b(seed);
        double r = SeededRandom(seed).randf();
        int64_t g0 = roll_equipment_substat(0, a).get_int("substat_tier");
        int64_t g7 = roll_equipment_substat(7, b).get_int("substat_tier");
        EXPECT_EQ(g0, r < 0.9 ? 1 : 2);
        EXPECT_EQ(g7, r < 0.25 ? 7 : 8);
        low.insert(g0);
        high.insert(g7);
    }
    // Both sets must hold two grades, which proves that the seeds reached each side of the two
    // thresholds.
    EXPECT_EQ(low.size(), 2u);
    EXPECT_EQ(high.size(), 2u);

    // An old record with a flat health key. The key becomes health_percent, blue gives grade 4,
    // and the stored 99 is replaced by the table's 0.12 for that grade.
    Dict banner{
        {"substat_key", "health_value"}, {"substat_quality", "blue"}, {"substat_value", 99.0}};
    normalize_equipment_substat(banner);
    EXPECT_EQ(banner.get_string("substat_key"), "health_percent");
    EXPECT_EQ(banner.get_int("substat_tier"), 4);
    EXPECT_DOUBLE_EQ(banner.get_float("substat_value"), 0.12);
    EXPECT_EQ(banner.get_int("xuhai_substat_version"), 2);
    // An unknown key gets no grade, so the record is not turned into some other substat.
    Dict odd{{"substat_key", "mystery"}};
    normalize_equipment_substat(odd);
    EXPECT_FALSE(odd.has("substat_tier"));
}

TEST(XuhaiItems, Durability) {
    // The option is made to look like an owned item: it gets a definition_id, its present wear and
    // a rolled substat.
    Dict core = find_option(equipment_options("screen"), "xuhai_screen_gray_1");
    core.set("definition_id", core.get_string("id"));
    core.set("durability_max", 120);
    // 60 of 120 is a ratio of 0.5, and the figures shrink with it: the shield rate 0.25 to 0.125,
    // the price 400 to 200 and the sell price 80 to 40.
    core.set("durability_current", 60);
    core.set("substat_key", "health_percent");
    core.set("substat_tier", 3);
    core.set("substat_quality", "green");
    core.set("xuhai_substat_version", 2);
    core.set("sell_price", 80);
    Dict applied = apply_screen_durability(core);
    EXPECT_DOUBLE_EQ(applied.get_float("durability_ratio"), 0.5);
    EXPECT_DOUBLE_EQ(applied.get_float("shield_rate"), 0.125);
    // Wear weakens the substat too. health_percent at grade 3 is 8%, and half of that is shown as
    // +4.0%.
    EXPECT_EQ(combat_substat_summary(applied), "全体生命 +4.0%");
    EXPECT_EQ(applied.get_int("price"), 200);
    EXPECT_EQ(applied.get_int("sell_price"), 40);

    Dict ship = find_option(equipment_options("ship"), "xuhai_ship_gray_1");
    // A ship worn down to 0 gives no extra time at all, where a fresh one gives 10.
    ship.set("durability_current", 0);
    EXPECT_EQ(apply_ship_durability(ship).get_int("time_bonus"), 0);

    // The saved maximum of 100 is below the catalogue's 120. The migration raises it and scales
    // the current value along, so 50 of 100 becomes 60 of 120 and the wear stays at half.
    Dict old{{"definition_id", "xuhai_screen_gray_1"},
             {"durability_original_max", 100},
             {"durability_max", 100},
             {"durability_current", 50}};
    Array list{old};
    migrate_equipment_capacity(list);
    EXPECT_EQ(old.get_int("durability_original_max"), 120);
    EXPECT_EQ(old.get_int("durability_max"), 120);
    EXPECT_EQ(old.get_int("durability_current"), 60);
    // The migration also fills in the catalogue price, which the old record did not have.
    EXPECT_EQ(old.get_int("base_market_price"), 400);
}

TEST(XuhaiItems, LootPool) {
    // Each quality brings 10 shapes and 4 small finds, and a pool also contains the qualities
    // below it: green has 14, rainbow 6 x 14 = 84. An unknown quality gives a pool of the smallest
    // size.
    EXPECT_EQ(loot_pool("green").size(), 14u);
    EXPECT_EQ(loot_pool("rainbow").size(), 84u);
    EXPECT_EQ(loot_pool("no_quality").size(), 14u);
    Array green = loot_pool("green");
    // The green base of 200 times each shape's factor, in id order: the fourth, 2 x 3, is 200 x 32
    // / 10 = 640.
    const int64_t prices[] = {200, 320, 500, 640, 840, 1000, 400, 500, 780, 1200};
    for (int n = 0; n < 10; ++n) EXPECT_EQ(green.get_dict(n).get_int("sell_price"), prices[n]);
    EXPECT_EQ(green.get_dict(8).get_string("desc"),
              "风化螭梁是在秘境遗迹中寻得的旧物，形制罕见，年代久远。");
    for (const Value& v : loot_pool("rainbow")) {
        Dict t = v.as_dict();
        // The version stamp that marks a loot price as current. The repricing test below shows
        // that a record with 36 is stamped again.
        EXPECT_EQ(t.get_int("xuhai_value_version"), 37);
        EXPECT_GT(fixed_loot_price(t), 0);
        std::string desc = t.get_string("desc");
        // The full stop is three bytes long in UTF-8, so the last three bytes are the last
        // character.
        EXPECT_EQ(desc.substr(desc.size() - 3), "。");
    }
    EXPECT_TRUE(extra_loot_by_id("loot_green_1").empty());
    Dict red4 = extra_loot_by_id("loot_small_red_4");
    EXPECT_EQ(red4.get_string("name"), "曜心炎轮");
    EXPECT_EQ(red4.get_int("price"), 120000);
    // The loot_top ids have prices of their own: this one is worth 2000000, while loot_red_6 is
    // 80000 x 50 / 10 = 400000.
    EXPECT_EQ(fixed_loot_price(Dict{{"id", "loot_top_red_6"}}), 1000000 * 20 / 10);
    // There are ten shapes, so number 11 has no price and gives 0 instead of a neighbour's.
    EXPECT_EQ(fixed_loot_price(Dict{{"id", "loot_red_11"}}), 0);
}

TEST(XuhaiItems, TimeCoreMigration) {
    Dict stored{{"definition_id", "xuhai_time_core_blue"},
                {"name", "旧名"},
                {"xuhai_item", true},
                {"time_add", 1}};
    // The run holds a handle on stored, so the changes made inside the supports list show up in
    // the variable.
    Dict run{{"supports", Array{stored}}};
    migrate_time_cores(run);
    EXPECT_EQ(stored.get_string("name"), "续航灵露");
    // Blue takes its 9 from the table in place of the saved 1. The stored tier counts from 1, so
    // blue is 4 here, while the option row lists it as 3.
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
    // The first two rows have two valid shapes that disagree, and the stored one wins. A 2 x 2 or
    // 3 x 1 footprint is no sand shape, so w and h decide. A record with one side missing has no
    // full shape and is laid flat.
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
        // Works on a copy, so that the failure message can print the record as it was before the
        // change.
        Dict r = c.record.duplicate(true);
        r.set("facility_material", "sand");
        normalize_sand_footprint(r);
        EXPECT_EQ(r.get_int("w"), c.w) << to_json(Value(c.record));
        EXPECT_EQ(r.get_int("h"), c.h) << to_json(Value(c.record));
        // The result goes into both pairs of fields, so they agree afterwards whichever one
        // decided.
        EXPECT_EQ(r.get_int("storage_w"), c.w);
        EXPECT_EQ(r.get_int("storage_h"), c.h);
    }
    // The stored refresh lays sand out the same way, wherever it lies.
    Dict sand{
        {"facility_material", "sand"}, {"storage_w", 2}, {"storage_h", 2}, {"w", 1}, {"h", 2}};
    // The sand lies three levels down, in the cargo of a saved run. Its 2 x 2 footprint is
    // invalid, so w and h give 1 x 2.
    Value saved(Dict{{"xuhai_saved_run", Dict{{"cargo_items", Array{Value(sand)}}}}});
    refresh_stored_loot_values(saved);
    EXPECT_EQ(sand.get_int("storage_w"), 1);
    EXPECT_EQ(sand.get_int("storage_h"), 2);
}

// A stale loot record is stamped again with its own route quality (none when it had none);
// a current one is left as it is, its route stamp with it.
TEST(XuhaiItems, StoredLootRepricing) {
    const int64_t price = fixed_loot_price(Dict{{"id", "loot_green_1"}});
    // Without a real price the comparisons below could hold for records that were never priced;
    // 200 is expected for this id.
    ASSERT_GT(price, 0);
    Dict stale_routed{{"id", "loot_green_1"}, {"value", 1}, {"xuhai_route_quality", "blue"}};
    Dict stale_bare{{"id", "loot_green_1"}, {"value", 1}, {"sell_price", 1}};
    // The figures are already right and just the version is behind, which shows that the version
    // decides and not the price.
    Dict old_version{{"id", "loot_green_1"},
                     {"value", price},
                     {"sell_price", price},
                     {"xuhai_value_version", 36},
                     {"xuhai_route_quality", "purple"}};
    // Stamped through the normal path, with a route quality that differs from the item's own
    // green. The extra note would show if the record were rebuilt.
    Dict current = calibrate_loot_value(Dict{{"id", "loot_green_1"}}, "red");
    current.set("note", "kept");
    // Mixes records placed directly in the list with one inside a box, so the walk has to go
    // through both dicts and arrays.
    Value root(Array{Value(stale_routed), Value(Dict{{"box", Array{Value(stale_bare)}}}),
                     Value(old_version), Value(current)});
    refresh_stored_loot_values(root);
    struct Want {
        // Holds a reference to the test's own record, so the loop reads what the refresh wrote
        // into it.
        const Dict& record;
        const char* route_quality;
    };
    for (const Want& w : {Want{stale_routed, "blue"}, Want{stale_bare, ""},
                          Want{old_version, "purple"}, Want{current, "red"}}) {
        // The bare record must gain the field with an empty text. Comparing the text alone would
        // not show that, since a missing field may read as empty too.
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
