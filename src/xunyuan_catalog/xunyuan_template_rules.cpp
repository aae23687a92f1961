/*
 * Builds the records of the encounter model, from single effects up to whole templates, and holds
 * the search that derives a template's rarity from what its choices grant. Effects go into
 * choices, choices into nodes, and both template constructors fill a common head before one
 * finishing step applies the extra keys, sorts and normalises. The event helpers are shorthands
 * that end in the same path with three choices and no person. Rarity adjustment is a separate step
 * on a finished template: it walks the choices of each node and looks through their effects for
 * known keys. Records are handles, so functions that return nothing still change the caller's
 * template.
 */
#include "xunyuan_catalog/xunyuan_template_rules.h"

#include <algorithm>

#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

// Sorts and normalises every node, then hands the finished template back.
Dict finish_template(Dict tpl, const Dict& extra) {
    // Extra keys go in before the two passes, so that nodes supplied through them would be sorted
    // and normalised too, and so that they win over the head: a highlight list given here replaces
    // the default one.
    for (const auto& [key, value] : extra) tpl.set(key, value);
    sort_template_choices(tpl);
    normalize_template_choices(tpl);
    return tpl;
}

// Stores the rarity as given, without a range check; a caller reading it from data has to clamp it
// first, as the story rows do.
Dict template_head(std::string_view id, std::string_view name, int rarity,
                   std::string_view category, const Dict& encounter, std::string_view entry,
                   const Dict& nodes) {
    Dict tpl;
    tpl.set("id", id);
    tpl.set("name", name);
    tpl.set("rarity", rarity);
    tpl.set("enabled", true);
    tpl.set("category", category);
    tpl.set("encounter", encounter);
    tpl.set("entry", entry);
    tpl.set("nodes", nodes);
    tpl.set("highlight_terms", default_highlight_terms(name, encounter));
    return tpl;
}

Dict three_choice_event(std::string_view id, std::string_view name, int rarity,
                        std::string_view type_id, std::string_view entry, Dict reward_choice,
                        std::string_view insight_label, std::string_view insight_stat,
                        std::string_view insight_text, std::string_view safe_label,
                        std::string_view safe_stat, std::string_view safe_text) {
    // The reward stands first here, but the finishing step sorts by cost, so the order in the
    // template is not fixed by this list.
    Array choices{std::move(reward_choice), stat_choice(insight_label, insight_stat, insight_text),
                  stat_choice(safe_label, safe_stat, safe_text)};
    // The type id decides the category and is also kept as a key of its own. With an empty
    // encounter, the highlight terms are just the event's name and the fixed words.
    return make_template(id, name, rarity, category_for_type(type_id), Dict(), entry, choices,
                         Dict{{"type_id", std::string(type_id)}});
}

bool dictionary_has_key(const Value& value, std::string_view key, int depth) {
    // Bounds the recursion. Records and lists each count as one level, and anything below the
    // limit is treated as not holding the key.
    if (depth > VALUE_MAX_DEPTH) return false;
    if (const Dict* d = value.if_dict()) {
        if (d->has(key)) return true;
        // Only keys are compared, not texts stored as values. Searching {stats: {attack: 1}} for
        // "attack" misses on the outer record and succeeds one level down.
        for (const auto& [k, v] : *d)
            if (dictionary_has_key(v, key, depth + 1)) return true;
        return false;
    }
    if (const Array* a = value.if_array()) {
        for (const Value& v : *a)
            if (dictionary_has_key(v, key, depth + 1)) return true;
    }
    return false;
}

}  // namespace

Dict rarity_info(int64_t rarity) {
    // The clamp comes before the subtraction, which keeps the index in 0..5: rarity 0 reads the
    // first row, 9 the last.
    const RarityRow& row = RARITY_INFO[std::clamp<int64_t>(rarity, 1, 6) - 1];
    return Dict{{"name", row.name}, {"color", row.color}, {"weight", row.weight}};
}

Dict make_template(std::string_view id, std::string_view name, int rarity,
                   std::string_view category, const Dict& encounter, std::string_view entry,
                   const Array& choices, const Dict& extra) {
    // A one-round story is a graph with the single node "start", so later code can walk both
    // template shapes in the same way.
    Dict nodes{{"start", Dict{{"choices", choices}}}};
    return finish_template(template_head(id, name, rarity, category, encounter, entry, nodes),
                           extra);
}

Dict make_multi_template(std::string_view id, std::string_view name, int rarity,
                         std::string_view category, const Dict& encounter, std::string_view entry,
                         const Dict& nodes, const Dict& extra) {
    return finish_template(template_head(id, name, rarity, category, encounter, entry, nodes),
                           extra);
}

Dict make_effect(std::string_view stat, double amount, std::string_view funds_scale,
                 std::string_view exp_scale) {
    // The amount is a signed number under the stat's key, while funds and experience hold the name
    // of a scale, not a sum.
    Dict effects{{"stats", Dict{{std::string(stat), amount}}}};
    if (!funds_scale.empty()) effects.set("funds", funds_scale);
    if (!exp_scale.empty()) effects.set("martial_exp", exp_scale);
    return effects;
}

