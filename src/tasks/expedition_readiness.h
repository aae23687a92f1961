#pragma once

// Whether an expedition can be entered now, for the availability of the expedition tasks:
// a saved run on a known route; or an attempt left, a formation with someone seated, a safe
// box within its capacity and a route open to the sect whose entry value the carried items
// meet. False while the expedition's run is not offered.

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::tasks {

bool expedition_can_start(shell::GameHost& game);

}  // namespace veltmar::tasks
