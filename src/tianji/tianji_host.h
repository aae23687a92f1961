#pragma once

// What the ranking world asks of the game: the state it lives in, the sect's own people
// and their numbers, the saves, a portrait pick and the microsecond clock its budgets run
// on. The module answers it from the live host; tests give a fake with a clock of their
// own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::tianji {

class TianjiHost {
  public:
    virtual ~TianjiHost() = default;
    virtual Dict& state() = 0;
    // The sect's roster in its one order, the dead included, vacant seats not.
    virtual Array roster() = 0;
    // The people rules over the live sect (the boards of the player's own people).
    virtual people::PeopleHost* people() = 0;
    // 战力 of one of the sect's own people.
    virtual int64_t own_battle_power(const Dict& person) = 0;
    // The refinement stars' combat bonuses of any person's record.
    virtual Dict refinement_bonuses(const Dict& /*person*/) { return Dict(); }
    // The same portrait card for the same gender and seed text.
    virtual std::string fixed_portrait_card_path(std::string_view gender,
                                                 std::string_view seed) = 0;
    // One roster calculation scope around a walk of the sect's people.
    virtual void begin_roster_calculation() {}
    virtual void end_roster_calculation() {}
    // A synchronous save of the whole game; false when it failed (nothing changed).
    virtual bool save_game() = 0;
    // The save of a change already made in memory: `answered(saved)` once it is written or
    // not, `put_back` run before it when not. The game's host writes it on the save worker
    // and answers in a later frame; this one saves here.
    virtual void save_game_in_background(std::function<void()> put_back,
                                         std::function<void(bool saved)> answered) {
        const bool saved = save_game();
        if (!saved && put_back) put_back();
        if (answered) answered(saved);
    }
    // The main thread's CPU clock in microseconds, which budgets read (platform::FrameBudget).
    virtual int64_t now_usec() = 0;
};

}  // namespace veltmar::tianji
