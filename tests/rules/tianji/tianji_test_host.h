#pragma once

// The ranking world's host over a real game host (the module's own adapter), with a clock
// that moves only by the test's own steps (each reading of it) and a save that can be made
// to fail.

#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "tianji/tianji_module.h"

namespace veltmar::tianji::testing {

struct TianjiTestHost : HostTianji {
    TianjiTestHost() {
        host = &game;
        game.roster.state = shell::fresh_host_state(game);
        game.rng.seed(7);
        shell::roll_host_leader(game);
        game.roster.state.set("sect_name", "青云宗");
    }
    bool save_game() override {
        ++saves;
        return save_ok;
    }
    // Saved at once, as the base host does.
    void save_game_in_background(std::function<void()> put_back,
                                 std::function<void(bool saved)> answered) override {
        TianjiHost::save_game_in_background(std::move(put_back), std::move(answered));
    }
    // Every reading moves the clock by `tick`, as if that much work had been done.
    int64_t now_usec() override { return clock += tick; }

    void set_month(int64_t month_number) {
        state().set("year", month_number / 12);
        state().set("month", month_number % 12 + 1);
    }

    Host game;
    int64_t clock = 0;
    int64_t tick = 40;
    bool save_ok = true;
    int saves = 0;
};

}  // namespace veltmar::tianji::testing
