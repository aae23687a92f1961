/*
 * Looks a choice label up whole in a table read once from packaged data and hands the label back
 * unchanged when no row matches.
 */
#include "xunyuan_revisions/xunyuan_known_choice_copy_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_known_choice_copy {

Tables parse(const Value& raw) {
    Tables t;
    // A raw value that is not a record leaves the table empty, so every label passes through.
    if (const Dict* d = raw.if_dict())
        t.short_actions = read_text_map(d->get("short_actions"), "short actions");
    return t;
}

const Tables& tables() {
    static const Tables t = parse(packaged_table("data/xunyuan_known_choice_copy.json"));
    return t;
}

std::string action(std::string_view text) {
    return action(tables(), text);
}

std::string action(const Tables& tables, std::string_view text) {
    const std::string* short_form = tables.short_actions.find(text);
    return short_form ? *short_form : std::string(text);
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_known_choice_copy
