/*
 * Replaces story texts in encounter templates with authored ones taken from a packaged data table.
 * parse sorts the raw table into node, battle and plain revisions, and apply_all looks up each
 * template's id in the three groups and edits the template in place. The fault checks run before
 * the node and plain edits, which index and dereference without checking again. Applied revisions
 * also stamp the template with VERSION.
 */
#include "xunyuan_revisions/xunyuan_authored_revision_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_authored_revision {

namespace {

// Apart from "entry", each key is a node id with a list: the situation text first, then one item
// per choice. ["Rain.", null, "You leave."] gives the situation "Rain.", no change for choice 0
// and a new text for choice 1. On false, out may be half filled and has to be dropped.
bool read_node_revision(const Value& v, NodeRevision& out) {
    const Dict* d = v.if_dict();
    if (!d || !read_text(d->get("entry"), out.entry)) return false;
    for (const auto& [node_id, value] : *d) {
        if (node_id == "entry") continue;
        const Array* list = value.if_array();
        if (!list || list->empty()) return false;
        NodeTexts texts;
        if (!read_text((*list)[0], texts.situation)) return false;
        for (size_t i = 1; i < list->size(); ++i) {
            const Value& e = (*list)[i];
            if (e.is_null())
                texts.choices.emplace_back(std::nullopt);
            else if (e.is_string())
                texts.choices.emplace_back(e.str());
            else
                return false;
        }
        out.nodes.emplace_back(node_id, std::move(texts));
    }
    return true;
}

// Takes the Dict by value and returns nothing, so this edit, like those below, relies on a Dict
// copy sharing its contents with the original.
void stamp(Dict tpl) {
    tpl.set("authored_revision", VERSION);
}

// Call it only after node_fault has returned empty: the node lookup is dereferenced and the
// choices are indexed unchecked.
void apply_node_revision(Dict tpl, const NodeRevision& revision) {
    tpl.set("entry", revision.entry);
    for (const auto& [node_id, texts] : revision.nodes) {
        Dict node = *node_of(tpl, node_id);
        // An empty situation keeps the node's present text. For choices it is null that keeps the
        // text; an empty string there would overwrite it.
        if (!texts.situation.empty()) node.set("text", texts.situation);
        Array choices = choices_of(node);
        for (size_t i = 0; i < texts.choices.size(); ++i) {
            if (!texts.choices[i]) continue;
            Dict choice = choices[i].as_dict();
            // A choice that leads on to another node shows its text as a transition, one that ends
            // here as a result, so the key depends on "next".
            choice.set(choice.has("next") ? "transition_text" : "result_text", *texts.choices[i]);
        }
    }
    stamp(tpl);
}

// The four texts are opening, result, win and loss. An empty opening leaves the entry as it is,
// and the other three go to every choice with a live battle.
void apply_battle_revision(Dict tpl, const std::vector<std::string>& revision) {
    if (!revision[0].empty()) tpl.set("entry", revision[0]);
    for_each_choice(tpl, [&](const std::string&, size_t, Dict choice) {
        if (!has_live_battle(choice)) return;
        Dict battle = *battle_of(choice);
        choice.set("result_text", revision[1]);
        battle.set("story_win_text", revision[2]);
        battle.set("story_loss_text", revision[3]);
    });
    stamp(tpl);
}

void apply_plain_revision(Dict tpl, const std::vector<std::string>& revision) {
    tpl.set("entry", revision[0]);
    Array choices = choices_of(*node_of(tpl, "start"));
    for (size_t i = 0; i < choices.size(); ++i)
        choices[i].as_dict().set("result_text", revision[i + 1]);
    stamp(tpl);
}

}  // namespace

// A value that is no dictionary gives empty tables. A misshapen node row costs that row alone; the
// others are still read.
Tables parse(const Value& raw) {
    Tables t;
    const Dict* d = raw.if_dict();
    if (!d) return t;
    if (const Dict* rows = dict_at(*d, "node_revisions"))
        for (const auto& [id, v] : *rows) {
            NodeRevision revision;
            if (!read_node_revision(v, revision))
                developer_warning("node revision \"" + id + "\" has another shape");
            else
                t.node_revisions.add(id, std::move(revision));
        }
    t.battle_revisions = read_text_list_map(d->get("battle_revisions"), 4, "battle revisions");
    t.revisions = read_text_list_map(d->get("revisions"), 4, "plain revisions");
    return t;
}

const Tables& tables() {
    // Built on the first call and kept for the rest of the run, so later changes to the data are
    // not picked up.
    static const Tables t = parse(packaged_table("data/xunyuan_authored_revision.json"));
    return t;
}

// Looks at all the revised nodes before anything is written, so a mismatch in the second node
// leaves the first untouched too. Nodes that the revision does not name are not checked.
std::string node_fault(const Dict& tpl, const NodeRevision& revision) {
    const std::string id = text_at(tpl, "id");
    for (const auto& [node_id, texts] : revision.nodes) {
        const Dict* node = node_of(tpl, node_id);
        if (!node || texts.choices.size() != choice_count(*node))
            return "Node choices changed: " + id;
        for (const Value& c : choices_of(*node))
            if (!c.is_dict()) return "Node choices changed: " + id;
    }
    return {};
}

std::string plain_fault(const Dict& tpl, const std::vector<std::string>& revision) {
    const std::string id = text_at(tpl, "id");
    const Dict* start = node_of(tpl, "start");
    if (!start || revision.size() != choice_count(*start) + 1)
        return "Authored choice count changed: " + id;
    // A plain revision writes result_text alone, which does not suit a choice that leads on or
    // starts a battle, so one such choice rejects the whole entry.
    for (const Value& c : choices_of(*start)) {
        const Dict* choice = c.if_dict();
        if (!choice || choice->has("next") || has_battle_key(*choice))
            return "Use a node-specific revision for branching battles";
    }
    return {};
}

void apply_all(Array templates) {
    apply_all(templates, tables());
}

// The parameter hides the function tables() in this body; the overload above is the one that
// fetches the packaged data.
void apply_all(Array templates, const Tables& tables) {
    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (!tp) continue;
        const Dict tpl = *tp;
        const std::string id = text_at(tpl, "id");
        // Node, battle, plain: that order decides which opening stands. An entry that no
        // longer fits its template is skipped whole.
        if (const NodeRevision* revision = tables.node_revisions.find(id)) {
            if (const std::string fault = node_fault(tpl, *revision); !fault.empty())
                developer_warning(fault);
            else
                apply_node_revision(tpl, *revision);
        }
        if (const std::vector<std::string>* revision = tables.battle_revisions.find(id))
            apply_battle_revision(tpl, *revision);
        // Runs last and sets the entry even when its text is empty, so a fitting plain revision
        // overrides the opening left by the two before it. Its check sees the template as they
        // left it.
        if (const std::vector<std::string>* revision = tables.revisions.find(id)) {
            if (const std::string fault = plain_fault(tpl, *revision); !fault.empty())
                developer_warning(fault);
            else
                apply_plain_revision(tpl, *revision);
        }
    }
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_authored_revision
