#pragma once

// The main screen's task shortcut as other features ask for it: rebuilt from the active task
// and its progress after a change that may move it. The tasks feature offers it once it is
// built; until then nobody does and the refresh is skipped.

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::registry {

struct TaskShortcutService {
    virtual ~TaskShortcutService() = default;
    // Nothing when the main screen is absent.
    virtual void refresh_main_task_shortcut(shell::GameHost& game) = 0;
};

}  // namespace veltmar::registry
