/*
 * Checks the packaged battle tables row by row, then the rules that turn partial or stored
 * settings into a full battle run. Rows are read as loose Dict records, so several checks pick a
 * fallback value that fails when a key is absent. The template tests build a run with make_run,
 * edit it through nested Dict handles that still belong to the run, and read it back through the
 * config getters. Stored runs go through sanitize_stored_run, which reports whether it had to
 * change anything.
 */
#include <gtest/gtest.h>

#include <set>

#include "battle/battle_catalog.h"
#include "battle/battle_template_rules.h"
#include "core/utf8.h"

using namespace veltmar;
using namespace veltmar::battle;

// One walk over every row of the packaged rival, card and stage tables.
TEST(BattleCatalog, EveryRowIsWellFormed) {
    ASSERT_TRUE(SectBattleCatalog::complete());
    Array rivals = SectBattleCatalog::rivals();
    ASSERT_EQ(rivals.size(), 26u);
    std::set<std::string> ids;
    // Starts at zero under a strict comparison, so the first row needs a positive difficulty and
    // two neighbouring rows may not share one.
    double last_difficulty = 0.0;
    int credentials = 0;
    const std::set<std::string> optional = {"promotion_credential", "display_realm",
                                            "reward_realm_band", "first_clear_sect_power"};
    for (size_t i = 0; i < rivals.size(); ++i) {
        Dict r = rivals[i].as_dict();
        std::string id = r.get_string("id");
        SCOPED_TRACE(id);
        EXPECT_TRUE(ids.insert(id).second);
        // Ids end in their one-based catalogue number.
        char suffix[8];
        // Row 0 must end in _01 and row 24 in _25, which ties taichu_25 to index 24; reordering
        // rows without renumbering them fails here.
        std::snprintf(suffix, sizeof suffix, "_%02d", static_cast<int>(i + 1));
        EXPECT_EQ(id.substr(id.size() - 3), suffix);
        EXPECT_EQ(SectBattleCatalog::catalog_index_of(r), static_cast<int>(i));
        EXPECT_FALSE(r.get_string("name").empty());
        EXPECT_EQ(utf8_length(r.get_string("icon")), 1u);
        std::string color = r.get_string("color");
        EXPECT_EQ(color.size(), 7u);
        EXPECT_EQ(color[0], '#');
        EXPECT_NE(r.get_string("desc").find("。"), std::string::npos);
        EXPECT_EQ(r.get_string("recommended").rfind("推荐：", 0), 0u);
        EXPECT_EQ(r.get_array("tags").size(), 2u);
        Dict mods = r.get_dict("modifiers");
        EXPECT_EQ(mods.size(), 4u);
        for (const char* k : {"attack", "speed", "defense", "vitality"}) {
            // An absent key reads as 0.0 here and as 9.0 in the next check, so it fails both
            // bounds instead of slipping through.
            EXPECT_GE(mods.get_float(k, 0.0), 0.9);
            EXPECT_LE(mods.get_float(k, 9.0), 1.34);
        }
        int64_t realm = r.get_int("realm_index", -1);
        // Three rows share a realm, capped at 7: rows 0 to 2 give 0, row 20 gives 6, and rows 21
        // to 25 give 7, where row 24 would otherwise reach 8.
        EXPECT_EQ(realm, std::min<int64_t>(7, static_cast<int64_t>(i) / 3));
        int64_t sub = r.get_int("sublevel_index", -1);
        EXPECT_TRUE(sub == 0 || sub == 2 || sub == 5 || sub == 9);
        double difficulty = r.get_float("difficulty", 0.0);
        EXPECT_GT(difficulty, last_difficulty);
        last_difficulty = difficulty;
        if (r.has("promotion_credential")) ++credentials;
        for (const auto& [k, v] : r)
            if (optional.count(k)) {
                // The first two rows must carry none of the optional keys; from the third row on,
                // a row may have them or leave them out.
                EXPECT_GE(i, 2u);
            }
        EXPECT_FALSE(SectBattleCatalog::characteristic_label(r).empty());
    }
    EXPECT_EQ(credentials, 10);
    Dict taichu = SectBattleCatalog::rival_by_id("taichu_25");
    EXPECT_EQ(taichu.get_string("display_realm"), "渡劫试炼");
    EXPECT_EQ(taichu.get_int("reward_realm_band", 0), 9);
    EXPECT_EQ(taichu.get_int("first_clear_sect_power", 0), 28);
    EXPECT_EQ(SectBattleCatalog::rival_by_id("guiyi_26").get_int("first_clear_sect_power", 0), 35);
    EXPECT_EQ(SectBattleCatalog::rival_by_id("danxia_03").get_string("promotion_credential"),
              "qi_refining_full");

    // The closed list of effect keys a card may use: a new effect has to be added here too, or the
    // card carrying it fails with the key printed.
    const std::set<std::string> effects = {
        "damage_percent",        "defense_pierce_percent", "initial_shield_percent",
        "defense_percent",       "vitality_percent",       "command_points",
        "low_hp_damage_percent", "shield_damage_percent",  "speed_percent",
        "crit_chance",           "crit_damage_percent",    "lifesteal_percent",
        "low_hp_guard_percent"};
    Array cards = SectBattleCatalog::loot_cards();
    ASSERT_EQ(cards.size(), 12u);
    std::set<std::string> card_ids;
    for (const Value& v : cards) {
        Dict c = v.as_dict();
        SCOPED_TRACE(c.get_string("id"));
        EXPECT_TRUE(card_ids.insert(c.get_string("id")).second);
        EXPECT_EQ(c.get_string("rarity"), "凡品");
        EXPECT_FALSE(c.get_string("name").empty());
        EXPECT_NE(c.get_string("desc").find("。"), std::string::npos);
        Dict e = c.get_dict("effects");
        EXPECT_FALSE(e.empty());
        for (const auto& [k, amount] : e) {
            EXPECT_TRUE(effects.count(k)) << k;
            EXPECT_GT(amount.as_float(0.0), 0.0);
        }
    }
    EXPECT_EQ(cards[5].as_dict().get_dict("effects").get("command_points"), Value(1));
    Array stages = SectBattleCatalog::stage_names();
    ASSERT_EQ(stages.size(), 10u);
    EXPECT_EQ(stages.get_string(0), "外门试探");
    EXPECT_EQ(stages.get_string(9), "宗主亲临");
}