Dict stat_choice(std::string_view text, std::string_view stat, std::string_view result_text,
                 std::string_view cost, std::string_view funds_scale, std::string_view exp_scale,
                 double amount) {
    return effect_choice(text, result_text, make_effect(stat, amount, funds_scale, exp_scale),
                         cost);
}

Dict effect_choice(std::string_view text, std::string_view result_text, const Dict& effects,
                   std::string_view cost) {
    // No "next" key is set, which is what makes the choice terminal; route_choice is the
    // counterpart that sets it.
    return Dict{{"text", text}, {"cost", cost}, {"result_text", result_text}, {"effects", effects}};
}

Dict equipment_choice(std::string_view text, std::string_view result_text, std::string_view kind,
                      int family, int choice_tier, std::string_view cost) {
    Dict grant{{"family", family}, {"choice_tier", choice_tier}};
    Dict choice = effect_choice(text, result_text, Dict{{std::string(kind), grant}}, cost);
    // The flag repeats the cost in a second key; other costs leave it out instead of storing
    // false.
    if (cost == "ad") choice.set("ad", true);
    return choice;
}

Dict route_choice(std::string_view text, std::string_view next, std::string_view cost,
                  bool requires_opposite_gender) {
    // Holds neither effects nor a result text. A caller that wants a duel on the way adds the
    // effects afterwards, as the romance follow-up does.
    Dict choice{{"text", text}, {"cost", cost}, {"next", next}};
    if (requires_opposite_gender) choice.set("requires_opposite_gender", true);
    return choice;
}

Dict battle_choice(std::string_view text, std::string_view result_text, const Dict& battle,
                   std::string_view cost) {
    return effect_choice(text, result_text, Dict{{"battle", battle}}, cost);
}

// Persona, martial art and artifact are neighbouring parameters of one type, so a swapped pair
// compiles without a warning. This order differs from that of the person lists and from that of
// the profile generator.
Dict make_battle(std::string_view enemy_name, std::string_view enemy_role,
                 std::string_view enemy_gender, int realm_index, int sublevel_index,
                 std::string_view persona, std::string_view martial_art, std::string_view artifact,
                 std::string_view win_stat, std::string_view loss_stat, double scale) {
    // The generator takes the artifact before the martial art.
    const Dict p = profile(enemy_name, enemy_role, realm_index, sublevel_index, persona, artifact,
                           martial_art);
    // A profile value that is missing or not a number gives the fallback, and a fractional one is
    // stored as an integer. Initiative and comprehension fall back to 1, the other numbers to 0.
    auto int_or = [&p](const char* key, int64_t fallback) {
        const Value* v = p.find(key);
        return v && v->is_number() ? Value(v->as_int()) : Value(fallback);
    };
    auto list = [&p](const char* key) { return Value(p.get_array(key, Array())); };
    // The prefix matters beyond naming: the effect search also enters battle records, and
    // "enemy_artifact" does not match the equipment kind "artifact", so the opponent's own
    // artifact field does not count as a grant. For a win stat "attack" and a loss stat
    // "vitality", the outcomes are {stats: {attack: 1}} and {stats: {vitality: -1}}.
    return Dict{{"enemy_name", enemy_name},
                {"enemy_role", enemy_role},
                {"enemy_gender", enemy_gender},
                {"enemy_realm", realm_label(realm_index, sublevel_index)},
                {"enemy_realm_index", realm_index},
                {"enemy_sublevel_index", sublevel_index},
                {"enemy_persona", persona},
                {"enemy_martial_art", martial_art},
                {"enemy_artifact", artifact},
                {"enemy_dharma_level", int_or("dharma_level", 0)},
                {"enemy_dharma_level_index", int_or("dharma_level_index", 0)},
                {"enemy_initiative", int_or("initiative", 1)},
                {"enemy_comprehension", int_or("comprehension", 1)},
                {"enemy_martial_exp", int_or("martial_exp", 0)},
                {"enemy_mentorship_index", int_or("mentorship_index", 0)},
                {"enemy_traits", list("traits")},
                {"enemy_equipment", list("equipment")},
                {"enemy_martial_arts", list("martial_arts")},
                {"enemy_movement_attr", p.get_string("movement_attr")},
                {"enemy_cultivation_attr", p.get_string("cultivation_attr")},
                {"scale", scale},
                {"win", make_effect(win_stat, 1.0)},
                {"loss", make_effect(loss_stat, -1.0)}};
}

// The evaluation bounds are stored as given, with no check that the minimum lies below the
// maximum.
Dict recruit_choice(std::string_view, std::string_view result_text, std::string_view roll_mode,
                    int min_evaluation, int max_evaluation, int jade_cost) {
    Dict recruit{{"roll_mode", roll_mode},
                 {"min_evaluation", min_evaluation},
                 {"max_evaluation", max_evaluation}};
    Dict choice =
        effect_choice(recruit_choice_text(jade_cost), result_text, Dict{{"recruit", recruit}});
    // The price lives in a key of its own while "cost" stays "none"; a free recruit has no such
    // key at all.
    if (jade_cost > 0) choice.set("jade_cost", jade_cost);
    return choice;
}

