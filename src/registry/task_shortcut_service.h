#pragma once

// The main screen's task shortcut as other features ask for it: rebuilt from the active task
// and its progress after a change that may move it. The tasks feature offers it once it is
// built, for the game it is built in; until then nobody does and the refresh is skipped.

namespace veltmar::registry {

struct TaskShortcutService {
    virtual ~TaskShortcutService() = default;
    // Nothing when the main screen is absent.
    virtual void refresh_main_task_shortcut() = 0;
};

}  // namespace veltmar::registry
