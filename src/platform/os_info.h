#pragma once

// What the game asks of the operating system: its name and whether the run is headless.

#include <string>
#include <string_view>

namespace veltmar::platform {

// "Linux", "Windows", "macOS" or "Android".
std::string_view os_name();
// The system's release ("6.8.0-45-generic", "14" on a phone), or "unknown".
std::string os_version();
bool is_android();
// The run takes the Android paths (a phone, or `--platform android` on the desktop, where
// the store and ad plug-ins are simulations).
bool android_paths();
void set_android_paths(bool on);

// True when set (the executable's --headless flag), else when the environment looks like
// CI without a display (CI=true and no DISPLAY).
bool is_headless();
void set_headless(bool headless);
bool headless_from_environment();

}  // namespace veltmar::platform
