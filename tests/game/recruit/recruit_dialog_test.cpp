// The recruit dialog in the real game, headless: opening, signing on close, the refusals
// that close it, the reveal and its acceleration, the sign transition, help texts, reshaping
// and expulsion.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/effects/canvas_effects.h"
#include "engine/headless_driver.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "recruit/recruit_dialog.h"
#include "recruit/recruit_dialog_rules.h"
#include "recruit/recruit_module.h"
#include "recruit/recruit_reveal_effect.h"
#include "recruit/recruit_target_rules.h"
#include "recruit/reshape_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_stage_rules.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"
#include "ui/floating_gain.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"

namespace veltmar::recruit {
namespace {

// Plays the recruit dialog inside a running game whose user time is paused. An offer puts one
// candidate up, and closing the dialog signs that candidate into the roster, so tests that need a
// populated sect repeat the two steps. Results are read in three places: the roster and its state,
// the recruit fields on the host, and the nodes or text on screen. Tests about the reveal or the
// card's flight switch the interface effects on before they make the offer.
class RecruitDialogTest : public game_test::GameHostFixture {
  protected:
    RecruitDialogTest() : GameHostFixture("recruit") {
        start_new_game();
        game().set_user_time_paused(true);
        session->frames(2);
    }

    Control* dialog() { return recruit_dialog(game()); }
    // A fatal assertion inside a helper returns from the helper alone. After a failure here the
    // calling test runs on, so a later failure may only be a consequence of this one.
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    // The charge is what the player has already paid for the offer. It travels with the offer so
    // that a refusal can give it back, and it is empty when a test has no interest in payment.
    void offer(Dict charged = Dict()) {
        RecruitOffer o;
        o.charged = charged;
        ASSERT_TRUE(offer_recruit(game(), o));
        session->frames(3);
        ASSERT_NE(dialog(), nullptr);
    }
    // The close button is the signing itself. With no flight of the card to wait for, five frames
    // are enough for the dialog to be gone, and the caller can go straight on to the next offer.
    void sign_one() {
        offer();
        tap("RecruitDialog/CloseButton");
        session->frames(5);
        ASSERT_EQ(dialog(), nullptr);
    }
};

TEST_F(RecruitDialogTest, OpeningTwiceKeepsOneLevelAndTheBackRequestLeavesItOpen) {
    offer();
    const int depth = game().dialogs().depth();
    EXPECT_EQ(depth, 1);
    Control* first = dialog();
    offer();
    // The new offer puts a different node in the old one's place, and the unchanged depth shows
    // that it did not stack on top. The first pointer is only compared, since its node may no
    // longer exist.
    EXPECT_NE(dialog(), first);
    EXPECT_EQ(game().dialogs().depth(), depth);
    session->back();
    session->frames(3);
    EXPECT_NE(dialog(), nullptr) << "closing is signing";
    // Every node the layout names is there.
    for (const char* path : {"TitleLabel",
                             "RecruitRoleTemplate/RoleCardPreview",
                             "InnateTitle",
                             "TalentPanel/TalentFrame3",
                             "TalentPanel/TalentLabel0",
                             "TalentPanel/TalentHit2",
                             "RadarPanel/RadarBg",
                             "RadarPanel/Chart",
                             "RadarPanel/Point5",
                             "RadarPanel/ComprehensionValue",
                             "RadarPanel/AttackValue",
                             "RadarPanel/ValuePolygon",
                             "RadarPanel/ValueBorder",
                             "RootInfo/SpiritRootValue",
                             "RootInfo/LifespanValue",
                             "RootInfo/SpiritRootHelpHit",
                             "EvaluationTitle",
                             "Buttons/SpecialRerollButton",
                             "Buttons/SignButton",
                             "CloseButton"})
        EXPECT_NE(dialog()->get_node(path), nullptr) << path;
    // The layout has a sign button, but it must stay both hidden and disabled, because signing
    // goes through the close button.
    auto* sign = dynamic_cast<BaseButton*>(dialog()->get_node("Buttons/SignButton"));
    EXPECT_TRUE(sign && !sign->is_visible() && sign->is_disabled());
    EXPECT_EQ(dynamic_cast<Label*>(dialog()->get_node("TitleLabel"))->get_text(), "招纳贤士");
    EXPECT_EQ(recruit_fields(host()).candidate.get_string("source"), "xunyuan");
}

// The chart picture carries no lettering, so every value of the radar has its axis name
// beside it, on the side away from the chart, clear of the value.
// The chart's backdrop hexagon (centred at 228, 162 of its 396 x 338 picture) stands on the
// grid's centre (131, 141 of the 262 x 257 chart), undistorted.
TEST_F(RecruitDialogTest, TheRadarBackdropStandsOnItsGrid) {
    offer();
    auto* bg = dialog()->get_node_as<Control>("RadarPanel/RadarBg");
    auto* chart = dialog()->get_node_as<Control>("RadarPanel/Chart");
    ASSERT_TRUE(bg && chart);
    const Rect2 b = bg->get_rect(), c = chart->get_rect();
    // Scales a point of the picture to the size at which the control is laid out, then moves it to
    // the control's place. At half size, 198 x 169, the hexagon's centre would lie at (114, 81)
    // from the control's corner. Both controls are children of the radar panel, so the two results
    // share one coordinate space and can be compared directly.
    const Vector2 hexagon = b.position + b.size * Vector2{228.0f / 396, 162.0f / 338};
    const Vector2 grid = c.position + c.size * Vector2{131.0f / 262, 141.0f / 257};
    EXPECT_NEAR(hexagon.x, grid.x, 1.0f);
    EXPECT_NEAR(hexagon.y, grid.y, 1.0f);
    EXPECT_NEAR(b.size.x / b.size.y, 396.0f / 338, 0.01f) << "the hexagon keeps its shape";
}

TEST_F(RecruitDialogTest, EveryRadarValueHasItsAxisName) {
    offer();
    Control* panel = dialog()->get_node_as<Control>("RadarPanel");
    ASSERT_NE(panel, nullptr);
    // The names stand in the order of RADAR_VALUE_NODES, as one index picks both the value's node
    // and its name. Reordering one without the other pairs names with the wrong values.
    const char* names[] = {"悟性", "道心", "身法", "守御", "体魄", "攻击"};
    for (int axis = 0; axis < 6; ++axis) {
        SCOPED_TRACE(names[axis]);
        auto* value = panel->get_node_as<Label>(RADAR_VALUE_NODES[axis]);
        ASSERT_NE(value, nullptr);
        const Label* name = nullptr;
        // The name labels are found by their text among the panel's direct children, so a name
        // nested deeper would count as missing.
        for (const auto& child : panel->children())
            if (auto* l = dynamic_cast<Label*>(child.get()); l && l->get_text() == names[axis])
                name = l;
        ASSERT_NE(name, nullptr) << "no axis name";
        EXPECT_TRUE(name->is_visible());
        const Rect2 v = value->get_rect(), n = name->get_rect();
        const float centre = n.position.x + n.size.x * 0.5f;
        EXPECT_TRUE(centre >= v.position.x && centre <= v.position.x + v.size.x) << "beside it";
        const bool below = axis == 3;  // the axis straight down
        // The gap is signed: negative means the two rectangles overlap. With a value at y 100 and
        // 20 high, a name below it at y 122 gives 2 and passes, while one at y 118 gives -2 and
        // fails. For the other five axes the name stands above its value, so the subtraction runs
        // the other way.
        const float gap = below ? n.position.y - (v.position.y + v.size.y)
                                : v.position.y - (n.position.y + n.size.y);
        EXPECT_GE(gap, 0.0f) << "overlaps its value";
        EXPECT_LE(gap, 4.0f) << "too far from its value";
    }
}

TEST_F(RecruitDialogTest, ClosingSignsAndTheCardStandsOnTheMap) {
    const size_t cards = game().main_screen().role_card_count();
    sign_one();
    EXPECT_EQ(game().main_screen().role_card_count(), cards + 1);
    const int64_t no = host().roster.members.get_dict(0).get_int("registry_no");
    EXPECT_NE(game().main_screen().role_card(no), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
    // Signing uses the candidate up, so neither the current one nor the cached one may remain for
    // a later offer.
    EXPECT_TRUE(recruit_fields(host()).candidate.empty());
    EXPECT_TRUE(recruit_fields(host()).candidate_cache.empty());
}

// The map a signing leaves (kept, the newcomer's card added, the others moved to their seats)
// reads as the map built whole for the same sect: every card in its seat with its title, the
// same connectors.
TEST_F(RecruitDialogTest, SigningsKeepTheMapAndEveryCardInItsSeat) {
    // A snapshot by value, so it stays readable after the map and its cards are rebuilt.
    // Connectors are kept in the order of their layer's children and compared as a list, so a
    // different order counts as a difference too.
    struct Shown {
        std::map<int64_t, std::pair<Vector2, std::string>> cards;
        std::vector<Rect2> connectors;
    };
    main_screen::MainScreen& screen = game().main_screen();
    auto read = [&] {
        Shown shown;
        for (const Value& v : sect::get_roster(host().roster)) {
            const int64_t no = v.as_dict().get_int("registry_no", -1);
            Control* card = screen.role_card(no);
            // A roster entry without a card is passed over here. It shows up afterwards, when the
            // number of cards is compared with the size of the roster.
            if (!card) continue;
            auto* title = card->get_node_as<Label>("CharacterPreview/RoleLabel");
            shown.cards[no] = {card->get_position(), title ? title->get_text() : std::string()};
        }
        for (const auto& child : screen.connector_layer()->children())
            if (Control* c = child->as_control(); c && c->is_visible())
                shown.connectors.push_back(c->get_rect());
        return shown;
    };
    // A sect with halls to fill, where a newcomer moves others to other posts.
    ASSERT_TRUE(session->set_value("made_members", Value(int64_t{40})));
    ASSERT_TRUE(session->set_value("state.sect_level_index", Value(int64_t{9})));
    ASSERT_TRUE(session->set_value("state.sect_star", Value(int64_t{1})));
    // Builds the map for the enlarged sect, so that the first signing already starts from a full
    // map.
    game().show_main_screen();
    session->frames(2);
    for (int i = 0; i < 4; ++i) {
        // Fetched afresh on each pass, because the end of the pass rebuilds the map. Within a pass
        // the same pointer after the signing shows that the map was mended and not built again.
        Control* leader_card = screen.role_card(host().roster.leader.get_int("registry_no"));
        ASSERT_NE(leader_card, nullptr);
        // Read before the signing, which hands this number to the newcomer. Read afterwards, it
        // would name a person who is not there yet.
        const int64_t signed_no = host().roster.state.get_int("next_registry_no", 2);
        sign_one();
        EXPECT_EQ(screen.role_card(host().roster.leader.get_int("registry_no")), leader_card)
            << "signing " << i << " built the map again";
        const Shown mended = read();
        EXPECT_EQ(mended.cards.size(), sect::get_roster(host().roster).size());
        ASSERT_TRUE(mended.cards.count(signed_no)) << "signing " << i;
        // The same sect on a map built whole.
        game().show_main_screen();
        session->frames(2);
        const Shown whole = read();
        // With equal sizes, finding each card of the whole map in the mended one proves that both
        // hold the same people, with none left over on either side.
        ASSERT_EQ(whole.cards.size(), mended.cards.size());
        for (const auto& [no, card] : whole.cards) {
            ASSERT_TRUE(mended.cards.count(no)) << no;
            EXPECT_EQ(mended.cards.at(no).first, card.first) << "signing " << i << ", card " << no;
            EXPECT_EQ(mended.cards.at(no).second, card.second)
                << "signing " << i << ", card " << no;
        }
        EXPECT_EQ(mended.connectors, whole.connectors) << "signing " << i;
    }
}

TEST_F(RecruitDialogTest, AStaleGuardVacancyNeverLocksTheDialog) {
    // The record names guard seat 9, and its target index is counted down from GUARD_TARGET_BASE
    // by the same 9. The sect has no members at this point, yet the signing must go through and
    // add exactly one person.
    host().roster.state.set("expelled_slots",
                            Array{Dict{{"kind", "guard"},
                                       {"index", int64_t{9}},
                                       {"target_post", "宗门亲传"},
                                       {"target_member_index", GUARD_TARGET_BASE - 9},
                                       {"target_department_chain", ""}}});
    sign_one();
    EXPECT_EQ(host().roster.members.size(), 1u);
}

TEST_F(RecruitDialogTest, ARefusedSeatClosesTheDialogAndGivesBackTheCharge) {
    // The 70 is what the player has left after paying. The offer only carries the 30 along, so a
    // refund has to end at 70 + 30 = 100; 70 would mean the charge was lost, and 130 that it came
    // back twice.
    host().roster.state.set("aptitude_jade", int64_t{70});
    offer(Dict{{"aptitude_jade", int64_t{30}}});
    EXPECT_FALSE(host().roster.state.get_dict(RECRUIT_PENDING_OFFER_KEY).empty())
        << "the open offer is kept for the save";
    // The room goes before the player closes the dialog: three members fill stage 0.
    for (int i = 0; i < 3; ++i)
        host().roster.members.push_back(Dict{{"registry_no", int64_t{50 + i}}, {"name", "旧人"}});
    // The outer hall is opened with its post already taken, so that it leaves no free place for
    // the newcomer.
    host().roster.external_hall_unlocked = true;
    host().roster.external_hall_member = Dict{{"registry_no", int64_t{60}}, {"name", "执事"}};
    tap("RecruitDialog/CloseButton");
    session->frames(30);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(host().roster.state.get_int("aptitude_jade"), 100) << "the offer's charge came back";
    EXPECT_TRUE(host().roster.state.get_dict(RECRUIT_PENDING_OFFER_KEY).empty())
        << "given back, not kept as well";
    EXPECT_TRUE(session->visible_text_contains("已返还"));
    std::string why;
    // The refusal comes with a notice that waits for its button. It has to be acknowledged before
    // the stack can be expected to be empty.
    EXPECT_TRUE(session->tap_text("知道了", why)) << why;
    session->frames(30);
    EXPECT_EQ(game().dialogs().depth(), 0) << "no modal is left behind";
}

// Here the sect is full before the offer is made, so the refusal comes from offer_recruit itself:
// it returns false, no dialog opens, and 10 + 5 = 15 jade is back before a single frame has run.
// Only the message needs the frames that follow.
TEST_F(RecruitDialogTest, AFullSectRefusesTheOfferAndGivesBackTheCharge) {
    sect::set_sect_stage(host().roster.state, 0);
    for (int i = 0; i < 4; ++i)
        host().roster.members.push_back(Dict{{"registry_no", int64_t{70 + i}}});
    host().roster.state.set("aptitude_jade", int64_t{10});
    RecruitOffer o;
    o.charged = Dict{{"aptitude_jade", int64_t{5}}};
    EXPECT_FALSE(offer_recruit(game(), o));
    EXPECT_EQ(host().roster.state.get_int("aptitude_jade"), 15);
    EXPECT_EQ(dialog(), nullptr);
    session->frames(3);
    EXPECT_TRUE(session->visible_text_contains("宗门名额已满"));
}

TEST_F(RecruitDialogTest, SigningIsSavedInTheFramesAfterTheTap) {
    offer();
    tap("RecruitDialog/CloseButton");
    // The roster changes at once with the tap while the write to disk is put off, so for a few
    // frames the newcomer exists in memory alone.
    EXPECT_EQ(host().roster.members.size(), 1u);
    EXPECT_TRUE(shell::background_saves_pending(host())) << "not written in the tap's frame";
    session->frames(5);
    ASSERT_EQ(dialog(), nullptr);
    // Nothing may be pending any more before the restart, as the loaded game can only know the
    // signing from what was written by now.
    EXPECT_FALSE(shell::background_saves_pending(host()));
    // A restart that writes nothing on the way out, as after a crash.
    session->start(true);
    session->run_until_loaded();
    EXPECT_EQ(host().roster.members.size(), 1u) << "signed without waiting for the autosave";
}

TEST_F(RecruitDialogTest, HelpTextsOpenReplaceAndClose) {
    offer();
    // The reveal is complete headless, so the tap areas take the taps.
    tap("RecruitDialog/TalentPanel/TalentHit0");
    session->frames(2);
    Node* tip = dialog()->get_node("RecruitHelpTooltip");
    ASSERT_NE(tip, nullptr);
    // Taken as a string because the next tap may put another tooltip in this node's place. For the
    // same reason the node is looked up again below.
    const std::string first = dynamic_cast<Label*>(tip->get_node("Text"))->get_text();
    tap("RecruitDialog/RootInfo/SpiritRootHelpHit");
    session->frames(2);
    tip = dialog()->get_node("RecruitHelpTooltip");
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(dynamic_cast<Label*>(tip->get_node("Text"))->get_text(), first);
    // A press elsewhere closes it and signs nothing.
    session->driver().tap_at({20, 1300});
    session->frames(2);
    EXPECT_EQ(dialog()->get_node("RecruitHelpTooltip"), nullptr);
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(RecruitDialogTest, ReshapingPaysOncePerFrameAndRefreshesTheDialog) {
    offer();
    // Enough for exactly two reshapes at 20 each. Two requests with no frame between them take 40
    // to 20; after a frame has passed the button takes 20 to 0, and a third press finds too little
    // to pay with.
    host().roster.state.set("recruit_jade", int64_t{40});
    const std::string name = recruit_fields(host()).candidate.get_string("name");
    request_recruit_foundation_reshape(game());
    request_recruit_foundation_reshape(game());
    EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 20)
        << "two presses in one frame charge once";
    // The name stays while the roll mode changes: a reshape rolls the same person anew and does
    // not bring in someone else.
    EXPECT_EQ(recruit_fields(host()).candidate.get_string("name"), name);
    EXPECT_EQ(recruit_fields(host()).candidate.get_string("recruit_roll_mode"), "xunyuan_special");
    session->frames(1);
    EXPECT_TRUE(
        session->visible_text_contains(recruit_fields(host()).candidate.get_string("evaluation")))
        << "the refilled dialog shows the new evaluation";
    tap("RecruitDialog/Buttons/SpecialRerollButton");
    session->frames(2);
    EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 0);
    tap("RecruitDialog/Buttons/SpecialRerollButton");
    session->frames(2);
    EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 0) << "too little jade changes nothing";
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(RecruitDialogTest, WithoutItsLayoutTheDialogIsBuiltInCodeAndStillSigns) {
    // A layout that does not exist makes the dialog fall back to the one built in code. Its
    // buttons sit one level deeper, under Panel, which is why the reshape button's path below
    // differs from the other tests, while the close button keeps its path.
    recruit_fields(host()).dialog_scene = "scenes/no_such_recruit_dialog";
    offer();
    EXPECT_TRUE(session->visible_text_contains("招纳贤士"));
    EXPECT_TRUE(session->visible_text_contains("寻得一份名帖"));
    EXPECT_TRUE(session->visible_text_contains("综合评估"));
    const Dict candidate = recruit_fields(host()).candidate;
    EXPECT_TRUE(session->visible_text_contains(candidate.get_string("name") + " · "));
    EXPECT_TRUE(session->visible_text_contains(candidate.get_string("evaluation")));
    EXPECT_TRUE(session->capture("recruit_dialog_built.png"));
    // The reshape fills it again with the reshaped candidate.
    tap("RecruitDialog/Panel/Buttons/SpecialRerollButton");
    session->frames(3);
    // One reshape costs 20, so the 60 left here rests on a new game starting with 80. A change to
    // either number shows up in this line.
    EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 60);
    EXPECT_TRUE(
        session->visible_text_contains(recruit_fields(host()).candidate.get_string("evaluation")));
    tap("RecruitDialog/CloseButton");
    session->frames(5);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(host().roster.members.size(), 1u);
}

TEST_F(RecruitDialogTest, TheRevealTakesItsTimeAndATapSpeedsItUp) {
    // Set before the offer, because the reveal begins as the dialog opens.
    ui::set_ui_effects_override(true);
    offer();
    RecruitRevealController* reveal = recruit_reveal_controller(dialog());
    ASSERT_NE(reveal, nullptr);
    session->frames(3);
    ASSERT_TRUE(reveal->is_playing());
    EXPECT_FALSE(dialog()->get_node_as<Control>("RadarPanel")->is_visible()) << "staged in";
    // 2.59 s of reveal time: still playing shortly before, done shortly after.
    session->wait(2.45);
    // The waits add up to 2.45 s and then 2.70 s, on either side of the 2.59 s the reveal takes.
    // The few frames run before them use up part of the small margin on the early side.
    EXPECT_TRUE(reveal->is_playing());
    session->wait(0.25);
    EXPECT_FALSE(reveal->is_playing());
    EXPECT_NEAR(reveal->elapsed(), recruit_reveal_duration(REVEAL_GROUP_COUNT, true), 0.05);
    EXPECT_TRUE(dialog()->get_node_as<Control>("EvaluationTitle")->is_visible());

    // A tap elsewhere accelerates a new run four times; it does not sign.
    request_recruit_foundation_reshape(game());  // no jade: nothing; replay by hand
    reveal->play();
    session->frames(2);
    session->driver().tap_at({375, 700});
    session->frames(1);
    EXPECT_TRUE(reveal->is_accelerated());
    // At four times the speed, 0.75 s of waiting covers 3 s of the reveal, more than its 2.59 s.
    // At normal speed it would still be playing.
    session->wait(0.75);
    EXPECT_FALSE(reveal->is_playing());
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(RecruitDialogTest, RareTalentsAndHighEvaluationsSoundAndAReshapeWaitsForTheReveal) {
    ui::set_ui_effects_override(true);
    offer();
    // These copies share their contents with the stored candidate, so the tiers written through
    // them reach the reveal. A deep duplicate here would leave the dialog with the tiers that were
    // rolled.
    Dict candidate = recruit_fields(host()).candidate;
    Array traits = candidate.get_array("traits");
    const int tiers[] = {5, 0, 4, 1};
    for (int i = 0; i < 4; ++i) traits.get_dict(i).set("tier", int64_t{tiers[i]});
    RecruitRevealController* reveal = recruit_reveal_controller(dialog());
    ASSERT_NE(reveal, nullptr);
    // The offer has already begun a reveal with the rolled tiers, so it is played from the start
    // with the ones set above.
    reveal->play();
    session->frames(2);
    // A reshape press while the reveal plays does nothing.
    host().roster.state.set("recruit_jade", int64_t{100});
    request_recruit_foundation_reshape(game());
    EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 100);
    session->wait(3.0);
    ASSERT_FALSE(reveal->is_playing());
    const auto& sounds = reveal->played_sounds();
    // With tiers 5, 0, 4 and 1, only the first and third talents reach tier 4, which makes two
    // reward sounds.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "reward"), 2) << "talent slots 0 and 2";
    const std::string stamp = recruit_evaluation_sound(candidate.get_int("evaluation_index"));
    // The evaluation is whatever was rolled, and some evaluations have no sound of their own.
    // Where there is one, it is the last to play.
    if (!stamp.empty()) {
        EXPECT_EQ(sounds.back(), stamp);
    }
    request_recruit_foundation_reshape(game());
    EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 80)
        << "once the reveal is over it goes through";
    session->frames(3);
    EXPECT_TRUE(reveal->is_playing()) << "and the reveal plays again";
}

