/*
 * Turns the loosely typed records of an encounter into what the popup shows: ordered choices,
 * story text with coloured terms, the people in the header, card scrolling and button
 * measurements. The functions keep no state and touch no nodes; portraits, text widths and the
 * building of people come in as callbacks, which may be empty. highlight_terms prepares the list
 * that highlight_story_text relies on, longest first. header_people gathers the cards and drops
 * repeats by person_signature, while encounter_person and fallback_battle_person share person_from
 * and differ in the key names and flags they pass.
 */
#include "xunyuan_popup/xunyuan_popup_choice_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "core/utf8.h"
#include "people/realm_text_rules.h"
#include "ui/settlement_reward_rules.h"

namespace veltmar::xunyuan_popup {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text would match at every position and the loop would never end.
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Goes on behind the inserted text, so a replacement that itself contains the search text
        // is not expanded again.
        pos += to.size();
    }
}

// A key that may hold one record or a list of records.
std::vector<Dict> records_of(const Value& value) {
    // Entries that are not records are dropped, and a value of another type gives an empty list,
    // so callers can loop without checking.
    std::vector<Dict> out;
    if (value.is_dict()) {
        out.push_back(value.as_dict());
    } else if (value.is_array()) {
        for (const Value& v : value.as_array())
            if (v.is_dict()) out.push_back(v.as_dict());
    }
    return out;
}

// Accepts # with 6 or 8 hex digits; the short form #abc is refused. The cast matters because
// isxdigit is undefined for negative char values.
bool is_colour_text(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

Dict named_entry(std::string_view kind, std::string_view name, int64_t realm,
                 std::string_view tier_name) {
    // Tiers run from 0 to 7, so a realm index of 12 becomes 7 and a negative one 0.
    int64_t tier = std::clamp<int64_t>(realm, 0, 7);
    return Dict{{"kind", kind}, {"category", kind},         {"name", name},          {"desc", name},
                {"tier", tier}, {"tier_level_index", tier}, {"tier_name", tier_name}};
}

Array deep_list(const Dict& from, std::string_view key) {
    Value v = from.get(key);
    if (!v.is_array()) return Array();
    // A deep copy, so later changes to the built person's lists do not reach back into the source
    // record.
    return v.as_array().duplicate(true);
}

const char* const COPIED_NUMBERS[] = {"vitality",        "attack",       "defense",
                                      "speed",           "initiative",   "comprehension",
                                      "martial_exp",     "dharma_level", "dharma_level_index",
                                      "mentorship_index"};
const char* const COPIED_LATER_NUMBERS[] = {"lifespan", "age", "age_months", "history_months",
                                            "monthly_stipend"};

}  // namespace

// ---- choices

bool is_video_choice(const Dict& choice) {
    return choice.get_bool("ad", false) || choice.get_string("cost") == "ad";
}

bool is_premium_choice(const Dict& choice) {
    return choice.get_string("cost") == "equipment_premium";
}

// Free choices come first and premium or video ones last. A named cost decides before the jade
// amount is looked at: "low" with 50 jade ranks 1, while 50 jade without a named cost ranks 3.
// Negative jade counts as free.
int choice_sort_rank(const Dict& choice) {
    const std::string cost = choice.get_string("cost");
    if (cost == "equipment_premium") return 4;
    if (is_video_choice(choice)) return 4;
    if (cost == "high") return 3;
    if (cost == "medium") return 2;
    if (cost == "low") return 1;
    int64_t jade = std::max<int64_t>(0, choice.get_int("jade_cost", 0));
    if (jade >= 10) return 3;
    if (jade >= 1) return 1;
    return 0;
}

std::vector<Dict> sort_choices(std::vector<Dict> choices) {
    // The stable sort keeps choices of equal rank in the order they were written.
    std::stable_sort(choices.begin(), choices.end(), [](const Dict& a, const Dict& b) {
        return choice_sort_rank(a) < choice_sort_rank(b);
    });
    return choices;
}

// ---- body text

std::string actor_name(const Dict& person) {
    std::string name = person.get_string("name");
    return name.empty() ? std::string("门人") : name;
}

// Each {actor} becomes the person's name, or 门人 when the name is empty.
std::string fill_actor_name(std::string_view text, const Dict& person) {
    std::string out(text);
    replace_all(out, "{actor}", actor_name(person));
    return out;
}

