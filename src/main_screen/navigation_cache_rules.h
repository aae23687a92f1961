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
// Taking a stamp also watches its containers (WATCH_YIELDING where no one else does), so
// `map_content_unchanged` tells an untouched sect from the watch counts alone, without the
// walk (some 92,000 containers with 2,000 persons: 8 ms).
struct MapContentStamp {
    std::vector<std::pair<const void*, uint64_t>> containers;
    bool external_hall_unlocked = false;
    bool inner_hall_unlocked = false;
    // The slots watching the containers and their counts when taken, and the roster's own
    // containers (replaced whole, they move no count).
    std::vector<std::pair<uint32_t, uint64_t>> watches;
    std::vector<const void*> roots;
    bool operator==(const MapContentStamp& o) const {
        return containers == o.containers && external_hall_unlocked == o.external_hall_unlocked &&
               inner_hall_unlocked == o.inner_hall_unlocked;
    }
};
MapContentStamp main_map_content_stamp(const sect::SectRoster& roster);
// Whether the roster still holds what `stamp` was taken of: as `stamp ==` a new stamp of it,
// from the watch counts when none moved, else by a walk that stops at the first difference.
bool map_content_unchanged(const MapContentStamp& stamp, const sect::SectRoster& roster);

// Parking needs mode MAIN, no dialog open and a built screen layout.
bool may_park_main_screen(bool mode_main, int dialog_pause_depth, bool main_screen_valid);

enum class RestoreDecision { NothingParked, Discard, Reuse };
RestoreDecision restore_decision(bool has_parked, bool unchanged);

}  // namespace veltmar::main_screen