// Talents of tier 4 and 5 and a spirit root of tier 5 flash one cadence after their group:
// a burst of 190 over the frame's centre, drawn additively from frames whose dark ground is
// keyed out, gone after its nine frames.
TEST_F(RecruitDialogTest, RareTalentsAndAHighSpiritRootFlashOverTheirPlaces) {
    ui::set_ui_effects_override(true);
    offer();
    Dict candidate = recruit_fields(host()).candidate;
    Array traits = candidate.get_array("traits");
    const int tiers[] = {5, 0, 4, 1};
    for (int i = 0; i < 4; ++i) traits.get_dict(i).set("tier", int64_t{tiers[i]});
    // This index is the spirit root's tier. At 5 it adds a third flash to those of the two
    // talents.
    candidate.set("mentorship_index", int64_t{5});
    RecruitRevealController* reveal = recruit_reveal_controller(dialog());
    ASSERT_NE(reveal, nullptr);
    reveal->play();
    auto flashes = [&] {
        std::vector<Control*> out;
        // A burst that has ended can still be in the tree while it waits for deletion, so it is
        // left out of the count.
        for (Node* n : dialog()->find_children("RecruitQualityEffect*", false))
            if (Control* c = to_control(n); c && !c->is_queued_for_deletion()) out.push_back(c);
        return out;
    };
    // The bursts' rectangles are compared in the dialog's own coordinates, but the talent frames
    // lie inside a panel. Their centres have to be carried up through the transform first.
    auto centre_of = [&](const std::string& path) {
        Control* c = dialog()->get_node_as<Control>(path);
        return c->get_transform_to(dialog()).xform(c->get_size() * 0.5f);
    };
    // Talent 0 flashes from 0.54 s, talent 2 from 0.90 s; each lasts 9 × 0.055 s.
    session->wait(0.95);
    std::vector<Control*> now = flashes();
    // At 0.95 s both bursts are up: the first runs from 0.54 to 1.035 s and the second from 0.90
    // to 1.395 s. The first to start is also the first in the list, which the position checks
    // below rely on.
    ASSERT_EQ(now.size(), 2u) << "over talent frames 0 and 2";
    EXPECT_TRUE(session->capture("recruit_quality_flash.png"));
    for (Control* f : now) {
        EXPECT_EQ(f->get_size(), Vector2(QUALITY_EFFECT_SIZE, QUALITY_EFFECT_SIZE));
        const CanvasEffects* fx = canvas_effects(f);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->blend, std::optional<BlendMode>(BlendMode::Additive));
        auto* rect = dynamic_cast<TextureRect*>(f);
        ASSERT_TRUE(rect && rect->texture);
        EXPECT_NE(rect->texture.get(),
                  ui::load_ui_image(std::string(QUALITY_EFFECT_ROOT) + "/1.png").get())
            << "a keyed copy, not the frame itself";
    }
    const Vector2 first = now[0]->get_rect().center(), second = now[1]->get_rect().center();
    EXPECT_LT(first.distance_to(centre_of("TalentPanel/TalentFrame0")), 1.0f);
    EXPECT_LT(second.distance_to(centre_of("TalentPanel/TalentFrame2")), 1.0f);
    // The spirit root's group starts at 1.44 s, its flash a cadence later.
    session->wait(0.75);
    now = flashes();
    // Now at 0.95 + 0.75 = 1.70 s, past 1.395 s, when the second talent's burst ended.
    ASSERT_EQ(now.size(), 1u) << "the talents' bursts are over, the root's plays";
    EXPECT_LT(now[0]->get_rect().center().distance_to(centre_of("RootInfo/SpiritRootValue")), 1.0f);
    session->wait(1.0);
    EXPECT_TRUE(flashes().empty());
    // Counts the whole run, so it also rules out a short flash between the moments looked at: the
    // talents of tier 0 and 1 must not have started one.
    EXPECT_EQ(reveal->flashes_started(), 3u);
}

