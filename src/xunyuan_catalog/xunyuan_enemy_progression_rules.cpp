/*
 * Rebinds authored battles to roster opponents in two passes over the template list. The first
 * pass takes each template that has a revision row, rewrites its entry, matching battles, story
 * texts and highlight terms, and remembers the bound battle under the opponent's name. The second
 * pass looks up encounter persons by that name and gives them the same identity. Dict and Array
 * values act as handles, so setting a field through a local copy changes the template itself. The
 * packaged tables are read once, on first use, and kept.
 */
#include "xunyuan_catalog/xunyuan_enemy_progression_rules.h"

#include <cstdio>
#include <map>

#include "people/realm_text_rules.h"
#include "people/sect_identity_rules.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog::xunyuan_enemy_progression {

namespace {

const Dict& table() {
    static const Dict t =
        platform::packaged_data_table("data/xunyuan_enemy_progression.json").as_dict();
    return t;
}

// The search resumes behind the inserted text, so a replacement that contains its own search term
// is not expanded again. An empty `from` must return early: it matches at every position and the
// loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// `rfind(name, 0)` can match only at position 0, which makes it a prefix test; a realm name
// further inside a term does not count.
bool starts_with_realm_name(const std::string& term) {
    for (const char* name : REALM_NAMES)
        if (term.rfind(name, 0) == 0) return true;
    return false;
}

}  // namespace

// Each kept row has passed the roster check, so `apply_all` can fetch the opponent's profile
// without testing it again. If an id is listed twice, the later row stands.
const Dict& revisions() {
    static const Dict rows = [] {
        Dict out;
        for (const Value& v : table().get_array("revisions")) {
            // The deep copy keeps the erase of "id" below from reaching the packaged table.
            Dict row = v.as_dict().duplicate(true);
            const std::string id = row.get_string("id");
            const std::string name = row.get_string("name");
            // The layer takes every value from the opponent's roster row; without one the
            // row cannot be applied.
            if (id.empty() || xunyuan_battle_roster::profile(name).empty()) {
                std::fprintf(stderr, "enemy progression: row \"%s\" (%s) has no roster opponent\n",
                             id.c_str(), name.c_str());
                continue;
            }
            row.erase("id");
            out.set(id, row);
        }
        return out;
    }();
    return rows;
}

const std::vector<std::pair<std::string, Terms>>& branch_terms() {
    static const std::vector<std::pair<std::string, Terms>> rows = [] {
        std::vector<std::pair<std::string, Terms>> out;
        for (const Value& v : table().get_array("branch_terms")) {
            Dict row = v.as_dict();
            Terms terms;
            // Pairs that do not hold exactly two entries are dropped without a message. Stored
            // order is kept, because each swap works on the output of the one before.
            for (const Value& pair : row.get_array("terms")) {
                Array p = pair.as_array();
                if (p.size() == 2) terms.emplace_back(p.get_string(0), p.get_string(1));
            }
            out.emplace_back(row.get_string("id"), std::move(terms));
        }
        return out;
    }();
    return rows;
}

std::string realm_label_of(const Dict& profile) {
    return people::realm_summary_from_indices(profile.get_int("realm"), profile.get_int("sub"));
}

// Builds a new list instead of editing the old one: realm terms fall out, other terms keep their
// first occurrence and their order. With realm names that include 炼气, ["炼气六层", "剑", "剑"] and the
// label "合体后期" give ["剑", "合体后期"].
void refresh_highlights(Dict tpl, std::string_view label) {
    Array kept;
    for (const Value& term : tpl.get_array("highlight_terms")) {
        if (term.is_string() && starts_with_realm_name(term.str())) continue;
        if (!kept.has(term)) kept.push_back(term);
    }
    kept.push_back(std::string(label));
    tpl.set("highlight_terms", kept);
}

// Because sect names are made canonical first, the swaps have to be written against the canonical
// spelling. Swaps chain: (A, B) followed by (B, C) turns A into C.
std::string replace_terms(std::string_view text, const Terms& terms) {
    std::string out = people::canonical_sect_text(text);
    for (const auto& [from, to] : terms) out = replace_all(std::move(out), from, to);
    return out;
}

// Touches only fields that exist and hold strings, so no empty text keys appear. The template's
// `entry` lies outside the nodes and is not swapped.
void replace_copy(Dict tpl, const Terms& terms) {
    for (const auto& [node_id, node_value] : tpl.get_dict("nodes")) {
        const Dict* node = node_value.if_dict();
        if (node == nullptr) continue;
        Dict n = *node;
        if (const Value* text = n.find("text"); text != nullptr && text->is_string())
            n.set("text", replace_terms(text->str(), terms));
        for (const Value& c : n.get_array("choices")) {
            const Dict* choice = c.if_dict();
            if (choice == nullptr) continue;
            Dict ch = *choice;
            for (const char* key : {"text", "result_text", "transition_text"})
                if (const Value* v = ch.find(key); v != nullptr && v->is_string())
                    ch.set(key, replace_terms(v->str(), terms));
        }
    }
}

