/*
 * Turns the rows of two story tables into encounter templates and appends the usable ones to the
 * caller's list. A row passes from its table through an append function into a template builder,
 * which checks the person list first, then builds choices from positional entries and hands them
 * to a constructor of the template model. A romance story with a follow-up becomes a graph: one
 * start choice is swapped for a route to a second node, and one choice there may be swapped for a
 * route to a third. The swaps must come before the template is constructed, because construction
 * sorts the choices and the positions named by the follow-up no longer hold.
 */
#include "xunyuan_catalog/xunyuan_story_expansion_rules.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

// Minimum lengths, not exact ones: each is one more than the highest position read (8 for a
// person, 3 and 4 for the two entry kinds), so a longer list passes with its tail unread.
constexpr size_t PERSON_FIELDS = 9;
constexpr size_t SECT_WORLD_ENTRY_FIELDS = 4;
constexpr size_t ROMANCE_ENTRY_FIELDS = 5;

constexpr const char* SECT_WORLD_TABLE = "data/xunyuan_sect_world_stories.json";
constexpr const char* ROMANCE_TABLE = "data/xunyuan_romance_stories.json";
constexpr const char* ROMANCE_FOLLOWUP_TABLE = "data/xunyuan_romance_multiround.json";

// Clamps where a plain cast could wrap: the row holds 64-bit numbers while make_battle takes int,
// so 3000000000 becomes 2147483647 instead of a negative index.
int narrow(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// A row without a rarity counts as 2; 0 is raised to 1 and 9 lowered to 6.
int row_rarity(const Dict& row) {
    return static_cast<int>(std::clamp<int64_t>(row.get_int("rarity", 2), 1, 6));
}

// Both entry layouts keep the grade at position 3, so one reader serves them: 5 becomes 2, -1
// becomes 0.
int entry_grade(const Array& entry) {
    return static_cast<int>(std::clamp<int64_t>(entry.get_int(3, 0), 0, 2));
}

// The person list of a usable row; empty when the row is no record or its list is short.
Array row_person(const Value& row) {
    const Dict* r = row.if_dict();
    if (!r) return Array();
    Array person = r->get_array("person");
    // A non-empty result also proves that the row is a record, which is why the template builders
    // call as_dict on it afterwards without another test.
    return person.size() >= PERSON_FIELDS ? person : Array();
}

Dict encounter_of(const Array& p) {
    return encounter_person(p.get_string(0), p.get_string(1), p.get_string(2), p.get_int(3),
                            p.get_int(4), p.get_string(5), p.get_string(6), p.get_string(7),
                            p.get_string(8));
}

// Unusable entries leave no gap, so positions in the result can differ from those in the row: with
// the second of four entries too short, index 2 means the fourth entry. The follow-up's route
// indices count in this shortened list.
Array romance_choices(const Array& entries, const Array& person) {
    Array choices;
    for (const Value& entry : entries) {
        Dict choice = romance_choice_from_data(entry, person);
        if (!choice.empty()) choices.push_back(choice);
    }
    return choices;
}

// Needs a count of at least 1, since with 0 the upper bound would be -1, below the lower one; the
// callers test for an empty list first. For three choices a missing key gives 2, as do 2 and 7,
// and -1 gives 0.
size_t route_index(const Dict& followup, std::string_view key, size_t count) {
    const int64_t last = static_cast<int64_t>(count) - 1;
    return static_cast<size_t>(std::clamp<int64_t>(followup.get_int(key, last), 0, last));
}

// The choice that leads on in place of `replaced`: its label, for the other gender only, and
// its duel when it was one, so that winning the duel continues the story.
Dict route_in_place_of(const Dict& replaced, std::string_view next, std::string_view blank_label,
                       const std::string& bridge) {
    std::string label = replaced.get_string("text");
    if (label.empty()) label = blank_label;
    Dict route = route_choice(label, next, "none", true);
    const Dict effects = replaced.get_dict("effects");
    // Only a duel is carried over. The gain of a plain stat choice is dropped together with its
    // result text and reward grade, because the route leads on instead of ending the story.
    if (!effects.get_dict("battle").empty()) route.set("effects", effects.duplicate(true));
    route.set("transition_text", "{actor}" + label + "。" + bridge);
    return route;
}

Array table_rows(const char* path) {
    // The deep copy lets callers change the rows without touching the packaged table.
    return platform::packaged_data_table(path).as_dict().get_array("stories").duplicate(true);
}

}  // namespace

namespace xunyuan_sect_world_stories {
Array all() {
    return table_rows(SECT_WORLD_TABLE);
}
}  // namespace xunyuan_sect_world_stories

namespace xunyuan_romance_stories {
Array all() {
    return table_rows(ROMANCE_TABLE);
}
Dict multiround(std::string_view id) {
    return platform::packaged_data_table(ROMANCE_FOLLOWUP_TABLE)
        .as_dict()
        .get_dict(id)
        .duplicate(true);
}
}  // namespace xunyuan_romance_stories

Dict romance_choice_from_data(const Value& entry, const Array& person) {
    const Array* e = entry.if_array();
    if (!e || e->size() < ROMANCE_ENTRY_FIELDS) return Dict();
    const std::string label = e->get_string(0);
    const std::string stat = e->get_string(1);
    const std::string result = e->get_string(2);
    const Value& duel = (*e)[4];
    Dict choice;
    // The flag must be a real boolean: a number 1 in this place yields a stat choice, not a duel.
    if (duel.is_bool() && duel.as_bool()) {
        // The duel's constructor takes the martial art before the artifact.
        Dict battle =
            make_battle(person.get_string(0), person.get_string(1), person.get_string(2),
                        narrow(person.get_int(3)), narrow(person.get_int(4)), person.get_string(5),
                        person.get_string(7), person.get_string(6), stat, "vitality");
        choice = battle_choice(label, result, battle);
    } else {
        choice = stat_choice(label, stat, result);
    }
    // Set after both branches so that a duel and a stat choice carry the same grade and gender
    // condition.
    choice.set("xunyuan_reward_grade_override", entry_grade(*e));
    choice.set("requires_opposite_gender", true);
    return choice;
}

