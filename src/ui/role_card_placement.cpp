/*
 * Measures the visible part of textures and role cards, and places cards by that art instead of by
 * their boxes. Opaque texture bounds are cached, mapped through the stretch mode into control
 * coordinates, and merged over a card's preview tree. Holder placement shrinks a card through its
 * scale, while the main map resizes the card and its children from stored authored values and
 * leaves the scale at 1. The placement functions store the resulting sizes and bounds as metadata
 * on the card, and map placement reads back what the map scaling has just written.
 */
#include "ui/role_card_placement.h"

#include <algorithm>
#include <map>

#include "ui/node_util.h"
#include "ui/role_card_scene.h"

namespace veltmar::ui {

namespace {

std::map<std::string, Rect2>& used_rect_cache() {
    static std::map<std::string, Rect2> cache;
    return cache;
}

// The first rectangle is returned as it is, because merging it with the empty starting value would
// stretch the result towards the origin.
Rect2 rect_union(bool& any, Rect2 acc, Rect2 r) {
    if (!any) {
        any = true;
        return r;
    }
    return acc.merge(r);
}

// Walks the tree adding up positions, so the result is in the coordinates of the starting
// control's parent. A hidden control drops its whole subtree. Only texture rectangles add area;
// other controls just pass their offset on.
void collect_bounds(const Control* c, Vector2 offset, bool& any, Rect2& acc) {
    if (!c->is_visible()) return;
    Vector2 here = offset + c->get_position();
    if (auto* tr = dynamic_cast<const TextureRect*>(c)) {
        Rect2 b = texture_rect_visible_bounds(tr);
        if (b.size.x > 0 && b.size.y > 0) acc = rect_union(any, acc, {here + b.position, b.size});
    }
    for (int i = 0; i < c->get_child_count(); ++i) {
        const Control* child = to_control(c->get_child(i));
        if (child) collect_bounds(child, here, any, acc);
    }
}

}  // namespace

void clear_role_template_texture_cache() {
    used_rect_cache().clear();
}

// Returns the opaque part of a texture in texture pixels. A fully transparent texture counts as
// wholly used, and one without width or height gives an empty rectangle. Results are kept until
// the cache is cleared, so a texture whose pixels change under the same key needs that call.
Rect2 texture_used_rect(const TextureRef& texture) {
    if (!texture) return {};
    // Unnamed textures are keyed by id, since an empty name would make them share one entry.
    std::string key = texture->name().empty() ? std::to_string(texture->id()) : texture->name();
    auto& cache = used_rect_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Rect2 result;
    if (texture->width() <= 0 || texture->height() <= 0) {
        result = {};
    } else {
        Rect2i b = texture->opaque_bounds();
        result = b.empty() ? Rect2{0, 0, texture->size().x, texture->size().y} : b.to_rect2();
    }
    cache[key] = result;
    return result;
}

// Gives the rectangle the texture fills inside the control. For a 100 x 200 texture in a 300 x 300
// control the ratios are 3 and 1.5: KeepAspectCentered takes 1.5 and draws 150 x 300 at (75, 0),
// while KeepAspectCovered takes 3 and draws 300 x 600 at (0, -150), beyond the control's edges.
Rect2 texture_rect_draw_rect(const TextureRect* rect, Vector2 texture_size) {
    if (!rect) return {};
    Vector2 target = rect->get_size();
    // A control that has not been sized yet is treated as being as large as its texture.
    if (target.x <= 0 || target.y <= 0) target = texture_size;
    if (texture_size.x <= 0 || texture_size.y <= 0) return {{0, 0}, target};
    float sx = target.x / texture_size.x, sy = target.y / texture_size.y;
    switch (rect->stretch_mode) {
        case StretchMode::Keep:
            return {{0, 0}, texture_size};
        case StretchMode::KeepCentered:
            return {(target - texture_size) / 2.0f, texture_size};
        case StretchMode::KeepAspect:
            return {{0, 0}, texture_size * std::min(sx, sy)};
        case StretchMode::KeepAspectCentered: {
            Vector2 s = texture_size * std::min(sx, sy);
            return {(target - s) / 2.0f, s};
        }
        case StretchMode::KeepAspectCovered: {
            Vector2 s = texture_size * std::max(sx, sy);
            return {(target - s) / 2.0f, s};
        }
        default:
            return {{0, 0}, target};
    }
}

// Maps the used pixels through the draw rectangle. If the 100 x 200 texture drawn as 150 x 300 at
// (75, 0) is opaque in 60 x 120 at (20, 40), the scale is 1.5 and the result is 90 x 180 at (105,
// 60). Without a usable texture the whole control counts.
Rect2 texture_rect_visible_bounds(const TextureRect* rect) {
    if (!rect) return {};
    Rect2 whole{{0, 0}, rect->get_size()};
    if (!rect->texture) return whole;
    Vector2 tex = rect->texture->size();
    Rect2 used = texture_used_rect(rect->texture);
    if (tex.x <= 0 || tex.y <= 0 || used.size.x <= 0 || used.size.y <= 0) return whole;
    Rect2 draw = texture_rect_draw_rect(rect, tex);
    Vector2 scale{draw.size.x / tex.x, draw.size.y / tex.y};
    return {draw.position + used.position * scale, used.size * scale};
}

Rect2 control_visible_bounds(const Control* control) {
    if (!control) return {};
    if (auto* tr = dynamic_cast<const TextureRect*>(control))
        return texture_rect_visible_bounds(tr);
    // Labels report no area, so text does not count as visible art.
    if (dynamic_cast<const Label*>(control)) return {};
    return {{0, 0}, control->get_size()};
}

// Takes the first candidate with both sides above zero: the card's size, its minimum size, the
// preview's size, then the standard card size. The result is unscaled.
Vector2 role_template_base_size(const Control* card) {
    if (!card) return ROLE_CARD_SIZE;
    Vector2 s = card->get_size();
    if (s.x > 0 && s.y > 0) return s;
    s = card->custom_minimum_size();
    if (s.x > 0 && s.y > 0) return s;
    if (auto* preview = card->get_node_as<Control>("CharacterPreview")) {
        s = preview->get_size();
        if (s.x > 0 && s.y > 0) return s;
    }
    return ROLE_CARD_SIZE;
}

// The bounds are in the card's unscaled coordinates, with the preview's own position included. A
// card with no preview, or with no visible art in it, falls back to its full base box.
Rect2 role_template_visible_bounds(const Control* card) {
    if (!card) return {{0, 0}, ROLE_CARD_SIZE};
    auto* preview = card->get_node_as<Control>("CharacterPreview");
    if (!preview) return {{0, 0}, role_template_base_size(card)};
    bool any = false;
    Rect2 acc;
    collect_bounds(preview, {}, any, acc);
    if (!any) return {{0, 0}, role_template_base_size(card)};
    return acc;
}

Vector2 role_card_visible_center_position(const Control* card) {
    if (!card) return {};
    // The bounds are unscaled, so the centre is multiplied by the scale before the position is
    // added. Only the x scale is read, which relies on cards being scaled uniformly.
    return card->get_position() + role_template_visible_bounds(card).center() * card->get_scale().x;
}

void set_top_left_control_rect(Control* control, Vector2 position, Vector2 size) {
    if (!control) return;
    control->set_anchors_preset(LayoutPreset::TopLeft, true);
    control->set_position(position);
    control->set_size(size);
    control->set_custom_minimum_size(size);
    // With the pivot at the corner, scaling leaves the top-left point in place, which position
    // plus scaled offset calculations depend on.
    control->pivot_offset = {0, 0};
}

// Centres the card's visible art, not its box, in the holder. The card is first reset to its base
// rectangle so that earlier placements do not affect the measurement.
void place_scaled_role_card_in_holder(Control* card, Vector2 holder_size, float multiplier) {
    if (!card) return;
    Vector2 base = role_template_base_size(card);
    set_top_left_control_rect(card, {0, 0}, base);
    float factor = role_card_holder_factor(base, holder_size, multiplier);
    Rect2 bounds = role_template_visible_bounds(card);
    card->set_scale({factor, factor});
    card->set_position(role_card_position_for_center(holder_size / 2.0f, bounds, factor));
    // The two sizes are stored after scaling, but the bounds stay in card units. A 200 x 300 base
    // at factor 0.5 stores a visual size of 100 x 150.
    card->set_meta("visual_size", base * factor);
    card->set_meta("visible_bounds", bounds);
    card->set_meta("visible_visual_size", bounds.size * factor);
}

// Centres the whole base box of the holder's first child and keeps its current scale, so
// transparent margins count here. A 200 x 300 card at scale 0.5 in a 160 x 200 holder has a 100 x
// 150 box and goes to (30, 25).
void pin_character_template_preview_frame(Control* holder) {
    if (!holder || holder->get_child_count() == 0) return;
    Control* card = to_control(holder->get_child(0));
    if (!card) return;
    Vector2 base = role_template_base_size(card);
    if (base.x <= 0 || base.y <= 0) return;
    Vector2 box = base * card->get_scale().x;
    card->set_position((holder->get_size() - box) / 2.0f);
    card->set_meta("visual_size", box);
    card->set_meta("visible_bounds", Rect2{{0, 0}, base});
    card->set_meta("visible_visual_size", box);
}

// Paths the card does not have are skipped. The level badge needs both realm flags, and the name
// frame is hidden on each call.
void apply_role_template_visibility_options(Control* card, bool show_background, bool show_realm,
                                            bool show_realm_text, bool /*show_name_frame*/,
                                            bool show_name_text) {
    if (!card) return;
    auto set = [&](const char* path, bool visible) {
        if (auto* c = card->get_node_as<Control>(path)) c->set_visible(visible);
    };
    set("CharacterPreview/RoleBg", show_background);
    set("CharacterPreview/RealmTag", show_realm);
    set("CharacterPreview/LevelBadge", show_realm && show_realm_text);
    set("CharacterPreview/RoleLabel", show_name_text);
    set("CharacterPreview/NameFrame", false);
}

namespace {

// Resizes descendants from values saved on the first visit, so repeated calls give the same result
// instead of shrinking further. Skipped nodes, labels included, also keep their subtrees
// untouched. A node that is not a control has no rectangle to scale, but its children are still
// visited.
void scale_children_for_map(Node* node) {
    for (int i = 0; i < node->get_child_count(); ++i) {
        Node* child = node->get_child(i);
        if (child->get_name() == "MainBreakthroughReadyBadge" ||
            meta_flag(child, "main_map_skip_authored_scale"))
            continue;
        Control* c = child->as_control();
        if (c && dynamic_cast<Label*>(c)) continue;
        if (c) {
            if (!c->has_meta("main_map_authored_position")) {
                c->set_meta("main_map_authored_position", c->get_position());
                c->set_meta("main_map_authored_size", c->get_size());
                c->set_meta("main_map_authored_pivot", c->pivot_offset);
            }
            float k = MAIN_MAP_ROLE_CARD_SCALE;
            // The minimum size is cleared first, as it would otherwise stop the control from
            // becoming smaller than its authored minimum.
            c->set_custom_minimum_size({0, 0});
            c->set_position(c->get_meta("main_map_authored_position").as_vector2() * k);
            c->set_size(c->get_meta("main_map_authored_size").as_vector2() * k);
            c->pivot_offset = c->get_meta("main_map_authored_pivot").as_vector2() * k;
        }
        scale_children_for_map(child);
    }
}

}  // namespace

// Applies the map scale through sizes, so the card can be refreshed any number of times without
// the reduction adding up.
void apply_main_map_role_card_scale(Control* card) {
    if (!card) return;
    Value stored = card->get_meta("main_map_authored_base_size");
    Vector2 base =
        stored.type() == Value::Type::Vector2 ? stored.as_vector2() : role_template_base_size(card);
    // The base is saved before the card is resized below. A later call would otherwise take the
    // reduced size as the authored one.
    if (stored.type() != Value::Type::Vector2) card->set_meta("main_map_authored_base_size", base);
    Vector2 target = base * MAIN_MAP_ROLE_CARD_SCALE;
    card->set_scale({1, 1});
    card->set_custom_minimum_size(target);
    card->set_size(target);
    scale_children_for_map(card);
    apply_main_map_role_card_text_antialiasing(card);
    Rect2 bounds = role_template_visible_bounds(card);
    card->set_meta("visual_size", target);
    card->set_meta("visible_bounds", bounds);
    // The children are already resized and the scale is 1, so the bounds need no further factor
    // here, unlike in holder placement.
    card->set_meta("visible_visual_size", bounds.size);
}

// Rescales the card, moves it to its slot and returns the vertical inset, which is also remembered
// for other users. A null card returns 0 and leaves the remembered inset alone.
float place_main_map_role_card(Control* card, Vector2 slot) {
    if (!card) return 0.0f;
    apply_main_map_role_card_scale(card);
    Rect2 bounds = card->get_meta("visible_bounds").as_rect2();
    Vector2 visual =
        card->get_meta("visual_size").as_vector2(ROLE_CARD_SIZE * MAIN_MAP_ROLE_CARD_SCALE);
    float inset = main_map_card_vertical_inset(visual.y, bounds.size.y);
    float scale = card->get_scale().x;
    card->set_position(main_map_card_position(slot, visual, bounds, scale));
    card->set_z_index(MAIN_LAYER_ROLE_CARD);
    card->set_meta("slot_position", slot);
    // The slot centre is that of the full card box, whereas the visible centre follows the art, so
    // the two can differ when the art has uneven margins.
    card->set_meta("slot_center", slot + visual / 2.0f);
    card->set_meta("visible_center", card->get_position() + bounds.center() * scale);
    apply_main_map_role_card_text_antialiasing(card);
    remember_main_map_role_card_vertical_inset(inset);
    return inset;
}

}  // namespace veltmar::ui