// Two separate passes are needed because an encounter person may stand in a template that comes
// before the one whose battle binds the opponent.
void apply_all(Array templates) {
    const Dict& rows = revisions();
    // The battle bound last under each opponent's name; the encounter persons take it.
    std::map<std::string, Dict> bound;

    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (tp == nullptr) continue;
        Dict tpl = *tp;
        const std::string id = tpl.get_string("id");
        const Value* row_value = rows.find(id);
        if (row_value == nullptr) continue;
        const Dict row = row_value->as_dict();
        const std::string name = row.get_string("name");
        const Dict profile = xunyuan_battle_roster::profile(name);
        const std::string label = realm_label_of(profile);
        const Array innate = profile.get_array("innate");

        // The entry is replaced as a whole for each listed template, even when none of its battles
        // matches the opponent.
        tpl.set("entry", replace_all(row.get_string("entry"), "{realm}", label));
        tpl.set("enemy_progression_version", VERSION);
        for (const auto& [node_id, node_value] : tpl.get_dict("nodes")) {
            const Dict* node = node_value.if_dict();
            if (node == nullptr) continue;
            for (const Value& c : node->get_array("choices")) {
                const Dict* cp = c.if_dict();
                if (cp == nullptr) continue;
                Dict choice = *cp;
                Dict effects = choice.get_dict("effects");
                const Value* battle_value = effects.find("battle");
                if (battle_value == nullptr || !battle_value->is_dict()) continue;
                Dict battle = battle_value->as_dict();
                // Only the battle's name is made canonical here, so the table must already spell
                // the opponent canonically, or the battle is passed over.
                if (people::canonical_sect_text(battle.get_string("enemy_name")) != name) continue;
                battle.set("enemy_name", name);
                battle.erase("enemy_balance_profile");
                battle.set("enemy_combat_profile", name);
                battle.set("enemy_realm_index", profile.get_int("realm"));
                battle.set("enemy_sublevel_index", profile.get_int("sub"));
                battle.set("enemy_realm", label);
                battle.set("enemy_dharma_level", profile.get_int("dharma"));
                battle.set("enemy_dharma_level_index", profile.get_int("dharma"));
                // `innate` is positional: entry i belongs to `PROFILE_STAT_KEYS[i]`. Reordering
                // one without the other would put values under the wrong stats.
                for (size_t i = 0; i < PROFILE_STAT_KEYS.size(); ++i)
                    battle.set("enemy_" + std::string(PROFILE_STAT_KEYS[i]),
                               innate.get_int(static_cast<int64_t>(i)));
                // The role is optional in a row; without one the battle keeps the role it had.
                if (row.has("role")) battle.set("enemy_role", row.get_string("role"));
                // The text before the fight belongs to the choice, while the win and loss texts go
                // on the battle record.
                choice.set("result_text", replace_all(row.get_string("before"), "{realm}", label));
                battle.set("story_win_text", row.get_string("win"));
                battle.set("story_loss_text", row.get_string("loss"));
                bound[name] = battle;
            }
        }
        // After the battles, so the lead-ins written above are swapped too.
        for (const auto& [terms_id, terms] : branch_terms())
            if (terms_id == id) replace_copy(tpl, terms);
        refresh_highlights(tpl, label);
    }

    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (tp == nullptr) continue;
        Dict tpl = *tp;
        const Value* encounter_value = tpl.find("encounter");
        if (encounter_value == nullptr || !encounter_value->is_dict()) continue;
        Dict encounter = encounter_value->as_dict();
        const std::string name = people::canonical_sect_text(encounter.get_string("name"));
        // Only opponents bound in the first pass are found here; other encounter persons keep
        // their identity.
        auto it = bound.find(name);
        if (name.empty() || it == bound.end()) continue;
        const Dict& battle = it->second;
        const Dict profile = xunyuan_battle_roster::profile(name);
        encounter.erase("balance_profile");
        encounter.erase("xunyuan_balance_profile");
        encounter.set("xunyuan_combat_profile", name);
        xunyuan_battle_roster::apply_identity(encounter);
        // Set after `apply_identity`, so this label stands whatever that call wrote.
        encounter.set("realm", realm_label_of(profile));
        if (battle.has("enemy_role")) encounter.set("role", battle.get_string("enemy_role"));
        // The deep copy gives the person its own trait list, so later edits to it do not reach the
        // battle.
        encounter.set("traits", battle.get_array("enemy_traits").duplicate(true));
        // Coming after the first pass, this makes the person's label the last highlight term, even
        // where the template's battle was bound to another opponent.
        refresh_highlights(tpl, encounter.get_string("realm"));
    }
}

}  // namespace veltmar::xunyuan_catalog::xunyuan_enemy_progression
