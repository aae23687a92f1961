/*
 * Replaces the texts of equipment events and moves their tier 3 choice from an ad to a premium
 * cost. parse drops malformed stories and slot rows with a warning, and apply_all then matches
 * stories to templates by id. structure_fault must pass before anything is written, because the
 * writing code dereferences the node, the repeat opening and the tier index without further
 * checks. paid_choice serves both this build step and callers that need the paid form of a single
 * choice.
 */
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_equipment_copy {

namespace {

// The cost each tier is authored with, before this layer.
std::string_view authored_cost(int64_t tier) {
    switch (tier) {
        case 1:
            return "none";
        case 2:
            return "high";
        case 3:
            return "ad";
    }
    return {};
}

// A row holds seven items: kind, slot word, title and opening at 0 to 3, then one [label, result]
// pair per tier, so tier 1 sits at index 4 and tier 3 at index 6. On failure out may be partly
// filled, so the caller must discard it.
bool read_story(const Value& v, Story& out) {
    const Array* row = v.if_array();
    if (!row || row->size() != 7) return false;
    std::string* texts[] = {&out.kind, &out.slot_word, &out.title, &out.opening};
    for (size_t i = 0; i < 4; ++i)
        if (!read_text((*row)[i], *texts[i])) return false;
    for (size_t tier = 0; tier < 3; ++tier) {
        std::vector<std::string> pair;
        if (!read_texts((*row)[4 + tier], 2, pair)) return false;
        out.tiers[tier] = {pair[0], pair[1]};
    }
    return true;
}

}  // namespace

Tables parse(const Value& raw) {
    Tables t;
    const Dict* d = raw.if_dict();
    if (!d) return t;
    if (const Dict* stories = dict_at(*d, "stories"))
        for (const auto& [id, v] : *stories) {
            Story story;
            if (!read_story(v, story))
                developer_warning("equipment story \"" + id + "\" has another shape");
            else
                t.stories.add(id, std::move(story));
        }
    t.repeat_openings = read_text_map(d->get("repeat_openings"), "equipment repeat openings");
    if (const Dict* states = dict_at(*d, "slot_states"))
        for (const auto& [kind, v] : *states) {
            const Dict* row = v.if_dict();
            bool whole = row != nullptr;
            // A null row leaves whole false from the start, and the && then stops before row is
            // dereferenced.
            for (std::string_view key : SLOT_STATE_KEYS)
                whole = whole && row->find(key) && row->find(key)->is_string();
            if (!whole)
                developer_warning("equipment slot \"" + kind + "\" lacks one of its six texts");
            else
                t.slot_states.add(kind, row->duplicate(true));
        }
    return t;
}

const Tables& tables() {
    static const Tables t = parse(packaged_table("data/xunyuan_equipment_copy.json"));
    return t;
}

int64_t choice_tier(const Dict& tpl, const Dict& choice) {
    const std::string kind = text_at(tpl, "equipment_kind");
    const Dict* effects = dict_at(choice, "effects");
    const Dict* grant = effects && !kind.empty() ? dict_at(*effects, kind) : nullptr;
    if (!grant) return 0;
    // A choice_tier that is present decides alone, even when it reads as 0; xunyuan_tier is
    // consulted only when the key is missing.
    if (const Value* tier = grant->find("choice_tier")) return tier->as_int(0);
    if (const Value* tier = grant->find("xunyuan_tier")) return tier->as_int(0);
    return 0;
}

Dict paid_choice(const Dict& tpl, const Dict& choice) {
    return paid_choice(tables(), tpl, choice);
}

Dict paid_choice(const Tables& tables, const Dict& tpl, const Dict& choice) {
    // Other tiers get back a handle on the same choice, so writing to the result would change the
    // template too. Only tier 3 gets a separate copy.
    if (choice_tier(tpl, choice) != 3) return choice;
    Dict paid = choice.duplicate(true);
    paid.set("cost", "equipment_premium");
    paid.erase("ad");
    const Story* story = tables.stories.find(text_at(tpl, "id"));
    // A template marked with storybook_revision still gets the new cost but keeps its own label
    // and result.
    if (story && !tpl.has("storybook_revision")) {
        paid.set("text", story->tiers[2][0]);
        paid.set("result_text", story->tiers[2][1]);
    }
    return paid;
}

std::string slot_text(std::string_view kind, std::string_view key) {
    return slot_text(tables(), kind, key);
}

std::string slot_text(const Tables& tables, std::string_view kind, std::string_view key) {
    const Dict* row = tables.slot_states.find(kind);
    return row ? text_at(*row, key) : std::string();
}

std::string repeat_opening(std::string_view template_id) {
    const std::string* text = tables().repeat_openings.find(template_id);
    return text ? *text : std::string();
}

std::string structure_fault(const Tables& tables, const Dict& tpl, const Story& story) {
    const std::string id = text_at(tpl, "id");
    if (text_at(tpl, "equipment_kind") != story.kind)
        return "Equipment copy and reward slot differ: " + id;
    if (!tables.repeat_openings.has(id) || !tables.slot_states.has(story.kind))
        return "Equipment copy lacks the repeat or slot texts of " + id;
    const Dict* nodes = dict_at(tpl, "nodes");
    const Dict* start = node_of(tpl, "start");
    // One node in total plus a present start node means that start is the only node, so the texts
    // for three choices cover the whole event.
    if (!nodes || nodes->size() != 1 || !start || choice_count(*start) != 3)
        return "Review equipment routes after structure changes";
    // The choices may stand in any order, since apply_all picks texts by tier and not by position.
    for (const Value& c : choices_of(*start)) {
        const Dict* choice = c.if_dict();
        const int64_t tier = choice ? choice_tier(tpl, *choice) : 0;
        // A choice that is no dictionary has tier 0 and is rejected by the range test before
        // *choice is read. For example, tier 2 with cost "high" passes, while tier 2 with cost
        // "ad" is a fault.
        if (tier < 1 || tier > 3 || text_at(*choice, "cost") != authored_cost(tier))
            return "Equipment acquisition method changed";
    }
    return {};
}

void apply_all(Array templates) {
    apply_all(templates, tables());
}

void apply_all(Array templates, const Tables& tables) {
    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (!tp) continue;
        Dict tpl = *tp;
        const Story* story = tables.stories.find(text_at(tpl, "id"));
        if (!story) continue;
        // The whole story or nothing: a template that no longer fits keeps its own texts.
        if (const std::string fault = structure_fault(tables, tpl, *story); !fault.empty()) {
            developer_warning(fault);
            continue;
        }
        const std::string id = text_at(tpl, "id");
        tpl.set("name", story->title);
        tpl.set("entry", story->opening);
        tpl.set("highlight_terms", Array{Value(story->title), Value(story->slot_word)});
        tpl.set("equipment_copy_version", VERSION);
        // The lookup can be dereferenced because structure_fault has checked that this id has a
        // repeat opening.
        tpl.set("equipment_repeat_entry", *tables.repeat_openings.find(id));
        tpl.set("equipment_capped_entry", slot_text(tables, story->kind, "capped"));
        for (const Value& c : choices_of(*node_of(tpl, "start"))) {
            Dict choice = c.as_dict();
            const int64_t tier = choice_tier(tpl, choice);
            // Tiers count from 1 and the array from 0, so tier 3 reads tiers[2]. The range check
            // in structure_fault keeps the index between 0 and 2.
            const auto& [label, result] = story->tiers[static_cast<size_t>(tier - 1)];
            choice.set("text", label);
            choice.set("result_text", result);
            choice.set("xunyuan_event_focus", story->title);
            if (tier == 3) {
                // The paid copy is merged back into the template's own choice. A merge adds or
                // overwrites keys but removes none, so "ad" has to be erased separately.
                choice.merge(paid_choice(tables, tpl, choice), true);
                choice.erase("ad");
            }
        }
    }
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_equipment_copy
