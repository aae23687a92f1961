/*
 * Drives the encounter popup through its public calls and reads the result back from its child
 * nodes by path. The first test configures an ordinary enemy in both orders, before and after the
 * popup joins the scene tree, and expects the same labels, icon and signals each time. The second
 * configures one popup twice with a boss, first with a function that makes a card and then without
 * one. Both set the asset root before building the popup.
 */
#include <gtest/gtest.h>

#include "engine/render/asset_path.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "platform/folders.h"
#include "xuhai/xuhai_encounter_popup.h"

namespace veltmar::xuhai {
namespace {

// A node that is absent or not a Label yields "<missing>", so a wrong path shows up as a readable
// text mismatch instead of a null dereference.
std::string label_text(Control* popup, const char* path) {
    auto* l = popup->get_node_as<Label>(path);
    return l ? l->get_text() : "<missing>";
}

// Configured before or after it enters the tree, the popup shows the same: names, lines,
// labels by mode, the level icon's cell, the talisman button's state; its buttons signal.
TEST(XuhaiEncounterPopup, ShowsTheEnemyAndSignalsItsButtons) {
    Dict raider{{"name", "玄甲宗"},
                {"level", 6},
                {"realm_label", "结丹中期十重"},
                {"formation_name", "四象阵"},
                {"formation_level", 30},
                {"member_count", 8}};
    set_asset_root(platform::packaged_dir());
    // Each pass builds its own tree and popup, so nothing set in one order can carry over to the
    // other.
    for (bool before : {true, false}) {
        SCOPED_TRACE(before);
        SceneTree tree;
        std::unique_ptr<XuhaiEncounterPopup> made = make_encounter_popup();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->get_name(), ENCOUNTER_POPUP);
        auto* shade = made->get_node_as<ColorRect>("Backdrop");
        ASSERT_TRUE(shade);
        EXPECT_GT(shade->color.a, 0.5f);
        EXPECT_FLOAT_EQ(shade->get_size().x, 750.0f);
        if (before) made->configure(raider, "passive", "青云宗", false);
        // Ownership moves into the tree here and made is left empty, so later steps go through the
        // returned raw pointer, which is valid while tree lives.
        XuhaiEncounterPopup* popup = tree.root()->add_child(std::move(made));
        if (!before) popup->configure(raider, "passive", "青云宗", false);
        EXPECT_EQ(label_text(popup, "PopupRoot/EnemyNameLabel"), "玄甲宗");
        EXPECT_EQ(label_text(popup, "PopupRoot/RealmLabel"), "最高境界：结丹中期十重");
        EXPECT_EQ(label_text(popup, "PopupRoot/FormationLabel"), "敌阵：四象阵·30级·8人");
        EXPECT_EQ(label_text(popup, "PopupRoot/AttackButton/Label"), "迎战");
        EXPECT_EQ(label_text(popup, "PopupRoot/BypassButton/Label"), "逃离");
        EXPECT_EQ(label_text(popup, "PopupRoot/EscapeToolButton/Label"), "使用遁空符");
        auto* tool = popup->get_node_as<TextureButton>("PopupRoot/EscapeToolButton");
        ASSERT_TRUE(tool);
        // Follows from the false passed last to configure; the boss test passes true and expects
        // the button enabled.
        EXPECT_TRUE(tool->is_disabled());
        auto* icon = popup->get_node_as<TextureRect>("PopupRoot/EnemyVisualSlot/EnemyIcon");
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->texture_path, "美术素材/UI控件/遇敌/敌人2.png");
        // The path is checked regardless, but the cell needs the picture's width. For level 6 it
        // starts halfway across the top row, so a 200 pixel wide picture would give x = 100, y =
        // 0.
        if (icon->texture) {
            EXPECT_FLOAT_EQ(icon->region.position.x, icon->texture->width() / 2.0f);
            EXPECT_FLOAT_EQ(icon->region.position.y, 0.0f);
        }
        auto* copy =
            popup->get_node_as<RichTextLabel>("PopupRoot/EncounterCopyFrame/EncounterCopy");
        ASSERT_TRUE(copy);
        // Only a fragment is matched, so the rest of the sentence can be reworded freely.
        EXPECT_NE(copy->get_text().find("截住了"), std::string::npos);
        int attacks = 0, bypasses = 0;
        popup->attack_requested.connect([&] { ++attacks; });
        popup->bypass_requested.connect([&] { ++bypasses; });
        popup->get_node_as<BaseButton>("PopupRoot/AttackButton")->pressed.emit();
        popup->get_node_as<BaseButton>("PopupRoot/BypassButton")->pressed.emit();
        EXPECT_EQ(attacks, 1);
        EXPECT_EQ(bypasses, 1);
    }
}

TEST(XuhaiEncounterPopup, ABossShowsItsCardOrFallsBackToTheIcon) {
    Dict boss{{"name", "负甲旋龟"},
              {"is_boss", true},
              {"level", 3},
              {"recommended_formation_name", "离火阵"},
              {"recommended_member_count", 6}};
    set_asset_root(platform::packaged_dir());
    SceneTree tree;
    XuhaiEncounterPopup* popup = tree.root()->add_child(make_encounter_popup());
    popup->configure(boss, "active", "", true, [](const Dict& b, Vector2 size) {
        // The dictionary above has no such key, so the popup must add it before calling the card
        // maker.
        EXPECT_TRUE(b.get_bool("xuhai_boss"));
        auto card = std::make_unique<Control>("Card");
        card->set_size(size);
        return card;
    });
    EXPECT_EQ(label_text(popup, "PopupRoot/FormationLabel"), "建议：离火阵·6人");
    EXPECT_EQ(label_text(popup, "PopupRoot/AttackButton/Label"), "攻击");
    // The maker names its control "Card", yet the lookup uses this fixed name, which the popup has
    // to provide itself.
    EXPECT_TRUE(popup->get_node("PopupRoot/EnemyVisualSlot/BossVisualHost/BossRoleTemplate"));
    EXPECT_FALSE(popup->get_node_as<TextureButton>("PopupRoot/EscapeToolButton")->is_disabled());
    popup->configure(boss, "active", "", true);  // no card maker: the level icon
    // Configuring again must also remove the card left by the previous call.
    EXPECT_FALSE(popup->get_node("PopupRoot/EnemyVisualSlot/BossVisualHost/BossRoleTemplate"));
    EXPECT_TRUE(popup->get_node_as<Control>("PopupRoot/EnemyVisualSlot/EnemyIcon")->is_visible());
}

}  // namespace
}  // namespace veltmar::xuhai