// An unknown id falls back to the "start" node, and without that to an empty record, so callers
// get a usable record in either case.
Dict shown_node(const Dict& tpl, std::string_view node_id) {
    Dict nodes = tpl.get_dict("nodes");
    Value node = nodes.get(node_id);
    if (node.is_dict()) return node.as_dict();
    Value start = nodes.get("start");
    if (start.is_dict()) return start.as_dict();
    return Dict();
}

// The start node shows the opening alone and ignores its own entry. Later nodes join a bridge from
// the previous choice with their own text. With no transition_text, an unnamed actor and the
// choice 推门, the bridge reads 门人推门，眼前局势随之变化。
std::string node_body_text(const Dict& person, const Dict& node, std::string_view node_id,
                           const Dict& previous_choice, std::string_view opening) {
    if (node_id == "start") return fill_actor_name(opening, person);
    std::string transition;
    // A node marked standalone_continuation, or one reached without a previous choice, gets no
    // bridging sentence.
    if (!previous_choice.empty() && !node.get_bool("standalone_continuation", false)) {
        transition = previous_choice.get_string("transition_text");
        if (transition.empty()) {
            std::string text = previous_choice.get_string("text");
            if (text.empty()) text = "继续查探";
            transition = actor_name(person) + text + "，眼前局势随之变化。";
        }
    }
    std::string situation = node.get_string("entry");
    if (situation.empty()) situation = node.get_string("text");
    std::string body;
    for (const std::string& part : {transition, situation}) {
        if (part.empty()) continue;
        if (!body.empty()) body += " ";
        body += part;
    }
    // Names are filled in after joining, so placeholders in the bridge and in the situation are
    // both replaced.
    return fill_actor_name(body, person);
}

// ---- highlighting

std::string escape_markup(std::string_view text) {
    return ui::escape_rich_text(text);
}

std::vector<std::string> highlight_terms(const Dict& person, const Dict& tpl) {
    std::vector<std::string> candidates = {
        person.get_string("name"), person.get_string("jianghu_level"), tpl.get_string("name")};
    for (const Value& v : tpl.get_array("highlight_terms"))
        if (v.is_string()) candidates.push_back(v.as_string());
    for (const char* key : {"encounter", "encounters"})
        for (const Dict& e : records_of(tpl.get(key)))
            for (const char* field : {"name", "role", "realm"})
                candidates.push_back(e.get_string(field));
    std::vector<std::string> terms;
    for (const std::string& c : candidates) {
        // Terms get the same realm simplification as the story text in highlight_story_text;
        // otherwise a shortened realm in the text would not match its term.
        std::string t = people::simplify_realm_mentions(trimmed(c));
        // Counts characters, not bytes. It drops empty terms as well, which highlight_story_text
        // depends on, and single characters that would light up all over the story.
        if (utf8_length(t) < 2) continue;
        if (std::find(terms.begin(), terms.end(), t) != terms.end()) continue;
        terms.push_back(t);
    }
    // Longest first, because the search takes the first term that fits: with 青云 before 青云门, only
    // part of the longer name would be coloured.
    std::stable_sort(terms.begin(), terms.end(), [](const std::string& a, const std::string& b) {
        return utf8_length(a) > utf8_length(b);
    });
    return terms;
}

// Walks through the text once, colouring a term where one starts and copying a single character
// where none does. Terms must not be empty: an empty one would match without moving pos, and the
// loop would not end.
std::string highlight_story_text(std::string_view raw, const std::vector<std::string>& terms) {
    std::string text = people::simplify_realm_mentions(raw);
    if (terms.empty()) return escape_markup(text);
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const std::string* hit = nullptr;
        for (const std::string& t : terms)
            if (text.compare(pos, t.size(), t) == 0) {
                hit = &t;
                break;
            }
        if (hit) {
            out += "[color=";
            out += HIGHLIGHT_COLOR;
            out += "]";
            // Story text is escaped piece by piece, apart from the colour tags, so its own
            // brackets cannot act as markup while the tags still do.
            out += escape_markup(*hit);
            out += "[/color]";
            pos += hit->size();
        } else {
            size_t next = pos;
            // Steps over a whole UTF-8 character, so a Chinese character is not cut between its
            // bytes.
            utf8_next(text, next);
            out += escape_markup(std::string_view(text).substr(pos, next - pos));
            pos = next;
        }
    }
    return out;
}

