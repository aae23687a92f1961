#pragma once

// Art and screen layouts by path, with the caches the loading screen fills ahead of use:
// layouts once per run, textures first in first out within 128 entries and
// PRELOADED_TEXTURE_BYTES (those read through the shared cache, so a picture both hold is
// decoded and held once).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout.h"
#include "engine/render/texture.h"

namespace veltmar {
class Control;
class Label;
}  // namespace veltmar

namespace veltmar::shell {

// The preloads' budget: the pictures of screens not open yet that a phone keeps decoded.
inline constexpr size_t PRELOADED_TEXTURE_BYTES = size_t{16} << 20;

inline constexpr const char* SCREEN_BACKGROUND = "美术素材/UI控件/bg/bg1.png";

// A packaged path (optionally "res://"), or a file inside the packaged or the user folder;
// nothing else is opened. No caching.
TextureRef load_image_texture(const std::string& path);

class HostAssets {
  public:
    // The layout, loaded on first success and kept; a failure is tried again next time.
    LayoutRef feature_scene(const std::string& path);
    TextureRef cached_feature_texture(const std::string& path);
    // The loading's preload of a picture: as cached_feature_texture while the preloads' budget
    // has room for it beside what it holds, else nothing is decoded and null comes back (a
    // preload past the budget would be let go again, and all of them held by the loading at
    // once made its peak).
    TextureRef preload_texture(const std::string& path);
    // A picture every screen shows, loaded once and held for the run: the caches' first in
    // first out would drop it behind the preloads and decode it again on a screen change.
    TextureRef held_texture(const std::string& path);

    const std::map<std::string, LayoutRef>& feature_scene_cache() const { return scenes_; }
    TextureCache& feature_texture_cache() { return textures_; }

  private:
    std::map<std::string, LayoutRef> scenes_;
    TextureCache textures_{TextureCache::Limits{128, PRELOADED_TEXTURE_BYTES}};
    std::map<std::string, TextureRef> held_;
};

// The screen background: a full-rect image that covers, ignores input.
Control* add_background(Control* parent, HostAssets& assets);

// An icon and its figure as one row centred across `parent_width` at `y`: the label is as
// wide as its text in the game font (plus 4), left-aligned and centred on the icon.
void center_icon_label_pair(Control* icon, Label* label, float parent_width, float y,
                            Vector2 icon_size, float gap, int font_size);

}  // namespace veltmar::shell
