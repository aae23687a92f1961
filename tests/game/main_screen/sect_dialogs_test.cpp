// The rank dialog's climb and the death notice over the main screen.

#include "main_screen/sect_dialogs.h"

#include <chrono>
#include <thread>

#include "engine/effects/canvas_effects.h"
#include "game/main_screen/main_screen_fixture.h"
#include "sect/sect_stage_rules.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_dialog.h"

namespace veltmar::main_screen::testing {
namespace {

using SectDialogsTest = MainScreenFixture;

Dict dead_person(Dict p) {
    p.set("deceased", true);
    p.set("deceased_year", 3);
    p.set("deceased_month", 7);
    return p;
}

TEST_F(SectDialogsTest, ClimbingARankOpensItsSettlementThenClosesTheDialog) {
    host->sect.add_member(10, Dict{{"step", 2}});
    host->state().set("sect_power", 20);
    screen->show_main_screen();
    int upgraded = 0;
    main_screen::open_sect_upgrade_dialog(*host, [&](const Dict&) { ++upgraded; });
    Node* rank = host->dialog_stack()->dialog("sect_upgrade_dialog");
    ASSERT_NE(rank, nullptr);
    auto* button = rank->get_node_as<BaseButton>("Panel/UpgradeButton");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->is_disabled());
    driver.advance(0.4);
    ASSERT_TRUE(driver.tap(path_of(button)).ok);
    EXPECT_EQ(sect::sect_stage(host->state()), 1);
    ASSERT_EQ(host->settlements.size(), 1u);
    EXPECT_EQ(host->settlements[0].get_int("formation_stone"), 30);
    ASSERT_NE(host->launcher->settlement_dialog(), nullptr) << "the settlement is up";
    EXPECT_NE(host->dialog_stack()->dialog("sect_upgrade_dialog"), nullptr)
        << "the rank dialog waits under the settlement";
    EXPECT_EQ(upgraded, 0);
    host->launcher->settlement_dialog()->dismiss_requested.emit();
    driver.advance(0.5);
    EXPECT_EQ(upgraded, 1);
    EXPECT_EQ(host->dialog_stack()->dialog("sect_upgrade_dialog"), nullptr);

    // Now short of reputation: the button is disabled and dimmed, the rows desaturated.
    main_screen::open_sect_upgrade_dialog(*host);
    rank = host->dialog_stack()->dialog("sect_upgrade_dialog");
    button = rank->get_node_as<BaseButton>("Panel/UpgradeButton");
    EXPECT_TRUE(button->is_disabled());
    EXPECT_NE(button->self_modulate, (Color{1, 1, 1, 1}));
    auto* reputation = rank->get_node_as<Control>("Panel/ConditionRows/ReputationCondition");
    EXPECT_TRUE(reputation->has_meta("sect_condition_original_material"));
    EXPECT_FLOAT_EQ(inherited_saturation(reputation->get_node_as<Control>("Text")), 0.0f);
    EXPECT_FLOAT_EQ(reputation->get_node_as<Control>("Text")->modulate.r, 1.0f)
        << "greyed, not darkened";
    host->state().set("sect_power", 999);
    main_screen::open_sect_upgrade_dialog(*host);
    rank = host->dialog_stack()->dialog("sect_upgrade_dialog");
    reputation = rank->get_node_as<Control>("Panel/ConditionRows/ReputationCondition");
    EXPECT_FLOAT_EQ(inherited_saturation(reputation), 1.0f);
}

TEST_F(SectDialogsTest, TheDeathNoticeClosesOnlyByItsButton) {
    add_members(2);
    screen->show_main_screen();
    host->state().set("pending_lifespan_notices",
                      Array{dead_person(host->sect.sect.members.get_dict(0)),
                            dead_person(host->sect.sect.members.get_dict(1))});
    driver.advance(0.6);
    auto* popup = dynamic_cast<ui::SecondaryPopup*>(host->dialog_stack()->dialog("notice_dialog"));
    ASSERT_NE(popup, nullptr) << "the notice is the secondary popup";
    EXPECT_EQ(popup->get_name(), "LifespanDeathSecondaryDialog");
    EXPECT_EQ(popup->title(), "门人圆寂");
    EXPECT_EQ(popup->get_meta("deceased_registry_no").as_int(), 10);
    ASSERT_NE(popup->backdrop_control(), nullptr);
    auto* ack = popup->content_root()->get_node_as<TextureButton>("AcknowledgeButton");
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->get_position(), Vector2(135, 320));

    // The dead person's card opens their detail over the notice, as their map card does.
    auto* card = popup->content_root()->get_node_as<Control>("DeceasedRoleTemplate");
    ASSERT_NE(card, nullptr);
    TapResult on_card = driver.tap_at(card->get_global_rect().center());
    ASSERT_TRUE(on_card.ok);
    ASSERT_EQ(host->character_opened.size(), 1u);
    EXPECT_EQ(host->character_opened[0], 10);

    // Taps on the dark area and the back request leave it open.
    driver.tap_at({30, 30});
    host->dialog_stack()->close_top_dialog(true);
    driver.advance(0.5);
    EXPECT_EQ(host->dialog_stack()->dialog("notice_dialog"), popup);

    TapResult tapped = driver.tap(path_of(ack));
    ASSERT_TRUE(tapped.ok);
    EXPECT_EQ(tapped.reached, ack) << (tapped.reached ? tapped.reached->get_path() : "none");
    driver.advance(1.2);
    Node* next = host->dialog_stack()->dialog("notice_dialog");
    ASSERT_NE(next, nullptr) << "the second death follows the first";
    EXPECT_EQ(next->get_meta("deceased_registry_no").as_int(), 11);
}

// The notice's claim on the screen lasts through its pan (0.42 s) however long the pan's
// frames take: on the wall's clock a busy machine's pan outlasted the claim, and the next
// frame began the pan again, which opened the same notice a second time.
TEST_F(SectDialogsTest, ADeathNoticeOpensAfterOnePanHoweverSlowItsFrames) {
    add_members(2);
    screen->show_main_screen();
    host->state().set("pending_lifespan_notices",
                      Array{dead_person(host->sect.sect.members.get_dict(0)),
                            dead_person(host->sect.sect.members.get_dict(1))});
    driver.advance(0.1);
    // A frame of the pan kept waiting two seconds on a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    driver.advance(0.4);
    EXPECT_EQ(host->dialog_stack()->depth(), 1);
    Node* notice = host->dialog_stack()->dialog("notice_dialog");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->get_meta("deceased_registry_no").as_int(), 10);
    // No second pan ends in a second notice of the same person.
    driver.advance(0.5);
    EXPECT_EQ(host->dialog_stack()->depth(), 1);
    EXPECT_EQ(host->dialog_stack()->dialog("notice_dialog"), notice);
    EXPECT_EQ(host->state().get_array("pending_lifespan_notices").size(), 1u);
}

TEST_F(SectDialogsTest, APendingShortfallDoesNotHoldBackADeathNotice) {
    add_members(1);
    screen->show_main_screen();
    host->sect.shortfall = Dict{{"total", 5000}, {"reward", 5000}};
    host->state().set("funds", 0);
    host->state().set("pending_lifespan_notices",
                      Array{dead_person(host->sect.sect.members.get_dict(0))});
    driver.advance(0.8);
    EXPECT_TRUE(host->sect.shortfall.get_bool("prompted"));
    EXPECT_NE(host->dialog_stack()->dialog("notice_dialog"), nullptr);
    EXPECT_TRUE(host->state().get_array("pending_lifespan_notices").empty());
}

}  // namespace
}  // namespace veltmar::main_screen::testing