// ---- header

std::string person_signature(const Dict& person) {
    // A jianghu_level key wins over realm even when its value is empty. Two people with the same
    // name but different levels count as different.
    std::string level = person.has("jianghu_level") ? person.get_string("jianghu_level")
                                                    : person.get_string("realm");
    return person.get_string("name") + "|" + level;
}

// Collects the non-empty battle records behind a node's choices. A battle without show_role_card
// is included; only an explicit false leaves it out.
std::vector<Dict> node_battles(const Dict& node) {
    std::vector<Dict> out;
    for (const Value& v : node.get_array("choices")) {
        if (!v.is_dict()) continue;
        Value battle = v.as_dict().get_dict("effects").get("battle");
        if (!battle.is_dict() || battle.as_dict().empty()) continue;
        if (battle.as_dict().has("show_role_card") &&
            !battle.as_dict().get_bool("show_role_card", true))
            continue;
        out.push_back(battle.as_dict());
    }
    return out;
}

// The actor comes first, then the single encounter, the listed encounters and last the battle
// opponents, and that order decides which of two equal people is kept. A recruit encounter shows
// the actor alone.
std::vector<Dict> header_people(const Dict& actor, const Dict& tpl, const Dict& node,
                                std::string_view visible_story,
                                const std::function<Dict(const Dict&)>& encounter_builder,
                                const std::function<Dict(const Dict&)>& battle_builder,
                                bool recruit_encounter) {
    std::vector<Dict> people{actor};
    std::vector<std::string> seen{person_signature(actor)};
    if (recruit_encounter) return people;
    // Repeats are checked on the finished person, since the builder may fill in the name or level
    // that make up the signature. An empty result is skipped.
    auto add = [&](const Dict& p) {
        if (p.empty()) return;
        std::string sig = person_signature(p);
        if (std::find(seen.begin(), seen.end(), sig) != seen.end()) return;
        seen.push_back(sig);
        people.push_back(p);
    };
    Value single = tpl.get("encounter");
    if (single.is_dict() && !single.as_dict().empty() && encounter_builder)
        add(encounter_builder(single.as_dict()));
    const std::string entry = tpl.get_string("entry");
    for (const Value& v : tpl.get_array("encounters")) {
        if (!v.is_dict()) continue;
        std::string name = v.as_dict().get_string("name");
        if (name.empty()) continue;
        // A listed encounter gets a card only once its name occurs in the visible story or in the
        // template's entry. The single encounter above needs no such mention.
        if (visible_story.find(name) == std::string_view::npos &&
            entry.find(name) == std::string::npos)
            continue;
        if (encounter_builder) add(encounter_builder(v.as_dict()));
    }
    for (const Dict& battle : node_battles(node)) {
        std::string enemy = battle.get_string("enemy_name");
        bool shown = false;
        // Starts behind the actor, so an enemy who shares the actor's name is not taken as shown
        // already. Only names are compared here, because an encounter may give the same person
        // another level; an empty enemy name matches nobody.
        for (size_t i = 1; i < people.size(); ++i)
            if (!enemy.empty() && people[i].get_string("name") == enemy) shown = true;
        if (shown || !battle_builder) continue;
        add(battle_builder(battle));
    }
    return people;
}