TEST(BattleCatalog, Labels) {
    EXPECT_EQ(SectBattleCatalog::characteristic_label(SectBattleCatalog::rival_by_id("taichu_25")),
              "仙庭威压");
    // Only the id changes in this deep copy, yet the label turns into the general one, so the
    // label follows the catalogue id and not the rival's other fields.
    Dict copy = SectBattleCatalog::rival_by_id("taichu_25").duplicate(true);
    copy.set("id", "tournament_7");
    EXPECT_EQ(SectBattleCatalog::characteristic_label(copy), "均衡攻防");
    EXPECT_EQ(SectBattleCatalog::major_realm_label(Dict{{"realm_index", 9}}), "大乘");
    EXPECT_EQ(SectBattleCatalog::major_realm_label(Dict{{"realm_index", -1}}), "炼气");
    EXPECT_EQ(SectBattleCatalog::major_realm_label(Dict()), "炼气");
}

TEST(BattleTemplate, DefaultsMergeAndFill) {
    Dict run = SectBattleTemplate::make_run(Dict{{"rewards", Dict()}});
    EXPECT_TRUE(run.get_dict("rewards").empty());  // overrides are kept as given
    EXPECT_EQ(run.get_string("stage_name"), "外门试探");
    EXPECT_TRUE(run.get_bool("hide_command_buttons"));
    EXPECT_EQ(run.get_float("formation_zoom_percent", 0.0), 50.0);

    // Overrides inside battle_template merge key by key: max_waves becomes 30 while its neighbour
    // in the same section keeps 360 and the untouched artifact section keeps 4.2.
    Dict partial = SectBattleTemplate::make_run(
        Dict{{"battle_template", Dict{{"loop", Dict{{"max_waves", 30}}}}}});
    Dict loop = SectBattleTemplate::loop_config(partial);
    EXPECT_EQ(loop.get_int("max_waves", 0), 30);
    EXPECT_EQ(loop.get_int("wait_for_active_artifact_guard", 0), 360);
    EXPECT_EQ(SectBattleTemplate::artifact_config(partial)
                  .get_dict("cooldown")
                  .get_float("base_seconds", 0.0),
              4.2);

    // A section given as another type replaces the section whole.
    Dict replaced =
        SectBattleTemplate::make_run(Dict{{"battle_template", Dict{{"artifact", Array{1, 2}}}}});
    EXPECT_TRUE(replaced.get_dict("battle_template").get("artifact").is_array());
    EXPECT_TRUE(SectBattleTemplate::artifact_config(replaced).empty());

    // Deep copies keep the records apart; with shared nested Dicts the comparison would match a
    // record with itself. Filling a run that is already full must change nothing.
    Dict once = run.duplicate(true);
    SectBattleTemplate::apply_to_run(once);
    Dict twice = once.duplicate(true);
    SectBattleTemplate::apply_to_run(twice);
    EXPECT_EQ(once, twice);

    // A battle_template that is not a Dict counts as absent: the getter answers with the default
    // of 90 waves, and apply_to_run puts a real Dict in its place.
    Dict zero{{"battle_template", 0}};
    EXPECT_EQ(SectBattleTemplate::loop_config(zero).get_int("max_waves", 0), 90);
    SectBattleTemplate::apply_to_run(zero);
    EXPECT_TRUE(zero.get("battle_template").is_dict());
    EXPECT_EQ(SectBattleTemplate::scene_path_for_run(Dict()), "scenes/sect_battle_team_dialog");
    EXPECT_EQ(SectBattleTemplate::enemy_formation_rect(Dict()),
              SectBattleTemplate::ENEMY_FORMATION_RECT);
    // The formations' rectangles: the run's scene section, else (195, 252) 360 and (175, 676)
    // 400 on a side.
    EXPECT_EQ(SectBattleTemplate::ENEMY_FORMATION_RECT, Rect2(195, 252, 360, 360));
    EXPECT_EQ(SectBattleTemplate::player_formation_rect(Dict()), Rect2(175, 676, 400, 400));
    Dict moved = SectBattleTemplate::make_run();
    Dict scene = SectBattleTemplate::scene_config(moved);
    scene.set("player_formation_rect", Rect2(100, 600, 300, 300));
    Dict tpl = moved.get_dict("battle_template");
    // tpl is a handle on the run's own template, so this write reaches moved without setting the
    // template back.
    tpl.set("scene", scene);
    EXPECT_EQ(SectBattleTemplate::player_formation_rect(moved), Rect2(100, 600, 300, 300));
    EXPECT_EQ(SectBattleTemplate::enemy_formation_rect(moved), Rect2(195, 252, 360, 360));
}

