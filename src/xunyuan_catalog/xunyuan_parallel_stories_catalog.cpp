/*
 * Joins the packaged story table into one record per row. The rows fix the order and carry the
 * texts by position, while captions, follow-ups, battle texts and persons sit in side tables keyed
 * by the row's id. The table is loaded on first use and kept for the life of the process; each
 * call builds new records from it.
 */
#include "xunyuan_catalog/xunyuan_parallel_stories_catalog.h"

#include "platform/packaged_data.h"

namespace veltmar::xunyuan_catalog::xunyuan_parallel_stories {

namespace {

const Dict& table() {
    static const Dict t = platform::packaged_data_table("data/xunyuan_parallel_stories.json")
                              .as_dict()
                              .duplicate(true);
    return t;
}

}  // namespace

Array all() {
    const Dict& t = table();
    Array rows = t.get_array("rows");
    Dict actions = t.get_dict("actions");
    Dict followup_actions = t.get_dict("followup_actions");
    Dict followup_context = t.get_dict("followup_context");
    Dict battle_context = t.get_dict("battle_context");
    Dict persons = t.get_dict("persons");
    Array out;
    out.reserve(rows.size());
    for (const Value& v : rows) {
        Array row = v.as_array();
        std::string id = row.get_string(0);
        Dict story{{"id", id},
                   {"name", row.get_string(1)},
                   {"focus", row.get_string(2)},
                   {"subject", row.get_string(3)},
                   {"entry", row.get_string(4)}};
        // The deep copies keep a caller's edits out of the shared static table, which later calls
        // read again.
        story.set("actions", actions.get_array(id).duplicate(true));
        story.set("followup_actions", followup_actions.get_array(id).duplicate(true));
        story.set("followup_context", followup_context.get_dict(id).duplicate(true));
        story.set("battle_context", battle_context.get_dict(id).duplicate(true));
        // [persona, artifact] of the person the story meets; empty keeps the common ones.
        story.set("person", persons.get_array(id).duplicate(true));
        out.push_back(story);
    }
    return out;
}

}  // namespace veltmar::xunyuan_catalog::xunyuan_parallel_stories
