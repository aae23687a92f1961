#pragma once

// The battle screens as the host sees them: a feature module of its own (no saved state),
// whose game side offers the battle rules the live battle dialog and the screens a finished
// battle leads to.

#include <string>

#include "core/value.h"

namespace veltmar::battle {
class BattleHost;
}

namespace veltmar::battle_view {

// The end of a single battle that no stage flow takes (the treasure-map beast, an expedition
// fight, a sect challenge while its flow is absent): the stage is recorded, the dialog
// closed, the launcher's result handler runs and the run is emptied.
void finish_single_battle_stage(battle::BattleHost& host, bool success);

}  // namespace veltmar::battle_view
