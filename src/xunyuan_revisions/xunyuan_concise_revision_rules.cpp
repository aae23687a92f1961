/*
 * Rewrites the templates in place: openings first, then endings replaced by exact match, then
 * fixed win texts, and last the plain endings. Dict and Array copies act as handles on shared
 * contents, so setting a key on a local copy changes the caller's template. A template with no
 * entry of its own still goes through the ending walk.
 */
#include "xunyuan_revisions/xunyuan_concise_revision_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_concise_revision {

namespace {

bool is_ending_key(std::string_view key) {
    return key == "result_text" || key == "story_win_text" || key == "story_loss_text";
}

void walk(const Value& value, const TextMap& endings, int depth) {
    // The root has depth 0, so values at VALUE_MAX_DEPTH are still visited and anything nested
    // deeper keeps its text.
    if (depth > VALUE_MAX_DEPTH) return;
    if (const Array* list = value.if_array()) {
        // A bare string in a list has no key to mark it as an ending, so it falls through both
        // type checks unchanged.
        for (const Value& e : *list) walk(e, endings, depth + 1);
        return;
    }
    const Dict* record = value.if_dict();
    if (!record) return;
    Dict d = *record;
    for (const std::string& key : d.keys()) {
        // The pointer leads into the dictionary itself, so assigning through it replaces the
        // stored text without a set call.
        Value* v = d.find(key);
        if (!v) continue;
        if (is_ending_key(key)) {
            // Not walked into: a non-text value keeps its type and contents.
            if (v->is_string())
                if (const std::string* concise = endings.find(v->str())) *v = *concise;
            continue;
        }
        if (v->is_dict() || v->is_array()) walk(*v, endings, depth + 1);
    }
}

}  // namespace

Tables parse(const Value& raw) {
    Tables t;
    if (const Dict* d = raw.if_dict()) {
        t.entries = read_text_map(d->get("entries"), "concise entries");
        t.nodes = read_text_map(d->get("nodes"), "concise node openings");
        t.win_texts = read_text_map(d->get("win_texts"), "concise win texts");
    }
    return t;
}

const Tables& tables() {
    static const Tables t = parse(packaged_table("data/xunyuan_concise_revision.json"));
    return t;
}

void rewrite_endings(const Value& value, const xunyuan_concise_endings::Tables& endings) {
    walk(value, endings.copy, 0);
}

void apply_concise(Array templates, const Tables& tables,
                   const xunyuan_concise_endings::Tables& endings) {
    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (!tp) continue;
        Dict tpl = *tp;
        const std::string id = text_at(tpl, "id");
        if (const std::string* entry = tables.entries.find(id)) tpl.set("entry", *entry);
        // Only the nodes the template has are looked up.
        for_each_node(tpl, [&](const std::string& node_id, Dict node) {
            if (const std::string* opening = tables.nodes.find(id + "/" + node_id)) {
                node.set("entry", *opening);
                node.set("standalone_continuation", true);
            }
        });
        rewrite_endings(t, endings);
        // After the walk, so the concise map never sees these.
        if (const std::string* win = tables.win_texts.find(id)) {
            const Dict* start = node_of(tpl, "start");
            // Skipping here loses nothing else, as the win text is the last step for a template.
            if (!start) continue;
            for (const Value& c : choices_of(*start)) {
                const Dict* choice = c.if_dict();
                const Dict* battle = choice ? battle_of(*choice) : nullptr;
                if (!battle || battle->empty()) continue;
                Dict(*battle).set("story_win_text", *win);
            }
        }
    }
}

void apply_all(Array templates) {
    apply_all(templates, tables(), xunyuan_concise_endings::tables(),
              xunyuan_plain_endings::tables());
}

void apply_all(Array templates, const Tables& tables,
               const xunyuan_concise_endings::Tables& endings,
               const xunyuan_plain_endings::Tables& plain) {
    apply_concise(templates, tables, endings);
    // Runs after the whole list has been shortened, so the plain endings meet the concise forms
    // and the fixed win texts, not the long originals.
    xunyuan_plain_endings::apply(Value(templates), plain);
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_concise_revision
