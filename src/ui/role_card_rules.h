#pragma once

// Role card arithmetic: the realm badge of a person, the sizes authored for a 500 x 460
// card scaled to other boxes, the title's shrinking, the placeholder card's metrics, and
// where a card goes so that its visible art, not its box, is centred.

#include <cstdint>
#include <functional>
#include <string>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::ui {

inline constexpr Vector2 ROLE_CARD_SIZE{500.0f, 460.0f};
inline constexpr float MAIN_MAP_ROLE_CARD_SCALE = 0.65f;
inline constexpr float ROLE_TEMPLATE_LOWER_GAP = 5.0f;
inline constexpr int MAIN_LAYER_ROLE_CARD = 10;

inline constexpr Rect2 ROLE_CARD_TITLE_LABEL_FALLBACK_RECT{16, 296, 468, 67};
inline constexpr int ROLE_CARD_TITLE_FALLBACK_FONT_SIZE = 50;
inline constexpr int ROLE_CARD_TITLE_MIN_FONT_SIZE = 30;
inline constexpr int ROLE_CARD_TITLE_FALLBACK_OUTLINE = 13;
inline constexpr const char* ROLE_CARD_TITLE_COLOR = "#fff9e4";
inline constexpr const char* ROLE_CARD_TITLE_OUTLINE_COLOR = "#17100a";
inline constexpr Rect2 ROLE_CARD_REALM_LABEL_FALLBACK_RECT{86, 365, 337, 86};
inline constexpr int ROLE_CARD_REALM_FALLBACK_FONT_SIZE = 65;
inline constexpr int ROLE_CARD_REALM_LABEL_FALLBACK_OUTLINE_SIZE = 5;
inline constexpr const char* ROLE_CARD_REALM_COLOR = "#fff8df";
inline constexpr const char* ROLE_CARD_REALM_OUTLINE_COLOR = "#24150c";
inline constexpr int ROLE_CARD_REALM_OUTLINE_SIZE = 12;

inline constexpr Rect2 BREAKTHROUGH_READY_EFFECT_RECT{-85, -105, 670, 670};
inline constexpr Rect2 DHARMA_TITLE_BADGE_RECT{0, 56, 100, 232};

// 1..8: the realm of the person's current step (experience-bearing, not an encounter
// person), else the stored `jianghu_level_index`, plus one.
int realm_badge_index_for_person(const Dict& person);
std::string realm_badge_texture_key(const Dict& person);
// The realm line's text of a person.
std::string role_card_realm_text(const Dict& person);
// "post name" trimmed; the name alone without a post.
std::string role_card_title_text(const std::string& role_text, const std::string& name_text);
// Everything a new map card takes from its person and seat (the title, the background,
// portrait, dharma badge, realm tag and line, the mourning grey), as one text: two cards of
// one look show the same. It follows the role card's portrait and labels; keep them in step.
std::string role_card_look(const Dict& person, const std::string& post);

// ---- scaling from an authored 500 x 460 base
Vector2 role_template_effective_base(Vector2 base);
Rect2 role_template_scaled_rect_from_base(Vector2 position, Vector2 size, Vector2 base,
                                          Vector2 target);
int role_template_scaled_font_size_from_base(int font_size, Vector2 base, Vector2 target);
int role_template_scaled_outline_size_from_base(int outline, Vector2 base, Vector2 target);
// The title's font: from `font_size` down to `min_size` while `measure(size)` is wider than
// the rectangle less the outline room.
int role_card_title_font_size(int font_size, int min_size, int outline, float rect_width,
                              const std::function<float(int)>& measure);
// A preview's title kept readable: at least `floor` (the card's own units), post and name
// where both fit `room` (the card's width less the outline), else the name alone (the post
// stays on the person's detail); a title already at `floor` keeps its size and text.
struct ReadableRoleTitle {
    std::string text;
    int font_size = 0;
};
ReadableRoleTitle readable_role_title(const std::string& post, const std::string& name,
                                      int font_size, int floor, float room,
                                      const std::function<float(const std::string&, int)>& measure);
// A preview's title and realm lines (their centres, card units) once their sizes have grown
// for reading: the realm kept whole above the card's `bottom` edge, the title moved up clear
// of it with room for its band. Lines already apart stay where they are.
struct PreviewLines {
    float title_centre = 0;
    float realm_centre = 0;
};
PreviewLines stack_preview_lines(float title_centre, int title_size, float realm_centre,
                                 int realm_size, float bottom);
// The dharma badge's rectangle on a preview of `preview_size` (zero counts as 500 x 460).
Rect2 dharma_badge_rect(Vector2 preview_size);

// ---- the placeholder card drawn without art
struct PlaceholderCardMetrics {
    float emblem_side = 0;
    Vector2 emblem_position;
    int emblem_corner = 0;
    int initial_font = 0;
    Rect2 name_rect;
    int name_font = 0;
    Rect2 realm_rect;
    int realm_font = 0;
};
PlaceholderCardMetrics placeholder_card_metrics(Vector2 size);

// ---- placement by visible bounds
// The scale that fits a card of `base` into `holder` (times max(0.01, multiplier)).
float role_card_holder_factor(Vector2 base, Vector2 holder, float multiplier = 1.0f);
// Top-left of a card so that its visible centre (card coordinates, scaled by `scale`)
// lands on `target`.
Vector2 role_card_position_for_center(Vector2 target, Rect2 visible_bounds, float scale);
// Where a map card goes in its slot box.
Vector2 main_map_card_position(Vector2 slot, Vector2 visual_size, Rect2 visible_bounds,
                               float card_scale);
float main_map_card_vertical_inset(float visual_height, float visible_height);
Vector2 role_template_size_above(Vector2 base, float top_y, float lower_top_y, float max_scale);
float main_map_role_card_x(Vector2 base);

}  // namespace veltmar::ui
