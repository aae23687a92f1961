#pragma once

// The executable's body: options, folders, then the game in a window, headless for a
// number of frames, or an automated run of a play script.

namespace veltmar::shell {

// The process exit code: 0, 1 on a failed run or check, 2 on bad options.
int run_game(int argc, char** argv);

}  // namespace veltmar::shell
