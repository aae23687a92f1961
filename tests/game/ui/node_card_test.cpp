/*
 * Builds person cards against a stub host and checks their node tree, their texts and what a tap
 * opens. The host supplies the leader and the breakthrough state and counts the dialogs it is
 * asked to open, so no real dialog is needed. Cards are added to the fixture's root, then
 * inspected by node path, and clicks are sent straight to the tap area.
 */
#include <gtest/gtest.h>

#include "settlement_fixture.h"
#include "ui/role_card_scene.h"
#include "ui/widget_factory.h"

namespace veltmar::ui::testing {
namespace {

struct CardHost : TestSettlementHost {
    using TestSettlementHost::TestSettlementHost;
    Dict leader{{"registry_no", 1}, {"name", "云中客"}, {"portrait_card_path", "人物/掌门.png"}};
    // Decides which of the two dialogs a tap on a person's card should ask for.
    bool ready = false;
    int breakthroughs = 0, characters = 0;
    Dict sect_leader() override { return leader; }
    bool person_ready_for_breakthrough(const Dict&) override { return ready; }
    void open_breakthrough_dialog(const Dict&) override { ++breakthroughs; }
    void open_character_dialog(const Dict&) override { ++characters; }
};

class NodeCardTest : public SettlementFixture {
  protected:
    // Uses the fixture's dialog stack, and each test gets a new host with its counters at zero.
    CardHost h{stack};
    Dict person{{"registry_no", 12},
                {"name", "张三"},
                {"jianghu_level_index", 2},
                {"portrait_card_path", "人物/张三.png"}};
};

TEST_F(NodeCardTest, PersonCardCarriesEveryLayerTheMapUsesAndOneTapArea) {
    Control* card = root->add_child(make_node_card(h, "张三", "长老", "+30灵石/月", true, person));
    EXPECT_EQ(card->get_size(), ROLE_CARD_SIZE);
    EXPECT_EQ(card->mouse_filter, MouseFilter::Ignore);
    // The breakthrough light sits hidden right above the background.
    auto* light = card->get_node_as<TextureRect>("CharacterPreview/BreakthroughReadyEffect");
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->is_visible());
    Control* preview = card->get_node_as<Control>("CharacterPreview");
    EXPECT_EQ(preview->get_child(0)->get_name(), "RoleBg");
    // Later children draw over earlier ones, so index 1 puts the light above the background and
    // below the rest of the preview.
    EXPECT_EQ(preview->get_child(1), light);
    EXPECT_EQ(preview->get_child(preview->get_child_count() - 1)->get_name(), "RoleLabel");
    EXPECT_EQ(card->get_node_as<TextureRect>("CharacterPreview/AvatarMask")->texture_path,
              "人物/张三.png");
    auto* realm = card->get_node_as<Label>("CharacterPreview/LevelBadge");
    ASSERT_NE(realm, nullptr);
    // The card stores the badge's instance id, not a pointer, so the label can be looked up from
    // the card.
    EXPECT_EQ(card->get_meta("level_badge").as_int(),
              static_cast<int64_t>(realm->get_instance_id()));
    EXPECT_FALSE(realm->get_text().empty());
    EXPECT_EQ(card->get_node_as<Label>("CharacterPreview/RoleLabel")->get_text(), "长老 张三");
    // An income text was passed in, yet the label must stay both hidden and empty.
    auto* income = card->get_node_as<Label>("CharacterPreview/IncomeLabel");
    EXPECT_FALSE(income->is_visible());
    EXPECT_EQ(income->get_text(), "");

    auto* hit = card->get_node_as<BaseButton>("FullCardHit");
    ASSERT_NE(hit, nullptr);
    // As the last child, the tap area lies on top of the card's other children.
    EXPECT_EQ(card->get_child(card->get_child_count() - 1), hit);
    // The same card is clicked before and after the state changes, so the host must be asked at
    // click time: the first click opens the character dialog, the second the breakthrough dialog.
    hit->emit_click();
    h.ready = true;
    hit->emit_click();
    EXPECT_EQ(h.characters, 1);
    EXPECT_EQ(h.breakthroughs, 1);
}

TEST_F(NodeCardTest, EmptyPersonShowsTheLeaderWithoutATapAndPortraitOffHidesTheArt) {
    // With no person given, the portrait comes from the host's leader.
    Control* leader_card = root->add_child(make_node_card(h, "", "掌门", "", true));
    EXPECT_EQ(leader_card->get_node_as<TextureRect>("CharacterPreview/AvatarMask")->texture_path,
              "人物/掌门.png");
    EXPECT_EQ(leader_card->get_node("FullCardHit"), nullptr);

    // With the portrait off there is no level badge id, though the person has a level; the empty
    // role leaves just the name in the label.
    Control* plain = root->add_child(make_node_card(h, "张三", "", "", false, person, false));
    EXPECT_FALSE(plain->get_node_as<Control>("CharacterPreview/RoleBg")->is_visible());
    EXPECT_FALSE(plain->get_node_as<Control>("CharacterPreview/RealmTag")->is_visible());
    EXPECT_FALSE(plain->has_meta("level_badge"));
    EXPECT_EQ(plain->get_node_as<Label>("CharacterPreview/RoleLabel")->get_text(), "张三");
    EXPECT_NE(plain->get_node("FullCardHit"), nullptr);

    // The final argument alone removes the tap area, even with a person present.
    Control* quiet =
        root->add_child(make_node_card(h, "张三", "长老", "", true, person, true, false));
    EXPECT_EQ(quiet->get_node("FullCardHit"), nullptr);
}

}  // namespace
}  // namespace veltmar::ui::testing
