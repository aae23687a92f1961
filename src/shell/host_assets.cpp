#include "shell/host_assets.h"

#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "platform/worker_thread.h"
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

class HostAssets::AheadWorker : public platform::WorkerThread<std::vector<Decoded>> {};

void HostAssets::decode_ahead(std::vector<std::string> paths) {
    if (ahead_) return;
    ahead_ = std::make_shared<AheadWorker>();
    const bool started = ahead_->start([paths = std::move(paths)] {
        std::vector<Decoded> out;
        for (const std::string& path : paths) {
            if (path.empty() || path[0] == '/') continue;  // contained paths are checked later
            ResolvedPath r = resolve_asset_path(path);
            if (!r.ok) continue;
            Image image = image_decode_file(r.path);
            if (!image.empty()) out.push_back({path, std::move(image)});
        }
        return out;
    });
    if (!started) ahead_.reset();
}

bool HostAssets::decode_ahead_settled() {
    if (!ahead_) return true;
    if (!ahead_->is_finished()) return false;
    for (Decoded& d : ahead_->join()) decoded_.emplace(std::move(d.path), std::move(d.image));
    ahead_.reset();
    return true;
}

TextureRef HostAssets::cached_feature_texture(const std::string& path) {
    if (TextureRef hit = textures_.peek(path)) return hit;
    TextureRef t;
    if (auto it = decoded_.find(path); it != decoded_.end()) {
        t = Texture::create(std::move(it->second), path);
        decoded_.erase(it);
    }
    if (!t) t = load_image_texture(path);
    if (!t) return nullptr;
    textures_.put(path, t);  // FIFO within the count and byte limits; too big stays out
    return t;
}

TextureRef HostAssets::held_texture(const std::string& path) {
    auto it = held_.find(path);
    if (it != held_.end()) return it->second;
    TextureRef t = texture_cache().get(path);
    if (t) held_[path] = t;  // a missing picture is looked for again
    return t;
}

Control* add_background(Control* parent, HostAssets& assets) {
    if (!parent) return nullptr;
    auto* bg = parent->create_named<TextureRect>("PageBackground");
    if (TextureRef held = assets.held_texture(SCREEN_BACKGROUND)) {
        bg->texture_path = SCREEN_BACKGROUND;
        bg->set_texture(std::move(held));
    } else {
        bg->set_texture_path(SCREEN_BACKGROUND);
    }
    bg->stretch_mode = StretchMode::KeepAspectCovered;
    bg->ignore_texture_size = true;
    bg->mouse_filter = MouseFilter::Ignore;
    bg->set_full_rect();
    if (auto* service = ui::WindowLayoutService::of(parent->get_tree()))
        service->register_fullscreen(bg);
    return bg;
}

}  // namespace veltmar::shell
