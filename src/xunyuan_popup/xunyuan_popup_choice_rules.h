#pragma once

// The choice page's decisions without a screen: the order of the choices, the body text of a
// node, the highlighted story markup, who the header shows, the layouts of a button's price
// and of a known-attribute note, the header row's scrolling and the tap threshold.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::xunyuan_popup {

inline constexpr const char* HIGHLIGHT_COLOR = "#e16211";
inline constexpr float TAP_SLOP = 8.0f;  // a press that moves more is a drag
inline constexpr int MAX_SHOWN_CHOICES = 3;

// ---- choices

bool is_video_choice(const Dict& choice);
bool is_premium_choice(const Dict& choice);
// 4 premium or video, 3 high, 2 medium, 1 low, then 3 for a jade cost of 10 or more, 1 for
// 1..9, else 0.
int choice_sort_rank(const Dict& choice);
// Stable: equal ranks keep the node's order.
std::vector<Dict> sort_choices(std::vector<Dict> choices);

// ---- body text

// "{actor}" replaced by the actor's name ("门人" without one).
std::string fill_actor_name(std::string_view text, const Dict& person);
std::string actor_name(const Dict& person);
// The node shown: `nodes`[id], else `nodes`["start"], else an empty node.
Dict shown_node(const Dict& tpl, std::string_view node_id);
// On "start" the opening alone (`opening`: the equipment story or the entry); elsewhere the
// transition from the previous choice (unless the node stands alone) and the node's
// situation, joined by one space; "{actor}" filled.
std::string node_body_text(const Dict& person, const Dict& node, std::string_view node_id,
                           const Dict& previous_choice, std::string_view opening);

// ---- highlighting

// Actor name and realm, template name, highlight terms, the names, roles and realms of the
// encounter persons; simplified, at least 2 characters, unique, longest first.
std::vector<std::string> highlight_terms(const Dict& person, const Dict& tpl);
// Escaped ("[" -> "[lb]") with the longest matching term at each position coloured.
std::string highlight_story_text(std::string_view text, const std::vector<std::string>& terms);
std::string escape_markup(std::string_view text);

// ---- the header

// "%s|%s" of the name and the realm label (`jianghu_level`, else `realm`).
std::string person_signature(const Dict& person);
// The battles of the node's choices (shown or not), non-empty and not `show_role_card` false.
std::vector<Dict> node_battles(const Dict& node);
// The people the header shows, the actor first; builders make encounter persons and
// opponents.
std::vector<Dict> header_people(const Dict& actor, const Dict& tpl, const Dict& node,
                                std::string_view visible_story,
                                const std::function<Dict(const Dict& encounter)>& encounter_person,
                                const std::function<Dict(const Dict& battle)>& battle_person,
                                bool recruit_encounter);
// An encounter record as a person the character detail can show. `fixed_portrait` gives the
// seeded portrait for (gender, seed) when the record has none (may be empty).
Dict encounter_person(
    const Dict& actor, const Dict& encounter, std::string_view affiliation_label,
    const std::function<std::string(std::string_view, std::string_view)>& fixed_portrait);
// The opponent the page builds itself when the rules give none.
Dict fallback_battle_person(
    const Dict& actor, const Dict& battle, std::string_view affiliation_label,
    const std::function<std::string(std::string_view, std::string_view)>& fixed_portrait);
// The card's role line: xunyuan_affiliation, member_post or role, trimmed; "寻缘来客".
std::string role_card_role_text(const Dict& person);

// Cards of the scroll row: x of card i, the row's width.
float encounter_scroll_card_x(int index, float step);
float encounter_scroll_row_width(int count, float step, float card_width);
// Drag velocity after a movement of `delta` pixels.
float encounter_scroll_velocity(float velocity, float delta);
// Where inertia ends, or the offset itself when none runs (|v| < 45).
float encounter_scroll_inertia_target(float offset, float velocity, float content_width,
                                      float view_width);
inline constexpr double ENCOUNTER_SCROLL_INERTIA_SECONDS = 0.28;
// A release after moving at most 8 px is a tap.
bool is_tap(float moved);
// Scale of a role card of base `base` fitted into `holder` (1 when not positive).
float role_card_fit_scale(Vector2 base, Vector2 holder);

// ---- buttons

// The cost group: font size and the left edge of label text, price and icon.
struct CostGroupLayout {
    int font_size = 26;
    float left = 12;
    float text_width = 0;
    float price_width = 0;
    float width = 0;
};
// `measure(text, size)` is the text width in the popup's font.
CostGroupLayout cost_group_layout(std::string_view text, std::string_view price, float button_width,
                                  const std::function<float(std::string_view, int)>& measure);
inline constexpr float CHOICE_COST_ICON_SIZE = 36.0f;
// The compact number with a minus: "-1.2万".
std::string price_text(int64_t amount);

// The known-attribute layout's reserved width for a price of `price_width` (0: none) and an
// icon of `icon_width` (0: none).
float known_attribute_reserve(float price_width, float icon_width);

}  // namespace veltmar::xunyuan_popup
