#pragma once

// The main screen's nudges during the tutorial chain: after 30 s without a press a finger
// bounces twice on the encounter button; on a brand-new game the task guide's opening
// lesson takes the screen instead. Neither runs once the chain is done or the tutorials
// were skipped.

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::tasks {

inline constexpr double XUNYUAN_IDLE_GUIDE_DELAY = 30.0;
inline constexpr const char* XUNYUAN_IDLE_FINGER_NODE = "XunyuanIdleGuideFinger";
inline constexpr int FLOATING_UI_LAYER = 4000;

// Every frame in MAIN.
void update_xunyuan_idle_guide(shell::GameHost& game, double delta);
// True when the opening lesson has taken over the screen.
bool ensure_startup_xunyuan_guide(shell::GameHost& game);
void show_xunyuan_idle_guide(shell::GameHost& game);
// A press in MAIN: the timer starts again and a finger on screen goes.
void mark_main_user_activity(shell::GameHost& game);
void remove_xunyuan_idle_finger(shell::GameHost& game);
// The host rebuilt its screen.
void reset_xunyuan_idle_guide(shell::GameHost& game);
double xunyuan_idle_elapsed(shell::GameHost& game);

}  // namespace veltmar::tasks