Dict sect_world_template(const Value& row) {
    // The person alone decides whether the row is usable; missing texts fall back to defaults or
    // stay empty, and bad choice entries are skipped one by one.
    const Array person = row_person(row);
    if (person.empty()) return Dict();
    const Dict r = row.as_dict();
    Array choices;
    for (const Value& entry : r.get_array("choices")) {
        const Array* e = entry.if_array();
        if (!e || e->size() < SECT_WORLD_ENTRY_FIELDS) continue;
        Dict choice = stat_choice(e->get_string(0), e->get_string(1), e->get_string(2));
        choice.set("xunyuan_reward_grade_override", entry_grade(*e));
        choices.push_back(choice);
    }
    const std::string name = r.get_string("name", "宗门来使");
    // Empty and repeated terms stay: the list is the row's own.
    Dict extra{{"highlight_terms",
                Array{name, r.get_string("sect"), person.get_string(0), person.get_string(1)}}};
    // The highlight list in extra replaces the default one made by the constructor, so the fixed
    // highlight words are not added to these stories.
    return make_template(r.get_string("id", "sect_world_story"), name, row_rarity(r),
                         r.get_string("category", "daily"), encounter_of(person),
                         r.get_string("entry"), choices, extra);
}

// Builds up to three nodes. The follow-up record decides the shape: empty gives a single start
// node, otherwise start leads to the follow-up node, which leads to the deep node when deep
// choices are given.
Dict romance_template(const Value& row, const Dict& followup) {
    const Array person = row_person(row);
    if (person.empty()) return Dict();
    const Dict r = row.as_dict();
    const std::string id = r.get_string("id", "romance_story");
    const std::string name = r.get_string("name", "山路相逢");
    const Dict encounter = encounter_of(person);
    const std::string entry = r.get_string("entry");
    const std::string category = r.get_string("category", "daily");
    Dict extra{{"highlight_terms", Array{name, person.get_string(0), person.get_string(1)}},
               {"xunyuan_romance_story", true},
               {"required_actor_gender", r.get_string("required_actor_gender")}};

    Array start = romance_choices(r.get_array("choices"), person);
    // A follow-up needs a start choice to lead into it; without one the story has one round.
    if (followup.empty() || start.empty())
        return make_template(id, name, row_rarity(r), category, encounter, entry, start, extra);

    // Without an index in the follow-up, the last start choice becomes the route. Without a
    // transition text, the follow-up node's own text serves as the bridge.
    const size_t at = route_index(followup, "route_choice_index", start.size());
    start[at] = route_in_place_of(start.get_dict(at), ROMANCE_FOLLOWUP_NODE, "继续处理",
                                  followup.get_string("transition", followup.get_string("text")));
    Array next = romance_choices(followup.get_array("choices"), person);
    Dict nodes{{"start", Dict{{"choices", start}}}};
    Dict deep;
    // The test for a non-empty next list is what makes the index below valid, as route_index
    // cannot work on zero choices.
    if (!followup.get_array("deep_choices").empty() && !next.empty()) {
        const size_t deep_at = route_index(followup, "deep_route_choice_index", next.size());
        next[deep_at] = route_in_place_of(
            next.get_dict(deep_at), ROMANCE_DEEP_NODE, "继续追查",
            followup.get_string("deep_transition", followup.get_string("deep_text")));
        deep = Dict{{"choices", romance_choices(followup.get_array("deep_choices"), person)},
                    {"text", followup.get_string("deep_text")}};
    }
    nodes.set(ROMANCE_FOLLOWUP_NODE,
              Dict{{"choices", next}, {"text", followup.get_string("text")}});
    // The deep record is filled only where a route to it was placed, so the node and the choice
    // leading there are added together or not at all.
    if (!deep.empty()) nodes.set(ROMANCE_DEEP_NODE, deep);
    return make_multi_template(id, name, row_rarity(r), category, encounter, entry, nodes, extra);
}

void append_sect_world_stories(Array list, const Array& rows) {
    for (const Value& row : rows) {
        Dict tpl = sect_world_template(row);
        if (!tpl.empty()) list.push_back(tpl);
    }
}

void append_romance_stories(Array list, const Array& rows, const RomanceFollowups& followups) {
    for (const Value& row : rows) {
        const Dict* r = row.if_dict();
        // The default id must match the one in romance_template, so that a row without an id looks
        // up the same story it is built as. An unset callback simply means one-round stories.
        const Dict followup =
            r && followups ? followups(r->get_string("id", "romance_story")) : Dict();
        Dict tpl = romance_template(row, followup);
        if (!tpl.empty()) list.push_back(tpl);
    }
}

void append_sect_world_story_expansion(Array list) {
    append_sect_world_stories(list, xunyuan_sect_world_stories::all());
}

// The packaged lookup is passed as a callback, so the same loop also runs over given rows with
// other follow-ups or none.
void append_romance_story_expansion(Array list) {
    append_romance_stories(list, xunyuan_romance_stories::all(),
                           xunyuan_romance_stories::multiround);
}

}  // namespace veltmar::xunyuan_catalog
