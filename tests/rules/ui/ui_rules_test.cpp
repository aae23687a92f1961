/*
 * Checks the lookup rules shared by the interface: dialog stacking, level colours, resource texts,
 * sound volume and lead, and texture paths. They map a depth, level, tier or key to a plain value,
 * and the cases concentrate on the edges, where input is clamped, replaced by a fallback or
 * answered with an empty result. Several functions read the same tables, so a changed colour or
 * path can fail more than one test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/dialog_layer_rules.h"
#include "ui/level_color_rules.h"
#include "ui/resource_value_rules.h"
#include "ui/ui_sound_rules.h"
#include "ui/ui_texture_catalog.h"

namespace veltmar::ui {
namespace {

TEST(DialogLayers, ZPerDepth) {
    struct Case {
        int depth, dialog, blocker;
    };
    // Depth 0 counts as depth 1. From there each level adds 256 to the dialog layer: 900, 1156,
    // 1412, 1668. The first blocker lies above its dialogs, at 1140, and so does not follow the
    // rule for nested levels.
    for (Case c : {Case{0, 900, 1140}, Case{1, 900, 1140}, Case{2, 1156, 1140}, Case{3, 1412, 1396},
                   Case{4, 1668, 1652}}) {
        EXPECT_EQ(dialog_layer_for_depth(c.depth), c.dialog) << c.depth;
        EXPECT_EQ(blocker_layer_for_depth(c.depth), c.blocker) << c.depth;
    }
    // A nested level's backdrop lies 16 below its dialogs.
    EXPECT_EQ(dialog_layer_for_depth(3) - blocker_layer_for_depth(3), 16);
}

TEST(DialogLayers, RegisteredSetLeavesOutTheRelicCollection) {
    EXPECT_TRUE(is_dialog_field("relic_collection_dialog"));
    EXPECT_FALSE(is_registered_dialog_field("relic_collection_dialog"));
    // The registered fields must be a subset of the dialog fields; the relic collection shows that
    // the two sets differ.
    for (std::string_view f : REGISTERED_DIALOG_FIELDS) EXPECT_TRUE(is_dialog_field(f)) << f;
    // The back request passes the task, market, treasury and item detail dialogs by.
    for (std::string_view f : {"task_dialog", "fangshi_dialog", "inventory_dialog",
                               "item_detail_dialog", "relic_collection_dialog"})
        EXPECT_EQ(std::find(BACK_ORDER.begin(), BACK_ORDER.end(), f), BACK_ORDER.end()) << f;
}

TEST(LevelColours, LookupsClampAndTiersMap) {
    // Levels run from 0 to 7 and clamp at both ends, so -3 gives the first colour and 12 counts as
    // the rainbow level.
    EXPECT_EQ(level_color_hex(-3), "#8B9098");
    EXPECT_EQ(level_color_hex(2), "#2b8f4c");
    EXPECT_TRUE(is_level_rainbow_index(12));
    EXPECT_FALSE(is_level_rainbow_index(6));
    // Tiers are one-based and levels zero-based, so tier 8 is level 7. Tier 0 stays at 0 instead
    // of becoming -1.
    EXPECT_EQ(level_index_for_tier(0), 0);
    EXPECT_EQ(level_index_for_tier(8), 7);
    EXPECT_EQ(level_index_for_tier(99), 7);
    struct NameCase {
        const char* name;
        int fallback, expected;
    };
    // Names are trimmed before the lookup, and a known name ignores the fallback. For an unknown
    // or empty name the fallback itself is clamped: 9 becomes 7 and -2 becomes 0.
    for (NameCase c : {NameCase{"  五彩  ", 1, 7}, NameCase{"上品", 1, 3}, NameCase{"残品", 5, 0},
                       NameCase{"未知", 9, 7}, NameCase{"未知", -2, 0}, NameCase{"", 1, 1}})
        EXPECT_EQ(level_index_for_tier_name(c.name, c.fallback), c.expected) << c.name;
}

TEST(LevelColours, ContrastRules) {
    // Only white turns into dark text; grey counts as a light fill for the 0.52 rules.
    struct Case {
        int level;
        const char* text;
        const char* outline;
        int outline_size;
    };
    // Here the level colour is the fill. The two light fills take dark text without an outline,
    // the darker ones light text with an outline of 2.
    for (Case c : {Case{0, "#1f140d", "#fff8df", 0}, Case{1, "#1f140d", "#fff8df", 0},
                   Case{2, "#fff8df", "#2b170f", 2}, Case{4, "#fff8df", "#2b170f", 2},
                   Case{5, "#fff8df", "#2b170f", 2}}) {
        Color fill = level_color(c.level);
        EXPECT_EQ(contrast_text_color_on_fill(fill), hex_color(c.text)) << c.level;
        EXPECT_EQ(contrast_outline_color_on_fill(fill), hex_color(c.outline)) << c.level;
        EXPECT_EQ(contrast_outline_size_on_fill(fill), c.outline_size) << c.level;
    }
    // Here the level colour is the text itself, so white letters get the dark outline.
    EXPECT_EQ(level_text_outline_color(1), hex_color("#111827"));
    EXPECT_EQ(level_text_outline_color(0), hex_color("#fff8df"));
    EXPECT_NEAR(color_brightness(level_color(3)), 0.352, 0.001);
    EXPECT_EQ(readable_text_color_on_light_fill(level_color(1)), hex_color("#1f140d"));
    EXPECT_EQ(readable_text_color_on_light_fill(level_color(2)), level_color(2));
    // The argument is a tier, one above the level: tier 3 shows level 2's colour. Tier 2 would be
    // white, so the common dark colour replaces it.
    EXPECT_EQ(item_name_display_color(2), hex_color(COMMON_DARK_TEXT_COLOR));
    EXPECT_EQ(item_name_display_color(3), level_color(2));
}

TEST(LevelColours, BrightButtonKeys) {
    EXPECT_TRUE(is_bright_button_texture("button_secondary"));
    EXPECT_FALSE(is_bright_button_texture("panel"));
    // Bright buttons have at least an outline of 3, and a larger request is kept. Other textures
    // use the requested size unchanged.
    EXPECT_EQ(button_outline_size_for_texture("button_secondary", 0), 3);
    EXPECT_EQ(button_outline_size_for_texture("button_secondary", 5), 5);
    EXPECT_EQ(button_outline_size_for_texture("panel", 0), 0);
    Color red{1, 0, 0, 1};
    // A button key overrides the requested colour; slot leaves it alone.
    EXPECT_EQ(button_text_color_for_texture("button", red), hex_color("#fff4bd"));
    EXPECT_EQ(button_text_color_for_texture("slot", red), red);
}

TEST(ResourceValues, SpiritStoneRounding) {
    struct Case {
        double in;
        int64_t out;
    };
    // Values from 100 up keep two leading digits and lose the rest: 999 gives 990 and 12345 gives
    // 12000. Smaller ones lose only their fraction. Cutting goes toward zero, so -150.7 becomes
    // -150 and the amount shown is not larger than the real one.
    for (Case c : {Case{99.99, 99}, Case{100, 100}, Case{101, 100}, Case{999, 990},
                   Case{1050, 1000}, Case{-99, -99}, Case{-150.7, -150}, Case{-0.5, 0},
                   Case{0.9, 0}, Case{12345, 12000}, Case{987654321, 980000000}})
        EXPECT_EQ(spirit_stone_value(c.in), c.out) << c.in;
}

TEST(ResourceValues, TextsAndGlyphs) {
    // Numbers lose their fraction before formatting, while a text such as 3/5 passes through
    // unchanged.
    EXPECT_EQ(resource_display_value(Value(12345.9)), resource_display_value(Value(12345)));
    EXPECT_EQ(resource_display_value(Value("3/5")), "3/5");
    EXPECT_EQ(cost_button_text("招募", "recruit_jade", 10), "招募\n◇ 10");
    EXPECT_EQ(resource_cost_text("funds", 5), "◆ 5");
    EXPECT_EQ(resource_icon("aptitude_jade"), "▰");
    EXPECT_EQ(resource_icon("sect_power"), "★");
    EXPECT_EQ(resource_icon("anything"), "•");
    // 12345 / 10000 = 1.2345, shown with two decimals.
    EXPECT_EQ(formatted_resource_value(12345), "1.23万");
    // An empty key still gets an icon, the spirit stone's.
    EXPECT_EQ(resource_pill_icon_key(""), "main_spirit_stone");
    EXPECT_EQ(resource_pill_icon_key("recruit_jade"), "main_crystal");
}

TEST(UiSounds, VolumeAndLead) {
    // The logarithm of 0 has no finite value, so silence is fixed at -80 dB. Half volume is 20 *
    // log10(0.5), about -6.02 dB.
    EXPECT_DOUBLE_EQ(volume_percent_to_db(0), -80.0);
    EXPECT_DOUBLE_EQ(volume_percent_to_db(100), 0.0);
    EXPECT_NEAR(volume_percent_to_db(50), -6.0206, 1e-3);
    EXPECT_DOUBLE_EQ(clamp_volume_percent(150), 100.0);
    // For a victory the lead is 0.3 + 2 * 0.1 = 0.5. The reward and failure cases get no lead.
    EXPECT_NEAR(result_title_lead("victory", 2, 0.3, 0.1), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(result_title_lead("reward", 0, 0.3, 0.1), 0.0);
    EXPECT_DOUBLE_EQ(result_title_lead("failure", 5, 0.3, 0.1), 0.0);
    // value_or turns a missing path into a failed comparison. An unknown event gives an empty
    // optional, not an empty path.
    EXPECT_EQ(event_sound_path("breakthrough_failure").value_or(""), "音频/叮叮咚.mp3");
    EXPECT_FALSE(event_sound_path("nope"));
}

TEST(UiTextures, EveryRowNamesArtAndUnknownKeysFallBack) {
    std::vector<std::string> keys = ui_texture_keys();
    // The count is pinned, so adding or removing a texture row means changing this number too. A
    // mismatch ends the test before the paths are checked.
    ASSERT_EQ(keys.size(), 161u);
    for (const std::string& key : keys) {
        std::string path = ui_texture_path(key);
        EXPECT_TRUE(path.starts_with("美术素材/UI控件/") || key == "button_disabled") << key;
    }
    EXPECT_EQ(ui_texture_path("button_disabled"), "assets/ui/button_disabled_9.png");
    EXPECT_EQ(ui_texture_path("battle_bg"), "美术素材/UI控件/bg/bg2.jpg");
    // The player and enemy keys are aliases of the first two formations and must follow them when
    // their art changes.
    EXPECT_EQ(ui_texture_path("battle_formation_player"), ui_texture_path("battle_formation_01"));
    EXPECT_EQ(ui_texture_path("battle_formation_enemy"), ui_texture_path("battle_formation_02"));
    // The battle field's formation arts, by tier.
    const char* const formation_arts[8][2] = {
        {"battle_formation_01", "聚气阵"},   {"battle_formation_02", "离火阵"},
        {"battle_formation_03", "四象阵"},   {"battle_formation_04", "镇魔阵"},
        {"battle_formation_05", "九宫阵"},   {"battle_formation_06", "星河大阵"},
        {"battle_formation_07", "诸天古阵"}, {"battle_formation_08", "归墟阵"}};
    // The expected path is assembled from the folder and the name, so a row mixed up with its
    // neighbour fails.
    for (const auto& [key, name] : formation_arts)
        EXPECT_EQ(ui_texture_path(key), std::string("美术素材/UI控件/战斗/") + name + ".png");
    // The battle's digit sheets and strike badges, and the zoom rail the battle shares with
    // the main screen.
    const char* const named_arts[9][2] = {{"battle_damage_digits", "战斗/普通伤害数字"},
                                          {"battle_crit_digits", "战斗/暴击伤害数字"},
                                          {"battle_heal_digits", "战斗/恢复数字"},
                                          {"battle_crit_effect", "战斗/暴击特效"},
                                          {"battle_dodge", "战斗/闪避"},
                                          {"main_zoom_bar", "主界面/缩放条"},
                                          {"main_zoom_handle", "主界面/缩放条按钮"},
                                          {"main_zoom_plus", "主界面/加号"},
                                          {"main_zoom_minus", "主界面/减号"}};
    for (const auto& [key, name] : named_arts)
        EXPECT_EQ(ui_texture_path(key), std::string("美术素材/UI控件/") + name + ".png");
    EXPECT_EQ(ui_texture_path("nameplate"), ui_texture_path("panel"));
    EXPECT_EQ(ui_texture_path("rank_condition_confirm"),
              "美术素材/UI控件/宗门等级/rank_condition_confirm.png");
    EXPECT_EQ(ui_texture_margin("nameplate"), 58);
    // A key without its own margin gets 12.
    EXPECT_EQ(ui_texture_margin("unlisted"), 12);
    // The lookup also works backwards from path to key, but only for bright buttons; the slot's
    // path gives an empty key.
    EXPECT_EQ(bright_button_key_for_path(ui_texture_path("button_primary")), "button_primary");
    EXPECT_EQ(bright_button_key_for_path(ui_texture_path("slot")), "");
}

}  // namespace
}  // namespace veltmar::ui