std::string recruit_choice_text(int64_t jade_cost) {
    // The higher threshold must be tested first, since 20 also passes the test for 2. A cost of 19
    // gives the middle label, and a cost of 1 the last one although it is not free.
    if (jade_cost >= 20) return "玄晶洗髓塑道";
    if (jade_cost >= 2) return "玄晶测灵";
    return "查帖";
}

Dict resource_event(std::string_view id, std::string_view name, int rarity,
                    std::string_view type_id, std::string_view entry, std::string_view reward_label,
                    std::string_view reward_text, std::string_view funds_scale,
                    std::string_view insight_label, std::string_view insight_stat,
                    std::string_view insight_text, std::string_view safe_label,
                    std::string_view safe_stat, std::string_view safe_text) {
    // Funds take the name of a scale here, in contrast to the plain count that jade_event stores.
    Dict reward = effect_choice(reward_label, reward_text, Dict{{"funds", funds_scale}});
    return three_choice_event(id, name, rarity, type_id, entry, reward, insight_label, insight_stat,
                              insight_text, safe_label, safe_stat, safe_text);
}

Dict jade_event(std::string_view id, std::string_view name, int rarity, std::string_view type_id,
                std::string_view entry, std::string_view reward_label, std::string_view reward_text,
                int crystal_count, std::string_view insight_label, std::string_view insight_stat,
                std::string_view insight_text, std::string_view safe_label,
                std::string_view safe_stat, std::string_view safe_text) {
    // The key "recruit_jade" is not "recruit": keys are compared whole, so paying out crystals
    // does not make the event count as a recruit template and raise it to rarity 5.
    Dict reward = effect_choice(reward_label, reward_text, Dict{{"recruit_jade", crystal_count}});
    return three_choice_event(id, name, rarity, type_id, entry, reward, insight_label, insight_stat,
                              insight_text, safe_label, safe_stat, safe_text);
}

// Compares exact ids; an unknown or empty one falls through to "daily" without an error.
std::string category_for_type(std::string_view type_id) {
    if (type_id == "market_chance") return "trade";
    if (type_id == "practice_insight") return "cultivation";
    if (type_id == "dao_duel") return "battle";
    if (type_id == "ill_omen") return "calamity";
    if (type_id == "secret_trace") return "artifact";
    if (type_id == "dao_echo" || type_id == "heaven_line") return "inheritance";
    return "daily";
}

// At most 18 terms result: the name, five person fields and twelve fixed words. An empty encounter
// yields five empty texts, which are dropped, leaving 13 unless the name is itself a fixed word.
Array default_highlight_terms(std::string_view name, const Dict& encounter) {
    std::vector<std::string> terms{std::string(name)};
    for (const char* key : {"name", "role", "realm", "artifact", "martial_art"})
        terms.push_back(encounter.get_string(key));
    terms.insert(terms.end(), HIGHLIGHT_FIXED_TERMS.begin(), HIGHLIGHT_FIXED_TERMS.end());
    Array out;
    std::vector<std::string> seen;
    for (std::string& t : terms) {
        // The first occurrence wins, so a person's name equal to the template's name keeps the
        // earlier place. A linear search is enough for so short a list.
        if (t.empty() || std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
        // The copy must be taken before the move below, which leaves the term's content
        // unspecified.
        seen.push_back(t);
        out.push_back(std::move(t));
    }
    return out;
}

bool parallel_dictionary_has_key(const Value& value, std::string_view key) {
    return dictionary_has_key(value, key, 0);
}

// Looks only inside the effects of choices. The encounter record can have an "artifact" field too,
// and searching the whole template would mistake that belonging of the person for a grant.
bool parallel_template_has_effect(const Dict& tpl, std::string_view key) {
    bool found = false;
    for_each_node_choices(tpl, [&](const std::string&, const Array& choices) {
        for (const Value& choice : choices) {
            const Dict* c = choice.if_dict();
            const Value* effects = c ? c->find("effects") : nullptr;
            // The walk over the nodes cannot be stopped early, but once a match is found the short
            // circuit spares the remaining deep searches.
            found = found || (effects && parallel_dictionary_has_key(*effects, key));
        }
    });
    return found;
}

void normalize_template_event_rarity(Dict tpl) {
    // Recruiting is tested first and ends the function, so a template that also grants equipment
    // gets rarity 5 and no equipment kind from here.
    if (parallel_template_has_effect(tpl, "recruit")) {
        tpl.set("rarity", 5);
        return;
    }
    // Table order decides, not the highest rarity: a template granting both an artifact and boots
    // becomes rarity 3 with kind "artifact", although boots alone would give 6. Reordering the
    // table therefore changes results.
    for (const auto& [kind, rarity] : EQUIPMENT_EVENT_RARITY) {
        if (!parallel_template_has_effect(tpl, kind)) continue;
        tpl.set("rarity", rarity);
        tpl.set("equipment_kind", kind);
        return;
    }
}

}  // namespace veltmar::xunyuan_catalog
