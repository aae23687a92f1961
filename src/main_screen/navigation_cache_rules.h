#pragma once

// When the built main screen may be parked for a visit to the sect home and put back
// unchanged: the content stamp and the two decisions.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/value.h"
#include "sect/sect_roster.h"

namespace veltmar::main_screen {

// What the map was built from, told apart without hashing it (with 2,000 persons their hash
// takes 20 ms): every container the state and the seats reach, by identity and change count
// in walk order, and the hall flags. Equal stamps mean unchanged contents; a stamp that
// differs may still hold the same contents (a record replaced by its copy).
struct MapContentStamp {
    std::vector<std::pair<const void*, uint64_t>> containers;
    bool external_hall_unlocked = false;
    bool inner_hall_unlocked = false;
    bool operator==(const MapContentStamp&) const = default;
};
MapContentStamp main_map_content_stamp(const sect::SectRoster& roster);

// Parking needs mode MAIN, no dialog open and a built screen layout.
bool may_park_main_screen(bool mode_main, int dialog_pause_depth, bool main_screen_valid);

enum class RestoreDecision { NothingParked, Discard, Reuse };
RestoreDecision restore_decision(bool has_parked, bool unchanged);

}  // namespace veltmar::main_screen
