#pragma once

// A host of the ranking world over a real game host's records and services, with a clock
// that moves only by the test's own steps (each reading of it, and each advance) and a save
// that can be made to fail.

#include <string>

#include "sect/roster_rules.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "tianji/tianji_host.h"
#include "tianji/tianji_system_rules.h"

namespace veltmar::tianji::testing {

struct TianjiTestHost : TianjiHost {
    TianjiTestHost() {
        game.roster.state = shell::fresh_host_state(game);
        game.rng.seed(7);
        shell::roll_host_leader(game);
        game.roster.state.set("sect_name", "青云宗");
    }
    Dict& state() override { return game.roster.state; }
    Array roster() override { return sect::get_roster(game.roster); }
    people::PeopleHost* people() override { return &game.people_host; }
    int64_t own_battle_power(const Dict& person) override {
        return game.people_host.sect_battle_power(person);
    }
    Dict refinement_bonuses(const Dict& person) override {
        return game.people_host.refinement_bonuses(person);
    }
    std::string fixed_portrait_card_path(std::string_view gender, std::string_view seed) override {
        return std::string(gender) + "|" + std::string(seed);
    }
    void begin_roster_calculation() override { shell::begin_roster_calculation(game); }
    void end_roster_calculation() override { shell::end_roster_calculation(game); }
    bool save_game() override {
        ++saves;
        return save_ok;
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
