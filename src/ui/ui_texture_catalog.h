#pragma once

// The one table of interface art: short texture keys to packaged paths (data/ui_textures.json)
// and the nine-patch margin of each key.

#include <string>
#include <string_view>
#include <vector>

namespace veltmar::ui {

inline constexpr std::string_view UI_TEXTURE_TABLE_PATH = "data/ui_textures.json";
inline constexpr std::string_view UI_TEXTURE_FALLBACK_KEY = "panel";
inline constexpr int UI_TEXTURE_DEFAULT_MARGIN = 12;

// The key's art path; a key the table lacks takes the fallback key's path.
std::string ui_texture_path(std::string_view key);
std::vector<std::string> ui_texture_keys();
// Nine-patch margin in pixels, the same on all four sides.
int ui_texture_margin(std::string_view key);
// The first bright button key whose art path is `path`, or empty.
std::string bright_button_key_for_path(std::string_view path);

}  // namespace veltmar::ui
