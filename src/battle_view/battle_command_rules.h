#pragma once

// The sect leader's orders (掌门令) in a live battle: "strong", "shield" and "rescue", each
// for one command point while the player side stands. Hidden in every launcher of the game,
// kept working for a run that asks for them.

#include <string>

#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr double RESCUE_GUARD_SECONDS = 2.4;
inline constexpr double SHIELD_COMMAND_RESTORE = 0.25;

// True when a point is left and the player side stands (the buttons are enabled).
bool battle_command_available(const Dict& run);
// Spends a point and acts; false (nothing spent) when no point is left or the player side
// has fallen. An unknown id spends the point and does nothing else.
bool use_formation_battle_command(Dict run, const std::string& command_id);

}  // namespace veltmar::battle_view