// A stored run may not choose another layout, nor loop without end.
TEST(BattleTemplate, StoredRunIsClampedOnLoad) {
    Dict run = SectBattleTemplate::make_run();
    // t and loop share storage with the run, so the values that sanitize_stored_run corrects can
    // be read back through them below.
    Dict t = run.get_dict("battle_template");
    t.set("scene_path", "../../user/evil_layout");
    Dict loop = t.get_dict("loop");
    // 2 to the 40th does not fit in 32 bits, so the shift needs the 64-bit operand.
    loop.set("max_waves", int64_t{1} << 40);
    loop.set("wait_for_active_artifact_guard", 999999);
    loop.set("cleanup_artifact_frames", -5);
    loop.set("launch_max_batches", "many");
    EXPECT_EQ(SectBattleTemplate::scene_path_for_run(run), "scenes/sect_battle_team_dialog");
    EXPECT_TRUE(SectBattleTemplate::sanitize_stored_run(run));
    EXPECT_EQ(t.get_string("scene_path"), "scenes/sect_battle_team_dialog");
    EXPECT_EQ(loop.get_int("max_waves", 0), 90);
    EXPECT_EQ(loop.get_int("wait_for_active_artifact_guard", 0), 360);
    // -5 is raised to the lower bound 0; the fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(loop.get_int("cleanup_artifact_frames", -1), 0);
    // A value of the wrong type is removed, not converted, and the getter then supplies the
    // default of 5.
    EXPECT_FALSE(loop.has("launch_max_batches"));
    EXPECT_EQ(SectBattleTemplate::loop_config(run).get_int("launch_max_batches", 0), 5);
    // A sound stored run is left alone; a lower wave limit stays.
    Dict ok = SectBattleTemplate::make_run(
        Dict{{"battle_template", Dict{{"loop", Dict{{"max_waves", 30}}}}}});
    EXPECT_FALSE(SectBattleTemplate::sanitize_stored_run(ok));
    EXPECT_EQ(SectBattleTemplate::loop_config(ok).get_int("max_waves", 0), 30);
}
