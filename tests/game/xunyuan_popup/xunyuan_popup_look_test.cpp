// Captures of the popup at every rarity, its pages and its effects (written under the build
// tree, xunyuan_popup_shots/*.png, for a look), each checked for readable labels.

#include "engine/coroutine.h"
#include "game/xunyuan_popup/xunyuan_popup_fixture.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "ui/ui_effects.h"
#include "xunyuan_popup/xunyuan_button_effect.h"

namespace veltmar::game_test {
namespace {

class XunyuanPopupLookTest : public XunyuanPopupFixture {
  protected:
    // Each unreadable line adds its own failure without ending the test, so one run lists them all
    // under the picture's name.
    void expect_readable(const std::string& name) {
        for (const std::string& line : session->low_contrast_text())
            ADD_FAILURE() << name << ": " << line;
    }
    void shot(const std::string& name) {
        EXPECT_TRUE(capture(name)) << name;
        expect_readable(name);
    }
};

TEST_F(XunyuanPopupLookTest, EveryRarityShowsItsFrame) {
    for (int rarity = 1; rarity <= 6; ++rarity) {
        Dict tpl = template_of_rarity(rarity);
        // Stops before a popup is opened if the catalog has no enabled template of this rarity
        // with at least three start choices.
        ASSERT_FALSE(tpl.empty()) << rarity;
        auto* d = open_popup();
        ASSERT_NE(d, nullptr);
        show_choice(d, tpl);
        session->frames(90);
        EXPECT_EQ(d->current_rarity(), rarity);
        shot("choice_rarity_" + std::to_string(rarity));
        // Each round opens its own popup, so this one is closed and given two frames before the
        // next rarity. After this call `d` must not be used.
        game().dialogs().close_dialog_node(d);
        session->frames(2);
    }
}

TEST_F(XunyuanPopupLookTest, ResultPagesAndAFullHeader) {
    int64_t step = people::current_small_level(leader());
    // The two totals lie 10 above the threshold of `step` and 40 above that of `step + 2`. The
    // gain is therefore the distance between those thresholds plus 30, and it agrees with the
    // before_step and after_step given below. Changing one of these numbers means changing the
    // others with it.
    int64_t before = people::cultivation_exp_for_step(step) + 10;
    int64_t after = people::cultivation_exp_for_step(step + 2) + 40;
    // The stat rows cover both directions: 50 + 7 = 57 is a gain and 80 - 5 = 75 a loss. Each row
    // carries before, after and delta separately, so they must be kept in agreement by hand.
    Dict result{
        {"summary", "雨停后山路上多了一道虹，{actor}循虹而行，拾得半卷旧经。"},
        {"resource_changes", Array{Value(Dict{{"resource", "funds"}, {"delta", 12345}}),
                                   Value(Dict{{"resource", "recruit_jade"}, {"delta", 3}}),
                                   Value(Dict{{"resource", "aptitude_jade"}, {"delta", 1}})}},
        {"stat_changes",
         Array{Value(Dict{{"label", "悟性"}, {"before", 50}, {"after", 57}, {"delta", 7}}),
               Value(Dict{{"label", "寿元（年）"}, {"before", 80}, {"after", 75}, {"delta", -5}})}},
        {"exp_changes", Array{Value(Dict{{"delta", after - before},
                                         {"before_effective", before},
                                         {"after_effective", after},
                                         {"before_step", step},
                                         {"after_step", step + 2}})}},
        {"before_snapshot", Dict{{"small_level", step}}}};
    Dict tpl{{"name", "虹桥旧经"}, {"rarity", 5}, {"entry", ""}};
    auto* d = open_popup();
    show_result(d, tpl, result);
    session->frames(60);
    shot("settlement_rarity_5");

    Dict current = people::make_personal_item("artifact", 2, 1, 0);
    Dict fresh = people::make_personal_item("artifact", 3, 2, 0);
    Dict pending{
        {"summary", "古剑在{actor}掌中轻鸣，剑身映出一道寒光。"},
        {"item_changes",
         Array{Value(Dict{{"before", current}, {"after", fresh}, {"pending_decision", true}})}}};
    // The same open dialog is set up again rather than replaced, so this page and the choice page
    // after it also exercise the change from one page to another.
    show_result(d, Dict{{"name", "寒光古剑"}, {"rarity", 4}}, pending);
    session->frames(60);
    shot("comparison_rarity_4");

    // Two people met and a fight offered: the row scrolls.
    Dict tpl2 = template_of_rarity(3);
    Dict start = tpl2.get_dict("nodes").get_dict("start");
    Array choices = start.get_array("choices");
    // Copied deeply before the battle is added, so the first choice keeps its own effects and the
    // fight becomes an extra choice at the end of the list.
    Dict fight = choices.get_dict(0).duplicate(true);
    Dict effects = fight.get_dict("effects");
    effects.set("battle", Dict{{"enemy_name", "黑衣客"}, {"enemy_realm", "筑基中期"}});
    fight.set("effects", effects);
    choices.push_back(Value(fight));
    tpl2.set("entry", "白鹤与青衫客同在亭中。");
    tpl2.set("encounters", Array{Value(Dict{{"name", "白鹤"}, {"role", "散修"}, {"gender", "女"}}),
                                 Value(Dict{{"name", "青衫客"}, {"role", "游侠"}})});
    show_choice(d, tpl2);
    session->frames(60);
    shot("choice_header_row_rarity_3");
}

TEST_F(XunyuanPopupLookTest, RevealInMotionAndTheButtonsFlight) {
    // Switched on before the popup is set up, because the reveal has to be playing when the first
    // picture is taken.
    ui::set_ui_effects_override(true);
    auto* d = open_popup();
    show_choice(d, template_of_rarity(6));
    session->frames(30);
    // Taken with capture rather than shot: labels can still be fading in at this moment, so the
    // contrast check would judge text that is not finished.
    EXPECT_TRUE(capture("reveal_in_motion_rarity_6"));
    // Steps one frame at a time and stops as soon as the reveal ends; the limit of 400 keeps a
    // reveal that never finishes from hanging the test.
    for (int i = 0; i < 400 && d->reveal_in_progress(); ++i) session->frames(1);
    session->frames(10);
    EXPECT_TRUE(capture("reveal_done_rarity_6"));
    game().dialogs().close_dialog_node(d);
    session->frames(3);

    auto* service = host().features.service<xunyuan::XunyuanPopupService>();
    auto* e = dynamic_cast<xunyuan_popup::XunyuanButtonEffect*>(service->button_effect());
    ASSERT_NE(e, nullptr);
    e->configure_rarity(6);
    Control* root = game().root_layer();
    Task<void> play = e->play_to_target({375, 560}, {}, root);
    // The task is moved into spawn, so `play` must not be used afterwards; the frames run below
    // carry the effect forward.
    spawn(root, std::move(play));
    // The waits add up: the pictures fall 20, 45 and 73 frames after the spawn. A change to one
    // wait shifts every later picture, and a change to the effect's timing can leave a picture
    // showing a different stage than its name says.
    session->frames(20);
    EXPECT_TRUE(capture("button_bloom"));
    session->frames(25);
    EXPECT_TRUE(capture("button_flight"));
    session->frames(28);
    EXPECT_TRUE(capture("button_burst"));
}

}  // namespace
}  // namespace veltmar::game_test
