/*
 * Rewrites whole texts in place by walking a nested value depth first and looking up the texts
 * that stand under the text keys. The tables are loaded once from packaged data, or handed in by a
 * caller that wants its own copy.
 */
#include "xunyuan_revisions/xunyuan_plain_endings_rules.h"

#include <algorithm>

namespace veltmar::xunyuan_revisions::xunyuan_plain_endings {

namespace {

bool is_text_key(std::string_view key) {
    return std::find(TEXT_KEYS.begin(), TEXT_KEYS.end(), key) != TEXT_KEYS.end();
}

void walk(const Value& value, const Tables& t, int depth) {
    // The catalogue's records never hold themselves; the cap only keeps a forged value
    // from recursing without end.
    if (depth > VALUE_MAX_DEPTH) return;
    if (const Array* list = value.if_array()) {
        for (const Value& e : *list) walk(e, t, depth + 1);
        return;
    }
    const Dict* record = value.if_dict();
    if (!record) return;
    // A copy of the handle, not of the record: what is written through it lands in the walked
    // value.
    Dict d = *record;
    for (const std::string& key : d.keys()) {
        Value* v = d.find(key);
        if (!v) continue;
        if (is_text_key(key) && v->is_string()) {
            if (const std::string* plain = t.text.find(v->str())) *v = *plain;
            // Looks up the text as the line above left it. If `text` turns A into B, the loss row
            // must be keyed B; one keyed A is not found.
            if (key == "story_loss_text")
                if (const std::string* beaten = t.loss_text.find(v->str())) *v = *beaten;
            continue;
        }
        if (v->is_dict() || v->is_array()) walk(*v, t, depth + 1);
    }
}

}  // namespace

Tables parse(const Value& raw) {
    Tables t;
    if (const Dict* d = raw.if_dict()) {
        t.text = read_text_map(d->get("text"), "plain text");
        t.loss_text = read_text_map(d->get("loss_text"), "plain loss text");
    }
    return t;
}

const Tables& tables() {
    static const Tables t = parse(packaged_table("data/xunyuan_plain_endings.json"));
    return t;
}

void apply(const Value& value) {
    apply(value, tables());
}

void apply(const Value& value, const Tables& tables) {
    walk(value, tables, 0);
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_plain_endings
