/*
 * Describes how control backgrounds are measured and painted, and keeps the named values that
 * controls look up. A StyleBox carries a kind that decides which of its descriptions, flat or
 * texture, draw and get_margin read. A Theme files such boxes, along with colours, constants and
 * fonts, in separate maps by control kind and then by name. Boxes are held through shared
 * pointers, so one box may serve several entries and an edit to it shows in them all. The built-in
 * theme is assembled from these same factories and setters on first use.
 */
#include "engine/theme.h"

namespace veltmar {

std::shared_ptr<StyleBox> StyleBox::make_empty() {
    return std::make_shared<StyleBox>();
}

std::shared_ptr<StyleBox> StyleBox::make_flat(const StyleBoxFlat& flat) {
    auto box = std::make_shared<StyleBox>();
    box->kind = Kind::Flat;
    box->flat = flat;
    return box;
}

// Goes through the other overload, so each call yields a new box that can be given margins without
// touching another.
std::shared_ptr<StyleBox> StyleBox::make_flat(Color bg, float corner_radius, float border,
                                              Color border_color) {
    StyleBoxFlat flat;
    flat.bg_color = bg;
    flat.set_corner_radius_all(corner_radius);
    flat.set_border_width_all(border);
    flat.border_color = border_color;
    return make_flat(flat);
}

std::shared_ptr<StyleBox> StyleBox::make_texture(const StyleBoxTexture& texture) {
    auto box = std::make_shared<StyleBox>();
    box->kind = Kind::Texture;
    box->texture = texture;
    return box;
}

// Sides 0 and 2 are the horizontal pair, 1 and 3 the vertical one; any other index gives 0. A
// content margin of zero or more counts as set and replaces the border or texture margin instead
// of adding to it. A negative one defers to the kind's own: a flat box with border 2 then gives 2.
float StyleBox::get_margin(int side) const {
    if (side < 0 || side > 3) return 0;
    if (content_margin[side] >= 0) return content_margin[side];
    if (kind == Kind::Flat) return flat.border_width[side];
    if (kind == Kind::Texture) return texture.margins[side];
    return 0;
}

// Only the room the margins take, without content: the built-in button's 12 and 6 give 12 + 12 =
// 24 by 6 + 6 = 12.
Vector2 StyleBox::minimum_size() const {
    return {get_margin(0) + get_margin(2), get_margin(1) + get_margin(3)};
}

void StyleBox::draw(DrawList& list, Rect2 rect) const {
    switch (kind) {
        case Kind::Empty:
            return;
        case Kind::Flat:
            list.draw_style_box(rect, flat);
            return;
        case Kind::Texture: {
            // A texture set directly wins over the path. The path is resolved at draw time and the
            // result is not stored in the box, so the cache is asked again on the next draw.
            TextureRef tex = texture.texture;
            if (!tex && !texture.texture_path.empty())
                tex = texture_cache().get(texture.texture_path);
            TextureDraw how;
            how.modulate = texture.modulate;
            how.src = texture.region;
            // One margin above zero is enough for the nine-patch. With none, or with no texture
            // found, the plain rectangle call gets the whole rect.
            bool nine = texture.margins[0] > 0 || texture.margins[1] > 0 ||
                        texture.margins[2] > 0 || texture.margins[3] > 0;
            if (nine && tex)
                list.draw_nine_patch(tex, rect, texture.margins, texture.draw_center, how);
            else
                list.draw_texture_rect(tex, rect, how);
            return;
        }
    }
}

// Setting the same kind and name again replaces the earlier value; the inner map for a new kind
// appears on its first entry.
void Theme::set_color(const std::string& name, const std::string& kind, Color c) {
    colors_[kind][name] = c;
}
void Theme::set_constant(const std::string& name, const std::string& kind, int v) {
    constants_[kind][name] = v;
}
void Theme::set_font(const std::string& name, const std::string& kind, FontRef f) {
    fonts_[kind][name] = std::move(f);
}
void Theme::set_stylebox(const std::string& name, const std::string& kind, StyleBoxRef s) {
    styleboxes_[kind][name] = std::move(s);
}

bool Theme::get_color(const std::string& name, const std::string& kind, Color& out) const {
    return find(colors_, name, kind, out);
}
bool Theme::get_constant(const std::string& name, const std::string& kind, int& out) const {
    return find(constants_, name, kind, out);
}
bool Theme::get_font_size(const std::string& name, const std::string& kind, int& out) const {
    return find(font_sizes_, name, kind, out);
}
bool Theme::get_font(const std::string& name, const std::string& kind, FontRef& out) const {
    return find(fonts_, name, kind, out);
}
bool Theme::get_stylebox(const std::string& name, const std::string& kind, StyleBoxRef& out) const {
    return find(styleboxes_, name, kind, out);
}

// The static local runs its initialiser once, on the first call. Later callers get a pointer to
// the same theme, so a set_ call through it changes the defaults for everyone.
std::shared_ptr<Theme> Theme::default_theme() {
    static std::shared_ptr<Theme> theme = [] {
        auto t = std::make_shared<Theme>();
        const Color text{0.94f, 0.92f, 0.88f, 1};
        const Color dim{0.6f, 0.58f, 0.55f, 1};
        t->set_color("font_color", "", text);
        t->set_color("font_outline_color", "", Color(0, 0, 0, 1));
        t->set_color("font_disabled_color", "", dim);
        t->set_color("font_placeholder_color", "", Color(0.7f, 0.68f, 0.64f, 0.6f));
        t->set_color("caret_color", "", text);
        t->set_color("selection_color", "", Color(0.4f, 0.55f, 0.8f, 0.5f));
        t->set_constant("separation", "", 4);
        t->set_constant("h_separation", "", 4);
        t->set_constant("v_separation", "", 4);
        t->set_constant("outline_size", "", 0);
        t->set_constant("line_spacing", "", 0);

        auto button = [](Color c) { return StyleBox::make_flat(c, 6, 0); };
        for (auto box : {button(Color(0.30f, 0.27f, 0.24f, 1))}) {
            box->content_margin[0] = box->content_margin[2] = 12;
            box->content_margin[1] = box->content_margin[3] = 6;
            t->set_stylebox("normal", "Button", box);
        }
        // Edits the box it is handed and returns that same one, so pass a fresh box, not one
        // already filed under another entry. Equal margins across the button states keep
        // minimum_size at 24 by 12 when the state changes.
        auto with_margins = [](StyleBoxRef box) {
            box->content_margin[0] = box->content_margin[2] = 12;
            box->content_margin[1] = box->content_margin[3] = 6;
            return box;
        };
        t->set_stylebox("hover", "Button", with_margins(button(Color(0.38f, 0.34f, 0.30f, 1))));
        t->set_stylebox("pressed", "Button", with_margins(button(Color(0.22f, 0.20f, 0.18f, 1))));
        t->set_stylebox("disabled", "Button",
                        with_margins(button(Color(0.25f, 0.24f, 0.23f, 0.6f))));
        t->set_stylebox("focus", "Button", StyleBox::make_empty());
        t->set_color("font_hover_color", "Button", Color(1, 0.97f, 0.9f, 1));
        t->set_color("font_pressed_color", "Button", Color(0.85f, 0.82f, 0.76f, 1));

        t->set_stylebox("panel", "Panel",
                        StyleBox::make_flat(Color(0.16f, 0.14f, 0.13f, 0.94f), 8));
        // A second box with the same look, because the margin of 16 written below would otherwise
        // reach the plain Panel too.
        auto panel = StyleBox::make_flat(Color(0.16f, 0.14f, 0.13f, 0.94f), 8);
        for (float& m : panel->content_margin) m = 16;
        t->set_stylebox("panel", "PanelContainer", panel);

        // The margins of 8 and 4 are measured from the outer edge and already cover the border of
        // 2, leaving 6 and 2 inside it.
        auto field =
            StyleBox::make_flat(Color(0.1f, 0.09f, 0.08f, 1), 4, 2, Color(0.45f, 0.4f, 0.35f, 1));
        field->content_margin[0] = field->content_margin[2] = 8;
        field->content_margin[1] = field->content_margin[3] = 4;
        t->set_stylebox("normal", "LineEdit", field);
        // The same box as LineEdit's, not a copy: restyling one in place restyles both.
        t->set_stylebox("normal", "SpinBox", field);
        t->set_stylebox("normal", "OptionPicker",
                        with_margins(button(Color(0.30f, 0.27f, 0.24f, 1))));
        t->set_stylebox("popup", "OptionPicker",
                        StyleBox::make_flat(Color(0.12f, 0.11f, 0.1f, 0.98f), 6, 2,
                                            Color(0.45f, 0.4f, 0.35f, 1)));

        // Background and fill share a corner radius of 4, so a full bar's corners follow those of
        // its background.
        t->set_stylebox("background", "ProgressBar",
                        StyleBox::make_flat(Color(0.1f, 0.1f, 0.1f, 0.9f), 4));
        t->set_stylebox("fill", "ProgressBar",
                        StyleBox::make_flat(Color(0.35f, 0.65f, 0.4f, 1), 4));
        t->set_stylebox("slider", "HSlider", StyleBox::make_flat(Color(0.1f, 0.1f, 0.1f, 0.9f), 3));
        t->set_stylebox("grabber_area", "HSlider",
                        StyleBox::make_flat(Color(0.55f, 0.5f, 0.4f, 1), 3));
        t->set_color("grabber_color", "HSlider", Color(0.95f, 0.9f, 0.8f, 1));
        t->set_stylebox("grabber", "ScrollContainer",
                        StyleBox::make_flat(Color(0.8f, 0.78f, 0.74f, 0.45f), 3));
        return t;
    }();
    return theme;
}

}  // namespace veltmar
