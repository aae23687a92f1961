#include "yunyou/yunyou_portrait.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/effects/effect_library.h"
#include "engine/render/font.h"
#include "people/portrait_rules.h"
#include "ui/covered_text.h"
#include "ui/role_card_scene.h"
#include "ui/text_contrast.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "yunyou/yunyou_rules.h"
#include "yunyou/yunyou_widgets.h"

namespace veltmar::yunyou {

namespace {

struct Head {
    TextureRef picture;
    Rect2 face;  // the face's part of the crop (0..1); empty when not known
};

struct Crops {
    // Background crops by the texture object they were cut from.
    std::map<const Texture*, TextureRef> backgrounds;
    // Round head crops by the portrait's path; null when its pixels could not be read.
    std::map<std::string, Head> heads;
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

Head head_crop(const std::string& path) {
    auto& cache = crops().heads;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    Head made;
    if (TextureRef source = ui::load_ui_image(path)) {
        const Image& image = source->image();
        const Rect2i used = image.empty() ? Rect2i() : image_opaque_bounds(image);
        if (used.w > 0 && used.h > 0) {
            const Rect2i square = head_crop_rect(image, used);
            TextureRef cut = Texture::create(image_crop(image, square), path + "#head");
            const float feather = std::max(1.0f, 0.015f * static_cast<float>(square.w));
            made.picture = apply_effect(cut, "circular_clip", {{"feather", feather}});
            if (people::is_person_portrait(path)) {
                // The portrait's face, carried into the crop's own coordinates.
                const Rect2 uv = people::PORTRAIT_FACE_UV;
                const Vector2 size{static_cast<float>(image.width),
                                   static_cast<float>(image.height)};
                const Vector2 at{static_cast<float>(square.x), static_cast<float>(square.y)};
                const float side = static_cast<float>(square.w);
                made.face = Rect2((uv.position * size - at) / side, uv.size * size / side);
            }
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

Rect2 caption_band(Vector2 extent) {
    return Rect2(-5, extent.y - CAPTION_BAND_RISE, extent.x + 10, CAPTION_BAND_HEIGHT);
}

int caption_font_size(const std::string& text, float max_width) {
    int size = CAPTION_LARGEST;
    while (size > CAPTION_SMALLEST && ui::text_width_for_font(text, size) > max_width) --size;
    return size;
}

void YunyouPortrait::configure(const Dict& person, Vector2 extent) {
    set_size(extent);
    ui::mark_portrait_ground(
        layer(this, "Background",
              background_crop(ui::load_ui_image(people::role_template_background_path(person))),
              Rect2({0, 0}, extent)));
    // A person without a portrait of their own shows the gender's, as on a role card.
    const Head head = head_crop(people::shown_portrait_card_path(person));
    if (head.picture) {
        const Vector2 inset = extent * 0.045f;
        TextureRect* shown = layer(this, "Head", head.picture, Rect2(inset, extent * 0.91f));
        if (shown) ui::mark_face(shown, head.face);
    }
    const int64_t level = std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7);
    const float room = extent.x + 8;
    const std::string realm = realm_name(level), own = person.get_string("name");
    std::string text = realm + own;
    int size = caption_font_size(text, room);
    const bool two_lines = ui::text_width_for_font(text, CAPTION_SMALLEST) > room;
    // Too long for one line at a size a phone reads: the realm stands on a line of its own,
    // over the hair at the seat's top, and the name keeps the band under the face, so a seat
    // never loses its realm and never hides the face behind two lines.
    if (two_lines) {
        text = realm + "\n" + own;
        size = std::min(caption_font_size(realm, room), caption_font_size(own, room));
    }
    auto name = ui::make_label(text, size, HAlign::Center);
    name->set_name("Name");
    name->mouse_filter = MouseFilter::Ignore;
    name->vertical_alignment = VAlign::Center;
    name->add_theme_font_size_override("font_size", size);
    name->add_theme_color_override("font_color", Color::from_html("#fff6dc"));
    name->add_theme_color_override("font_outline_color", Color::from_html("#2a1b0e"));
    name->add_theme_constant_override("outline_size", 4);
    const Rect2 band = caption_band(extent);
    if (two_lines) {
        // The realm's line at the seat's top, the name's where the one line would stand.
        const float line = text_line_height(name->text_style());
        const float first = CAPTION_BAND_HEIGHT / 2;
        const float gap = band.center().y - first - line;
        name->add_theme_constant_override("line_spacing", static_cast<int>(std::round(gap)));
        name->set_rect(Rect2(band.position.x, first - line / 2, band.size.x, 2 * line + gap));
    } else {
        name->set_rect(band);
    }
    // Each line on a band of ink: the realm over the hair and the frame, the name over the
    // robe, read on whatever colour lies under them.
    ui::ensure_words_band(add_child(std::move(name)));
}

}  // namespace veltmar::yunyou
