// The breakthrough screens in the real game, headless: the dialog from a ready card, the
// grade selection, the refusals that draw no roll, the roll kept when the dialog closes
// during the effect, the result page's rolling rows and skip, and the batch over mixed
// persons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "breakthrough/breakthrough_module.h"
#include "breakthrough/breakthrough_screens.h"
#include "engine/containers.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "ui/dialog_stack.h"

namespace veltmar::breakthrough {
namespace {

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

class BreakthroughScreensTest : public game_test::GameHostFixture {
  protected:
    BreakthroughScreensTest() : GameHostFixture("breakthrough") {
        start_new_game();
        game().set_user_time_paused(true);
        session->frames(2);
        host().roster.state.set("funds", int64_t{100000000});
        Dict leader = host().roster.leader;
        people::start_cultivation_bank_segment(leader, 0, people::cultivation_gate_cap_exp(8));
        people::update_person_jianghu_level(leader, &host().people_host, false);
    }

    BreakthroughScreens& screens() { return *breakthrough_screens(game()); }
    Control* dialog() { return screens().breakthrough_dialog(); }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    void open_for_leader() {
        tap("FullCardHit");
        session->frames(5);
        ASSERT_NE(dialog(), nullptr);
    }
    Control* card(const char* name) {
        return to_control(dialog()->get_node(std::string("SceneContent/GradeCards/") + name));
    }
};

TEST_F(BreakthroughScreensTest, AReadyCardOpensTheDialogWithTheSpiritGradeSelected) {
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
    session->frames(20);
    EXPECT_EQ(dialog()->get_meta("selected_grade_id").str(), "immortal");
    EXPECT_FLOAT_EQ(card("GradeCardImmortal")->get_scale().x, 1.0f);
    EXPECT_FLOAT_EQ(card("GradeCardSpirit")->get_scale().x, 0.965f);
}

TEST_F(BreakthroughScreensTest, APersonNotAtTheGateGetsTheNoticeAndNoDialog) {
    Dict idle = member(5, "未满", 0, 10);
    screens().open_breakthrough_dialog(idle);
    session->frames(3);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(session->visible_text_contains("此人尚未修至当前关口。"));
}

TEST_F(BreakthroughScreensTest, FundsOneShortDrawNoRollAndPlayNothing) {
    open_for_leader();
    int64_t cost = people::breakthrough_cost(host().roster.leader, "spirit", &host().people_host);
    host().roster.state.set("funds", cost - 1);
    // The generator's next draw, then the same state again for the comparison.
    host().rng.seed(host().seed);
    int64_t before = host().rng.randi_range(0, 1 << 30);
    host().rng.seed(host().seed);
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    session->frames(3);
    EXPECT_FALSE(breakthrough_fields(host()).pending.active);
    EXPECT_FALSE(dialog()->get_meta("breakthrough_resolving", false).as_bool());
    EXPECT_TRUE(screens().played_sounds.empty());
    EXPECT_EQ(host().rng.randi_range(0, 1 << 30), before) << "no roll was drawn";
    EXPECT_EQ(host().roster.state.get_int("funds"), cost - 1);
    EXPECT_TRUE(session->visible_text_contains(FUNDS_SHORT_NOTICE));
}

TEST_F(BreakthroughScreensTest, TwoQuickPressesStartOneSequence) {
    open_for_leader();
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    screens().confirm_breakthrough_with_effect(host().roster.leader);
    session->frames(15);
    EXPECT_EQ(std::count(screens().played_sounds.begin(), screens().played_sounds.end(),
                         std::string("breakthrough_charge")),
              1);
    // Nothing tells the outcome before the result page.
    EXPECT_EQ(std::count(screens().played_sounds.begin(), screens().played_sounds.end(),
                         std::string("breakthrough_success")),
              0);
    auto* close = dynamic_cast<BaseButton*>(dialog()->get_node("CloseButton"));
    EXPECT_TRUE(close->is_disabled());
}

// The back request during the effect closes the dialog; the roll drawn at the press is
// applied and saved, so a failure cannot be taken back.
TEST_F(BreakthroughScreensTest, ClosingDuringTheEffectStillAppliesTheRoll) {
    open_for_leader();
    int64_t funds = host().roster.state.get_int("funds");
    int64_t cost = people::breakthrough_cost(host().roster.leader, "spirit", &host().people_host);
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    session->frames(3);
    ASSERT_TRUE(breakthrough_fields(host()).pending.active);
    session->back();
    session->frames(30);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(breakthrough_fields(host()).pending.active);
    EXPECT_EQ(host().roster.state.get_int("funds"), funds - cost);
    EXPECT_EQ(screens().result_dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
    EXPECT_TRUE(std::filesystem::exists(host().save_path)) << "the outcome was saved";
    // The effect's end finds nothing left to apply.
    session->wait(1.0);
    EXPECT_EQ(host().roster.state.get_int("funds"), funds - cost);
}

TEST_F(BreakthroughScreensTest, TheResultPageRollsItsRowsSkipsAndClosesBoth) {
    open_for_leader();
    tap("BreakthroughDialog/SceneContent/GradeCards/GradeCardImmortal");
    session->frames(5);
    tap("BreakthroughDialog/SceneContent/ConfirmBreakthroughButton");
    session->wait(0.6);
    Control* page = screens().result_dialog();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(
        people::cultivation_indices_from_step(people::current_small_level(host().roster.leader))
            .realm,
        1);
    // Six rows from a layout with six; each 54 below the one before.
    for (int i = 1; i <= 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ResultRows/Row%02d", i);
        Control* row = to_control(page->get_node(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_FLOAT_EQ(row->get_position().y, 54.0f * (i - 1));
    }
    auto* vitality = dynamic_cast<Label*>(page->get_node("ResultRows/Row02/NewValueLabel"));
    std::string old_text = page->get_node("ResultRows/Row02")->get_meta("result_old_value").str();
    std::string new_text = page->get_node("ResultRows/Row02")->get_meta("result_new_value").str();
    ASSERT_NE(old_text, new_text);
    EXPECT_EQ(vitality->get_text(), old_text) << "a rolling value starts at the old number";
    // Taps while the sound leads are ignored.
    EXPECT_TRUE(page->get_meta("sound_pending").as_bool());
    screens().request_result_skip();
    EXPECT_FALSE(page->get_meta("fast_finish_started").as_bool());
    session->wait(1.2);
    ASSERT_FALSE(page->get_meta("sound_pending").as_bool());
    screens().request_result_skip();
    session->wait(1.0);
    EXPECT_TRUE(page->get_meta("reveal_complete").as_bool());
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

TEST_F(BreakthroughScreensTest, BatchOverMixedPersonsListsTheReadyAndRefusesShortFunds) {
    // The leader passes the first gate first, so the members stand below the strongest.
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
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
    ASSERT_EQ(rows->get_child_count(), 2);
    EXPECT_EQ(rows->get_child(0)->get_name(), "Character_002");
    EXPECT_EQ(rows->get_child(1)->get_name(), "Character_004");

    // One row's grade changes only that row.
    screens().on_batch_row_grade_requested(4, "immortal");
    EXPECT_EQ(rows->get_child(1)->get_meta("grade_id").str(), "immortal");
    EXPECT_EQ(rows->get_child(0)->get_meta("grade_id").str(), "common");

    int64_t total = people::batch_breakthrough_total_cost(&host().people_host);
    host().roster.state.set("funds", total - 1);
    screens().confirm_batch_breakthrough();
    session->frames(3);
    EXPECT_FALSE(breakthrough_fields(host()).batch_pending) << "short of funds: nothing rolled";
    EXPECT_TRUE(session->visible_text_contains(FUNDS_SHORT_NOTICE));
    session->back();
    session->frames(20);

    host().roster.state.set("funds", total);
    screens().confirm_batch_breakthrough();
    ASSERT_TRUE(breakthrough_fields(host()).batch_pending);
    session->wait(2.2);
    EXPECT_FALSE(breakthrough_fields(host()).batch_pending);
    const BatchSummary& s = screens().last_batch_summary;
    EXPECT_EQ(s.successes + s.failures + s.refused, 2);
    EXPECT_EQ(s.refused, 0);
    EXPECT_EQ(host().roster.state.get_int("funds"), 0);
    EXPECT_EQ(people::current_small_level(idle), 0);
    EXPECT_NE(std::find(screens().played_sounds.begin(), screens().played_sounds.end(),
                        "breakthrough_charge"),
              screens().played_sounds.end());
}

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
    EXPECT_EQ(screens().last_batch_summary.successes + screens().last_batch_summary.failures, 1);
}

TEST_F(BreakthroughScreensTest, TheScrollTrackShowsOnlyBeyondFourRows) {
    ASSERT_TRUE(people::apply_person_breakthrough(host().roster.leader, "immortal",
                                                  &host().people_host, false));
    for (int count : {4, 5}) {
        host().roster.members.clear();
        for (int i = 0; i < count; ++i)
            host().roster.members.push_back(member(10 + i, "门人", 0, 100000));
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
    Control* handle = to_control(screens().batch_dialog()->get_node("ScrollHandle"));
    float top = handle->get_position().y;
    scroll->set_scroll_vertical(scroll->max_scroll_vertical());
    session->frames(2);
    EXPECT_GT(handle->get_position().y, top);
}

}  // namespace
}  // namespace veltmar::breakthrough
