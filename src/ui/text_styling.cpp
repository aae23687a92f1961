/*
 * Colours, outlines and fonts for labels are written as theme overrides, while the rainbow level
 * lives in the label's canvas effects as a gradient. The two must not mix, so the colouring paths
 * drop an old gradient before they set a plain colour. style_scene_label resets font, size,
 * colour, outline and alignment together, so a level colour, another face or a left alignment has
 * to be applied after it. The bright button helpers recognise a button by its texture key and
 * choose between the fixed light style and plain dark ink or no outline.
 */
#include "ui/text_styling.h"

#include <algorithm>
#include <cmath>

#include "engine/easing.h"
#include "engine/effects/canvas_effects.h"
#include "engine/render/font.h"
#include "ui/level_color_rules.h"
#include "ui/node_util.h"
#include "ui/ui_texture_catalog.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

namespace {

constexpr Color TRANSPARENT{0, 0, 0, 0};

// Removes the gradient alone and keeps the control's other effects. The stored effects are const,
// so a copy is edited and set back, or the whole entry is cleared when nothing but neutral values
// would remain.
void clear_material(Control* c) {
    if (!c) return;
    if (const CanvasEffects* fx = canvas_effects(c)) {
        CanvasEffects keep = *fx;
        keep.gradient.reset();
        if (keep.is_neutral())
            clear_canvas_effects(c);
        else
            set_canvas_effects(c, keep);
    }
}

// A size of zero or less also makes the outline colour transparent, so a reused control does not
// keep the colour of an earlier outline.
void set_outline(Control* c, Color color, int size) {
    c->add_theme_constant_override("outline_size", size);
    c->add_theme_color_override("font_outline_color", size <= 0 ? TRANSPARENT : color);
}

}  // namespace

// Starts from the effects already on the label, so that only the gradient and its height change.
bool apply_level_gradient_label(Label* label, float fallback_height) {
    if (!label) return false;
    CanvasEffects fx;
    if (const CanvasEffects* old = canvas_effects(label)) fx = *old;
    fx.gradient = Gradient::two(hex_color(LEVEL_GRADIENT_TOP), hex_color(LEVEL_GRADIENT_BOTTOM));
    // The largest candidate wins and never falls below 1, which covers a label not laid out yet:
    // with size and minimum both 0 the default fallback gives 32, while a label 44 high gives 44.
    fx.gradient_height =
        std::max({1.0f, label->get_size().y, label->custom_minimum_size().y, fallback_height});
    label->add_theme_color_override("font_color", Color(1, 1, 1, 1));
    set_canvas_effects(label, fx);
    return true;
}

// The old gradient goes first, so a label reused for a plain level does not stay rainbow. The
// outline is left as it was.
void apply_level_text_color(Label* label, int64_t index, float fallback_height) {
    if (!label) return;
    clear_material(label);
    if (is_level_rainbow_index(index)) {
        if (!apply_level_gradient_label(label, fallback_height))
            label->add_theme_color_override("font_color", hex_color("#e16211"));
        return;
    }
    label->add_theme_color_override("font_color", level_color(index));
}

// Text colour, outline colour and outline width are all derived from the fill, so they have to be
// applied again whenever the fill changes.
void apply_level_text_color_on_fill(Label* label, int64_t, Color fill) {
    if (!label) return;
    clear_material(label);
    label->add_theme_color_override("font_color", contrast_text_color_on_fill(fill));
    set_outline(label, contrast_outline_color_on_fill(fill), contrast_outline_size_on_fill(fill));
}

void apply_item_tier_text_color(Label* label, int64_t display_tier, float fallback_height) {
    apply_level_text_color(label, level_index_for_tier(display_tier), fallback_height);
}

// Tiers up to 2 get the common dark ink instead of their level colour; tier 3 is the first to go
// through the level palette.
void apply_item_name_text_color(Label* label, int64_t display_tier, float fallback_height) {
    if (!label) return;
    if (display_tier <= 2) {
        clear_material(label);
        label->add_theme_color_override("font_color", hex_color(COMMON_DARK_TEXT_COLOR));
        return;
    }
    apply_item_tier_text_color(label, display_tier, fallback_height);
}

// Replaces the label's whole look, including a gradient from an earlier call, so it comes before
// any finer adjustment.
void style_scene_label(Label* label, int font_size, Color font_color, Color outline_color,
                       int outline_size) {
    if (!label) return;
    clear_material(label);
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    label->add_theme_font_override("font", ui_font());
    label->add_theme_font_size_override("font_size", font_size);
    label->add_theme_color_override("font_color", font_color);
    int size = outline_size;
    // An outline on a label placed directly in a button is at least 6 wide: 3 becomes 6, 8 stays
    // 8, and 0 still means none. Only the immediate parent counts, so a label inside a container
    // within the button keeps the size asked for.
    if (size > 0 && dynamic_cast<BaseButton*>(label->get_parent())) size = std::max(size, 6);
    set_outline(label, outline_color, size);
    // The label must not take the pointer from the control it lies on.
    label->mouse_filter = MouseFilter::Ignore;
}

void style_figure_label(Label* label, int font_size, Color font_color, Color outline_color,
                        int outline_size) {
    style_scene_label(label, font_size, font_color, outline_color, outline_size);
    // Set last, because style_scene_label has just put the ordinary face in the same override.
    if (label) label->add_theme_font_override("font", figure_font());
}

// With no font the width is estimated as one font size per byte, so "abc" at 20 gives 60 and a
// multi-byte character counts once for each of its bytes.
float text_width_for_font(std::string_view text, int font_size) {
    FontRef font = ui_font();
    if (!font) return static_cast<float>(text.size()) * font_size;
    return font->string_width(text, font_size);
}

