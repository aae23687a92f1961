/*
 * Turns texture keys into pictures, style boxes and ready-made controls, and builds the fonts and
 * theme the interface shares. One process-wide state keeps the results: each is made at first
 * request and reused until reset_ui_texture_state drops it. Keys pass through the catalog for
 * their path, then through the texture cache or a file load. The fonts build on one another, since
 * figure_font and heavy_font copy the faces of ui_font and the theme uses ui_font itself. The
 * state has no lock, so calls must not overlap across threads.
 */
#include "ui/ui_textures.h"

#include <map>

#include "engine/render/font.h"
#include "ui/button_feedback.h"
#include "ui/level_color_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_texture_catalog.h"

namespace veltmar::ui {

namespace {

struct UiTextureState {
    std::map<std::string, TextureRef, std::less<>> cache;  // null: missing, not retried
    FontRef font;
    FontRef figure_font;
    FontRef heavy_font;
    ThemeRef theme;
};

UiTextureState& state() {
    static UiTextureState s;
    return s;
}

// Texture and rect kinds the theme covers with the game font.
constexpr const char* TEXT_KINDS[] = {"Label",    "Button",   "CheckButton",  "OptionPicker",
                                      "LineEdit", "TextEdit", "RichTextLabel"};
constexpr const char* FONT_SLOTS[] = {"font", "normal_font", "bold_font", "italics_font",
                                      "bold_italics_font"};

// Covers normal, hover and pressed but not disabled; make_main_texture_button sets that one
// itself, while apply_scene_texture_button leaves it as it was.
void show_texture_in_button(TextureButton* b, const TextureRef& t) {
    b->texture_normal = t;
    b->texture_hover = t;
    b->texture_pressed = t;
}

}  // namespace

TextureRef load_ui_image(std::string_view path) {
    if (path.empty()) return nullptr;
    if (TextureRef t = texture_cache().get(path)) return t;
    return load_texture_file(path);
}

TextureRef ui_texture(std::string_view key) {
    auto& cache = state().cache;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // An unknown key resolves to the fallback path, so it yields the panel picture, which is then
    // cached under the key that was asked for.
    TextureRef t = load_ui_image(ui_texture_path(key));
    // A picture that did not load is asked for again (the texture cache remembers it missing
    // until the asset folder changes): kept here it would stay missing for the whole run.
    if (t) cache.emplace(std::string(key), t);
    return t;
}

FontRef ui_font() {
    UiTextureState& s = state();
    // The brush face's fine strokes blur to grey in a small window: its small print is drawn
    // emboldened there (below 19 pixels: up to a 31 of the design at the default window). Its
    // figures stand little more than half its size: figures and letters come from the plain
    // face, which stands them three quarters high.
    if (!s.font) {
        // The system face leads; the game face follows, or the default font's faces when the game
        // font file is absent. figure_font and heavy_font copy this list in the same order.
        std::vector<Font::FaceSource> faces{
            {SYSTEM_FALLBACK_FONT, 0, false, SMALL_PRINT_PIXELS, true}};
        if (asset_exists(GAME_FONT_FILE)) {
            faces.push_back({GAME_FONT_FILE, 0, false, SMALL_PRINT_PIXELS});
        } else if (FontRef fallback = Font::default_font()) {
            for (int i = 0; i < fallback->face_count(); ++i)
                faces.push_back(
                    {fallback->face_path(i), 0, false, i == 0 ? SMALL_PRINT_PIXELS : 0});
        }
        s.font = Font::open(faces);
    }
    // A default font taken here is kept like an opened one, so the face list is not tried again
    // until the state is reset.
    if (!s.font) s.font = Font::default_font();
    return s.font;
}

FontRef figure_font() {
    UiTextureState& s = state();
    if (!s.figure_font) {
        // Puts one more entry of the system face ahead of all the faces copied from the game font.
        std::vector<Font::FaceSource> faces{{SYSTEM_FALLBACK_FONT, 0, true}};
        if (FontRef game = ui_font())
            for (int i = 0; i < game->face_count(); ++i) faces.push_back(game->face(i));
        s.figure_font = Font::open(faces);
        if (!s.figure_font) s.figure_font = ui_font();
    }
    return s.figure_font;
}

FontRef heavy_font() {
    UiTextureState& s = state();
    if (!s.heavy_font) {
        std::vector<Font::FaceSource> faces;
        // The game font's faces, each drawn emboldened at every size.
        if (FontRef game = ui_font())
            for (int i = 0; i < game->face_count(); ++i) {
                Font::FaceSource face = game->face(i);
                // A face emboldened only below some size becomes bold at every size; one with
                // neither the flag nor a threshold stays as it is.
                face.bold = face.bold || face.bold_below > 0;
                faces.push_back(face);
            }
        s.heavy_font = faces.empty() ? nullptr : Font::open(faces);
        if (!s.heavy_font) s.heavy_font = ui_font();
    }
    return s.heavy_font;
}

ThemeRef apply_game_font_theme(Control* root) {
    UiTextureState& s = state();
    // Built once and shared: every root given this theme holds the same object, so changing it
    // affects them all.
    if (!s.theme) {
        s.theme = std::make_shared<Theme>();
        FontRef font = ui_font();
        s.theme->default_font = font;
        for (const char* kind : TEXT_KINDS)
            for (const char* slot : FONT_SLOTS) s.theme->set_font(slot, kind, font);
    }
    // With a null root the theme is just built and returned, which is how game_theme uses this.
    if (root) root->theme = s.theme;
    return s.theme;
}

ThemeRef game_theme() {
    return apply_game_font_theme(nullptr);
}

void reset_ui_texture_state() {
    // Later requests rebuild everything. A control that already has the old theme keeps it until
    // apply_game_font_theme is called on it again.
    state() = UiTextureState{};
}

StyleBoxRef make_ui_style(std::string_view key, int content_margin) {
    StyleBoxTexture tex;
    tex.texture = ui_texture(key);
    // Without a loaded picture the box carries the path in its place.
    if (!tex.texture) tex.texture_path = ui_texture_path(key);
    float m = static_cast<float>(ui_texture_margin(key));
    for (float& v : tex.margins) v = m;
    tex.draw_center = true;
    StyleBoxRef box = StyleBox::make_texture(tex);
    // Independent of the nine-patch margin: key "card" with content_margin 20 gets 48 for the
    // picture's borders and 20 for the content on each side.
    for (float& v : box->content_margin) v = static_cast<float>(content_margin);
    return box;
}

namespace {
// Gives the control the picture's own size and fits it into the wanted box by scale, keeping the
// aspect. A 200x100 picture in a 100x100 box gets min(0.5, 1) = 0.5 and shows as 100x50, so the
// control's size stays 200x100. The position is used as given, with no offset to centre the result
// in the box.
template <class T>
void fit_native(T* c, const TextureRef& t, Vector2 position, Vector2 size) {
    c->set_position(position);
    // With no picture there is no native size, so the control takes the box itself at scale 1.
    if (!t) {
        c->set_custom_minimum_size(size);
        c->set_size(size);
        c->set_scale({1, 1});
        return;
    }
    Vector2 native = t->size();
    c->set_custom_minimum_size(native);
    c->set_size(native);
    // The floor of 1 keeps a picture of zero width or height from dividing by zero.
    float s = std::min(size.x / std::max(1.0f, native.x), size.y / std::max(1.0f, native.y));
    c->set_scale({s, s});
}
}  // namespace

std::unique_ptr<TextureRect> make_main_texture_rect(std::string_view key, Vector2 position,
                                                    Vector2 size) {
    auto r = std::make_unique<TextureRect>();
    TextureRef t = ui_texture(key);
    if (t)
        r->set_texture(t);
    else
        r->set_texture_path(ui_texture_path(key));  // draws the placeholder
    r->ignore_texture_size = true;
    r->stretch_mode = StretchMode::KeepAspectCentered;
    r->mouse_filter = MouseFilter::Ignore;
    fit_native(r.get(), t, position, size);
    return r;
}

std::unique_ptr<TextureButton> make_main_texture_button(std::string_view key, Vector2 position,
                                                        Vector2 size) {
    auto b = std::make_unique<TextureButton>();
    TextureRef t = ui_texture(key);
    show_texture_in_button(b.get(), t);
    b->texture_disabled = t;
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::KeepAspectCentered;
    b->focus_mode = FocusMode::None;
    fit_native(b.get(), t, position, size);
    return b;
}

// Sets the picture and how it is drawn on an existing control; position, size and scale are left
// to the caller.
void apply_scene_texture_rect(TextureRect* rect, std::string_view key) {
    if (!rect) return;
    if (TextureRef t = ui_texture(key))
        rect->set_texture(t);
    else
        rect->set_texture_path(ui_texture_path(key));
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::KeepAspectCentered;
    rect->mouse_filter = MouseFilter::Ignore;
}

void apply_scene_texture_button(TextureButton* button, std::string_view key) {
    if (!button) return;
    // The key is recorded even when its picture did not load, and a later call with another key
    // replaces it.
    button->set_meta("ui_texture_key", Value(std::string(key)));
    show_texture_in_button(button, ui_texture(key));
    button->ignore_texture_size = true;
    button->stretch_mode = StretchMode::KeepAspectCentered;
    button->focus_mode = FocusMode::None;
}

Vector2 native_texture_size(std::string_view key, Vector2 fallback) {
    TextureRef t = ui_texture(key);
    return t ? t->size() : fallback;
}

void apply_native_scene_texture_rect(TextureRect* rect, std::string_view key, Vector2 position,
                                     Vector2 fallback_size) {
    if (!rect) return;
    apply_scene_texture_rect(rect, key);
    // The fallback size counts only when the picture is missing; a loaded one sets the size, with
    // no fitting into a box as fit_native does.
    Vector2 size = native_texture_size(key, fallback_size);
    rect->set_position(position);
    rect->set_custom_minimum_size(size);
    rect->set_size(size);
    rect->set_scale({1, 1});
}

void apply_native_scene_texture_button(TextureButton* button, std::string_view key,
                                       Vector2 position, Vector2 fallback_size) {
    // A null button is passed on, as the callee checks for it.
    apply_sized_scene_texture_button(button, key, position,
                                     native_texture_size(key, fallback_size));
}

void apply_sized_scene_texture_button(TextureButton* button, std::string_view key, Vector2 position,
                                      Vector2 size) {
    if (!button) return;
    apply_scene_texture_button(button, key);
    button->set_position(position);
    button->set_custom_minimum_size(size);
    button->set_size(size);
    // Undoes any scale left from earlier, so the size just set is also the size shown.
    button->set_scale({1, 1});
}

std::unique_ptr<TextureButton> make_labeled_texture_button(std::string_view key,
                                                           const std::string& text, Vector2 size,
                                                           int font_size, Color font_color,
                                                           Color outline_color, int outline_size) {
    auto b = std::make_unique<TextureButton>();
    apply_scene_texture_button(b.get(), key);
    b->set_custom_minimum_size(size);
    b->set_size(size);
    auto label = std::make_unique<Label>(text);
    label->set_name("Label");
    label->set_size(size);
    // Bright art replaces both colours the caller passed, but the outline width only when it is 0
    // or less: 0 becomes 3, while 5 stays 5.
    if (is_bright_button_texture(key)) {
        font_color = hex_color(BRIGHT_BUTTON_TEXT_COLOR);
        outline_color = hex_color(BRIGHT_BUTTON_OUTLINE_COLOR);
        if (outline_size <= 0) outline_size = 3;
    }
    // Styled before it is added, so the in-button outline rule leaves it alone.
    style_scene_label(label.get(), font_size, font_color, outline_color, outline_size);
    // The button owns the label from here on and the local pointer is null, so anything done
    // through it must come earlier.
    b->add_child(std::move(label));
    prepare_wuxia_impact_button(b.get());
    return b;
}

}  // namespace veltmar::ui
