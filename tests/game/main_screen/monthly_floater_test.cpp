// The monthly gains that rise over the role cards in a running game: each "+N" reads against
// the portrait it crosses, in the window a player first gets, all the way up.

#include <gtest/gtest.h>

#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"

namespace veltmar::main_screen {
namespace {

class MonthlyFloaterTest : public game_test::GameHostFixture {
  protected:
    MonthlyFloaterTest() : GameHostFixture("monthly_floater") {
        found_sect();
        game().set_user_time_paused(true);
        open_all_features();
        game().show_main_screen();
        session->frames(30);
    }
};

TEST_F(MonthlyFloaterTest, ACardsGainReadsOverItsPortraitAsItRises) {
    MainScreen& screen = game().main_screen();
    screen.center_on_leader();
    session->frames(2);
    const int64_t leader = host().roster.leader.get_int("registry_no", 1);
    ASSERT_NE(screen.role_card(leader), nullptr);
    host().pending_monthly_point_gains.push_back(Dict{{"registry_no", leader}, {"amount", 110}});
    int seen = 0;
    for (int frame = 0; frame < 150; frame += 6) {
        session->frames(6);
        Control* card = screen.role_card(leader);
        if (!card || !card->find_child("MonthlySpiritGain", true)) continue;
        ++seen;
        for (const std::string& low : session->low_contrast_text(450, 800))
            ADD_FAILURE() << "frame " << frame << ": " << low;
        if (frame == 6) session->capture("monthly_floater.png", 450, 800);
    }
    EXPECT_GT(seen, 10);
}

}  // namespace
}  // namespace veltmar::main_screen
