#pragma once

// Whether interface animations run. They are off on a headless display (nothing would see
// them and tests want settled states); tests that time an effect switch them on.

#include <optional>

namespace veltmar::ui {

bool ui_effects_enabled();
// Overrides the display check; nullopt goes back to it.
void set_ui_effects_override(std::optional<bool> enabled);

}  // namespace veltmar::ui
