#include "yunyou/yunyou_portrait.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/effects/effect_library.h"
#include "people/portrait_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "yunyou/yunyou_rules.h"
#include "yunyou/yunyou_widgets.h"

namespace veltmar::yunyou {

namespace {

struct Crops {
    // Background crops by the texture object they were cut from.
    std::map<const Texture*, TextureRef> backgrounds;
    // Round head crops by the portrait's path; null when its pixels could not be read.
    std::map<std::string, TextureRef> heads;
};

Crops& crops() {
    static Crops c;
    return c;
}

TextureRef background_crop(const TextureRef& source) {
    if (!source) return nullptr;
    auto& cache = crops().backgrounds;
    auto it = cache.find(source.get());
    if (it != cache.end()) return it->second;
    TextureRef cut = source;
    const Image& image = source->image();
    if (!image.empty()) {
        Rect2i used = image_opaque_bounds(image);
        if (used.w > 0 && used.h > 0 && (used.w < image.width || used.h < image.height))
            cut = Texture::create(image_crop(image, used), source->name() + "#used");
    }
    cache.emplace(source.get(), cut);
    return cut;
}

TextureRef head_crop(const std::string& path) {
    auto& cache = crops().heads;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    TextureRef made;
    if (TextureRef source = ui::load_ui_image(path)) {
        const Image& image = source->image();
        const Rect2i used = image.empty() ? Rect2i() : image_opaque_bounds(image);
        if (used.w > 0 && used.h > 0) {
            const Rect2i square = head_crop_rect(image, used);
            TextureRef cut = Texture::create(image_crop(image, square), path + "#head");
            const float feather = std::max(1.0f, 0.015f * static_cast<float>(square.w));
            made = apply_effect(cut, "circular_clip", {{"feather", feather}});
        }
    }
    cache.emplace(path, made);
    return made;
}

TextureRect* layer(Control* parent, const char* name, TextureRef texture, Rect2 rect) {
    return picture(parent, name, std::move(texture), rect);
}

}  // namespace

Rect2i head_crop_rect(const Image& image, Rect2i used) {
    const int edge =
        std::max(1, static_cast<int>(std::floor(std::min(0.52 * used.w, 0.52 * used.h))));
    double centre = used.x + used.w / 2.0;
    const int band = std::max(1, static_cast<int>(std::floor(0.65 * edge)));
    if (!image.empty()) {
        const Rect2i top =
            image_opaque_bounds(image_crop(image, Rect2i{used.x, used.y, used.w, band}));
        if (top.w > 0 && top.h > 0) centre = used.x + top.x + top.w / 2.0;
    }
    int left = static_cast<int>(std::lround(centre - edge / 2.0));
    left = std::clamp(left, used.x, std::max(used.x, used.x + used.w - edge));
    return Rect2i{left, used.y, edge, edge};
}

int caption_font_size(const std::string& text, float max_width) {
    int size = CAPTION_LARGEST;
    while (size > CAPTION_SMALLEST && ui::text_width_for_font(text, size) > max_width) --size;
    return size;
}

size_t head_crop_count() {
    return crops().heads.size();
}

void YunyouPortrait::configure(const Dict& person, Vector2 extent) {
    set_size(extent);
    layer(this, "Background",
          background_crop(ui::load_ui_image(people::role_template_background_path(person))),
          Rect2({0, 0}, extent));
    // A person without a portrait of their own shows the gender's, as on a role card.
    if (TextureRef head = head_crop(people::shown_portrait_card_path(person))) {
        const Vector2 inset = extent * 0.045f;
        layer(this, "Head", head, Rect2(inset, extent * 0.91f));
    }
    const int64_t level = std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7);
    const float room = extent.x + 8;
    const std::string realm = realm_name(level), own = person.get_string("name");
    std::string text = realm + own;
    int size = caption_font_size(text, room);
    float height = 24;
    // Too long for one line at a size a phone reads: the realm stands on a line of its own
    // above the name, so a seat never loses it.
    if (ui::text_width_for_font(text, CAPTION_SMALLEST) > room) {
        text = realm + "\n" + own;
        size = std::min(caption_font_size(realm, room), caption_font_size(own, room));
        height = 2 * (size + 2);
    }
    auto name = ui::make_label(text, size, HAlign::Center);
    name->set_name("Name");
    name->mouse_filter = MouseFilter::Ignore;
    name->vertical_alignment = VAlign::Center;
    name->set_rect(Rect2(-5, extent.y - height, extent.x + 10, height));
    name->add_theme_font_size_override("font_size", size);
    name->add_theme_color_override("font_color", Color::from_html("#fff6dc"));
    name->add_theme_color_override("font_outline_color", Color::from_html("#2a1b0e"));
    name->add_theme_constant_override("outline_size", 4);
    add_child(std::move(name));
}

}  // namespace veltmar::yunyou