TEST_F(RecruitDialogTest, CloseDuringTheRevealSignsAndTheCardFliesToItsSeat) {
    ui::set_ui_effects_override(true);
    offer();
    session->frames(5);
    RecruitRevealController* reveal = recruit_reveal_controller(dialog());
    ASSERT_TRUE(reveal && reveal->is_playing());
    tap("RecruitDialog/CloseButton");
    session->frames(1);
    // Two flags are checked because they change at different moments: the recruit's own ends with
    // the landing, while the game's is only expected to follow a frame later.
    EXPECT_TRUE(recruit_fields(host()).transition_running);
    EXPECT_TRUE(game().recruit_transition_running()) << "the main time display is hidden";
    Node* canvas = game().get_node(TRANSITION_CANVAS_NAME);
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(canvas->get_node(ARRIVAL_CARD_NAME), nullptr);
    EXPECT_NE(canvas->get_node(ARRIVAL_BLOCKER_NAME), nullptr);
    // The close press and the reshape do nothing while it runs.
    handle_recruit_close_pressed(game());
    session->wait(0.6);
    // The main screen was rebuilt underneath; the canvas outlived the root clear.
    EXPECT_EQ(game().get_node(TRANSITION_CANVAS_NAME), canvas);
    // The newcomer is in the roster while the card is still flying. The signing is complete before
    // the landing, and the flight only decides when the card in the seat becomes visible.
    const int64_t no = host().roster.members.get_dict(0).get_int("registry_no");
    Control* seat = game().main_screen().role_card(no);
    ASSERT_NE(seat, nullptr);
    EXPECT_FALSE(seat->is_visible()) << "hidden until the landing";
    // Back while the card flies is swallowed: no quit prompt opens under it.
    session->back();
    EXPECT_EQ(game().dialogs().depth(), 0);
    EXPECT_FALSE(session->visible_text_contains("确定要退出"));
    session->wait(0.3);
    EXPECT_TRUE(session->capture("recruit_transition.png"));  // the card in flight, for a look
    session->wait(0.7);
    EXPECT_FALSE(recruit_fields(host()).transition_running);
    session->frames(1);
    EXPECT_FALSE(game().recruit_transition_running());
    // The new seat's "+10" rises over the top bar, from the sect power counter.
    Label* gain = nullptr;
    for (Control* c : game().floating_gains().active())
        if (auto* l = dynamic_cast<Label*>(c); l && l->get_text() == "+10") gain = l;
    ASSERT_NE(gain, nullptr) << "the gain was shown";
    Control* top = game().main_screen_control("TopFrame");
    ASSERT_NE(top, nullptr);
    // Being listed as active is not enough for the gain to be seen: drawn below the top frame, it
    // would be hidden behind it.
    EXPECT_GT(gain->get_z_index(), top->get_z_index());
    session->frames(20);
    EXPECT_TRUE(session->capture("recruit_sect_power_gain.png"));
    EXPECT_TRUE(game().main_screen().role_card(no)->is_visible());
    // Read through the pointer taken at the start of the flight, so the canvas has to outlive it.
    // Only the flying card is taken away.
    EXPECT_EQ(canvas->get_node(ARRIVAL_CARD_NAME), nullptr);
    // A single member shows that the second close press, made during the flight, signed nobody.
    EXPECT_EQ(host().roster.members.size(), 1u);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

TEST_F(RecruitDialogTest, ExpellingLeavesAVacancyTheNextRecruitRefills) {
    for (int i = 0; i < 3; ++i) sign_one();
    Dict second = host().roster.members.get_dict(1);
    // This only opens a question. The expulsion happens once the confirm button is tapped, after
    // the frames that bring the prompt up.
    request_expel_character(game(), second);
    session->frames(20);
    std::string why;
    ASSERT_TRUE(session->tap_text("确定", why)) << why;
    session->frames(30);
    // The expelled person's entry stays in the list as a vacancy, so the others keep their
    // positions. The next recruit goes into the same index 1 and uses up the recorded slot, where
    // appending would leave both behind.
    EXPECT_TRUE(host().roster.members.get_dict(1).get_bool("expelled_vacancy"));
    EXPECT_EQ(host().roster.state.get_array("expelled_slots").size(), 1u);
    EXPECT_EQ(game().main_screen().role_card(second.get_int("registry_no")), nullptr);
    sign_one();
    EXPECT_FALSE(host().roster.members.get_dict(1).get_bool("vacant"));
    EXPECT_TRUE(host().roster.state.get_array("expelled_slots").empty());
    // The leader has no seat to leave.
    request_expel_character(game(), host().roster.leader);
    session->frames(5);
    // An empty stack shows that not even the confirmation was opened for the leader.
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// A save that fails puts everything back: a reshape keeps its candidate and returns the jade,
// an expulsion keeps its person and the character detail stays open; a tip says so.
TEST_F(RecruitDialogTest, AFailedSaveUndoesAReshapeAndAnExpulsion) {
    for (int i = 0; i < 2; ++i) sign_one();
    offer();
    // A reshape is ignored while the reveal plays. Without this wait the jade would stay at 40 for
    // that reason, and the failed save would never be put to the test.
    session->frames(240);  // the reveal played out
    host().roster.state.set("recruit_jade", int64_t{40});
    // A deep copy, because a plain one shares its contents with the candidate and would change
    // along with it, making the comparison below hold whatever happened.
    const Dict before = recruit_fields(host()).candidate.duplicate(true);
    // Switched on only now, after the signings and the offer, so the reshape is the first thing to
    // meet a failing save.
    fail_saves();
    tap("RecruitDialog/Buttons/SpecialRerollButton");
    session->frames(2);
    EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 40);
    EXPECT_EQ(recruit_fields(host()).candidate, before);
    EXPECT_TRUE(session->visible_text_contains("保存失败，本次重塑未生效，玄晶已返还。"));
    EXPECT_NE(dialog(), nullptr);
    // Closing signs the candidate, which needs a save that works, so saving is restored first.
    mend_saves();
    tap("RecruitDialog/CloseButton");
    session->frames(60);
    ASSERT_EQ(dialog(), nullptr);

    Dict second = host().roster.members.get_dict(1);
    game().open_character_dialog(second);
    session->frames(30);
    ASSERT_NE(game().dialogs().dialog("character_dialog"), nullptr);
    fail_saves();
    request_expel_character(game(), second);
    session->frames(20);
    std::string why;
    ASSERT_TRUE(session->tap_text("确定", why)) << why;
    session->frames(10);
    EXPECT_FALSE(host().roster.members.get_dict(1).get_bool("vacant"));
    EXPECT_EQ(host().roster.members.get_dict(1).get_int("registry_no"),
              second.get_int("registry_no"));
    EXPECT_TRUE(host().roster.state.get_array("expelled_slots").empty());
    // The year's count of expulsions is part of what is put back. Left raised, it would record an
    // expulsion that never took place.
    EXPECT_EQ(host().roster.state.get_int("expulsions_this_year", 0), 0);
    EXPECT_TRUE(session->visible_text_contains("保存失败，未逐出弟子，请稍后重试"));
    EXPECT_NE(game().dialogs().dialog("character_dialog"), nullptr);
    mend_saves();
}

}  // namespace
}  // namespace veltmar::recruit
