// Headless runs: no display, no audio device, whichever test starts SDL first.
#include <cstdlib>

namespace {
const bool headless_env = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
