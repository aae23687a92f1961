/*
 * Works out the text and numbers of role cards without touching a widget: badge and realm wording
 * from a person's fields, sizes rescaled from an authored base, and the point where a card's art
 * sits centred. The scaling functions share two fallbacks, one for an unusable base and one for an
 * unusable target, so callers may pass zero sizes. Text widths come in through `measure`
 * callbacks, which keeps fonts out of here. Nothing is stored here between calls.
 */
#include "ui/role_card_rules.h"

#include <algorithm>
#include <cmath>

#include "people/cultivation_rules.h"
#include "people/person_rules.h"
#include "people/portrait_rules.h"
#include "people/realm_text_rules.h"

namespace veltmar::ui {

namespace {

std::string trim_card_text(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

int realm_badge_index_for_person(const Dict& person) {
    int64_t realm = person.get_int("jianghu_level_index", 0);
    // An encounter person keeps the stored index even when `martial_exp` is present; anyone else
    // with experience is ranked by the current step.
    if (person.has("martial_exp") && !person.get_bool("xunyuan_encounter")) {
        realm = people::cultivation_indices_from_step(people::current_small_level(person)).realm;
    }
    // Realm indices count from 0 and badges from 1: index 0 gives badge 1, and 7 or more gives 8.
    return static_cast<int>(std::clamp<int64_t>(realm + 1, 1, 8));
}

std::string realm_badge_texture_key(const Dict& person) {
    return "realm_badge_" + std::to_string(realm_badge_index_for_person(person));
}

std::string role_card_realm_text(const Dict& person) {
    if (person.get_bool("xunyuan_encounter") && person.has("jianghu_level_index")) {
        return people::realm_summary_from_indices(person.get_int("jianghu_level_index"),
                                                  person.get_int("jianghu_sublevel_index"));
    }
    if (person.has("martial_exp")) {
        auto idx = people::cultivation_indices_from_step(people::current_small_level(person));
        return people::realm_summary_from_indices(idx.realm, idx.sublevel);
    }
    return people::simplify_realm_mentions(person.get_string("jianghu_level", "炼气一层"));
}

std::string role_card_title_text(const std::string& role_text, const std::string& name_text) {
    return trim_card_text(role_text + " " + name_text);
}

std::string role_card_look(const Dict& person, const std::string& post) {
    std::string portrait = person.get_string("portrait_card_path");
    if (portrait.empty())
        portrait = people::fallback_portrait_card_path(person.get_string("gender"));
    const std::string parts[] = {role_card_title_text(post, person.get_string("name")),
                                 people::role_template_background_path(person),
                                 portrait,
                                 people::role_template_dharma_badge_path(person),
                                 realm_badge_texture_key(person),
                                 role_card_realm_text(person),
                                 people::is_person_deceased(person) ? "deceased" : "living"};
    std::string look;
    // The separator ends each part, so "ab" then "c" does not read the same as "a" then "bc".
    for (const std::string& part : parts) {
        look += part;
        look += '\x1f';
    }
    return look;
}

// One bad side discards both: 300 x 0 becomes 500 x 460, which also keeps the later divisions from
// hitting zero.
Vector2 role_template_effective_base(Vector2 base) {
    return (base.x <= 0 || base.y <= 0) ? ROLE_CARD_SIZE : base;
}

static Vector2 effective_target(Vector2 base, Vector2 target) {
    return (target.x <= 0 || target.y <= 0) ? base : target;
}

Rect2 role_template_scaled_rect_from_base(Vector2 position, Vector2 size, Vector2 base,
                                          Vector2 target) {
    Vector2 b = role_template_effective_base(base);
    Vector2 t = effective_target(b, target);
    // Width and height scale apart, so a 250 x 460 target halves x values and leaves y values
    // alone.
    Vector2 ratio{t.x / b.x, t.y / b.y};
    return {position * ratio, size * ratio};
}

int role_template_scaled_font_size_from_base(int font_size, Vector2 base, Vector2 target) {
    Vector2 b = role_template_effective_base(base);
    Vector2 t = effective_target(b, target);
    // One font size has to serve both axes, so the tighter one decides: size 50 for a 250 x 460
    // target gives 25. The result is at least 1.
    float ratio = std::min(t.x / b.x, t.y / b.y);
    return std::max(1, static_cast<int>(std::lround(font_size * ratio)));
}

int role_template_scaled_outline_size_from_base(int outline, Vector2 base, Vector2 target) {
    // Handled first because the font rule below would turn a missing outline into 1.
    if (outline <= 0) return 0;
    return role_template_scaled_font_size_from_base(outline, base, target);
}

int role_card_title_font_size(int font_size, int min_size, int outline, float rect_width,
                              const std::function<float(int)>& measure) {
    // A title 468 wide with outline 13 leaves 468 - 34 = 434. At `min_size` the loop stops even if
    // the text is still wider.
    float available = std::max(1.0f, rect_width - static_cast<float>(2 * outline + 8));
    int f = font_size;
    while (f > min_size && measure && measure(f) > available) --f;
    return f;
}

ReadableRoleTitle readable_role_title(
    const std::string& post, const std::string& name, int font_size, int floor, float room,
    const std::function<float(const std::string&, int)>& measure) {
    std::string full = role_card_title_text(post, name);
    if (font_size >= floor) return {full, font_size};
    // Without a measure the full title is taken to fit. The name alone is returned unmeasured, so
    // it may still exceed `room`.
    if (!measure || measure(full, floor) <= room) return {full, floor};
    return {role_card_title_text("", name), floor};
}

PreviewLines stack_preview_lines(float title_centre, int title_size, float realm_centre,
                                 int realm_size, float bottom) {
    // With both sizes 80, centres 330 and 408 and bottom 460, the realm goes to 460 - 56 = 404 and
    // the title to 404 - 80 - 20 = 304.
    const float t = static_cast<float>(title_size), r = static_cast<float>(realm_size);
    PreviewLines out{title_centre, realm_centre};
    // Brush glyphs, their outline and the frame's rim take about 0.7 of the size below the centre.
    out.realm_centre = std::min(realm_centre, bottom - 0.7f * r);
    // Half of each line, plus the dark band's pad and outline under the title.
    out.title_centre = std::min(title_centre, out.realm_centre - 0.5f * (t + r) - 0.25f * t);
    return out;
}

Rect2 dharma_badge_rect(Vector2 preview_size) {
    Vector2 p = role_template_effective_base(preview_size);
    Vector2 ratio{p.x / ROLE_CARD_SIZE.x, p.y / ROLE_CARD_SIZE.y};
    return {DHARMA_TITLE_BADGE_RECT.position * ratio, DHARMA_TITLE_BADGE_RECT.size * ratio};
}

PlaceholderCardMetrics placeholder_card_metrics(Vector2 size) {
    PlaceholderCardMetrics m;
    float w = size.x, h = size.y;
    // For 200 x 300 the emblem is 92 wide at (54, 36), its corner of 46 makes it round, and the
    // three fonts are 38, 25 and 20.
    m.emblem_side = std::min(w, h) * 0.46f;
    m.emblem_position = {(w - m.emblem_side) / 2.0f, h * 0.12f};
    m.emblem_corner = static_cast<int>(m.emblem_side / 2.0f);
    m.initial_font = static_cast<int>(m.emblem_side * 0.42f);
    m.name_rect = {10, h * 0.62f, w - 20, 34};
    m.name_font = std::clamp(static_cast<int>(w / 8.0f), 18, 28);
    m.realm_rect = {10, h * 0.78f, w - 20, 30};
    m.realm_font = std::clamp(static_cast<int>(w / 10.0f), 15, 22);
    return m;
}

float role_card_holder_factor(Vector2 base, Vector2 holder, float multiplier) {
    float factor = 1.0f;
    if (base.x > 0 && base.y > 0) {
        factor = std::min(holder.x / base.x, holder.y / base.y);
        // An empty holder gives factor 0, which would shrink the card to nothing, so it counts as
        // 1 instead.
        if (factor <= 0) factor = 1.0f;
    }
    return factor * std::max(0.01f, multiplier);
}

Vector2 role_card_position_for_center(Vector2 target, Rect2 visible_bounds, float scale) {
    // Scale 0.5, visible centre (250, 230) and target (100, 100) give (-25, -15); a negative
    // position is normal here.
    return target - visible_bounds.center() * scale;
}

Vector2 main_map_card_position(Vector2 slot, Vector2 visual_size, Rect2 visible_bounds,
                               float card_scale) {
    return slot + visual_size / 2.0f - visible_bounds.center() * card_scale;
}

float main_map_card_vertical_inset(float visual_height, float visible_height) {
    return std::max(0.0f, (visual_height - visible_height) / 2.0f);
}

Vector2 role_template_size_above(Vector2 base, float top_y, float lower_top_y, float max_scale) {
    // Tops at 100 and 335 leave a gap of 230, so a 460 high base is halved unless `max_scale` is
    // smaller.
    float gap = lower_top_y - top_y - ROLE_TEMPLATE_LOWER_GAP;
    if (base.y <= 0 || gap <= 0) return base * std::max(0.01f, max_scale);
    return base * std::max(0.01f, std::min(max_scale, gap / base.y));
}

float main_map_role_card_x(Vector2 base) {
    // A 500 wide base is 325 wide on the map, so x is 212.5.
    return (750.0f - base.x * MAIN_MAP_ROLE_CARD_SCALE) / 2.0f;
}

}  // namespace veltmar::ui
