#include "shell/host_assets.h"

#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "ui/window_layout_service.h"

namespace veltmar::shell {

TextureRef load_image_texture(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    if (!absolute)
        if (TextureRef t = load_texture(path)) return t;
    // Absolute paths pass only inside the packaged or the user folder.
    ResolvedPath r = resolve_contained_path(path);
    if (!r.ok) return nullptr;
    return load_texture_file(r.path);
}

LayoutRef HostAssets::feature_scene(const std::string& path) {
    auto it = scenes_.find(path);
    if (it != scenes_.end()) return it->second;
    if (!layout_exists(path)) return nullptr;  // a missing layout is normal until it ships
    LayoutRef layout = load_layout(path);
    if (layout) scenes_[path] = layout;
    return layout;
}

TextureRef HostAssets::cached_feature_texture(const std::string& path) {
    if (TextureRef hit = textures_.peek(path)) return hit;
    TextureRef t = load_image_texture(path);
    if (!t) return nullptr;
    textures_.put(path, t);  // FIFO within the count and byte limits; too big stays out
    return t;
}

Control* add_background(Control* parent) {
    if (!parent) return nullptr;
    auto* bg = parent->create_named<TextureRect>("PageBackground");
    bg->set_texture_path(SCREEN_BACKGROUND);
    bg->stretch_mode = StretchMode::KeepAspectCovered;
    bg->ignore_texture_size = true;
    bg->mouse_filter = MouseFilter::Ignore;
    bg->set_full_rect();
    if (auto* service = ui::WindowLayoutService::of(parent->get_tree()))
        service->register_fullscreen(bg);
    return bg;
}

}  // namespace veltmar::shell
