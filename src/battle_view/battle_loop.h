#pragma once

// The live battle's coroutines on the tree's fixed ticks: the formation loop in waves of
// flying artifacts, one fighter's artifact cast, the direct duel, the waits in battle
// seconds and the ending. Only the running loop advances the battle clock; the casts read it.

#include <memory>
#include <string>

#include "core/value.h"
#include "engine/coroutine.h"

namespace veltmar::battle_view {

struct BattleSession;

// One fixed tick has passed; returns its length in real seconds.
Task<double> battle_tick(std::shared_ptr<BattleSession> s);
// Waits `duration` battle seconds tick by tick (at least one tick for a positive duration).
Task<> wait_battle_seconds(std::shared_ptr<BattleSession> s, double duration, bool advance_clock,
                           bool stop_on_cancel = true);
// False when no fighter of a standing side lives, the battle is cancelled or a side fell;
// true once the earliest cooldown is over or the dialog is gone.
Task<bool> wait_for_next_ready_actor(std::shared_ptr<BattleSession> s);

Task<> play_formation_battle_loop(std::shared_ptr<BattleSession> s);
Task<> play_formation_artifact_cast(std::shared_ptr<BattleSession> s, Dict actor);
Task<> play_direct_battle_loop(std::shared_ptr<BattleSession> s);
Task<> play_direct_battle_strike(std::shared_ptr<BattleSession> s, Dict actor);
// Decides the battle (by score, or as a retreat when the dialog went away), waits the finish
// delay and hands the result to the stage end.
Task<> end_live_battle(std::shared_ptr<BattleSession> s, double finish_delay);
// The back request in battle: the dialog closes and the result is handed over at once (a
// retreat, decided as one); at the first stage's gate a sect challenge is dropped instead.
void retreat_live_battle(std::shared_ptr<BattleSession> s);

}  // namespace veltmar::battle_view
