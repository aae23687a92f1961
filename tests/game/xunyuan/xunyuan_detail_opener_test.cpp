// The detail of people met in encounters, in the real game: a duel opponent's detail opens
// read-only over the encounter dialog with one dim layer, twice with the same values; a sect
// member's opens editable; closing brings the encounter dialog's backdrop back.

#include <gtest/gtest.h>

#include "character/character_detail_dialog.h"
#include "game/game_host_fixture.h"
#include "ui/dialog_stack.h"
#include "xunyuan/xunyuan_detail_openers.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_enemy_rules.h"
#include "xunyuan/xunyuan_module.h"

namespace veltmar::xunyuan {
namespace {

class XunyuanDetailOpenerTest : public game_test::GameHostFixture {
  protected:
    XunyuanDetailOpenerTest() : GameHostFixture("xunyuan-detail") {}

    ui::DialogStack& stack() { return game().dialogs(); }
    character::CharacterDetailDialog* detail() {
        return dynamic_cast<character::CharacterDetailDialog*>(stack().dialog("character_dialog"));
    }
    // The encounter dialog's place, as the flow opens it.
    Control* open_encounter_stand_in() {
        auto dialog = std::make_unique<Control>("XunyuanTemplateDialog");
        dialog->set_size({640, 900});
        return stack().open_dialog("xunyuan_dialog", std::move(dialog));
    }
    Dict opponent() {
        Dict battle{{"enemy_name", "赤眉客"},       {"enemy_role", "邻宗分水阵执事"},
                    {"enemy_gender", "男"},         {"enemy_realm_index", 1},
                    {"enemy_sublevel_index", 6},    {"enemy_artifact", "分水刺"},
                    {"enemy_martial_art", "逆流诀"}};
        return make_battle_enemy_person(xunyuan_fields(host()).rules_host(), host().roster.leader,
                                        3, battle);
    }
};

TEST_F(XunyuanDetailOpenerTest, DuelOpponentOpensReadOnlyTwiceWithTheSameValues) {
    found_sect();
    Control* encounter = open_encounter_stand_in();
    ASSERT_NE(encounter, nullptr);
    ASSERT_TRUE(stack().dialog_overlay()->is_visible());
    Dict enemy = opponent();

    game().open_feature("xunyuan_role_card_detail", Dict{{"person", enemy}});
    character::CharacterDetailDialog* first = detail();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->readonly());
    Dict shown = first->person().duplicate(true);
    EXPECT_EQ(shown.get_string("name"), "赤眉客");
    EXPECT_EQ(shown.get_int("registry_no"), -1);
    // A current record is shown as it is (the detail adds its own display keys).
    for (const auto& [key, value] : enemy) EXPECT_TRUE(shown.get(key) == value) << key;
    // One dim layer: the blocker above the encounter dialog, the base overlay aside, the
    // detail above the blocker.
    ColorRect* blocker = stack().notice_blocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_GT(blocker->get_z_index(), encounter->get_z_index());
    EXPECT_GT(first->get_z_index(), blocker->get_z_index());
    EXPECT_FALSE(stack().dialog_overlay()->is_visible());

    stack().close_dialog_node(first);
    session->frames(2);
    EXPECT_EQ(detail(), nullptr);
    EXPECT_TRUE(stack().dialog_overlay()->is_visible()) << "the encounter's backdrop comes back";
    EXPECT_EQ(stack().dialog("xunyuan_dialog"), encounter);

    game().open_feature("xunyuan_role_card_detail", Dict{{"person", enemy}});
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->person(), shown);
    EXPECT_TRUE(detail()->readonly());
    stack().close_dialog_node(detail());

    // A record not yet normalised is normalised first; the same values every time.
    Dict raw{
        {"name", "白衣人"},           {"role", "问路散修"},          {"gender", "女"},
        {"xunyuan_encounter", true},  {"portrait_color", "#a0c8f0"}, {"jianghu_level_index", 2},
        {"jianghu_sublevel_index", 3}};
    game().open_feature("xunyuan_role_card_detail", Dict{{"person", raw}});
    ASSERT_NE(detail(), nullptr);
    Dict once = detail()->person().duplicate(true);
    EXPECT_TRUE(once.get_bool("xunyuan_detail_normalized"));
    stack().close_dialog_node(detail());
    game().open_feature("xunyuan_role_card_detail", Dict{{"person", raw}});
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->person(), once);
}

TEST_F(XunyuanDetailOpenerTest, SectMemberOpensEditable) {
    found_sect();
    Dict leader = host().roster.leader;
    game().open_feature("xunyuan_role_card_detail", Dict{{"person", leader}});
    ASSERT_NE(detail(), nullptr);
    EXPECT_FALSE(detail()->readonly());
    EXPECT_TRUE(detail()->person().same(leader)) << "the member's own record";
}

TEST_F(XunyuanDetailOpenerTest, ResultRowsAreFramedAndSized) {
    found_sect();
    auto list = std::make_unique<VBoxContainer>();
    list->set_size({560, 0});
    Dict result{{"item_changes", Array{Dict{{"kind", "crown"}, {"capped", true}}}}};
    add_xunyuan_result_rows(list.get(), result, Color::from_html("#49158c", Color()));
    ASSERT_EQ(list->get_child_count(), 1);
    auto* row = dynamic_cast<Control*>(list->get_child(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->custom_minimum_size().y, 20 + 28 * 4) << "four lines";
    auto* text = dynamic_cast<Label*>(row->get_node("Text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text().rfind("命魂", 0), 0u);
    EXPECT_EQ(make_xunyuan_change_row("此番没有数值变化。", Color())->custom_minimum_size().y, 72);
}

}  // namespace
}  // namespace veltmar::xunyuan
