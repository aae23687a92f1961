// The breakthrough screens in the real game, headless: the dialog from a ready card, the
// grade selection, the refusals that draw no roll, the roll kept when the dialog closes
// during the effect, the result page's rolling rows and skip, and the batch over mixed
// persons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "breakthrough/breakthrough_module.h"
#include "breakthrough/breakthrough_screens.h"
#include "character/character_detail_dialog.h"
#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/effects/canvas_effects.h"
#include "engine/headless_driver.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "tasks/task_catalog.h"
#include "tasks/task_screens.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/role_card_rules.h"
#include "ui/text_size.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "xunyuan/xunyuan_flow.h"

namespace veltmar::breakthrough {
namespace {

// Builds one sect member with fixed attributes; callers vary just the registry number, name, base
// step and banked experience. Base 0 with 100000 banked gives a person the batch lists as ready,
// while 10 banked falls short of the gate. Since the other figures are shared, tests tell persons
// apart by registry number.
Dict member(int64_t registry_no, const char* name, int base, int64_t banked) {
    return Dict{{"registry_no", registry_no},
                {"name", name},
                {"gender", "男"},
                {"member_post", "外门弟子"},
                {"mentorship_index", 2},
                {"initiative", 40},
                {"comprehension", 50},
                {"vitality", 20},
                {"attack", 20},
                {"defense", 20},
                {"speed", 20},
                {"lifespan", 150},
                {"age_months", 240},
                {"cultivation_bank_model", true},
                {"cultivation_base_step", base},
                {"martial_exp", banked}};
}

// The mean of the red, green and blue bytes over a rectangle of a capture.
double mean_light(const Image& image, Rect2 r) {
    // The rectangle is walked half-open, so a 40 by 40 probe wholly inside the image gives 1600
    // samples and its far edges are left out.
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(r.position.y); y < static_cast<int>(r.position.y + r.size.y); ++y)
        for (int x = static_cast<int>(r.position.x); x < static_cast<int>(r.position.x + r.size.x);
             ++x) {
            // A pixel outside the image enters neither the sum nor the count, so a probe
            // overlapping the rim is not darkened by it.
            if (!image.contains(x, y)) continue;
            const uint8_t* p = image.pixel(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
            ++n;
        }
    // With no pixel counted the result is 0 instead of a division by zero.
    return n ? sum / n : 0.0;
}

// Puts each test in a fresh game with every feature open, ample funds and the leader standing
// ready at the first gate. The helpers look up the screens, dialog and cards anew on each call,
// since opening, closing or redrawing can replace the nodes.
class BreakthroughScreensTest : public game_test::GameHostFixture {
  protected:
    // The game is started before anything is set, because the funds and the leader written below
    // belong to the roster of that new game. User time is paused so the game's own clock does not
    // alter the prepared state while a test runs frames.
    BreakthroughScreensTest() : GameHostFixture("breakthrough") {
        start_new_game();
        open_all_features();
        game().set_user_time_paused(true);
        session->frames(2);
        // Enough for the costs the tests meet; tests about a shortfall overwrite it with a figure
        // one below the cost.
        host().roster.state.set("funds", int64_t{100000000});
        Dict leader = host().roster.leader;
        // A Dict copy shares its contents, so filling the bank through this local fills the
        // roster's leader. The segment starts at base 0 and is banked up to the gate's cap, and
        // the level is updated afterwards so that it is taken from the new bank.
        people::start_cultivation_bank_segment(leader, 0, people::cultivation_gate_cap_exp(8));
        people::update_person_jianghu_level(leader, &host().people_host, false);
    }

