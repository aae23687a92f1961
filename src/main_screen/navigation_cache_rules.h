#pragma once

// When the built main screen may be parked for a visit to the sect home and put back
// unchanged: the content signature and the two decisions.

#include <cstdint>

#include "core/value.h"
#include "sect/sect_roster.h"

namespace veltmar::main_screen {

// A deep hash of a record's contents; a dict's key order does not count.
uint64_t value_content_hash(const Value& value);

// One hash over the whole state and every seat container, by value.
uint64_t main_map_content_signature(const sect::SectRoster& roster);

// Parking needs mode MAIN, no dialog open and a built screen layout.
bool may_park_main_screen(bool mode_main, int dialog_pause_depth, bool main_screen_valid);

enum class RestoreDecision { NothingParked, Discard, Reuse };
RestoreDecision restore_decision(bool has_parked, uint64_t parked_signature,
                                 uint64_t current_signature);

}  // namespace veltmar::main_screen