// Shows a prefix and a coloured value side by side in a holder found by name, or created on the
// first call, so repeated calls update the same nodes. The holder copies the source's local
// position, so the source should share its parent. Without a source it sits at the origin, 240
// wide and 8 higher than the font size.
Control* set_inline_level_text(Control* parent, const Control* source,
                               const std::string& container_name, const std::string& prefix_text,
                               const std::string& value_text, int font_size, int64_t level_index,
                               Color prefix_color) {
    if (!parent) return nullptr;
    auto* holder = parent->get_node_as<Control>(container_name);
    if (!holder) {
        auto made = std::make_unique<Control>(container_name);
        made->mouse_filter = MouseFilter::Ignore;
        holder = parent->add_child(std::move(made));
    }
    holder->show();
    // The minimum first: a smaller size would be held at the last call's minimum.
    const Vector2 target =
        source ? source->get_size() : Vector2(240, static_cast<float>(font_size + 8));
    holder->set_custom_minimum_size(target);
    holder->set_position(source ? source->get_position() : Vector2(0, 0));
    holder->set_size(target);
    auto child_label = [holder](const char* name) {
        auto* l = holder->get_node_as<Label>(name);
        if (!l) {
            auto made = std::make_unique<Label>();
            made->set_name(name);
            l = holder->add_child(std::move(made));
        }
        l->mouse_filter = MouseFilter::Ignore;
        // Clipped, so each label keeps the width it is given rather than its text's.
        l->clip_text = true;
        return l;
    };
    Label* prefix = child_label("PrefixLabel");
    Label* value = child_label("ValueLabel");
    Vector2 size = holder->get_size();
    // The prefix gets its measured width plus 4, but at most 68% of the holder, so a long one
    // cannot push the value out: in a holder 240 wide it stops at 163.2 and leaves 76.8.
    float prefix_width = std::min(text_width_for_font(prefix_text, font_size) + 4, 0.68f * size.x);
    prefix->set_text(prefix_text);
    prefix->set_position({0, 0});
    prefix->set_size({prefix_width, size.y});
    style_scene_label(prefix, font_size, prefix_color, TRANSPARENT, 0);
    // Has to follow style_scene_label, which centres the text.
    prefix->horizontal_alignment = HAlign::Left;
    value->set_text(value_text);
    value->set_position({prefix_width, 0});
    value->set_size({std::max(1.0f, size.x - prefix_width), size.y});
    style_scene_label(value, font_size, level_color(level_index), TRANSPARENT, 0);
    // The styling above could only give a flat colour. This pass adds the gradient for a rainbow
    // level and needs the value's size to be set already, as it passes that height on.
    apply_level_text_color(value, level_index, value->get_size().y);
    value->horizontal_alignment = HAlign::Left;
    return holder;
}

// An explicit key in the metadata wins over the one derived from the normal texture's name. An
// empty result means neither is there.
std::string button_texture_key(const Node* button) {
    if (!button) return {};
    if (button->has_meta("ui_texture_key")) return button->get_meta("ui_texture_key").as_string();
    if (auto* t = dynamic_cast<const TextureButton*>(button); t && t->texture_normal)
        return bright_button_key_for_path(t->texture_normal->name());
    return {};
}

bool is_bright_texture_button(const Node* button) {
    return dynamic_cast<const BaseButton*>(button) &&
           is_bright_button_texture(button_texture_key(button));
}

// The search begins at the parent, so a bright button passed in is not its own answer, and the
// nearest match wins.
BaseButton* bright_button_ancestor(const Node* node) {
    for (Node* n = node ? node->get_parent() : nullptr; n; n = n->get_parent())
        if (is_bright_texture_button(n)) return dynamic_cast<BaseButton*>(n);
    return nullptr;
}

// The outline of 3 becomes 6 through style_scene_label when the label is a direct child of a
// button.
void style_bright_button_label(Label* label, int font_size) {
    style_scene_label(label, font_size, hex_color(BRIGHT_BUTTON_TEXT_COLOR),
                      hex_color(BRIGHT_BUTTON_OUTLINE_COLOR), 3);
}

void style_bright_button_labels_recursive(Node* node) {
    walk_tree(node, [](Node* n) {
        if (auto* l = dynamic_cast<Label*>(n)) {
            // Each label keeps the size it has; 24 stands in only where none above zero is set.
            int size = l->get_theme_font_size();
            style_bright_button_label(l, size > 0 ? size : 24);
        }
    });
}

void remove_label_font_outline_recursive(Node* node) {
    walk_tree(node, [](Node* n) {
        if (auto* c = dynamic_cast<Control*>(n);
            c && (dynamic_cast<Label*>(n) || dynamic_cast<BaseButton*>(n)))
            set_outline(c, TRANSPARENT, 0);
    });
}

// A bright button is restyled rather than stripped: its labels keep an outline as part of their
// fixed look. Other buttons lose theirs, along with those of the labels under them.
void remove_button_font_outline(BaseButton* button) {
    if (!button) return;
    if (is_bright_texture_button(button)) {
        style_bright_button_labels_recursive(button);
        return;
    }
    remove_label_font_outline_recursive(button);
}

void style_common_dark_label(Label* label, int font_size) {
    if (!label) return;
    // The choice depends on the label's ancestors, so the label must already be in its place in
    // the tree; one without a parent gets the dark ink.
    if (bright_button_ancestor(label)) {
        style_bright_button_label(label, font_size);
        return;
    }
    style_scene_label(label, font_size, hex_color(COMMON_DARK_TEXT_COLOR), TRANSPARENT, 0);
}

}  // namespace veltmar::ui