namespace {

// What tells an encounter record and a battle's opponent keys apart.
struct PersonSource {
    std::string prefix;  // "" for an encounter, "enemy_" for a battle
    const char* default_name;
    const char* default_role;
    const char* realm_key;
    bool own_colour;    // the record's `color` (else the default) or the opponent's tone
    bool texts_always;  // persona, artifact and martial art present even when empty
    bool full_numbers;  // lifespan, age and stipend copied too
    bool experiences;   // the record's experiences copied
};

// Builds a full person from a sparse record. Values come from the record under the prefixed key,
// then for realm and level indexes from the actor, and last from fixed defaults.
Dict person_from(const Dict& actor, const Dict& r, const PersonSource& src,
                 std::string_view affiliation,
                 const std::function<std::string(std::string_view, std::string_view)>& portrait) {
    // The prefix lets one routine read both kinds of record: "attack" stays as it is for an
    // encounter and becomes "enemy_attack" for a battle.
    auto key = [&](std::string_view k) { return src.prefix + std::string(k); };
    auto text = [&](std::string_view k, const char* fallback) {
        std::string v = r.get_string(key(k));
        // An empty text counts as missing, so a blank name also gets the default.
        return v.empty() ? std::string(fallback) : v;
    };
    Dict p;
    std::string name = text("name", src.default_name);
    std::string gender = text("gender", "男");
    std::string role = text("role", src.default_role);
    std::string realm = r.get_string(src.realm_key);
    if (realm.empty()) realm = actor.get_string("jianghu_level");
    if (realm.empty()) realm = "炼气一层";
    p.set("name", name);
    p.set("gender", gender);
    // The role is stored under three keys, so code that reads a member's post finds it as well.
    for (const char* k : {"member_post", "post", "xunyuan_original_role"}) p.set(k, role);
    p.set("xunyuan_affiliation", affiliation);
    p.set("jianghu_level", realm);
    for (const char* k : {"jianghu_level_index", "jianghu_sublevel_index"})
        p.set(k, r.has(key(k)) ? r.get_int(key(k), 0) : actor.get_int(k, 0));
    p.set("registry_no", -1);
    p.set("registry_label", "无");
    p.set("xunyuan_encounter", true);
    std::string colour = r.get_string("color");
    // Opponents get one fixed tone. An encounter keeps its own colour if that is valid hex text,
    // else it gets the pale default.
    p.set("portrait_color", !src.own_colour          ? std::string("#b58a70")
                            : is_colour_text(colour) ? colour
                                                     : std::string("#9fc9ff"));
    for (const char* k : {"persona", "artifact", "martial_art"})
        if (src.texts_always || r.has(key(k))) p.set(k, r.get_string(key(k)));
    for (const char* k : {"movement_attr", "cultivation_attr"})
        if (r.has(key(k))) p.set(k, r.get_string(key(k)));
    for (const char* k : COPIED_NUMBERS)
        if (r.has(key(k))) p.set(k, r.get(key(k)));
    if (src.full_numbers)
        for (const char* k : COPIED_LATER_NUMBERS)
            if (r.has(key(k))) p.set(k, r.get(key(k)));
    p.set("traits", deep_list(r, key("traits")));
    p.set("experiences", src.experiences ? deep_list(r, "experiences") : Array());
    // Read only after the indexes above are set, since it gives the tier of the entries built
    // below.
    int64_t realm_index = p.get_int("jianghu_level_index", 0);
    Array equipment = deep_list(r, key("equipment"));
    // A record may name a single artifact without an equipment list; it then becomes a one-entry
    // list. A list with entries wins over the single name. Martial arts below follow the same
    // rule.
    if (equipment.empty() && !p.get_string("artifact").empty())
        equipment.push_back(named_entry("artifact", p.get_string("artifact"), realm_index, "法器"));
    p.set("equipment", equipment);
    Array arts = deep_list(r, key("martial_arts"));
    if (arts.empty() && !p.get_string("martial_art").empty())
        arts.push_back(
            named_entry("martial_art", p.get_string("martial_art"), realm_index, "功法"));
    p.set("martial_arts", arts);
    std::string card = r.get_string(key("portrait_card_path"));
    // Asked only when the record names no card. The key joins the resolved name, role and realm,
    // so defaults already filled in are part of it.
    if (card.empty() && portrait) card = portrait(gender, name + "|" + role + "|" + realm);
    p.set("portrait_card_path", card);
    return p;
}

}  // namespace

Dict encounter_person(
    const Dict& actor, const Dict& e, std::string_view affiliation,
    const std::function<std::string(std::string_view, std::string_view)>& fixed_portrait) {
    return person_from(actor, e, {"", "有缘人", "寻缘", "realm", true, false, true, true},
                       affiliation, fixed_portrait);
}

