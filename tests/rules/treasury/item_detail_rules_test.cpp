/*
 * Feeds small hand-built item dictionaries to the treasury's display rules and compares the text,
 * tier, colour, icon path, attribute rows, buttons and prices that come back with literal values.
 * Three kinds of input meet in the popup rules: the item definition, a context dictionary whose
 * "source" says where the popup was opened, and a ButtonFacts record of conditions the caller has
 * already worked out. The last two tests cover plain geometry instead: the places of the unlock
 * cards and the scroll arithmetic of the cargo window. Each test builds its own data, so they can
 * run in any order.
 */
#include "treasury/item_detail_rules.h"

#include <gtest/gtest.h>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "xuhai_gear/cargo_grid_rules.h"

namespace veltmar::treasury {
namespace {

// Every form the popup's description takes, first rule that applies.
TEST(ItemTexts, EveryDescriptionForm) {
    struct Case {
        // Printed when a case fails, since the loop's line number alone would not tell which
        // definition broke.
        const char* what;
        Dict def;
        std::string expected;
    };
    Dict herb = items::item_by_id("facility_herb_1");
    // An empty result would fall through to the general description, so the test stops here before
    // the herb case can compare the wrong thing.
    ASSERT_FALSE(herb.empty());
    // Order matters where an item matches more than one rule: pill_kind 7 has to be caught before
    // the ten-per-disciple text that the other pills get. A missing name is replaced by a generic
    // noun inside the same sentence, so the pill becomes 丹药 and the loot 这件物品.
    const std::vector<Case> cases = {
        {"herb: its market copy", herb, items::description(herb)},
        {"lifespan pill", Dict{{"category", "facility_pill"}, {"pill_kind", 7}, {"tier", 3}},
         "增加寿命，不限服用次数。"},
        {"named pill", Dict{{"category", "facility_pill"}, {"pill_kind", 0}, {"name", "聚元丹"}},
         "每名弟子最多服用10枚聚元丹（同品阶分别计数）。"},
        {"nameless pill", Dict{{"category", "facility_pill"}, {"pill_kind", 1}},
         "每名弟子最多服用10枚丹药（同品阶分别计数）。"},
        {"crystal", Dict{{"facility_material", "crystal"}}, "升级宗门洞天世界的必备物品"},
        {"sand beyond every star", Dict{{"facility_material", "sand"}, {"material_tier", 99}},
         "淬灵所用灵砂。"},
        {"unknown loot",
         Dict{{"inventory_kind", "xuhai_loot"}, {"definition_id", "loot_none_9"}, {"name", "铜镜"}},
         "铜镜是在秘境遗迹中发现的旧物，形制少见，表面保留着清楚的岁月痕迹。"},
        {"nameless loot", Dict{{"inventory_kind", "xuhai_loot"}},
         "这件物品是在秘境遗迹中发现的旧物，形制少见，表面保留着清楚的岁月痕迹。"},
        {"ship", Dict{{"xuhai_item", true}, {"category", "xuhai_ship"}, {"name", "青舟"}},
         "这艘青舟是为秘境远征准备的，装上后可以在秘境里探索更久。"},
        {"screen", Dict{{"xuhai_item", true}, {"category", "xuhai_screen"}},
         "这件阵枢装在飞舟上后会撑起阵盾，用来挡住秘境里的攻击。"},
        {"banner", Dict{{"xuhai_item", true}, {"category", "xuhai_banner"}},
         "这面战幡能加强远征队使用的法宝，让弟子在战斗中打出更高伤害。"},
        {"complete formation", Dict{{"category", "formation_complete"}},
         "完整阵法。点击解锁后才会加入阵法界面。"},
        {"map tier 3", Dict{{"category", "treasure_map_complete"}, {"tier", 3}},
         items::treasure_map_description(3)},
        {"map tier 0 reads the first", Dict{{"category", "treasure_map_complete"}, {"tier", 0}},
         items::treasure_map_description(1)},
        {"map tier 9 reads the last", Dict{{"category", "treasure_map_complete"}, {"tier", 9}},
         items::treasure_map_description(8)},
        {"nothing at all", Dict(), "可在宗门经营与门人培养中使用"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item_detail_material_description(c.def), c.expected) << c.what;
    // The clamp cases above compare against tiers 1 and 8. If both tiers shared one text, those
    // cases would still pass with a broken clamp, so the two are shown to differ.
    EXPECT_NE(items::treasure_map_description(1), items::treasure_map_description(8));
    // Tier 99 gets the general sand sentence. Tier 1 must get something else, which proves that
    // the lookup by material_tier is really used.
    EXPECT_NE(
        item_detail_material_description(Dict{{"facility_material", "sand"}, {"material_tier", 1}}),
        "淬灵所用灵砂。");
}

// The display tier may differ from the stored tier for some categories, and colours are looked up
// by tier.
TEST(ItemTexts, DisplayTierAndColour) {
    // display_tier takes precedence for a dusty_item and is capped at 8, so 12 reads as 8. Without
    // that key the plain tier is used.
    EXPECT_EQ(item_display_tier(Dict{{"category", "dusty_item"}, {"display_tier", 12}}), 8);
    EXPECT_EQ(item_display_tier(Dict{{"category", "dusty_item"}, {"tier", 3}}), 3);
    // Other categories do not follow display_tier: this accessory carries 6 there but still
    // reports its tier, 2.
    EXPECT_EQ(
        item_display_tier(Dict{{"category", "luck_accessory"}, {"tier", 2}, {"display_tier", 6}}),
        2);
    // Tier 8 shares the colour of tier 6, not that of tier 7, so the colours do not run in one
    // rising sequence. Extending the table by simply repeating the last entry would break this.
    EXPECT_EQ(item_tier_color(Dict{{"tier", 8}}), item_tier_color(Dict{{"tier", 6}}));
    EXPECT_EQ(item_tier_color(Dict{{"tier", 6}}), "#e16211");
    EXPECT_EQ(item_tier_color(Dict{{"tier", 1}}), "#8B9098");
    EXPECT_EQ(item_tier_color(Dict{{"tier", 7}}), "#c4233e");
    // Runs from 0 to 9 so that both ends outside the tiers 1 to 8 are compared too.
    for (int tier = 0; tier <= 9; ++tier)
        EXPECT_EQ(item_tier_display_color(Dict{{"tier", tier}}),
                  item_tier_color(Dict{{"tier", tier}}))
            << tier;
}

// The generated icon path for every category, and the clamps of tier and index.
TEST(ItemIcons, PathsByCategoryAndTier) {
    const std::string r = std::string(ICON_ROOT) + "/";
    struct Case {
        Dict def;
        std::string path;
    };
    // The upper limit depends on the category: alchemy_material 9 becomes 8, inventory_material 7
    // becomes 5, and an icon_index of 14 becomes 11. Fragments end in -1 and complete pieces in
    // -2. An empty path is a valid answer for ships and unlocks, while categories without a folder
    // of their own fall back to dusty_item, with tier 0 raised to 1.
    const std::vector<Case> cases = {
        {Dict{{"category", "refining_furnace"}, {"tier", 4}}, r + "refining_furnace/4.png"},
        {Dict{{"category", "alchemy_material"}, {"tier", 9}}, r + "alchemy_material/8.png"},
        {Dict{{"category", "formation_fragment"}, {"tier", 3}}, r + "formation/3-1.png"},
        {Dict{{"category", "formation_complete"}, {"tier", 3}}, r + "formation/3-2.png"},
        {Dict{{"category", "treasure_map_fragment"}, {"tier", 2}}, r + "treasure_map/2-1.png"},
        {Dict{{"category", "treasure_map_complete"}, {"tier", 2}}, r + "treasure_map/2-2.png"},
        {Dict{{"category", "spirit_product_material"}, {"tier", 2}, {"icon_index", 14}},
         r + "spirit_product_material/11.png"},
        {Dict{{"category", "spirit_product_material"}, {"tier", 2}},
         r + "spirit_product_material/2.png"},
        {Dict{{"category", "inventory_material"}, {"tier", 7}}, r + "inventory_material/5.png"},
        {Dict{{"category", "formation_stone"}, {"tier", 3}}, "美术素材/UI控件/资源图标/阵法石.png"},
        {Dict{{"category", "luck_accessory"}, {"tier", 1}}, r + "luck_accessory/1.png"},
        {Dict{{"category", "dusty_item"}, {"tier", 2}, {"display_tier", 11}},
         r + "dusty_item/8.png"},
        {Dict{{"category", "dusty_item"}, {"tier", 2}}, r + "dusty_item/2.png"},
        {Dict{{"category", "xuhai_ship"}, {"tier", 2}}, ""},
        {Dict{{"category", "xuhai_unlock"}}, ""},
        {Dict{{"category", "xuhai_safe_expand"}, {"tier", 3}}, r + "dusty_item/3.png"},
        {Dict{{"category", "facility_pill"}, {"tier", 0}}, r + "dusty_item/1.png"},
        {Dict(), r + "dusty_item/1.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inventory_icon_path(c.def), c.path) << c.def.get_string("category");
}

// Covers the popup's heading, its attribute table and the price divided over the grid cells an
// item fills.
TEST(ItemDetail, TitleRowsAndValuePerCell) {
    // Loot shows its bare name. Other items get their grid size appended, as in 阵盘3x2, and a
    // missing name becomes 未知物品.
    EXPECT_EQ(item_detail_title(Dict{{"name", "铜镜"}, {"inventory_kind", "xuhai_loot"}}, {3, 2}),
              "铜镜");
    EXPECT_EQ(item_detail_title(Dict{{"name", "阵盘"}}, {3, 2}), "阵盘3x2");
    EXPECT_EQ(item_detail_title(Dict(), {2, 2}), "未知物品2x2");

    auto rows = item_detail_attribute_rows(
        Dict{{"category", "facility_pill"}, {"pill_kind", 0}, {"tier", 1}});
    // The size is asserted before the rows are indexed, because reading past the end of the vector
    // would be undefined behaviour.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "修行值");
    EXPECT_EQ(rows[0].value, "+700");
    rows = item_detail_attribute_rows(
        Dict{{"category", "xuhai_escape"}, {"remaining_uses", 2}, {"max_uses", 3}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "遁走次数");
    rows = item_detail_attribute_rows(
        Dict{{"category", "xuhai_stealth"}, {"encounter_multiplier", 0.345}});
    ASSERT_EQ(rows.size(), 2u);
    // The multiplier is shown as a rounded whole percentage: 0.345 is 34.5 percent and appears as
    // 35%.
    EXPECT_EQ(rows[1].value, "35%");
    rows = item_detail_attribute_rows(Dict{{"category", "xuhai_repair"}, {"restore_value", 12000}});
    // Large numbers are shortened in units of ten thousand, so 12000 becomes 1.2万.
    EXPECT_EQ(rows[0].value, "+1.2万");
    // The loot kind outranks the category here: a ship marked as loot has no attribute rows.
    EXPECT_TRUE(item_detail_attribute_rows(
                    Dict{{"category", "xuhai_ship"}, {"inventory_kind", "xuhai_loot"}})
                    .empty());

    EXPECT_EQ(formatted_item_value_per_cell(1000, 4), "250");
    // Uneven results keep two decimals, and in the next check zero cells returns the whole value
    // instead of dividing by zero.
    EXPECT_EQ(formatted_item_value_per_cell(10, 3), "3.33");
    EXPECT_EQ(formatted_item_value_per_cell(7, 0), "7");
}

// The button list depends on the item, the source and the facts together, so the same item is
// tried under several sources and the same source with different facts.
TEST(ItemDetail, ButtonsBySourceAndItem) {
    // Flattens a button list into one comparable string in display order. A disabled button gets
    // "(off)", and an empty list gives an empty string.
    auto labels = [](const std::vector<DetailButton>& b) {
        std::string s;
        for (const auto& x : b) s += (s.empty() ? "" : ",") + x.label + (x.enabled ? "" : "(off)");
        return s;
    };
    Dict inv{{"source", "inventory"}};
    Dict ret{{"source", "return_storage"}, {"storage_zone", "safe"}};
    ButtonFacts found;
    found.return_entry_found = true;
    ButtonFacts none;
    Dict map{{"category", "treasure_map_complete"}};
    Dict ship{{"category", "xuhai_ship"}, {"xuhai_slot", "ship"}};
    ButtonFacts repair;
    repair.repair_possible = true;
    repair.repair_needed = true;
    ButtonFacts market_bought;
    market_bought.market_reason = "already_purchased";
    ButtonFacts market_poor;
    market_poor.market_reason = "funds_insufficient";
    ButtonFacts protect;
    protect.inventory_entry_protected = true;
    ButtonFacts herb_open;
    herb_open.treasury_alive = true;

    EXPECT_EQ(labels(item_detail_buttons(Dict(), Dict{{"source", "market"}}, market_bought)),
              "已购(off)");
    // Lack of funds leaves the buy button enabled, unlike an item already purchased, whose button
    // changes its label and is disabled.
    EXPECT_EQ(labels(item_detail_buttons(Dict(), Dict{{"source", "market"}}, market_poor)), "购买");
    EXPECT_EQ(labels(item_detail_buttons(map, inv, none)), "探索");
    EXPECT_EQ(labels(item_detail_buttons(map, ret, found)), "探索");
    EXPECT_EQ(labels(item_detail_buttons(ship, inv, repair)), "装备,修复,出售");
    EXPECT_EQ(labels(item_detail_buttons(ship, inv, none)), "装备,出售");
    Dict equipped{{"source", "xuhai_equipped"}, {"xuhai_equipment_slot", "ship"}};
    // A fitted ship can still be repaired but offers no sale, and its equip button stays visible
    // as a disabled marker.
    EXPECT_EQ(labels(item_detail_buttons(ship, equipped, repair)), "已装备(off),修复");
    EXPECT_EQ(labels(item_detail_buttons(Dict{{"category", "facility_pill"}}, inv, none)),
              "一键服用,服用,出售");
    EXPECT_EQ(labels(item_detail_buttons(Dict{{"category", "formation_fragment"}}, ret, found)),
              "合成,出售");
    // Same fragment and same source as the check before, but without return_entry_found: no
    // buttons at all. Inventory items do not need that flag, as the pill case shows.
    EXPECT_EQ(labels(item_detail_buttons(Dict{{"category", "formation_fragment"}}, ret, none)), "");
    EXPECT_EQ(labels(item_detail_buttons(Dict{{"facility_material", "herb"}}, inv, herb_open)),
              "去炼丹,出售");
    // Protection removes the sale button from an ordinary item. Relics, further down, keep theirs
    // even when protected.
    EXPECT_EQ(labels(item_detail_buttons(Dict{{"category", "luck_accessory"}}, inv, protect)), "");
    EXPECT_EQ(labels(item_detail_buttons(Dict{{"category", "formation_stone"}}, inv, none)),
              "使用,出售");
    EXPECT_EQ(labels(item_detail_buttons(ship, Dict{{"source", "market_preview"}}, repair)), "");

    // Relics: collected or sold from the treasury, protected or not; nothing elsewhere.
    ButtonFacts relic;
    relic.relic = true;
    relic.return_entry_found = true;
    ButtonFacts relic_protected = relic;
    relic_protected.inventory_entry_protected = true;
    Dict red{{"definition_id", "loot_top_red_01"}, {"inventory_kind", "xuhai_loot"}};
    EXPECT_EQ(labels(item_detail_buttons(red, inv, relic)), "收藏,出售");
    EXPECT_EQ(labels(item_detail_buttons(red, inv, relic_protected)), "收藏,出售");
    EXPECT_EQ(labels(item_detail_buttons(red, ret, relic)), "");
    // Callers act on the action string, not the label, so its spelling is fixed here along with
    // its position.
    EXPECT_EQ(item_detail_buttons(red, inv, relic)[0].action, "relic:collect");

    // The exploration screen: a time core or a support's repair talisman is used there.
    Dict core{{"xuhai_slot", "time_core"}, {"time_add", 6}};
    Dict talisman{{"xuhai_slot", "repair"}, {"restore_value", 500}};
    Dict ex_loot{{"source", "xuhai_exploration"}, {"storage_zone", "loot"}};
    // The zone key goes onto a duplicate, because ex_loot is used again below for the talisman.
    Dict ex_core = ex_loot.duplicate(true);
    ex_core.set("time_core_zone", "loot");
    Dict ex_slot{{"source", "xuhai_exploration"},
                 {"xuhai_equipment_slot", "support_1"},
                 {"xuhai_support_slot", "support_1"}};
    Dict ex_core_slot = ex_slot.duplicate(true);
    ex_core_slot.set("time_core_zone", "support_1");
    // A time core can be used straight from the loot zone or from a support slot. The talisman
    // offers its use button in the slot, while from loot it can just be equipped.
    EXPECT_EQ(labels(item_detail_buttons(core, ex_core, none)), "装备,使用");
    EXPECT_EQ(labels(item_detail_buttons(core, ex_core_slot, none)), "已装备(off),使用");
    EXPECT_EQ(labels(item_detail_buttons(talisman, ex_slot, none)), "已装备(off),使用");
    EXPECT_EQ(labels(item_detail_buttons(talisman, ex_loot, none)), "装备");
    EXPECT_EQ(item_detail_buttons(core, ex_core, none)[1].action, "use_time_core");
}

// Prices depend on the state as well as the item, since an active blessing raises them. The word
// beside the price depends on the context.
TEST(ItemDetail, PriceWordAndBlessing) {
    Dict state;
    items::ensure_state(state);
    Dict def{{"sell_price", 100}};
    EXPECT_EQ(item_detail_price(state, def, Dict{{"source", "inventory"}}), 100);
    state.set("immortal_blessing_started_at", 0);
    // The cast comes before the shift because 1 << 40 would overflow a 32-bit int.
    state.set("immortal_blessing_expires_at", int64_t{1} << 40);
    // Confirms that the blessing counts as active, so the next check really measures its effect:
    // 100 plus 5 percent is 105.
    ASSERT_TRUE(items::blessing_active(state));
    EXPECT_EQ(item_detail_price(state, def, Dict{{"source", "inventory"}}), 105);
    EXPECT_EQ(item_detail_price_word(def, Dict{{"source", "inventory"}, {"storage_view", true}}),
              "价值");
    EXPECT_EQ(item_detail_price_word(def, Dict{{"source", "inventory"}}), "售价");
    EXPECT_EQ(item_detail_price_word(def, Dict{{"source", "return_storage"}}), "价值");
    // The third argument switches the word to 价值 even for a plain inventory source, which
    // otherwise reads 售价.
    EXPECT_EQ(item_detail_price_word(def, Dict{{"source", "inventory"}}, true), "价值");
    EXPECT_EQ(relic_progress_text(0), "未收录");
    EXPECT_EQ(relic_progress_text(1), "收录等级一");
    EXPECT_EQ(relic_progress_text(5), "收录等级五");
}

// Cards sit three to a row and an incomplete row is centred. With five cards the last two stand at
// 98 and 246, whose midpoint is 172, the place of a single card. The second row also pushes the
// button down by 240, from 384 to 624.
TEST(PageUnlockPopup, CardPlacesAndButtons) {
    EXPECT_FLOAT_EQ(unlock_card_place(0, 1).x, 172);
    EXPECT_FLOAT_EQ(unlock_button_top(1), 384);
    EXPECT_FLOAT_EQ(unlock_button_top(3), 384);
    EXPECT_FLOAT_EQ(unlock_button_top(5), 624);
    EXPECT_FLOAT_EQ(unlock_card_place(3, 5).x, 98);
    EXPECT_FLOAT_EQ(unlock_card_place(4, 5).x, 246);
    EXPECT_FLOAT_EQ(unlock_card_place(4, 5).y, 380);
}

// The hold's window: range, handle, clamps, the track jump and the edge scroll.
TEST(CargoViewport, ScrollMaths) {
    // Six rows just fit the default window, so the range is zero and dragging must leave the
    // offset at zero.
    xuhai_gear::CargoScroll exact{xuhai_gear::span(6)};
    EXPECT_FLOAT_EQ(exact.range(), 0);
    exact.strip_drag(50);
    EXPECT_FLOAT_EQ(exact.offset, 0);

    xuhai_gear::CargoScroll s{xuhai_gear::span(8)};
    EXPECT_FLOAT_EQ(s.content_height, 537);
    // The range is the content height minus the window: 537 - 403 = 134.
    EXPECT_FLOAT_EQ(s.range(), 134);
    // A jump centres the handle on the pointer. The handle is 78 high, so 39 is half of it, and
    // pointing at half the travel plus 39 gives half the range, 67.
    s.track_jump(39 + s.travel() / 2);
    EXPECT_FLOAT_EQ(s.offset, 67);
    EXPECT_FLOAT_EQ(s.handle_top(-46), -46 + s.travel() / 2);
    s.track_jump(-100);
    EXPECT_FLOAT_EQ(s.offset, 0);
    s.track_jump(10000);
    EXPECT_FLOAT_EQ(s.offset, 134);

    s.set_offset(0);
    // At 240 a second each step of 1/60 moves 4, so the end at 134 is reached on the 34th step and
    // the remaining steps test the clamp.
    for (int i = 0; i < 60; ++i) s.drag_edge_step(s.view_height - 10, 1.0 / 60);
    EXPECT_NEAR(s.offset, 134, 0.01) << "240 a second, clamped at the end";
    s.drag_edge_step(s.view_height + 5, 1.0);
    EXPECT_NEAR(s.offset, 134, 0.01) << "outside the window nothing scrolls";

    xuhai_gear::CargoScroll small{xuhai_gear::span(8)};
    // The window has a minimum height, so 50 is raised to 68. The track is then 123 high, and
    // taking off the 78 of the handle leaves a travel of 45.
    small.set_view_height(50);
    EXPECT_FLOAT_EQ(small.view_height, 68);
    EXPECT_FLOAT_EQ(small.track_height(), 123);
    EXPECT_FLOAT_EQ(small.travel(), 45);

    s.set_offset(120);
    s.content_height = xuhai_gear::span(6);
    // Assigning content_height does not touch the offset, so it has to be set again to be clamped.
    // With six rows the range is zero and the old 120 drops to 0.
    s.set_offset(s.offset);
    EXPECT_FLOAT_EQ(s.offset, 0) << "a shorter hold clamps the kept offset";
}

}  // namespace
}  // namespace veltmar::treasury
