// Focusing the map on a person (a new recruit's seat, a department's new head, a death
// notice) in a running game with the whole HUD: the card, with the one it hangs from, lands
// in the part of the view the HUD leaves open, and nothing of the HUD lies on their words.

#include <gtest/gtest.h>

#include "core/record_io.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"
#include "ui/covered_text.h"
#include "ui/role_card_placement.h"

namespace veltmar::main_screen {
namespace {

constexpr const char* TWO_MEMBERS =
    R"([{"registry_no":2,"name":"林青","member_post":"外务堂主事","gender":"男",)"
    R"("age_months":240,"jianghu_level_index":0,"jianghu_sublevel_index":3},)"
    R"({"registry_no":3,"name":"苏婉","member_post":"外务堂弟子","gender":"女",)"
    R"("age_months":230,"jianghu_level_index":0,"jianghu_sublevel_index":1}])";

class OpenViewFocusTest : public game_test::GameHostFixture {
  protected:
    OpenViewFocusTest() : GameHostFixture("open_view_focus") {
        found_sect();
        game().set_user_time_paused(true);
        open_all_features();
        EXPECT_TRUE(session->set_value("members", parse_json(TWO_MEMBERS).value));
        game().show_main_screen();
        // The tournament flow polls once a while and puts its lines under the name plate.
        session->frames(150);
    }
};

TEST_F(OpenViewFocusTest, AFocusedCardAndTheCardItHangsFromStayClearOfTheHud) {
    MainScreen& screen = game().main_screen();
    Control* root = screen.main_screen();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->find_child("TournamentForecastBand"), nullptr);
    // The head of the outer hall hangs from the leader, its disciple from the head.
    const int64_t leader = host().roster.leader.get_int("registry_no", 1);
    struct Case {
        int64_t focused, above;
    } cases[] = {{2, leader}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        Control* card = screen.role_card(c.focused);
        Control* above = screen.role_card(c.above);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(above, nullptr);
        screen.animate_focus_on_person_card(Dict{{"registry_no", c.focused}}, 0.0, {});
        session->frames(2);
        for (const ui::CoveredText& t : ui::find_covered_text(&session->driver().tree(), root))
            for (Control* seen : {card, above})
                if (t.path.rfind(seen->get_path() + "/", 0) == 0) ADD_FAILURE() << ui::describe(t);
        // Both cards stand whole between the tournament lines and the task strip.
        for (Control* seen : {card, above}) {
            const Rect2 r = seen->get_global_rect();
            const Rect2 lines =
                root->find_child_as<Control>("TournamentForecastBand")->get_global_rect();
            const Rect2 strip =
                root->find_child_as<Control>("TaskShortcutButton")->get_global_rect();
            EXPECT_GE(r.position.y, lines.end().y) << seen->get_name();
            EXPECT_LE(r.end().y, strip.position.y) << seen->get_name();
        }
    }
}

}  // namespace
}  // namespace veltmar::main_screen