Dict fallback_battle_person(
    const Dict& actor, const Dict& b, std::string_view affiliation,
    const std::function<std::string(std::string_view, std::string_view)>& fixed_portrait) {
    // The values follow the field order of PersonSource, so moving a field there would silently
    // change the meaning of these flags.
    return person_from(actor, b,
                       {"enemy_", "寻缘对手", "寻缘对手", "enemy_realm", false, true, false, false},
                       affiliation, fixed_portrait);
}

// The first of the three keys that exists decides, and if it is blank the search goes on with
// member_post and then role. A blank affiliation with the post 长老 gives 长老. The final default
// needs both of those to be absent.
std::string role_card_role_text(const Dict& person) {
    for (const char* key : {"xunyuan_affiliation", "member_post", "role"})
        if (person.has(key)) {
            std::string t = trimmed(person.get_string(key));
            if (!t.empty()) return t;
            break;
        }
    for (const char* key : {"member_post", "role"})
        if (person.has(key)) return trimmed(person.get_string(key));
    return "寻缘来客";
}

float encounter_scroll_card_x(int index, float step) {
    return step * static_cast<float>(index);
}

// Three cards with step 200 and width 180 take 2 x 200 + 180 = 580. A count of 0 still gives the
// width of one card.
float encounter_scroll_row_width(int count, float step, float card_width) {
    return step * static_cast<float>(std::max(0, count - 1)) + card_width;
}

// Moves the velocity 42 % of the way toward 18 times the latest movement. From rest, a movement of
// 10 gives 75.6, and a following one of 0 lets it fall to about 43.8.
float encounter_scroll_velocity(float velocity, float delta) {
    return velocity + (18.0f * delta - velocity) * 0.42f;
}

float encounter_scroll_inertia_target(float offset, float velocity, float content_width,
                                      float view_width) {
    // Slow releases stay where they are, without clamping, so the row does not creep after a
    // careful drag.
    if (std::fabs(velocity) < 45.0f) return offset;
    float max_offset = std::max(0.0f, content_width - view_width);
    // From offset 100 at velocity 600 the row would coast to 232, but content of 580 in a view of
    // 400 stops it at 180. Content narrower than the view has a limit of 0.
    return std::clamp(offset + 0.22f * velocity, 0.0f, max_offset);
}

bool is_tap(float moved) {
    return moved <= TAP_SLOP;
}

float role_card_fit_scale(Vector2 base, Vector2 holder) {
    if (base.x <= 0 || base.y <= 0) return 1.0f;
    // The smaller ratio lets the whole card fit: 200 x 300 in a holder of 100 x 120 gives 0.4, not
    // 0.5. A holder without size falls back to 1.
    float s = std::min(holder.x / base.x, holder.y / base.y);
    return s > 0 ? s : 1.0f;
}

// ---- buttons

CostGroupLayout cost_group_layout(std::string_view text, std::string_view price, float button_width,
                                  const std::function<float(std::string_view, int)>& measure) {
    CostGroupLayout g;
    auto fill = [&] {
        g.text_width = measure ? measure(text, g.font_size) : 0.0f;
        g.price_width = measure ? measure(price, g.font_size) : 0.0f;
        // From left to right: text, a gap of 8, price, a gap of 4, the icon and 8 at the end.
        g.width = g.text_width + 8 + g.price_width + 4 + CHOICE_COST_ICON_SIZE + 8;
    };
    fill();
    // Shrinks the font one step at a time and measures again, because widths need not scale
    // evenly. At 22 it stops, so a very long text can remain too wide.
    while (g.width > button_width - 24 && g.font_size > 22) {
        --g.font_size;
        fill();
    }
    // Centred, but at least 12 from the left edge: a group of 200 in a button of 300 starts at 50,
    // one of 290 starts at 12.
    g.left = std::max(12.0f, (button_width - g.width) * 0.5f);
    if (g.left + g.width > button_width - 12) g.left = 12;
    return g;
}

std::string price_text(int64_t amount) {
    return "-" + NumberFormatter::compact(amount);
}

// A part that is absent reserves no gap either. A price of 40 and an icon of 24 reserve 52 + 32 =
// 84, the price alone 52.
float known_attribute_reserve(float price_width, float icon_width) {
    float reserve = 0;
    if (price_width > 0) reserve += price_width + 12;
    if (icon_width > 0) reserve += icon_width + 8;
    return reserve;
}

}  // namespace veltmar::xunyuan_popup
