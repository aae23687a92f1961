#pragma once

// A saved run brought back: the live run record rebuilt from the state's `xuhai_saved_run`
// (older records brought up to date), before the map is drawn again or the run is settled.

#include "core/value.h"

namespace veltmar::xuhai {

// The live record of a saved run: the catalogue route, the formation, every saved key, the
// pity, the exploration number, the relic fields of an older record, each group's route,
// the four shield fields and the transient keys cleared. Empty when the record names no
// route of the catalogue. Groups are not calibrated here (the caller's battle rules do).
Dict run_from_saved(const Dict& state, const Dict& record);

}  // namespace veltmar::xuhai
