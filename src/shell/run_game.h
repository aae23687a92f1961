#pragma once

#include <string>

// The executable's body: options, folders, then the game in a window, headless for a
// number of frames, or an automated run of a play script.

namespace veltmar::shell {

// The process exit code: 0, 1 on a failed run or check, 2 on bad options.
int run_game(int argc, char** argv);

// The system's modal error box, waiting for its button; a quit signal meanwhile ends the
// process at once with code 1, as it ends every other start (the box is shown only where
// nothing is held that a save would keep).
void show_error_box(const char* title, const std::string& message);

}  // namespace veltmar::shell
