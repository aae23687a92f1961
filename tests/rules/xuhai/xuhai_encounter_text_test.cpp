/*
 * Pins the encounter screen's text and icon lookups as plain functions of their arguments: the
 * two-sided copy and its button labels by mode, the realm and formation lines from an enemy
 * record, and the icon cell for a level.
 */
#include <gtest/gtest.h>

#include "xuhai/xuhai_encounter_text_rules.h"

namespace veltmar::xuhai::encounter {
namespace {

TEST(XuhaiEncounterText, CopyLinesAndLabelsByMode) {
    // Square brackets become their full-width forms, so the text still reads as bracketed but no
    // longer parses as a tag.
    EXPECT_EQ(escape_bbcode("[b]王[/b]"), "［b］王［/b］");
    // A bracketed name cannot open markup: only our colour tags remain.
    std::string copy = encounter_copy_bbcode("[color=red]宗", "飞剑宗", "active", false);
    EXPECT_EQ(copy,
              "[center][color=#b86522]［color=red］宗[/color]的飞舟主动接近了[color=#b86522]飞剑宗"
              "[/color]。\n攻击获得先手加成；绕开必定脱离但无法搜刮此节点。[/center]");
    // Empty names fall back to 秘境敌人 and 我方远征队, so the sentence keeps both its sides.
    EXPECT_NE(
        encounter_copy_bbcode("", "", "passive", true)
            .find("[color=#b86522]秘境敌人[/color]截住了[color=#b86522]我方远征队[/color]的飞舟。"
                  "\n迎战将承受后手减益；逃离有30%几率成功。"),
        std::string::npos);
    EXPECT_NE(encounter_copy_bbcode("青云宗", "负甲旋龟", "other", true).find("主动闯入"),
              std::string::npos);
    EXPECT_EQ(attack_label("passive"), "迎战");
    EXPECT_EQ(attack_label("anything"), "攻击");
    EXPECT_EQ(bypass_label("passive"), "逃离");
    EXPECT_EQ(bypass_label("active"), "绕开");
}

TEST(XuhaiEncounterText, RealmAndFormationLines) {
    EXPECT_EQ(realm_line(Dict{{"realm_label", "炼气三重"}}), "最高境界：炼气三重");
    EXPECT_EQ(realm_line(Dict{{"threat", "潭底磐甲"}}), "最高境界：潭底磐甲");
    // The realm label comes first, then the threat, then 未知 for a record with neither.
    EXPECT_EQ(realm_line(Dict()), "最高境界：未知");
    EXPECT_EQ(formation_line(Dict{{"is_boss", true},
                                  {"recommended_formation_name", "离火阵"},
                                  {"recommended_member_count", 6}}),
              "建议：离火阵·6人");
    // A boss without an advised count shows the enemy formation line.
    EXPECT_EQ(formation_line(Dict{{"is_boss", true}}), "敌阵：无阵法·1级·1人");
    EXPECT_EQ(formation_line(
                  Dict{{"formation_name", "聚气阵"}, {"formation_level", 3}, {"member_count", 2}}),
              "敌阵：聚气阵·3级·2人");
}

TEST(XuhaiEncounterText, LevelIconCells) {
    struct Case {
        int64_t level;
        int sheet, column, row;
    } cases[] = {{0, 0, 0, 0},  {1, 0, 0, 0},  {4, 0, 1, 1}, {6, 1, 1, 0},
                 {13, 3, 0, 0}, {16, 3, 1, 1}, {20, 3, 1, 1}};
    // Four levels share a sheet, two by two: level 6 is index 5, so sheet 1, column 1, row 0.
    // Levels 0 and 20 clamp to 1 and 16.
    for (const Case& c : cases) {
        IconCell cell = enemy_icon_cell(c.level);
        EXPECT_EQ(cell.sheet, c.sheet) << c.level;
        EXPECT_EQ(cell.column, c.column) << c.level;
        EXPECT_EQ(cell.row, c.row) << c.level;
    }
    // Sheets count from 0 but file names from 1.
    EXPECT_EQ(enemy_sheet_path(1), "美术素材/UI控件/遇敌/敌人2.png");
}

}  // namespace
}  // namespace veltmar::xuhai::encounter