    BreakthroughScreens& screens() { return *breakthrough_screens(game()); }
    // Null while no breakthrough dialog is open, which is how the tests see that it closed or was
    // refused.
    Control* dialog() { return screens().breakthrough_dialog(); }
    // A failed tap reports the driver's reason. The fatal assertion returns from this helper
    // alone, so the calling test carries on with its next line.
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    // Goes through the hit area of the card on the map, as a player would, rather than calling the
    // screens directly. The frames give the dialog time to be built before it is looked up.
    void open_for_leader() {
        tap("FullCardHit");
        session->frames(5);
        ASSERT_NE(dialog(), nullptr);
    }
    // Needs an open dialog, as the path is resolved from it without a null check.
    Control* card(const char* name) {
        return to_control(dialog()->get_node(std::string("SceneContent/GradeCards/") + name));
    }
};

// Covers the freshly opened dialog from the outside in: the nodes its layout must supply, the
// stacking of the portrait, the default grade and its figures, and then a change of grade by
// tapping another card.
TEST_F(BreakthroughScreensTest, AReadyCardOpensTheDialogWithTheSpiritGradeSelected) {
    // Checked first so that a failure to open can be told apart from a leader who was not ready.
    EXPECT_TRUE(game().person_ready_for_breakthrough(host().roster.leader));
    open_for_leader();
    EXPECT_EQ(game().dialogs().depth(), 1);
    for (const char* path :
         {"TitleLabel", "CloseButton", "SceneContent/CharacterTopPanel/NameValue",
          "SceneContent/CharacterTopPanel/CultivationBarFillClip/FillTexture",
          "SceneContent/GradeCards/GradeCardSpirit/StatLines/StatValue05",
          "SceneContent/GradeCards/GradeCardImmortal/SuccessRateLabel",
          "SceneContent/CostFrame/CostLabel", "SceneContent/ConfirmBreakthroughButton"})
        EXPECT_NE(dialog()->get_node(path), nullptr) << path;
    // The portrait is the person's picture cut to a circle, over the role background of the
    // same circle, with the dharma badge in front.
    Control* top = to_control(dialog()->get_node("SceneContent/CharacterTopPanel"));
    auto* portrait = dynamic_cast<TextureRect*>(top->get_node("Portrait"));
    ASSERT_NE(portrait, nullptr);
    EXPECT_NE(portrait->texture, nullptr);
    EXPECT_TRUE(portrait->clip_circle);
    EXPECT_TRUE(portrait->is_visible_in_tree());
    auto* back = dynamic_cast<TextureRect*>(top->get_node("PortraitBackground"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_rect(), portrait->get_rect());
    // Siblings are drawn in index order, so neighbouring indices fix the stacking: with the
    // background at 3 the portrait must be at 4 and the badge at 5, with nothing slipped between
    // them.
    EXPECT_EQ(back->get_index() + 1, portrait->get_index());
    ASSERT_NE(top->get_node("DharmaTitleBadge"), nullptr);
    EXPECT_EQ(top->get_node("DharmaTitleBadge")->get_index(), portrait->get_index() + 1);
    // The selected card stands at full scale and the others at 0.965; the glow follows the same
    // selection.
    EXPECT_FLOAT_EQ(card("GradeCardSpirit")->get_scale().x, 1.0f);
    EXPECT_FLOAT_EQ(card("GradeCardCommon")->get_scale().x, 0.965f);
    EXPECT_TRUE(to_control(card("GradeCardSpirit")->get_node("SelectionGlow"))->is_visible());
    EXPECT_FALSE(to_control(card("GradeCardImmortal")->get_node("SelectionGlow"))->is_visible());
    // Five gain lines; the sixth pair stays hidden.
    EXPECT_TRUE(to_control(card("GradeCardCommon")->get_node("StatLines/Stat05"))->is_visible());
    EXPECT_FALSE(to_control(card("GradeCardCommon")->get_node("StatLines/Stat06"))->is_visible());
    EXPECT_TRUE(session->visible_text_contains("灵品筑基"));
    EXPECT_TRUE(session->visible_text_contains("80%"));

    tap("BreakthroughDialog/SceneContent/GradeCards/GradeCardImmortal");
    // The frames let the cards settle at their new scales before these are compared exactly.
    session->frames(20);
    EXPECT_EQ(dialog()->get_meta("selected_grade_id").str(), "immortal");
    EXPECT_FLOAT_EQ(card("GradeCardImmortal")->get_scale().x, 1.0f);
    // The card chosen before must shrink back, or two cards would look selected at once.
    EXPECT_FLOAT_EQ(card("GradeCardSpirit")->get_scale().x, 0.965f);
}

// Both dialogs wear the long scroll frame: its title plate and top roll where each one's
// settings put them, the close button 60 under the roll, the whole on the canvas at scale 1.
TEST_F(BreakthroughScreensTest, BothDialogsWearTheLongScrollFrame) {
    // Expected geometry of one dialog. The two optional fields also tell the cases apart: the
    // batch has a fixed frame height and a fixed place, the single dialog has neither.
    struct Case {
        const char* what;
        float frame_top;
        std::optional<float> frame_height;  // fixed, else grown to the content
        std::optional<Vector2> top_left;    // placed, else centred on the canvas
    };
    // The order matters: the first case needs the leader still at the gate, and the second moves
    // the leader past it and replaces the members.
    const Case cases[] = {{"one person", 26.5f, std::nullopt, std::nullopt},
                          {"the batch", 20.0f, 1120.0f, Vector2(41, 67)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool batch = c.frame_height.has_value();
        if (batch) {
            // The leader is taken through the gate directly, without a dialog, and one ready
            // member is left, so the batch has somebody to list.
            ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                          &host().people_host, false));
            host().roster.members.clear();
            host().roster.members.push_back(member(2, "林青", 0, 100000));
            // Gives the map time to take up the changed roster before its batch shortcut is
            // tapped.
            session->wait(1.2);
            tap("BatchBreakthroughShortcutButton");
        } else {
            tap("FullCardHit");
        }
        session->frames(30);
        Control* d = batch ? screens().batch_dialog() : dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->get_size().x, 668.0f);
        EXPECT_FLOAT_EQ(d->get_scale().x, 1.0f) << "fits the phone's safe area unshrunk";
        Control* frame = d->get_node_as<Control>("弹窗模板");
        ASSERT_NE(frame, nullptr);
        // The plain popup frame stays in the tree but hidden, so it does not show behind the
        // scroll frame.
        EXPECT_FALSE(d->get_node_as<Control>("PopupFrame")->is_visible());
        auto* top = frame->get_node_as<Control>("TopPiece");
        auto* plate = frame->get_node_as<Control>("TitlePiece");
        ASSERT_NE(top, nullptr);
        ASSERT_NE(plate, nullptr);
        EXPECT_FLOAT_EQ(top->get_position().y, c.frame_top);
        // The plate sits 14.5 above the top roll and the title 5 below the plate's top edge. For
        // the single dialog that is 26.5, then 12, then 17; for the batch 20, then 5.5, then 10.5.
        EXPECT_FLOAT_EQ(plate->get_position().y, c.frame_top - 14.5f);
        auto* title = d->get_node_as<Label>("TitleLabel");
        EXPECT_FLOAT_EQ(title->get_position().y, plate->get_position().y + 5);
        // The 293 wide title is centred in the 668 wide dialog and moved 17 to the right: 187.5 +
        // 17 = 204.5.
        EXPECT_FLOAT_EQ(title->get_position().x, (668.0f - 293.0f) / 2 + 17);
        const float frame_bottom = frame->get_size().y;
        if (batch) {
            EXPECT_FLOAT_EQ(frame_bottom, *c.frame_height);
        }
        auto* close = d->get_node_as<Control>("CloseButton");
        // The button is centred under the frame, at x 291. In the batch its top is 1120 + 60 =
        // 1180 and its bottom 1266; with the dialog placed at y 67 it ends at 1333 on a canvas
        // 1334 high, so one more pixel down would still fit and two would not.
        EXPECT_EQ(close->get_rect(), Rect2((668.0f - 86.0f) / 2, frame_bottom + 60, 86, 86));
        const Rect2 on_screen = d->get_global_rect();
        if (c.top_left) {
            EXPECT_EQ(on_screen.position, *c.top_left);
        } else {
            // Half of the 750 by 1334 canvas. The half pixel of tolerance allows for a height,
            // grown to the content, that does not divide evenly.
            EXPECT_NEAR(on_screen.center().x, 375.0f, 0.5f);
            EXPECT_NEAR(on_screen.center().y, 667.0f, 0.5f);
        }
        const Rect2 close_on_screen = close->get_global_rect();
        // A rectangle equals its intersection with the canvas just when it lies wholly inside, so
        // this fails if any edge of the button is cut off.
        EXPECT_EQ(Rect2(0, 0, 750, 1334).intersection(close_on_screen), close_on_screen);
        // The path begins with the dialog's own name, which lets the same line close either dialog
        // and leaves the map clear for the next case.
        tap(d->get_name() + "/CloseButton");
        session->frames(30);
        EXPECT_EQ(batch ? screens().batch_dialog() : dialog(), nullptr) << "the close is live";
    }
}

// The cards carry their own selection scale; the framework's press bounce, which returns a
// card to the scale it had at the press, would leave a newly chosen card at 0.965.
TEST_F(BreakthroughScreensTest, AGradeCardPressedWithEffectsEndsAtTheSelectedScale) {
    // Forces the effects on, since a press bounce could disturb the scale only while effects run.
    ui::set_ui_effects_override(true);
    open_for_leader();
    // No impact may be attached to a card at all; the scale checks after the press then confirm
    // the visible result.
    for (const char* name : {"GradeCardCommon", "GradeCardSpirit", "GradeCardImmortal"})
        EXPECT_EQ(ui::button_impact(card(name)), nullptr) << name;
    tap("BreakthroughDialog/SceneContent/GradeCards/GradeCardCommon");
    // Long enough for a press effect to run out, so the scales below are the resting ones and not
    // a passing value.
    session->frames(90);
    EXPECT_EQ(dialog()->get_meta("selected_grade_id").str(), "common");
    EXPECT_FLOAT_EQ(card("GradeCardCommon")->get_scale().x, 1.0f);
    EXPECT_FLOAT_EQ(card("GradeCardSpirit")->get_scale().x, 0.965f);
    // The colour must also be back at full, with no press tint left on the card.
    EXPECT_FLOAT_EQ(card("GradeCardCommon")->modulate.b, 1.0f);
}

// Calls the screens directly with a person who is not in the roster and has 10 experience banked.
// The refusal has to come from the opening method itself and has to tell the player why.
TEST_F(BreakthroughScreensTest, APersonNotAtTheGateGetsTheNoticeAndNoDialog) {
    Dict idle = member(5, "未满", 0, 10);
    screens().open_breakthrough_dialog(idle);
    session->frames(3);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(session->visible_text_contains("此人尚未修至当前关口。"));
}

// Sets the funds to the cost less one, the closest shortfall there is, and checks that a refused
// press leaves the generator, the funds, the pending roll and the sounds untouched.
TEST_F(BreakthroughScreensTest, FundsOneShortDrawNoRollAndPlayNothing) {
    open_for_leader();
    int64_t cost = people::breakthrough_cost(host().roster.leader, "spirit", &host().people_host);
    host().roster.state.set("funds", cost - 1);
    // The generator's next draw, then the same state again for the comparison.
    host().rng.seed(host().seed);
    // The wide range makes an accidental match unlikely: had the press drawn a number, the
    // comparison after it would read the following draw and differ.
    int64_t before = host().rng.randi_range(0, 1 << 30);
    host().rng.seed(host().seed);
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    session->frames(3);
    EXPECT_FALSE(breakthrough_fields(host()).pending.active);
    EXPECT_FALSE(dialog()->get_meta("breakthrough_resolving", false).as_bool());
    EXPECT_TRUE(screens().played_sounds.empty());
    EXPECT_EQ(host().rng.randi_range(0, 1 << 30), before) << "no roll was drawn";
    EXPECT_EQ(host().roster.state.get_int("funds"), cost - 1);
    // The shortfall offers the funds supply; once granted, the open dialog's cost bar reads
    // the stones now held, no longer short.
    EXPECT_TRUE(session->visible_text_contains("灵石不足"));
    EXPECT_TRUE(session->visible_text_contains("领取补给"));
    // The service is registered under its interface, so it is cast to the concrete flow to reach
    // the requester that the test replaces.
    auto* flow =
        static_cast<xunyuan::XunyuanFlow*>(host().features.service<battle::XunyuanFlowService>());
    // Answers at once that the advertisement was watched, so the grant follows the tap without any
    // outside service.
    flow->ad_requester = [](const std::string&, std::function<void(bool)> answer) { answer(true); };
    tap(std::string(xunyuan::TOPUP_POPUP_NAME) + "/ContentRoot/WatchButton");
    session->frames(5);
    const int64_t held = host().roster.state.get_int("funds");
    // The grant must lift the funds above the cost, otherwise the bar would rightly still show a
    // shortfall and the colour check below would mean nothing.
    EXPECT_GT(held, cost);
    auto* bar =
        dynamic_cast<RichTextLabel*>(dialog()->get_node("SceneContent/CostFrame/CostLabel"));
    ASSERT_NE(bar, nullptr);
    // The raw text carries the colour markup and is searched for the shortage colour; the parsed
    // text is what the player reads and is searched for the compact figure.
    EXPECT_EQ(bar->get_text().find(COST_SHORT_COLOR), std::string::npos) << bar->get_text();
    EXPECT_NE(bar->get_parsed_text().find(NumberFormatter::compact(held)), std::string::npos)
        << bar->get_parsed_text();
}

// The portrait opens the person's detail on its attributes above the dialog (a tap lands
// only on what is drawn, so its hit must not be see-through); closing the detail comes back
// to the same dialog, unchanged.
TEST_F(BreakthroughScreensTest, ThePortraitOpensTheDetailAboveTheDialog) {
    open_for_leader();
    // Kept to compare pointers later: the same address after the detail closes means the dialog
    // stayed open underneath and was not rebuilt.
    Control* before = dialog();
    tap("BreakthroughDialog/SceneContent/CharacterTopPanel/PortraitDetailHit");
    session->frames(30);
    auto* detail = dynamic_cast<character::CharacterDetailDialog*>(
        game().dialogs().dialog("character_dialog"));
    ASSERT_NE(detail, nullptr) << "depth " << game().dialogs().depth();
    EXPECT_EQ(detail->active_tab(), "属性");
    EXPECT_EQ(game().dialogs().depth(), 2);
    EXPECT_EQ(dialog(), before);
    // One back request must take off just the topmost dialog, bringing the depth from 2 to 1.
    session->back();
    session->frames(30);
    EXPECT_EQ(game().dialogs().dialog("character_dialog"), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_EQ(dialog(), before);
    // Looking at the detail must not have started a breakthrough.
    EXPECT_FALSE(dialog()->get_meta("breakthrough_resolving", false).as_bool());
    EXPECT_TRUE(session->visible_text_contains("灵品筑基"));
}

// The top panel's power shows at 30 and its experience at its size; a figure too wide for
// its box (a fighter geared to tens of millions) shrinks until it fits, never cut at the rim.
TEST_F(BreakthroughScreensTest, TheTopPanelsFiguresShrinkToFitTheirBoxes) {
    // The gear's damage drives the power figure; shrinks says whether that figure is expected to
    // leave its normal size.
    struct Case {
        const char* what;
        int64_t gear_damage;
        bool shrinks;
    };
    const Case cases[] = {{"a fresh leader", 0, false},
                          {"geared to tens of millions", 20000000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dict leader = host().roster.leader;
        Array gear;
        if (c.gear_damage > 0)
            gear.push_back(Dict{{"name", "试剑"},
                                {"combat_bonuses", Dict{{"artifact_damage", c.gear_damage}}}});
        // Set in both cases, with an empty list for the first, so no equipment from elsewhere
        // widens the figure. It is written before the dialog opens, because the panel's figures
        // are read from the leader.
        leader.set("equipment", gear);
        open_for_leader();
        Control* top = to_control(dialog()->get_node("SceneContent/CharacterTopPanel"));
        ASSERT_NE(top, nullptr);
        for (const char* name : {"PowerValue", "CultivationExpValue"}) {
            auto* label = dynamic_cast<Label*>(top->get_node(name));
            ASSERT_NE(label, nullptr) << name;
            const int size = label->get_theme_font_size("font_size");
            // The outline is drawn on both sides of the text, so it counts twice: an outline of 4
            // would add 8 to the measured width.
            const float text = ui::text_width_for_font(label->get_text(), size) +
                               2.0f * label->get_theme_constant("outline_size");
            EXPECT_LE(text, label->get_size().x) << name << " " << label->get_text();
            if (std::string(name) == "PowerValue") {
                // Beside the realm frame, never over it.
                const Rect2 realm = to_control(top->get_node("RealmFrame"))->get_rect();
                // Checked on the label's whole box and not just its text, so a longer figure
                // cannot reach the realm frame either.
                EXPECT_FALSE(label->get_rect().intersects(realm))
                    << label->get_rect().position.x << " < " << realm.end().x;
                // A power figure that fits must keep exactly 30, which catches shrinking without
                // need. The experience label is held just to fitting its box.
                if (c.shrinks)
                    EXPECT_LT(size, 30) << label->get_text();
                else
                    EXPECT_EQ(size, 30) << label->get_text();
            }
        }
        // The dialog is closed so that the next case builds its panel from the changed gear.
        session->back();
        session->frames(30);
        ASSERT_EQ(dialog(), nullptr);
    }
}

// The second press is a direct call to the confirming method, which reaches it even if the button
// no longer takes taps. A single charge sound shows that the running sequence refused it.
TEST_F(BreakthroughScreensTest, TwoQuickPressesStartOneSequence) {
    open_for_leader();
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    screens().confirm_breakthrough_with_effect(host().roster.leader);
    session->frames(15);
    EXPECT_EQ(std::count(screens().played_sounds.begin(), screens().played_sounds.end(),
                         std::string("breakthrough_charge")),
              1);
    // A quarter second into the 0.4 s fade the screen is more than half way to 90 % black.
    auto* overlay = dynamic_cast<ColorRect*>(
        dialog()->get_node("ResolutionDimmingLayer/ResolutionDimmingOverlay"));
    ASSERT_NE(overlay, nullptr);
    // A linear fade would stand at 0.25 / 0.4 × 0.9 = 0.5625 here. The bounds accept that and
    // reject both an overlay that has not started and one that jumped to its end.
    EXPECT_GT(overlay->color.a, 0.5f);
    EXPECT_LT(overlay->color.a, 0.9f);
    // No outcome sound yet: a success sound would come a second after the press.
    EXPECT_EQ(std::count(screens().played_sounds.begin(), screens().played_sounds.end(),
                         std::string("breakthrough_success")),
              0);
    auto* close = dynamic_cast<BaseButton*>(dialog()->get_node("CloseButton"));
    // The close button is dead while the sequence runs, though a back request still closes the
    // dialog, as a later test shows.
    EXPECT_TRUE(close->is_disabled());
}

// A planned success starts its sound 0.845 s into the burst (1.045 s after the press) and
// the result page plays it no second time; a planned failure plays none before the page.
// Without the burst the page plays its own sound, once.
TEST_F(BreakthroughScreensTest, TheEarlySuccessSoundMeetsTheBurstsEnd) {
    // success is the outcome the seed is chosen to give; effects switches the burst, and with it
    // the moment at which the result page may open.
    struct Case {
        const char* what;
        bool success;
        bool effects;
    };
    const Case cases[] = {{"planned success", true, true},
                          {"planned failure", false, true},
                          {"success without the burst", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::set_ui_effects_override(c.effects);
        // The record of sounds grows across cases, so it is emptied before each one is counted.
        screens().played_sounds.clear();
        open_for_leader();
        const int rate =
            people::breakthrough_preview(host().roster.leader, "spirit", &host().people_host)
                .success_rate;
        // The rate must lie strictly between 0 and 100; at either end one outcome could not occur
        // and the seed search below would not finish.
        ASSERT_GT(rate, 0);
        ASSERT_LT(rate, 100);
        // A seed whose next roll gives the wanted outcome.
        uint64_t seed = 1;
        // Tries seeds with the same 1 to 100 roll the confirmation makes, where a roll up to the
        // rate succeeds. At a rate of 80, 80 succeeds and 81 fails.
        for (;; ++seed) {
            host().rng.seed(seed);
            if ((host().rng.randi_range(1, 100) <= rate) == c.success) break;
        }
        // The probe used up the first draw, so the generator is seeded again and the confirmation
        // gets that same roll.
        host().rng.seed(seed);
        tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
        // Read straight after the tap: the outcome is fixed at the press and not at the end of the
        // effect. A draw taken in between would upset the chosen seed and show here.
        ASSERT_EQ(dialog()->get_meta("planned_success", false).as_bool(), c.success);
        auto successes = [&] {
            return std::count(screens().played_sounds.begin(), screens().played_sounds.end(),
                              std::string("breakthrough_success"));
        };
        if (c.effects) {
            // Brackets the expected start: at 1.0 s nothing has sounded, at 1.1 s the sound due at
            // 1.045 s has. The page must be absent at both moments.
            session->wait(1.0);
            EXPECT_EQ(successes(), 0);
            EXPECT_EQ(screens().result_dialog(), nullptr);
            session->wait(0.1);
            EXPECT_EQ(successes(), c.success ? 1 : 0) << "1.045 s after the press";
            EXPECT_EQ(screens().result_dialog(), nullptr) << "the burst runs to 2.04 s";
            if (c.success) {
                // The dialog notes the early start, and with the default of 0 a missing note fails
                // the check.
                EXPECT_GT(dialog()->get_meta("success_audio_started", int64_t{0}).as_int(), 0);
            }
        }
        // With the burst this makes 4.1 s after the press, well past its end, so a second success
        // sound from the page would have been recorded by now.
        session->wait(3.0);
        ASSERT_NE(screens().result_dialog(), nullptr);
        EXPECT_EQ(successes(), c.success ? 1 : 0);
        EXPECT_EQ(std::count(screens().played_sounds.begin(), screens().played_sounds.end(),
                             std::string("breakthrough_failure")),
                  c.success ? 0 : 1);
        // Close the page and the dialog under it for the next case.
        for (int i = 0; i < 4 && game().dialogs().depth() > 0; ++i) {
            // At most four back requests are made, so a dialog that refuses to close ends in the
            // failed depth check and not in an endless loop.
            session->back();
            session->frames(20);
        }
        ASSERT_EQ(game().dialogs().depth(), 0);
        Dict leader = host().roster.leader;
        // Puts the leader back at the first gate whichever way the last roll went, as the next
        // case needs a ready card again.
        people::start_cultivation_bank_segment(leader, 0, people::cultivation_gate_cap_exp(8));
        people::update_person_jianghu_level(leader, &host().people_host, false);
        session->frames(5);
    }
    // The override outlives the dialog, so it is cleared to let later code use the normal setting.
    ui::set_ui_effects_override(std::nullopt);
}

// The back request during the effect closes the dialog; the roll drawn at the press is
// applied and saved, so a failure cannot be taken back.
TEST_F(BreakthroughScreensTest, ClosingDuringTheEffectStillAppliesTheRoll) {
    open_for_leader();
    // Funds and cost are read before the press, because the outcome changes the funds and may
    // change the stage the cost depends on.
    int64_t funds = host().roster.state.get_int("funds");
    int64_t cost = people::breakthrough_cost(host().roster.leader, "spirit", &host().people_host);
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    session->frames(3);
    // The roll is drawn and waiting but not yet applied; without this the test could pass on a
    // breakthrough that had already finished.
    ASSERT_TRUE(breakthrough_fields(host()).pending.active);
    session->back();
    session->frames(30);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(breakthrough_fields(host()).pending.active);
    // The cost has been taken exactly once, and no result page opens over a dialog the player has
    // left.
    EXPECT_EQ(host().roster.state.get_int("funds"), funds - cost);
    EXPECT_EQ(screens().result_dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
    EXPECT_TRUE(std::filesystem::exists(host().save_path)) << "the outcome was saved";
    // The effect's end finds nothing left to apply.
    session->wait(1.0);
    EXPECT_EQ(host().roster.state.get_int("funds"), funds - cost);
}

// Follows one success from the press to the closed page: the outcome is already applied when the
// page appears, the rows hold their old numbers until the sound's lead is over, a skip then
// finishes them, and closing the page takes the dialog with it.
TEST_F(BreakthroughScreensTest, TheResultPageRollsItsRowsSkipsAndClosesBoth) {
    open_for_leader();
    tap("BreakthroughDialog/SceneContent/GradeCards/GradeCardImmortal");
    session->frames(30);
    // The undimmed dialog is captured once the cards have settled, as the reference for the
    // brightness comparison further down.
    Image bare = session->capture_image();
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    // Enough without the burst, which would hold the page back until about 2 s after the press.
    session->wait(0.6);
    Control* page = screens().result_dialog();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(
        people::cultivation_indices_from_step(people::current_small_level(host().roster.leader))
            .realm,
        1);
    // A success shows its own glow, drawn, and not the failure's.
    auto* glow = dynamic_cast<TextureRect*>(page->get_node("TitleLayer/SuccessBackground"));
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->is_visible());
    EXPECT_NE(glow->texture, nullptr);
    auto* gloom = to_control(page->get_node("TitleLayer/FailureBackground"));
    ASSERT_NE(gloom, nullptr);
    EXPECT_FALSE(gloom->is_visible());
    // Six rows from a layout with six; each 54 below the one before.
    for (int i = 1; i <= 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ResultRows/Row%02d", i);
        Control* row = to_control(page->get_node(name));
        ASSERT_NE(row, nullptr) << name;
        // Rows are numbered from 1, so Row01 lies at 0, Row02 at 54 and Row06 at 270.
        EXPECT_FLOAT_EQ(row->get_position().y, 54.0f * (i - 1));
    }
    auto* vitality = dynamic_cast<Label*>(page->get_node("ResultRows/Row02/NewValueLabel"));
    // The row keeps both ends of its roll as metadata, which gives the expected texts without
    // working the gains out again here.
    std::string old_text = page->get_node("ResultRows/Row02")->get_meta("result_old_value").str();
    std::string new_text = page->get_node("ResultRows/Row02")->get_meta("result_new_value").str();
    // Equal values would let the start and end checks pass without anything rolling.
    ASSERT_NE(old_text, new_text);
    EXPECT_EQ(vitality->get_text(), old_text) << "a rolling value starts at the old number";
    // Taps while the sound leads are ignored.
    EXPECT_TRUE(page->get_meta("sound_pending").as_bool());
    screens().request_result_skip();
    EXPECT_FALSE(page->get_meta("fast_finish_started").as_bool());
    session->wait(1.2);
    ASSERT_FALSE(page->get_meta("sound_pending").as_bool());
    // The page dims the dialog under it to a tenth.
    Image dimmed = session->capture_image();
    // Two patches low on the left and right are compared. The extra 2 absorbs rounding in dark
    // areas: a patch with a mean of 120 may be at most 14 once dimmed.
    for (Rect2 probe : {Rect2(100, 1050, 40, 40), Rect2(600, 1050, 40, 40)})
        EXPECT_LE(mean_light(dimmed, probe), 0.1 * mean_light(bare, probe) + 2.0)
            << probe.position.x;
    // The same request that was ignored during the sound's lead is now accepted and runs the rows
    // to their end.
    screens().request_result_skip();
    session->wait(1.0);
    EXPECT_TRUE(page->get_meta("reveal_complete").as_bool());
    // The label must land on the exact new value, not on the last number the roll happened to
    // show.
    EXPECT_EQ(vitality->get_text(), new_text);
    EXPECT_NE(std::find(screens().played_sounds.begin(), screens().played_sounds.end(),
                        "breakthrough_success"),
              screens().played_sounds.end());
    screens().close_breakthrough_result_dialog();
    session->frames(5);
    EXPECT_EQ(screens().result_dialog(), nullptr);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// A success redraws the leader's card on the map: the realm tag and words of the new stage,
// not the old stage's grey tag, also on the map the sect home parks and gives back.
TEST_F(BreakthroughScreensTest, ASuccessRedrawsTheCardsRealmTagAndWords) {
    // Shares its contents with the roster's leader, so the stage read from it after the
    // breakthrough is the new one.
    const Dict leader = host().roster.leader;
    const int64_t no = leader.get_int("registry_no");
    // Finds the card again on each call, since a redraw may put another node in its place, and
    // gives null when the card is not on the map.
    auto card_part = [&](const char* path) {
        Control* card = game().main_screen().role_card(no);
        return card ? card->get_node(path) : nullptr;
    };
    auto* tag = dynamic_cast<TextureRect*>(card_part("CharacterPreview/RealmTag"));
    ASSERT_NE(tag, nullptr);
    // Keeps the old stage's texture so that the later check can prove the tag changed, besides
    // matching the expected badge.
    const TextureRef before = tag->texture;
    open_for_leader();
    tap("BreakthroughDialog/SceneContent/GradeCards/GradeCardImmortal");
    session->frames(30);
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    session->wait(0.6);
    ASSERT_NE(screens().result_dialog(), nullptr);
    // Confirms that the leader did pass into the next realm; after a failure an unchanged tag
    // would be correct.
    ASSERT_EQ(people::cultivation_indices_from_step(people::current_small_level(leader)).realm, 1);
    screens().request_result_skip();
    session->wait(2.5);
    screens().close_breakthrough_result_dialog();
    session->frames(5);
    ASSERT_EQ(game().dialogs().depth(), 0);
    auto expect_new_stage = [&](const char* where) {
        SCOPED_TRACE(where);
        auto* shown = dynamic_cast<TextureRect*>(card_part("CharacterPreview/RealmTag"));
        auto* words = dynamic_cast<Label*>(card_part("CharacterPreview/LevelBadge"));
        ASSERT_TRUE(shown && words);
        // Textures are compared by address: the tag has to show the very texture registered under
        // the leader's present realm key.
        EXPECT_EQ(shown->texture.get(), ui::ui_texture(ui::realm_badge_texture_key(leader)).get());
        EXPECT_NE(shown->texture.get(), before.get());
        EXPECT_EQ(words->get_text(), ui::role_card_realm_text(leader));
        EXPECT_NE(words->get_text().find("筑基"), std::string::npos) << words->get_text();
    };
    expect_new_stage("after the result");
    // Leaves the map for the sect home and comes back, because a map that was put away could
    // return with the tag it had before.
    game().show_sect_home_screen();
    session->frames(3);
    session->back();
    session->frames(3);
    expect_new_stage("after the sect home");
}

// Runs a batch over two ready persons with an unready one between them: the listing, a change of
// grade for one row, the refusal one stone short and the run at exactly the total.
TEST_F(BreakthroughScreensTest, BatchOverMixedPersonsListsTheReadyAndRefusesShortFunds) {
    // The leader passes the first gate first, so the members stand below the strongest.
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
    // A Dict put into the roster shares its contents with these locals, which lets the test read a
    // person's level afterwards through its own variable.
    Dict a = member(2, "林青", 0, 100000);
    Dict idle = member(3, "未满", 0, 10);
    Dict b = member(4, "苏晚", 0, 100000);
    host().roster.members.clear();
    for (const Dict& p : {a, idle, b}) host().roster.members.push_back(p);
    screens().open_batch_breakthrough_dialog();
    session->frames(5);
    Control* batch = screens().batch_dialog();
    ASSERT_NE(batch, nullptr);
    Control* rows = to_control(batch->get_node("CharacterScroll/Rows"));
    // The unready person gets no row, and the row names carry the registry number padded to three
    // digits, in roster order.
    ASSERT_EQ(rows->get_child_count(), 2);
    EXPECT_EQ(rows->get_child(0)->get_name(), "Character_002");
    EXPECT_EQ(rows->get_child(1)->get_name(), "Character_004");

    // One row's grade changes only that row.
    screens().on_batch_row_grade_requested(4, "immortal");
    EXPECT_EQ(rows->get_child(1)->get_meta("grade_id").str(), "immortal");
    EXPECT_EQ(rows->get_child(0)->get_meta("grade_id").str(), "common");

    // Taken after the grade change, since the total depends on the grade chosen for each row.
    int64_t total = people::batch_breakthrough_total_cost(&host().people_host);
    host().roster.state.set("funds", total - 1);
    screens().confirm_batch_breakthrough();
    session->frames(3);
    EXPECT_FALSE(breakthrough_fields(host()).batch_pending) << "short of funds: nothing rolled";
    EXPECT_TRUE(session->visible_text_contains("灵石不足"));
    EXPECT_TRUE(session->visible_text_contains("领取补给"));
    // Closes the supply offer; the batch dialog under it stays and is confirmed again below.
    session->back();
    session->frames(20);

    // Exactly the total must be enough. Together with the refusal at one less, this fixes the
    // limit from both sides.
    host().roster.state.set("funds", total);
    screens().confirm_batch_breakthrough();
    ASSERT_TRUE(breakthrough_fields(host()).batch_pending);
    // Outlasts the 1.84 s of the batch burst, after which the planned outcomes are applied.
    session->wait(2.2);
    EXPECT_FALSE(breakthrough_fields(host()).batch_pending);
    const BatchSummary& s = screens().last_batch_summary;
    // No seed is set, so the test does not rely on who succeeds, just on both persons being
    // accounted for.
    EXPECT_EQ(s.successes + s.failures + s.refused, 2);
    EXPECT_EQ(s.refused, 0);
    // Both persons are charged whatever their outcome, so spending the exact total leaves nothing.
    EXPECT_EQ(host().roster.state.get_int("funds"), 0);
    EXPECT_EQ(people::current_small_level(idle), 0);
    EXPECT_NE(std::find(screens().played_sounds.begin(), screens().played_sounds.end(),
                        "breakthrough_charge"),
              screens().played_sounds.end());
}

// The batch counterpart of closing the single dialog early: the back request during the effect
// must still apply the planned outcomes, charge for them and clear the pending state.
TEST_F(BreakthroughScreensTest, ABatchClosedDuringItsEffectIsStillApplied) {
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
    Dict a = member(2, "林青", 0, 100000);
    host().roster.members.clear();
    host().roster.members.push_back(a);
    screens().open_batch_breakthrough_dialog();
    session->frames(5);
    int64_t funds = host().roster.state.get_int("funds");
    screens().confirm_batch_breakthrough();
    session->frames(3);
    session->back();
    session->frames(40);
    EXPECT_EQ(screens().batch_dialog(), nullptr);
    EXPECT_FALSE(breakthrough_fields(host()).batch_pending);
    EXPECT_LT(host().roster.state.get_int("funds"), funds);
    // One person was listed, so either a success or a failure must be on record; which of them
    // depends on the roll.
    EXPECT_EQ(screens().last_batch_summary.successes + screens().last_batch_summary.failures, 1);
}

// With half the batch planned to succeed the success sound starts 0.64 s into the burst and
// nothing follows; with none, the failure sound plays once the batch is applied.
TEST_F(BreakthroughScreensTest, TheBatchSuccessSoundComesWithTheBurst) {
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
    // The number of planned successes among two people: 1 is half the batch, 0 is none.
    for (int planned : {1, 0}) {
        SCOPED_TRACE(planned);
        // The roster is built anew for each case, because the run before may have moved a member
        // past the gate.
        host().roster.members.clear();
        host().roster.members.push_back(member(2, "林青", 0, 100000));
        host().roster.members.push_back(member(3, "白芷", 0, 100000));
        screens().open_batch_breakthrough_dialog();
        session->frames(5);
        ASSERT_NE(screens().batch_dialog(), nullptr);
        uint64_t seed = 1;
        // Plans the batch directly, with the selections of the open dialog and the game's own
        // generator, until the wished number succeeds. This is why the dialog has to be opened
        // before the search.
        for (;; ++seed) {
            host().rng.seed(seed);
            BatchPlan plan = plan_batch_breakthrough(
                &host().people_host, breakthrough_fields(host()).batch_selections, &host().rng);
            // Both members must be in the plan; with fewer, the wanted count could stand for a
            // different share of the batch.
            ASSERT_EQ(plan.people.size(), 2u);
            if (plan.planned_successes == planned) break;
        }
        // Planning used up draws, so the seed is set again and the confirmation repeats the plan
        // just found.
        host().rng.seed(seed);
        screens().played_sounds.clear();
        screens().confirm_batch_breakthrough();
        auto count = [&](const char* kind) {
            return std::count(screens().played_sounds.begin(), screens().played_sounds.end(),
                              std::string(kind));
        };
        // The checks fall at 0.55 s and 0.75 s, either side of the expected 0.64 s, and then at
        // 2.25 s, when the burst is over and the batch applied.
        session->wait(0.55);
        EXPECT_EQ(count("breakthrough_success"), 0);
        session->wait(0.2);
        EXPECT_EQ(count("breakthrough_success"), planned) << "0.64 s into the burst";
        EXPECT_TRUE(breakthrough_fields(host()).batch_pending) << "the burst runs 1.84 s";
        session->wait(1.5);
        EXPECT_FALSE(breakthrough_fields(host()).batch_pending);
        EXPECT_EQ(screens().last_batch_summary.successes, planned);
        EXPECT_EQ(count("breakthrough_success"), planned);
        // With one success the other person's failure stays silent; the failure sound is for a
        // batch in which nobody succeeded.
        EXPECT_EQ(count("breakthrough_failure"), 1 - planned);
        session->back();
        session->frames(20);
    }
}

// The funds a batch spends count for the task shown beside the open dialog at once.
TEST_F(BreakthroughScreensTest, ABatchMovesTheTaskShortcutAtOnce) {
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
    Dict& state = host().roster.state;
    // Past the last tutorial task the shortcut shows cycle tasks. The empty cycle task together
    // with the serial makes the refresh bring up the one that counts spent stones.
    state.set("tutorial_task_index", int64_t{tasks::TUTORIAL_TASK_COUNT});
    state.set("cycle_task", Dict());
    state.set("cycle_task_serial", int64_t{4});
    tasks::refresh_main_task_shortcut(game());
    // Read across a long name's line break.
    auto label = [&](const char* child) {
        // A missing shortcut or label reads as a marker text instead of a null access, so the
        // title check below fails with something readable.
        Control* c = game().main_screen_control(tasks::TASK_SHORTCUT_NODE);
        auto* l = c ? c->get_node_as<Label>(std::string("TaskFrameButton/") + child) : nullptr;
        std::string text = l ? l->get_text() : std::string("<none>");
        std::erase(text, '\n');
        return text;
    };
    // Makes sure the task on show is the one about spending; another task's progress would not
    // move with the batch.
    ASSERT_EQ(label("TaskTitle"), "消耗1000灵石");
    const std::string before = label("TaskProgress");
    host().roster.members.clear();
    host().roster.members.push_back(member(2, "林青", 0, 100000));
    screens().open_batch_breakthrough_dialog();
    session->frames(5);
    screens().confirm_batch_breakthrough();
    session->wait(2.2);
    ASSERT_FALSE(breakthrough_fields(host()).batch_pending);
    // The progress has to move while the dialog is still up, so a refresh made just on closing
    // would not be enough.
    ASSERT_NE(screens().batch_dialog(), nullptr);
    EXPECT_NE(label("TaskProgress"), before) << "the dialog is still open";
}

// Four and five rows are the two sides of the limit: four fit the view and hide both track and
// handle, five bring them out.
TEST_F(BreakthroughScreensTest, TheScrollTrackShowsOnlyBeyondFourRows) {
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
    for (int count : {4, 5}) {
        host().roster.members.clear();
        for (int i = 0; i < count; ++i)
            host().roster.members.push_back(member(10 + i, "门人", 0, 100000));
        // The second list is opened without closing the first, and the dialog found afterwards
        // must show the new count.
        screens().open_batch_breakthrough_dialog();
        session->frames(5);
        Control* batch = screens().batch_dialog();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(to_control(batch->get_node("CharacterScroll/Rows"))->get_child_count(), count);
        EXPECT_EQ(to_control(batch->get_node("ScrollTrack"))->is_visible(), count > 4) << count;
        EXPECT_EQ(to_control(batch->get_node("ScrollHandle"))->is_visible(), count > 4) << count;
    }
    // The handle follows the list down its track.
    auto* scroll =
        dynamic_cast<ScrollContainer*>(screens().batch_dialog()->get_node("CharacterScroll"));
    // The dialog left over from the loop is the one with five rows, so the list has somewhere to
    // scroll.
    Control* handle = to_control(screens().batch_dialog()->get_node("ScrollHandle"));
    float top = handle->get_position().y;
    scroll->set_scroll_vertical(scroll->max_scroll_vertical());
    session->frames(2);
    EXPECT_GT(handle->get_position().y, top);
}

// Ten people: only the rows near the view carry the row layout and a card; a press low on the
// track runs the list to its end, the handle dragged back runs it home, and the rows built
// again keep their grades.
TEST_F(BreakthroughScreensTest, TheBatchListBuildsTheRowsNearTheViewAndScrollsByItsTrack) {
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
    host().roster.members.clear();
    for (int i = 0; i < 10; ++i) host().roster.members.push_back(member(10 + i, "门人", 0, 100000));
    screens().open_batch_breakthrough_dialog();
    session->frames(5);
    Control* batch = screens().batch_dialog();
    ASSERT_NE(batch, nullptr);
    Control* rows = to_control(batch->get_node("CharacterScroll/Rows"));
    ASSERT_EQ(rows->get_child_count(), 10);
    // Tells a fully built row from a bare placeholder by the character preview inside it; all ten
    // rows exist as children either way.
    auto full = [&](int i) {
        return rows->get_child(i)->get_node("RoleHolder/CharacterTemplatePreview") != nullptr;
    };
    // At the top of the list rows 0 to 4 are built and rows 5 to 9 are placeholders.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(full(i), i < 5) << i;
    // Registry number 10 is row 0, which the scrolling below takes out of view and brings back.
    screens().on_batch_row_grade_requested(10, "immortal");

    Control* track = to_control(batch->get_node("ScrollTrack"));
    Rect2 t = track->get_global_rect();
    // Aims at the middle of the track's width and 4 above its lower end, so the press lands on the
    // track itself.
    session->driver().tap_at(Vector2(t.position.x + t.size.x * 0.5f, t.end().y - 4));
    session->frames(2);
    auto* scroll = dynamic_cast<ScrollContainer*>(batch->get_node("CharacterScroll"));
    EXPECT_FLOAT_EQ(scroll->get_scroll_vertical(), scroll->max_scroll_vertical());
    // At the end the halves have changed places: rows 5 to 9 are built and rows 0 to 4 have been
    // stripped again.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(full(i), i >= 5) << i;

    Control* handle = to_control(batch->get_node("ScrollHandle"));
    Rect2 h = handle->get_global_rect();
    Vector2 grip = h.position + h.size * 0.5f;
    // Grips the handle at its centre and pulls it 700 up in ten steps. The offset must stop at 0
    // however far the pointer travels.
    session->drag(grip, grip - Vector2(0, 700), 10);
    session->frames(2);
    EXPECT_FLOAT_EQ(scroll->get_scroll_vertical(), 0.0f);
    ASSERT_TRUE(full(0));
    // The grade chosen before the row was stripped must survive, both in its metadata and in the
    // words on its rebuilt button.
    EXPECT_EQ(rows->get_child(0)->get_meta("grade_id").str(), "immortal");
    auto* grade = dynamic_cast<Label*>(rows->get_child(0)->get_node("GradeButton/Label"));
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(grade->get_text(), "仙品筑基");
}

// The burst over the confirm button adds its light to what lies under it.
TEST_F(BreakthroughScreensTest, TheBurstDrawsAdditively) {
    open_for_leader();
    Node* fx = dialog()->get_node("SceneContent/ConfirmBreakthroughButton/BreakthroughClickEffect");
    ASSERT_NE(fx, nullptr);
    std::vector<TextureRef> frames = screens().click_effect_frames();
    ASSERT_FALSE(frames.empty());
    auto* burst = dynamic_cast<TextureRect*>(fx);
    // A frame from within the burst is put on by hand and shown, so the drawing can be checked
    // without running the animation or seeding an outcome.
    burst->set_texture(frames[10]);
    burst->show();
    DrawList list;
    draw_subtree_with_effects(burst, list);
    // An empty list would let the loop below pass without checking a single command.
    ASSERT_FALSE(list.commands().empty());
    for (const DrawCommand& c : list.commands()) EXPECT_EQ(c.blend, BlendMode::Additive);
}

}  // namespace
}  // namespace veltmar::breakthrough
