/*
 * Finds layouts and pictures by path and keeps what it loads, so later screens need not load it
 * again. A feature texture is looked for in this object's cache, then the shared cache, then
 * through the plain loader. A failed load returns null and leaves no entry in these maps. The two
 * helpers at the end use the results: one builds a page background from a held picture, the other
 * places an icon and its label.
 */
#include "shell/host_assets.h"

#include <algorithm>
#include <cmath>

#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "platform/worker_thread.h"
#include "ui/text_styling.h"
#include "ui/window_layout_service.h"

namespace veltmar::shell {

TextureRef load_image_texture(const std::string& path) {
    // A leading slash skips the first loader; a relative path that it cannot open still gets the
    // contained lookup below.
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
    // Through the shared cache: a screen's node reads the same path there, and one picture
    // decoded for both is held once.
    TextureRef t = !path.empty() && path[0] != '/' ? texture_cache().get(path) : nullptr;
    // Reached for an absolute path, which the shared cache is not asked for, and for a relative
    // one it could not supply.
    if (!t) t = load_image_texture(path);
    if (!t) return nullptr;
    textures_.put(path, t);  // FIFO within the count and byte limits; too big stays out
    return t;
}

TextureRef HostAssets::preload_texture(const std::string& path) {
    if (TextureRef hit = textures_.peek(path)) return hit;
    const Vector2 size = texture_file_size(path);
    // Four bytes a pixel, reckoned before anything is decoded: 1024 by 1024 comes to 4 MiB, so
    // with 13 MiB already held the 16 MiB budget refuses it.
    const size_t bytes = static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4;
    if (textures_.bytes() + bytes > textures_.limits().max_bytes) return nullptr;
    return cached_feature_texture(path);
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

void center_icon_label_pair(Control* icon, Label* label, float parent_width, float y,
                            Vector2 icon_size, float gap, int font_size) {
    if (!icon || !label) return;
    // With a parent 200 wide, a 24 by 24 icon, gap 6, font size 20 and text 45.2 wide, the label
    // is 46 + 4 = 50 wide and 30 high. The row of 80 starts at x 60, the label at x 90 and 3 above
    // y, so both share a centre line.
    const float label_w = std::ceil(ui::text_width_for_font(label->get_text(), font_size)) + 4;
    const float label_h = std::max(icon_size.y, font_size + 10.0f);
    const float start = (parent_width - (icon_size.x + gap + label_w)) / 2;
    icon->set_rect({start, y, icon_size.x, icon_size.y});
    label->set_rect({start + icon_size.x + gap, y - (label_h - icon_size.y) / 2, label_w, label_h});
    label->horizontal_alignment = HAlign::Left;
    label->vertical_alignment = VAlign::Center;
}

}  // namespace veltmar::shell
