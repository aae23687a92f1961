#pragma once

// A run left open when the game closed: the prompt "远征未竟" offered once the loaded game's
// main screen shows, the way back into the run (the map drawn again and whatever waited
// there: a failure, an encounter, the check after a won battle) and its abandon, which
// settles the saved run as a failure without opening the map.

#include <functional>

namespace veltmar {
class Control;
}
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xuhai {

inline constexpr const char* RESUME_POPUP = "XuhaiResumePopup";

bool has_resumable_run(shell::GameHost& game);
void show_resume_prompt(shell::GameHost& game);
// The expedition dialog holding the resumed run, or null (the record named no route and was
// cleared). `follow_up` false draws the map and stops (a battle result takes over).
Control* resume_saved_run(shell::GameHost& game, bool follow_up = true);
// The saved run settled as given up, its save written off the frame: `done(false)` when
// that save failed (the saved run stays).
void abandon_saved_run(shell::GameHost& game, std::function<void(bool saved)> done);

}  // namespace veltmar::xuhai
