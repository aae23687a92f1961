/*
 * Lets an override decide outright whether effects run, and otherwise judges by the name of the
 * SDL video driver, asked afresh on each call.
 */
#include "ui/ui_effects.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace veltmar::ui {

namespace {
std::optional<bool> g_override;

bool headless_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // Until SDL's video is initialised it reports no driver, so the environment variable stands
    // in.
    if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver) return false;
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}
}  // namespace

bool ui_effects_enabled() {
    if (g_override) return *g_override;
    return !headless_display();
}

void set_ui_effects_override(std::optional<bool> enabled) {
    g_override = enabled;
}

}  // namespace veltmar::ui
